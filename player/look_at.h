#pragma once
// Turning the player's view to a point, as the mouse would: through the mouse look's own targets, so that the next
// look input goes on from there. Script commands that aim the view (at a point, at a piece afloat) share it.

#include <string>

#include "core/math.h"

namespace tb {

class Scene;

/// Turns the player (yaw) and the camera (pitch, within the mouse look's limits) towards `target`. False, with
/// `error` set, when the scene has no player with a camera or the point is where the camera is.
bool LookAtPoint(Scene& scene, const Vec3& target, std::string& error);

}  // namespace tb

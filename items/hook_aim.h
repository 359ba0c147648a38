#pragma once
// Aiming a throw of the hook at a piece afloat, as a player learns to: the hook flies a set reach along the view
// and, while in the air, is carried down the current, so the view leads the landing point by that much.

#include <optional>
#include <string>

#include "core/math.h"

namespace tb {

class Scene;
class ScriptCommands;

struct HookAim {
    Vec3 piece;     ///< Where the piece is now.
    Vec3 meeting;   ///< On its course, `distance` m from the player (horizontally), downstream of its closest pass.
    float seconds;  ///< Until the piece drifts there.
};

/// The piece afloat named `name` that soonest reaches a point of its course `distance` m from `from`, on the
/// downstream side; none when no such piece is still on its way there.
std::optional<HookAim> NextHookAim(Scene& scene, const std::string& name, const Vec3& from, float distance);

/// `aim hook NAME REACH DRIFT`: turns the view, level, so that a throw that carries the hook REACH m along the
/// view and DRIFT m down the current lands on the course of the next NAME, ahead of it.
void AddHookAimCommands(ScriptCommands& cmds);

}  // namespace tb

#pragma once
// Aiming at what drifts by: where a piece's course will pass within reach of the player, and when it gets there.

#include <optional>
#include <string>

#include "core/math.h"

namespace tb {

class Scene;
class ScriptCommands;

struct DebrisCourse {
    Vec3 piece;     ///< Where the piece is now.
    Vec3 meeting;   ///< On its course, `reach` m from the player (horizontally) and still ahead of it.
    float seconds;  ///< Until the piece drifts there.
};

/// The piece afloat named `name` ("Box", "Wood"...) that soonest reaches a point of its course `reach` m from
/// `from` (horizontally), on the upstream side; none when no such piece is still on its way there.
std::optional<DebrisCourse> NextDebrisCourse(Scene& scene, const std::string& name, const Vec3& from, float reach);

/// `look at debris NAME REACH`: turns the view, level, to that meeting point.
void AddDebrisAimCommands(ScriptCommands& cmds);

}  // namespace tb

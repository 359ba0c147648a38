#pragma once
// Where a point lies from a boat's bow: what a rower sees over the bow and steers by.

#include "core/math.h"

namespace tb {

class ScriptCommands;

/// Degrees to turn from `heading` (horizontal) to face `target` from `from`: positive to the right (clockwise seen
/// from above), negative to the left, within -180..180; 0 when the target is where the boat is.
float TurnTowards(const Vec3& heading, const Vec3& from, const Vec3& target);

/// `dump boat course X Z`: `boat course turn T distance D` for the boat in the scene, or `boat none`; `look at
/// boat`: turns the view to the boat; `look at raft`: to the nearest piece of the raft's deck, and says how far.
void AddBoatCourseCommands(ScriptCommands& cmds);

}  // namespace tb

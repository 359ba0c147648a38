#pragma once
// Where a point lies from a boat's bow: what a rower sees over the bow and steers by.

#include <vector>

#include "core/math.h"

namespace tb {

class ScriptCommands;

/// Degrees to turn from `heading` (horizontal) to face `target` from `from`: positive to the right (clockwise seen
/// from above), negative to the left, within -180..180; 0 when the target is where the boat is.
float TurnTowards(const Vec3& heading, const Vec3& from, const Vec3& target);

/// A spot beside the hull of a boat at `at` heading `heading` (horizontal) from which a player's pickup zone reaches
/// it, chosen so that the boat is the nearest of the things with a button of their own (`others`, where they stand):
/// the zone shows only the nearest one's button. Of eight spots round the hull, the one where every other thing is
/// farthest beyond the boat (no margin counts past 3 m, out of any zone's reach), the nearest to `player` of those.
Vec3 BoatSide(const Vec3& at, const Vec3& heading, const std::vector<Vec3>& others, const Vec3& player);

/// `dump boat course X Z`: `boat course turn T distance D` for the boat in the scene, or `boat none`; `look at
/// boat`: turns the view to the boat and says how far it is; `look at boat side`: to its spot of BoatSide; `look
/// at raft`: to the nearest piece of the raft's deck, and says how far.
void AddBoatCourseCommands(ScriptCommands& cmds);

}  // namespace tb

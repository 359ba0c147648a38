#pragma once
// Debris laid out by hand for measurements: a sea as crowded as a long game's, without waiting for the spawner.

#include "core/math.h"

namespace tb {

class Scene;
class ScriptCommands;

/// Places `count` pieces of the kinds the spawner releases (the rare kind stays rare) on the sea round `centre`,
/// `inner` to `outer` m away horizontally and clear of the islands (no island ground below or within 5 m).
/// Positions come from the scene's random source. Returns how many were placed: 0 without a spawner.
int ScatterDebris(Scene& scene, const Vec3& centre, int count, float inner, float outer);

/// `scatter debris COUNT INNER OUTER`: the above round the raft. For benchmarks and pictures, not play-throughs.
void AddDebrisScatterCommands(ScriptCommands& cmds);

}  // namespace tb

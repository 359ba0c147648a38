#pragma once
// The scene's ground truth: the sun and moon lights, the sky object, the sea to the horizon, a raft of four
// foundations and the player with its camera. Other modules give them their behaviour.

#include "core/math.h"

namespace tb {

class Scene;

/// Centre of the raft: under the point where a first start puts the player.
constexpr Vec3 kRaftPosition{-6.0f, 0.0f, 5.0f};

/// Builds "Directional Light" (sun), "Moon Light", "Sky" (tag "SkyManager"; its material is the scene's sky),
/// "Sea" (tag "Water", layer 4), "Raft" with four "Foundation" children (layer 9), and "Player" (tag "Player")
/// with the child "Main Camera" (tag "MainCamera"). Nothing moves until the sky, player and ocean modules add
/// their components (tools/stand_ins.h has fixed-hour stand-ins for previews).
void BuildWorld(Scene& scene);

}  // namespace tb

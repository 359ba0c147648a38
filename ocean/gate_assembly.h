#pragma once
// The gate's side of Gate Island: the gate's trigger and its GateTrigger, the mark a cannon aims at behind it,
// and the gun platform on the north-west beach that a cannon can be built on within range of that mark.

namespace tb {

class GateTrigger;
class Scene;

/// How far behind the gate the cannon's mark stands (metres), and its height above the gate's foot.
constexpr float kGateMarkBehind = 1.5f;
constexpr float kGateMarkHeight = 1.4f;

/// Outfits the object named "Gate" (with "GateBroken" beside it) of the islands. Null when there is none.
GateTrigger* OutfitGate(Scene& scene);
/// Builds the platform at the place named "GunPlatform": a plank deck on layer 20 (a building surface) whose top
/// lies where structures placed on it stand, and steps up to it.
void BuildGunPlatform(Scene& scene);

}  // namespace tb

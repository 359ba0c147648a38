#pragma once
// The placed bed: the zone that shows its sleep button while the player stands at it.

namespace tb {

class GameObject;
class Scene;

/// Makes `bed` (the bed structure's template) a bed: tagged "Bed", and its second child a canvas whose first
/// child, "SleepButton", is hidden until the pickup zone shows it and calls `Sleeping.Sleep()` when tapped.
void OutfitBed(Scene& scene, GameObject& bed);

}  // namespace tb

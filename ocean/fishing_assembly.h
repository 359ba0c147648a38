#pragma once
// Putting fishing together: the float and the hooked fish the rod copies, and a placed trap's template made a
// fish trap.

namespace tb {

class GameObject;
class Scene;

/// "Prefabs/FishingFloat": a 1 kg upright float with its model and the ripple it makes while a fish pulls.
GameObject* FloatTemplate(Scene& scene);
/// "Prefabs/FishOnLine": the caught fish coming up the line.
GameObject* CatchTemplate(Scene& scene);
/// Makes `trap` (the placed trap's template, or a live object) a fish trap: tagged "Trap" with hit points for
/// the shark, the catch taken out of its model to show only while a fish waits, small fish in the cage, and
/// the "FishTrap" zone whose second child will hold the card copied from `panelTemplate`.
void OutfitTrap(Scene& scene, GameObject& trap, GameObject* panelTemplate);

}  // namespace tb

#pragma once
// Putting the boat and the pier together on the placed structures' templates (or on any structure object in
// tests): the boat's body, seat, zone, wake and sounds; the pier's mooring place; both zone buttons.

#include "core/ref.h"

namespace tb {

class Boat;
class GameObject;
class Pier;
class Scene;

/// The shared interface pieces: the rowing buttons (live) and the zone buttons' templates.
struct BoatParts {
    Ref<GameObject> left, right;
    Ref<GameObject> boatButton, pierButton;
};

/// Makes `root` (a structure whose child 0 is its model) the boat: tagged "Boat", a kinematic body, the seat,
/// the zone (with BoatZone), the wake and the sounds.
Boat* OutfitBoat(Scene& scene, GameObject& root, const BoatParts& parts);
/// Makes `root` the pier: tagged "Pier", with its mooring place beside the deck.
Pier* OutfitPier(Scene& scene, GameObject& root, const BoatParts& parts);

}  // namespace tb

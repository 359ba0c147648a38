#pragma once
// The pier: a raft structure whose zone button fetches the boat to its mooring place, beside the deck.

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class Pier : public Component {
    TB_COMPONENT(Pier)
public:
    /// The mooring place: where the boat is put and which way it is turned. A clear side of the deck is chosen
    /// when the boat comes: this place, or its mirror across the deck.
    Ref<GameObject> placeBoat;
    /// The fetch button (first child of the pier's second child), made from `buttonTemplate` when the pier
    /// comes to life.
    Ref<GameObject> button, buttonTemplate;

    /// Brings the boat (the object tagged "Boat") to the mooring place and hides the button; without a boat,
    /// nothing happens.
    void BoatFind();

protected:
    void Awake() override;
    void RemapReferences(const CloneMap& map) override;
};

}  // namespace tb

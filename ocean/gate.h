#pragma once
// The gate in Gate Island's palisade. A cannonball (a collider tagged "Core") breaks it: the gate goes, its
// broken version shows, and quest 15's objective is met. A game already past that step starts with it broken.

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class Collider;

class GateTrigger : public Component {
    TB_COMPONENT(GateTrigger)
public:
    /// The quest whose objective the broken gate is.
    static constexpr int kQuest = 15;

    /// The broken gate, hidden until the gate is destroyed.
    Ref<GameObject> gateDestroy;

    /// The gate is down (or was never up in this game).
    static bool Broken(const GameObject& gate);

protected:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void RemapReferences(const CloneMap& m) override;

private:
    void Break();
};

}  // namespace tb

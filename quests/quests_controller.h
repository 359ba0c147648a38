#pragma once
// The quest giver's zone: while the player stands in it the giver glows, hums its tune and offers the talk
// button. Lives on a trigger volume that is a child of the giver.

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class AudioSource;
class Inventory;
class Material;

class QuestsController : public Component {
    TB_COMPONENT(QuestsController)
public:
    /// The parent's own material (found when created); "_EMISSION" is switched on it.
    Material* questMaterial = nullptr;
    Ref<AudioSource> audioQuest;
    Ref<Inventory> inventoryManager;
    /// Shown while the player is inside (may be null).
    Ref<GameObject> talkButton;

    bool playerInside() const { return inside_ > 0; }

protected:
    void Awake() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    void Glow(bool on);
    int inside_ = 0;
    float pulse_ = 0.0f;
};

}  // namespace tb

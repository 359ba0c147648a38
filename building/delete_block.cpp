// The delete button: tear down the raft structure the player looks at.

#include "building/destroy_craft.h"
#include "building/save_manager.h"
#include "core/game_object.h"
#include "core/scene.h"
#include "platform/physics.h"
#include "player/animation_manager.h"

namespace tb {

bool SaveManager::DeleteBlockButton() {
    GameObject* player = scene().FindWithTag("Player");
    if (auto* am = player ? player->GetComponent<AnimationManager>() : nullptr)
        am->animationState = &AnimationManager::HammerBuild;
    GameObject* cam = scene().FindWithTag("MainCamera");
    if (!cam) return false;
    RaycastHit hit;
    if (!Physics::Raycast(scene(), cam->transform().position(), cam->transform().forward(), &hit, 3.0f, 1 << 9))
        return false;
    GameObject* target = hit.collider ? &hit.collider->gameObject() : nullptr;
    if (!target || target == &gameObject()) return false;
    // Without a refund the structure goes at once rather than standing until the next start. With one, its
    // entry goes when the refund is in (next frame), so that one save holds both.
    if (auto* refund = target->GetComponent<DestroyCraft>(); refund && !refund->enabled()) {
        refund->forgetEntry = true;
        refund->entryName = target->name();
        refund->entryAt = target->transform().position();
        refund->SetEnabled(true);
    } else if (!refund) {
        scene().Destroy(target);
        RemoveElement(target->name(), target->transform().position());
    }
    if (onDeleted) onDeleted();
    return true;
}

}  // namespace tb

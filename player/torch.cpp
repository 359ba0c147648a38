#include "player/torch.h"

#include "core/game_object.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/time.h"
#include "items/inventory.h"
#include "player/animation_manager.h"

namespace tb {

void Torch::Awake() {
    if (!animationManager)
        if (GameObject* p = scene().FindWithTag("Player")) animationManager = p->GetComponent<AnimationManager>();
    if (!inventoryManager) inventoryManager = Inventory::OfScene(scene());
}

void Torch::OnEnable() {
    float stored = PrefsStore::GetFloat("TorchLifeTime", 0.0f);
    lifetime = stored > 0.0f ? stored : 0.0f;
    burntOut_ = false;
}

void Torch::LateUpdate() {
    lifetime += Time::deltaTime;
    if (lifetime < kBurnSeconds) return;
    lifetime = 0.0f;
    PrefsStore::SetInt("Torch", PrefsStore::GetInt("Torch") - 1);
    if (AnimationManager* am = animationManager.get()) am->animationState = &AnimationManager::TorchHide;
    burntOut_ = true;
    gameObject().SetActive(false);
    if (Inventory* inv = inventoryManager.get()) inv->dHandlerUpdate();
}

void Torch::OnDisable() {
    PrefsStore::SetFloat("TorchLifeTime", lifetime);
    // A spent torch is lowered; otherwise the hand goes back to rest.
    if (!burntOut_)
        if (AnimationManager* am = animationManager.get()) am->animationState = &AnimationManager::Idle;
}

}  // namespace tb

#include "player/torch.h"

#include <cmath>

#include "core/game_object.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/time.h"
#include "items/inventory.h"
#include "platform/render.h"
#include "player/animation_manager.h"

namespace tb {

void Torch::Awake() {
    if (!animationManager)
        if (GameObject* p = scene().FindWithTag("Player")) animationManager = p->GetComponent<AnimationManager>();
    if (!inventoryManager) inventoryManager = Inventory::OfScene(scene());
    if (!flame) {
        GameObject* o = scene().CreateObject("TorchLight", &gameObject());
        o->transform().SetLocalPosition(kFlameAt);
        flame = o->AddConfigured<Light>([](Light& l) {
            l.type = LightType::Point;
            l.color = Color{1.0f, 0.62f, 0.3f, 1.0f};
            l.intensity = kFlameIntensity;
            l.range = kFlameRange;
        });
    }
}

void Torch::OnEnable() {
    float stored = PrefsStore::GetFloat("TorchLifeTime", 0.0f);
    lifetime = stored > 0.0f ? stored : 0.0f;
    burntOut_ = false;
}

void Torch::LateUpdate() {
    lifetime += Time::deltaTime;
    // Three unrelated waves: a flame that never repeats to the eye, and never draws on the game's random source.
    if (Light* l = flame.get()) {
        float t = lifetime;
        float wave = 0.5f * std::sin(t * 13.1f) + 0.3f * std::sin(t * 23.7f + 1.3f) + 0.2f * std::sin(t * 5.3f + 0.4f);
        l->intensity = kFlameIntensity * (1.0f + kFlicker * wave);
    }
    if (lifetime < kBurnSeconds) return;
    lifetime = 0.0f;
    PrefsStore::SetInt("Torch", PrefsStore::GetInt("Torch") - 1);
    if (AnimationManager* am = animationManager.get()) am->animationState = &AnimationManager::TorchHide;
    burntOut_ = true;
    gameObject().SetActive(false);
    if (Inventory* inv = inventoryManager.get()) inv->dHandlerUpdate();
}

// A game put away may never come back: what has burnt is kept as the store is saved.
void Torch::OnApplicationPause(bool paused) {
    if (paused) PrefsStore::SetFloat("TorchLifeTime", lifetime);
}

void Torch::RemapReferences(const CloneMap& m) {
    m.Remap(animationManager);
    m.Remap(inventoryManager);
    m.Remap(flame);
}

void Torch::OnDisable() {
    PrefsStore::SetFloat("TorchLifeTime", lifetime);
    // A spent torch is lowered; otherwise the hand goes back to rest.
    if (!burntOut_)
        if (AnimationManager* am = animationManager.get()) am->animationState = &AnimationManager::Idle;
}

}  // namespace tb

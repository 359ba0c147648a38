#include "quests/quests_controller.h"

#include <cmath>

#include "core/scene.h"
#include "core/time.h"
#include "items/inventory.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "quests/dialogue_manager.h"

namespace tb {
namespace {
const Color kGlow{0.2f, 0.16f, 0.06f, 1.0f};
}

void QuestsController::Awake() {
    if (GameObject* p = gameObject().parent())
        if (auto* r = p->GetComponent<MeshRenderer>()) questMaterial = r->sharedMaterial().get();
    if (questMaterial) questMaterial->DisableKeyword("_EMISSION");
    inventoryManager = Inventory::OfScene(scene());
}

void QuestsController::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    // The player's body may bring more than one collider tagged so; the zone counts them.
    if (inside_++ > 0) return;
    Glow(true);
    if (auto* a = audioQuest.get()) a->Play();
    if (auto* b = talkButton.get()) b->SetActive(true);
}

void QuestsController::OnTriggerExit(Collider& other) {
    if (!other.gameObject().CompareTag("Player") || inside_ == 0) return;
    if (--inside_ > 0) return;
    Glow(false);
    if (auto* a = audioQuest.get()) a->Stop();
    if (auto* b = talkButton.get()) b->SetActive(false);
    // Walking off ends the talk: the hidden interface would stay hidden otherwise.
    if (auto* dm = DialogueManager::instance.get()) dm->EndDialogue();
}

void QuestsController::Glow(bool on) {
    if (!questMaterial) return;
    questMaterial->SetKeyword("_EMISSION", on);
    pulse_ = 0.0f;
    questMaterial->SetColor("_EmissionColor", kGlow);
}

void QuestsController::Update() {
    if (!inside_ || !questMaterial) return;
    // A slow breath of light so the giver reads as "come here" rather than as a lamp.
    pulse_ += Time::deltaTime;
    float k = 0.7f + 0.3f * std::sin(pulse_ * 2.5f);
    questMaterial->SetColor("_EmissionColor", Color{kGlow.r * k, kGlow.g * k, kGlow.b * k, 1.0f});
}

}  // namespace tb

#include "ocean/gate.h"

#include "core/scene.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "quests/dialogue_manager.h"

namespace tb {

bool GateTrigger::Broken(const GameObject& gate) { return !gate.activeSelf(); }

void GateTrigger::Start() {
    // A game past the gate's step finds it broken. During quest 15 itself it stands until the objective is met:
    // hidden at a restart in the middle of the quest, it could never be broken and the quest never finished.
    auto* dm = DialogueManager::instance.get();
    if (!dm) return;
    const int q = dm->CurrentQuest();
    if (q > kQuest || (q == kQuest && dm->QuestProgress() > kQuest)) {
        gameObject().SetActive(false);
        if (GameObject* b = gateDestroy.get()) b->SetActive(true);
    }
}

void GateTrigger::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("Core") || !gameObject().activeSelf()) return;
    Break();
}

void GateTrigger::Break() {
    if (auto* audio = scene().GetSystem<AudioSystem>())
        if (AudioClip c = audio->Clip("GateBreak")) audio->PlayClipAtPoint(c, transform().position() + Vec3{0.0f, 1.5f, 0.0f});
    gameObject().SetActive(false);
    if (GameObject* b = gateDestroy.get()) b->SetActive(true);
    auto* dm = DialogueManager::instance.get();
    if (dm && dm->CurrentQuest() == kQuest && dm->QuestProgress() == kQuest) dm->SetQuestProgress(kQuest + 1);
}

void GateTrigger::RemapReferences(const CloneMap& m) { m.Remap(gateDestroy); }

}  // namespace tb

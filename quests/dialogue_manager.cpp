#include "quests/dialogue_manager.h"

#include "core/prefs_store.h"
#include "feedback/audios_manager.h"

namespace tb {

void DialogueManager::Awake() {
    if (!instance) instance = this;
    newGame_ = !PrefsStore::HasKey("QuestProgress");
    if (!newGame_) {
        currentQuest = PrefsStore::GetInt("Quest");
        currentProgress = PrefsStore::GetInt("QuestProgress");
    }
}

void DialogueManager::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void DialogueManager::SetQuestProgress(int value) {
    currentProgress = value;
    PrefsStore::SetInt("QuestProgress", value);
    if (auto* m = identif.get()) m->SetActive(true);
    AudiosManager::Play("Notification");
}

void DialogueManager::NextQuest() {
    if (currentQuest + 1 >= static_cast<int>(questsList.size())) return;
    currentQuest += 1;
    PrefsStore::SetInt("Quest", currentQuest);
    PrefsStore::SetInt("CV", 0);
    if (auto* m = identif.get()) m->SetActive(false);
    if ((currentQuest == 7 || currentQuest == 23) && onBarrelCountReset) onBarrelCountReset();
}

}  // namespace tb

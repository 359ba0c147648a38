#include "quests/dialogue_manager.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/prefs_store.h"
#include "core/scene.h"
#include "feedback/audios_manager.h"
#include "items/grant.h"
#include "items/inventory.h"
#include "items/message_array.h"
#include "items/slot.h"
#include "platform/animation.h"
#include "platform/ui.h"
#include "quests/localization.h"

namespace tb {
namespace {

void Show(const Ref<GameObject>& o, bool on) {
    if (auto* g = o.get()) g->SetActive(on);
}

void SetText(const Ref<Text>& t, std::string s) {
    if (auto* x = t.get()) x->text = std::move(s);
}

struct RewardRow {
    int Quest::*amount;
    const char* key;
    int id;
};

// The order the rewards are paid in.
constexpr RewardRow kRewards[] = {
    {&Quest::woodReward, "Wood", 3},
    {&Quest::logReward, "BigWood", 4},
    {&Quest::leavesReward, "Leaves", 5},
    {&Quest::scrapReward, "Metal", 7},
};

int FreeSlots(const Inventory& inv) {
    int n = 0;
    auto hotbar = inv.HotbarSlots();
    for (size_t i = 1; i < hotbar.size(); ++i) n += hotbar[i]->IsEmpty();  // position 0 is the hammer's
    for (Slot* s : inv.GridSlots()) n += s->IsEmpty();
    return n;
}

}  // namespace

void DialogueManager::Awake() {
    if (!instance) instance = this;
    newGame_ = !PrefsStore::HasKey("QuestProgress");
    if (!newGame_) {
        currentQuest = PrefsStore::GetInt("Quest");
        currentProgress = PrefsStore::GetInt("QuestProgress");
    }
    // A store from a longer chain must not point past the list.
    if (!questsList.empty()) currentQuest = std::clamp(currentQuest, 0, static_cast<int>(questsList.size()) - 1);
    Show(arrowView, newGame_);
}

namespace {

// The dialogue and sleep put the interface's groups away by their places under the interface root: 1 the tool
// buttons, 2 the vitals, 3 the hotbar, 4 the crosshair (the dialogue 1 and 2, sleep 1, 2 and 4). Layouts land in
// the order modules build them (the lens and the crosshair first, to be drawn beneath), so the game's groups are
// put in those places before the first frame, once all are built; what was drawn beneath them stays beneath.
void ArrangeInterfaceGroups(GameObject& root) {
    const char* const groups[] = {"ButtonsPanel", "StatsPanel", "Hotbar", "Crosshair"};
    std::vector<GameObject*> found;
    for (const char* name : groups)
        if (GameObject* g = root.FindChild(name)) found.push_back(g);
    if (found.size() != std::size(groups)) return;  // not the game's interface
    for (size_t i = 0; i < found.size(); ++i) found[i]->SetSiblingIndex(static_cast<int>(i) + 1);
}

}  // namespace

void DialogueManager::Start() {
    uiGO = scene().FindWithTag("UI");
    if (GameObject* ui = uiGO.get()) ArrangeInterfaceGroups(*ui);
    cntrl = scene().FindWithTag("ControllerView");
    inventoryManager = Inventory::OfScene(scene());
    isActiveQuests = false;
    questCompleted = false;
    if (currentQuest > 16) Show(rome, true);
}

void DialogueManager::Update() {
    // The panel stays live while its closing motion plays, then goes so that nothing taps it while closed.
    Animator* a = animator.get();
    if (!isActiveQuests && a && a->gameObject().activeSelf() && !a->isMoving()) a->gameObject().SetActive(false);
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

void DialogueManager::JumpTo(int quest, int progress) {
    currentQuest = quest;
    PrefsStore::SetInt("Quest", quest);
    PrefsStore::SetInt("CV", 0);
    SetQuestProgress(progress);
}

const Quest* DialogueManager::Current() const {
    if (currentQuest < 0 || currentQuest >= static_cast<int>(questsList.size())) return nullptr;
    const Quest& q = questsList[currentQuest];
    return q.Dialog_ID.empty() ? nullptr : &q;
}

bool DialogueManager::IsLastQuest() const { return currentQuest + 1 >= static_cast<int>(questsList.size()); }

bool DialogueManager::Claimable() const { return currentQuest < currentProgress && !IsLastQuest(); }

void DialogueManager::StartDialogue(const Dialogue& dialogue) {
    if (isActiveQuests) {
        EndDialogue();
        return;
    }
    Show(arrowView, false);
    if (Animator* a = animator.get()) {
        a->gameObject().SetActive(true);
        a->SetBool("IsOpen", true);
    }
    SetText(nameText, Localization::GetText(dialogue.name));
    const Quest* q = Current();
    // The last quest is never claimed, so it is never shown as done either.
    questCompleted = q && Claimable();
    currSentence = questCompleted ? static_cast<int>(q->Dialog_ID.size()) - 1 : 0;
    isActiveQuests = true;
    UIView(false);
    DisplayNextSentence();
}

void DialogueManager::DisplayNextSentence() {
    // A tap that reaches the panel while it closes must not claim anything.
    if (!isActiveQuests) return;
    const Quest* q = Current();
    if (!q || currSentence >= static_cast<int>(q->Dialog_ID.size())) {
        if (!q || !Claimable()) {
            EndDialogue();
            return;
        }
        if (questCompleted) {
            if (!QuestReward()) return;  // no room: the reward stays on screen until there is
            if (!(q = Current())) {
                EndDialogue();
                return;
            }
        } else {
            // Met while the player was reading, or a quest that was already done when the last one was claimed:
            // its reward is shown before it is paid.
            questCompleted = true;
            currSentence = static_cast<int>(q->Dialog_ID.size()) - 1;
        }
    }
    AudiosManager::Play("Write");
    SetText(dialogueText, Localization::GetText(q->Dialog_ID[currSentence]));
    currSentence += 1;
    Show(completedView, questCompleted);
    RewardText();
}

void DialogueManager::RewardText() {
    const Quest* q = Current();
    // The last quest's reward is never paid, so it is never promised.
    rewardShown_ = q && currSentence == static_cast<int>(q->Dialog_ID.size()) && !IsLastQuest();
    Show(rewardPanel, rewardShown_);
    if (!rewardShown_) return;
    const std::pair<const Ref<GameObject>*, const Ref<Text>*> rows[] = {
        {&woodPanel, &woodText}, {&logPanel, &logText}, {&leavesPanel, &leavesText}, {&scrapPanel, &scrapText}};
    for (size_t i = 0; i < 4; ++i) {
        int amount = q->*kRewards[i].amount;
        Show(*rows[i].first, amount > 0);
        if (amount > 0) SetText(*rows[i].second, "+" + std::to_string(amount));
    }
}

bool DialogueManager::RewardShown() const { return isActiveQuests && rewardShown_; }

bool DialogueManager::QuestReward() {
    const Quest* q = Current();
    Inventory* inv = inventoryManager.get();
    if (!q || !inv || IsLastQuest()) return false;
    // Every resource the player does not hold yet needs a slot of its own. All of them are checked before any is
    // paid: a claim refused half way and tapped again would pay the first ones twice.
    int needed = 0;
    for (const RewardRow& r : kRewards) needed += q->*r.amount > 0 && PrefsStore::GetInt(r.key) < 1;
    if (needed > FreeSlots(*inv)) {
        MessageArray::Post(Localization::GetText("SLOTS"));
        return false;
    }
    bool lost = false;
    for (const RewardRow& r : kRewards)
        if (int n = q->*r.amount; n > 0) lost |= !GrantItem(*inv, r.id, r.key, n, {}).granted;
    if (lost) MessageArray::Post(Localization::GetText("SLOTS"));
    inv->dHandlerUpdate();
    currSentence = 0;
    questCompleted = false;
    Show(completedView, false);
    NextQuest();
    if (currentQuest == 17) Show(rome, true);
    return true;
}

void DialogueManager::EndDialogue() {
    // Closing a closed panel would bring back the interface a caller has just hidden (the inventory does).
    if (!isActiveQuests) return;
    if (Animator* a = animator.get()) a->SetBool("IsOpen", false);
    isActiveQuests = false;
    questCompleted = false;
    rewardShown_ = false;
    Show(completedView, false);
    UIView(true);
}

void DialogueManager::UIView(bool state) {
    Show(cntrl, state);
    if (GameObject* ui = uiGO.get()) {
        for (int i : {1, 2})
            if (GameObject* c = ui->GetChild(i)) c->SetActive(state);
    }
    if (!state)
        if (Inventory* inv = inventoryManager.get()) inv->ResetButtons();
}

}  // namespace tb

#pragma once
// The quest record: where the player stands in the quest chain, shared by every objective detector; and the
// quest giver's dialogue panel, which shows the current quest's lines one by one and pays out its reward.
//
// Objective convention for detectors of quest N: when the event happens and CurrentQuest() == N and
// QuestProgress() == N, call SetQuestProgress(N + 1). A second detector of the same event then sees N + 1 and
// does nothing.

#include <functional>
#include <string>
#include <vector>

#include "core/class_wide.h"
#include "core/component.h"
#include "core/ref.h"
#include "platform/ui.h"

namespace tb {

class Animator;
class Inventory;

/// One quest of the chain: the text keys of its lines in order and the resources it rewards.
struct Quest {
    std::vector<std::string> Dialog_ID;
    int leavesReward = 0, scrapReward = 0, logReward = 0, woodReward = 0;
};

/// Who speaks: the text key of the speaker's name shown in the panel.
struct Dialogue {
    std::string name;
    std::vector<std::string> sentences;  // kept for the data; the panel reads the quest's own lines
};

class DialogueManager : public Component {
    TB_COMPONENT(DialogueManager)
public:
    /// The process-wide instance: the first DialogueManager created in the scene.
    static inline ClassWide<Ref<DialogueManager>> instance;
    /// Called when the quest moves on to 7 or 23 (the barrel count restarts); set by the pickup trigger.
    static inline ClassWide<std::function<void()>> onBarrelCountReset;

    std::vector<Quest> questsList;
    /// Marker shown whenever the progress changes and hidden when a quest is claimed (may be null).
    Ref<GameObject> identif;

    int CurrentQuest() const { return currentQuest; }
    int QuestProgress() const { return currentProgress; }
    /// Stores the progress, writes "QuestProgress", shows the marker and plays "Notification".
    void SetQuestProgress(int value);
    /// Moves to the next quest (after its reward): "Quest" and "CV" written, marker hidden. The last quest
    /// is never left.
    void NextQuest();
    /// Puts the chain at quest `quest` with progress `progress`, stored as a claim and a detector would store
    /// them (for checks and for starting a stretch of a long test; not reachable in play).
    void JumpTo(int quest, int progress);
    /// True when no progress was stored: a new game.
    bool isNewGame() const { return newGame_; }

    // The dialogue panel (any of these may be missing).
    Ref<Text> nameText, dialogueText, leavesText, scrapText, logText, woodText;
    Ref<GameObject> rewardPanel, leavesPanel, scrapPanel, logPanel, woodPanel;
    /// The done mark, the new player's arrow, and what stays hidden until quest 17.
    Ref<GameObject> completedView, arrowView, rome;
    /// Opens and closes the panel with "IsOpen"; the panel is its object, switched off once it has closed.
    Ref<Animator> animator;
    /// Found before the first frame: the interface root, the on-screen movement controls, the inventory.
    Ref<GameObject> uiGO, cntrl;
    Ref<Inventory> inventoryManager;

    /// Index of the next line to show.
    int currSentence = 0;
    /// The panel is open / it shows a met quest with its reward.
    bool isActiveQuests = false;
    bool questCompleted = false;

    /// The talk button: opens the panel on the current quest, or closes it when open.
    void StartDialogue(const Dialogue& dialogue);
    /// A tap on the open panel: the next line, the reward of a met quest, or the end of the talk.
    void DisplayNextSentence();
    /// Closes the panel (also when the inventory or the crafting window opens).
    void EndDialogue();
    /// The reward rows are on screen.
    bool RewardShown() const;


protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ShowLine();
    /// Grants the current quest's rewards and moves on; false (nothing granted) when they do not fit.
    bool QuestReward();
    void RewardText();
    void UIView(bool state);
    const Quest* Current() const;
    bool IsLastQuest() const;
    /// Met, and not the last quest (which is never left).
    bool Claimable() const;
    bool rewardShown_ = false;

    int currentQuest = 0;
    int currentProgress = 0;
    bool newGame_ = false;
};

}  // namespace tb

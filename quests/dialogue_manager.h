#pragma once
// The quest record: where the player stands in the quest chain, shared by every objective detector.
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

namespace tb {

/// One quest of the chain: the text keys of its lines in order and the resources it rewards.
struct Quest {
    std::vector<std::string> Dialog_ID;
    int leavesReward = 0, scrapReward = 0, logReward = 0, woodReward = 0;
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
    /// True when no progress was stored: a new game.
    bool isNewGame() const { return newGame_; }


protected:
    void Awake() override;
    void OnDestroy() override;

private:
    int currentQuest = 0;
    int currentProgress = 0;
    bool newGame_ = false;
};

}  // namespace tb

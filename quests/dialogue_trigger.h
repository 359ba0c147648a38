#pragma once
// The quest giver's talk button calls TriggerDialogue: it opens (or closes) the dialogue panel.

#include "core/component.h"
#include "core/ref.h"
#include "quests/dialogue_manager.h"

namespace tb {

class DialogueTrigger : public Component {
    TB_COMPONENT(DialogueTrigger)
public:
    Dialogue dialogue;
    /// The scene's dialogue manager, found when the trigger is created.
    Ref<DialogueManager> dm;

    void TriggerDialogue();

protected:
    void Awake() override;
};

}  // namespace tb

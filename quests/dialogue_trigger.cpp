/*
 * Forwards the talk request with the trigger's own dialogue; without a manager nothing happens.
 */
#include "quests/dialogue_trigger.h"

#include "core/scene.h"

namespace tb {

void DialogueTrigger::Awake() { dm = scene().FindObjectOfType<DialogueManager>(); }

void DialogueTrigger::TriggerDialogue() {
    if (DialogueManager* d = dm.get()) d->StartDialogue(dialogue);
}

}  // namespace tb

/*
 * Lets the player pass the night by speeding up the sky's clock. Sleep switches the view and
 * starts the SleepTime routine, which undoes the switch once morning is reached; asleep_ spans the
 * two.
 */
#include "sky/sleeping.h"

#include "core/game_object.h"
#include "core/scene.h"
#include "items/message_array.h"
#include "quests/dialogue_manager.h"
#include "quests/localization.h"
#include "sky/sky_manager.h"

namespace tb {

// Fills only references that are still unset, so it can run from both Awake and Start without
// replacing one already found or assigned.
void Sleeping::FindPartners() {
    if (!uInterface) uInterface = scene().FindWithTag("UI");
    if (!skm)
        if (GameObject* s = scene().FindWithTag("SkyManager")) skm = s->GetComponent<SkyManager>();
}

void Sleeping::Awake() { FindPartners(); }
// The interface or the sky may be built after the bed.
void Sleeping::Start() { FindPartners(); }

void Sleeping::ShowInterface(bool on) {
    GameObject* ui = uInterface.get();
    if (!ui) return;
    for (int i : {1, 2, 4})
        if (i < ui->childCount()) ui->GetChild(i)->SetActive(on);
}

void Sleeping::Sleep() {
    SkyManager* sky = skm.get();
    if (!sky) return;
    if (sky->Timeline < 6.0f || sky->Timeline > 18.0f) {
        if (GameObject* cam = sleepCamera.get()) cam->SetActive(true);
        ShowInterface(false);
        asleep_ = true;
        StartRoutine(SleepTime());
        // Sleeping advances this one quest step, from 8 to 9; at any other stage the progress is
        // left alone.
        if (DialogueManager* dm = DialogueManager::instance.get(); dm && dm->CurrentQuest() == 8 && dm->QuestProgress() == 8)
            dm->SetQuestProgress(dm->QuestProgress() + 1);
    } else {
        MessageArray::Post(Localization::GetText("Sleep"));
    }
}

Routine Sleeping::SleepTime() {
    for (;;) {
        SkyManager* sky = skm.get();
        if (!sky) co_return;
        // Covers all the hours Sleep accepts, so a new sleep waits at least once. At 0.4 hours per
        // second a wait is about 2 hours, too short to jump over the 6 to 16 window.
        if (sky->Timeline < 6.0f || sky->Timeline > 16.0f) {
            sky->daySpeed = 0.4f;
            co_await WaitForSeconds(5.0f);
            continue;
        }
        sky->daySpeed = 0.01f;
        if (GameObject* cam = sleepCamera.get()) cam->SetActive(false);
        ShowInterface(true);
        asleep_ = false;
        co_return;
    }
}

}  // namespace tb

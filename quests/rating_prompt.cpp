/*
 * Shows a panel asking for a rating when enough launches, enough play time and a calm moment come
 * together. Update feeds the frame time and the result of Calm into the schedule, which decides;
 * the button methods pass the answer back through Close. No time counts before Init. A final
 * answer goes into PrefsStore, so later launches begin with the schedule done.
 */
#include "quests/rating_prompt.h"

#include "core/game_object.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/time.h"
#include "creatures/shark_ai.h"
#include "items/message_array.h"
#include "player/player_stats.h"
#include "quests/localization.h"

namespace tb {

void RatingSchedule::Begin(int launchCount, bool answeredForGood) {
    launches = launchCount;
    done = answeredForGood;
    played = 0.0f;
    askAt = firstAskSeconds;
    asked = false;
}

bool RatingSchedule::Tick(float dt, bool calm) {
    if (done || asked) return false;
    // Time counts in busy moments too, so an ask that has come due waits for the next calm frame.
    played += dt;
    // A first-time player is not asked: only one who came back a few times.
    if (launches < minLaunches || played < askAt || !calm) return false;
    asked = true;
    return true;
}

void RatingSchedule::Answered(Answer a) {
    asked = false;
    if (a == Answer::Later) {
        // With the default, "Later" at 620 seconds of play sets the next ask to 2420.
        askAt = played + laterSeconds;
    } else {
        done = true;
    }
}

void RatePrompt::Awake() {
    if (panel) panel->SetActive(false);
}

void RatePrompt::Init(int openCount) {
    schedule.Begin(openCount, PrefsStore::GetInt(kKey) != 0);
    started_ = true;
}

bool RatePrompt::Calm() const {
    if (Time::timeScale <= 0.0f || SharkAI::isAttackPlayer) return false;
    if (playerStats && playerStats->currentHealth < dangerHealth) return false;
    // Any other window open (inventory, crafting, a station, the menu) means the player is busy.
    GameObject* canvas = scene().Find("Canvas");
    if (GameObject* panels = canvas ? canvas->FindChild("Panels") : nullptr) {
        // The prompt's own panel is left out of the test, as it may sit among these.
        for (int i = 0; i < panels->childCount(); ++i) {
            GameObject* c = panels->GetChild(i);
            if (c->activeSelf() && c != panel.get()) return false;
        }
    }
    return true;
}

void RatePrompt::Update() {
    if (!started_) return;
    if (schedule.Tick(Time::deltaTime, Calm()) && panel) panel->SetActive(true);
}

void RatePrompt::Close(RatingSchedule::Answer a) {
    // Without an open question, as on a second tap, nothing is stored or changed.
    if (!schedule.asked) return;
    schedule.Answered(a);
    if (schedule.done) {
        PrefsStore::SetInt(kKey, 1);
        PrefsStore::Save();
    }
    if (panel) panel->SetActive(false);
}

void RatePrompt::Rate() {
    // Read before Close, which clears `asked`; the thanks are posted once for each question.
    bool wasAsked = schedule.asked;
    Close(RatingSchedule::Answer::Rate);
    if (wasAsked) MessageArray::Post(Localization::GetText("RateThanks"));
}
void RatePrompt::Later() { Close(RatingSchedule::Answer::Later); }
void RatePrompt::Never() { Close(RatingSchedule::Answer::Never); }

void RatePrompt::RemapReferences(const CloneMap& m) {
    m.Remap(panel);
    m.Remap(playerStats);
}

}  // namespace tb

/*
 * Runs the player's vitals and carries them across scene loads through PrefsStore. Awake links the
 * slider and scene objects, Start restores the stored values, and LateUpdate then applies healing,
 * death, decay and hurt in that order. Pause, quit and destroy all save through SaveVitals, which
 * obeys two flags: gameOver holds back the vitals, leavingGame stops the write altogether. A
 * respawn, a new game and a plain reload each end in loading scene 0 and differ in what they leave
 * in the store.
 */
#include "player/player_stats.h"

#include "core/prefs_store.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "feedback/audios_manager.h"
#include "items/inventory.h"
#include "player/mouse_look.h"
#include "quests/localization.h"
#include "services/mediation_manager.h"

namespace tb {

void PlayerStats::Awake() {
    // A new player: whatever game-over choice brought us here has finished unloading the old scene.
    leavingGame = false;
    // Zero or less counts as not set, so a slider left at 0 comes back at 0.5. The look itself
    // gets its sensitivity in Start.
    float stored = PrefsStore::GetFloat("SensetivityValue");
    if (stored > 0.0f) {
        if (auto* s = sensetiveSlider.get()) s->SetValueWithoutNotify(stored);
    } else {
        if (auto* s = sensetiveSlider.get()) s->SetValueWithoutNotify(0.5f);
        PrefsStore::SetFloat("SensetivityValue", 0.5f);
    }
    if (GameObject* b = scene().FindWithTag("BloodSplat")) {
        bloodSplatGo = b;
        if (GameObject* first = b->GetChild(0)) bloodSplat = first->GetComponent<Image>();
    }
    if (GameObject* gc = scene().Find("GameController")) inventoryManager = gc->GetComponent<Inventory>();
}

void PlayerStats::Start() {
    gameOver = false;
    if (auto* p = goPanel.get()) p->SetActive(false);
    timerH = timerT = timerL = 0.0f;
    // StoreVitals writes the three keys together, so the presence of Health stands for them all.
    if (PrefsStore::HasKey("Health")) {
        currentHealth = PrefsStore::GetFloat("Health");
        currentHungry = PrefsStore::GetFloat("Hungry");
        currentThirst = PrefsStore::GetFloat("Thirst");
    } else {
        currentHealth = currentHungry = currentThirst = 100.0f;
    }
    Fill(healthImage, currentHealth);
    Fill(hungryImage, currentHungry);
    Fill(thirstImage, currentThirst);
    MouseLook::Sensitivity = PrefsStore::GetFloat("SensetivityValue", 0.5f);
    ClearSplat();
    Vec3 p = transform().position();
    if (p.y < -3.0f) transform().SetPosition({p.x, 2.0f, p.z});
}

void PlayerStats::Fill(const Ref<Image>& bar, float value) {
    // The bar shows a share of maxValue: 75 of 100 fills 0.75. A maxValue of 0 gives an empty bar
    // instead of a division by zero.
    if (auto* img = bar.get()) img->fillAmount = maxValue != 0.0f ? value / maxValue : 0.0f;
}

void PlayerStats::LateUpdate() {
    const float dt = Time::deltaTime;
    // Other components write the vitals directly, so they are brought into range before use. A
    // tick below can still leave hunger at -0.5 until the next frame.
    currentHealth = math::Clamp(currentHealth, minValue, maxValue);
    currentHungry = math::Clamp(currentHungry, minValue, maxValue);
    currentThirst = math::Clamp(currentThirst, minValue, maxValue);

    // Healing is continuous, 3.5 a second by default, unlike the stepped losses below. Health at
    // minValue is excluded, so the dead do not heal.
    if (currentHealth > minValue && currentHealth < maxValue && currentHungry >= 90.0f && currentThirst >= 90.0f)
        currentHealth += dt * powerHealth;

    // The flag makes this run once per death, though health stays at 0 on later frames.
    if (currentHealth <= 0.0f && !gameOver) {
        // Death is not stored: a plain reload brings the player back as last saved alive.
        gameOver = true;
        transform().SetPosition({-6.0f, 1.0f, 5.0f});
        if (auto* p = goPanel.get()) p->SetActive(true);
    }

    if (currentHungry > minValue) {
        timerH += dt;
        // The timer restarts from zero, so any overshoot is dropped and a long frame costs one
        // step at most. At 1.5 a step, 100 lasts 67 steps.
        if (timerH >= time) {
            timerH = 0.0f;
            currentHungry -= powerHungry;
        }
    }
    Fill(hungryImage, currentHungry);

    if (currentThirst > minValue) {
        timerT += dt;
        if (timerT >= time) {
            timerT = 0.0f;
            currentThirst -= powerThirst;
        }
    }
    Fill(thirstImage, currentThirst);

    // One timer serves both needs, so being starved and parched hurts no faster than either alone:
    // 3.5 every half second by default, or 7 a second.
    if (currentHealth > minValue && (currentThirst <= 5.0f || currentHungry <= 5.0f)) {
        timerL += dt;
        if (timerL >= time * 0.5f) {
            timerL = 0.0f;
            currentHealth -= powerHealth;
            StartRoutine(Attacked());
        }
    }
    Fill(healthImage, currentHealth);
}

void PlayerStats::SetAlpha(float a) {
    if (auto* img = bloodSplat.get()) img->color.a = a;
}

void PlayerStats::ClearSplat() { SetAlpha(0.0f); }

// A flash lasts 1.7 s while hurt steps come every 0.5 s by default, so several can run at once and
// the latest write sets the alpha.
Routine PlayerStats::Attacked() {
    SetAlpha(Random::Range(0.2f, 0.8f));
    co_await WaitForSeconds(0.7f);
    AudiosManager::Play("Cough");
    SetAlpha(Random::Range(0.5f, 0.8f));
    co_await WaitForSeconds(1.0f);
    SetAlpha(0.0f);
}

void PlayerStats::SensetiveChange() {
    if (auto* s = sensetiveSlider.get()) MouseLook::Sensitivity = s->value();
}

// A dead player's vitals are withheld, but the slider's value is still stored. Without `toDevice`
// the values are set and Save is not called.
void PlayerStats::SaveVitals(bool toDevice) {
    if (!PrefsStore::IsOpen() || leavingGame) return;
    if (!gameOver) StoreVitals();
    if (auto* s = sensetiveSlider.get()) PrefsStore::SetFloat("SensetivityValue", s->value());
    if (toDevice) PrefsStore::Save();
}

void PlayerStats::OnApplicationPause(bool paused) {
    if (paused) SaveVitals(true);
}

void PlayerStats::StoreVitals() const {
    PrefsStore::SetFloat("Health", currentHealth);
    PrefsStore::SetFloat("Hungry", currentHungry);
    PrefsStore::SetFloat("Thirst", currentThirst);
}

void PlayerStats::GameOver() {
    gameOver = false;
    // With gameOver cleared, this flag alone keeps OnDestroy from storing the dead player's health
    // during the unload.
    leavingGame = true;
    scene().LoadScene(0);
}

void PlayerStats::GameOver(int i) {
    if (i == 1) {
        // The reward may come after this component is gone (a reload meanwhile): then it does nothing.
        Ref<PlayerStats> self(this);
        if (auto* m = MediationManager::instance.get())
            m->ShowRewarded([self] {
                if (auto* ps = self.get()) ps->RespawnVideo();
            });
        return;
    }
    if (i != 0) return;
    hookState = PrefsStore::GetInt("AutoHook") > 0 ? 1 : 0;
    WipeForNewGame(sensetiveSlider ? sensetiveSlider->value() : PrefsStore::GetFloat("SensetivityValue", 0.5f));
    if (auto* inv = inventoryManager.get()) inv->dHandlerUpdate();
    currentHealth = currentHungry = currentThirst = 50.0f;
    // Stored directly, because SaveVitals would hold the values back while gameOver is set. Start
    // finds the Health key and begins the new game at 50, not 100.
    StoreVitals();
    gameOver = false;
    // From here until the next player wakes nothing is written, or the unload would bring back the clock and
    // the position of the game just deleted.
    leavingGame = true;
    scene().LoadScene(0);
}

// What survives must be read before DeleteAll and written back after it. The hook is reduced to 0
// or 1, so a stored 3 returns as 1.
void PlayerStats::WipeForNewGame(float sensitivity) {
    std::string language = Localization::GetLanguage();
    int hook = PrefsStore::GetInt("AutoHook") > 0 ? 1 : 0;
    PrefsStore::DeleteAll();
    PrefsStore::SetFloat("SensetivityValue", sensitivity);
    PrefsStore::SetInt("AutoHook", hook);
    Localization::SetLanguage(language);
    Localization::SaveLanguage();
}

// Halves round down: 7 becomes 3 and 1 becomes 0. leavingGame stays false here, so the save on
// unload stores the 75s for Start to read; gameOver must be cleared first or they would be
// withheld.
void PlayerStats::RespawnVideo() {
    static const char* kKeys[] = {"Leaves", "Ropes", "Metal", "Wood", "BigWood", "PalmBob"};
    int halves[6];
    for (int k = 0; k < 6; ++k) halves[k] = PrefsStore::GetInt(kKeys[k]) / 2;
    currentHealth = currentHungry = currentThirst = 75.0f;
    for (int k = 0; k < 6; ++k) PrefsStore::SetInt(kKeys[k], halves[k]);
    gameOver = false;
    scene().LoadScene(0);
}

void PlayerStats::RemapReferences(const CloneMap& m) {
    m.Remap(healthImage);
    m.Remap(hungryImage);
    m.Remap(thirstImage);
    m.Remap(goPanel);
    m.Remap(sensetiveSlider);
}

}  // namespace tb

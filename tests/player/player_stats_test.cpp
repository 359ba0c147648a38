/*
 * Tests how the player's health, hunger and thirst tick, heal, hurt and kill, and how they pass
 * through the prefs store across a pause, a death and a reload. The fixture builds a small scene
 * with recorded audio, a rewarded video service, a blood overlay, a health image and a game-over
 * panel. Each test makes a player, mostly writes its public fields directly, and steps the scene
 * at 30 frames a second. Prefs are what one player leaves to the next, so values meant to be
 * loaded are stored before the player is made.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "feedback/audios_manager.h"
#include "platform/ads.h"
#include "platform/audio.h"
#include "player/mouse_look.h"
#include "player/player_stats.h"
#include "quests/localization.h"
#include "services/mediation_manager.h"
#include "tests/support/fresh_state.h"
#include "tests/support/test_prefs.h"

namespace tb::testing {
namespace {

// Prefs, language, random seed and PlayerStats::leavingGame live outside the scene and would carry
// over from one test to the next, so SetUp and TearDown reset them between them.
class VitalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Random::Seed(3);
        files::SetAssetsDir(TB_ASSETS_DIR);
        Localization::ResetForTests();
        tb::testing::ResetGlobalState();
        // A player reads and writes prefs while it is being created, so the store is opened before
        // anything is put in the scene.
        OpenTestPrefs(plain);
        audio = scene.AddSystem(CreateAudioSystem(AudioBackendKind::Recording));
        audio->SetScene(scene);
        ads = scene.AddSystem(ads::CreateRewardedVideoService());
        scene.CreateObject("Audio")->AddConfigured<AudiosManager>(
            [&](AudiosManager& m) { m.musicClips = {{"Cough", audio->Clip("Cough"), 0.8f}}; });
        scene.CreateObject("Mediation")->AddComponent<MediationManager>();
        ui = scene.AddSystem(CreateUiSystem());
        GameObject* canvas = ui::CreateCanvas(scene, "Canvas");
        // The overlay starts at alpha 0, so any alpha above 0 in a test comes from a flash.
        GameObject* splat = ui::CreateObject(scene, "Splat", canvas);
        splat->SetTag("BloodSplat");
        overlay = ui::CreateImage(splat, "Overlay", Color{1, 0, 0, 0});
        panel = scene.CreateObject("GameOverPanel");
        health = ui::CreateImage(canvas, "Health", Color::White());
        loads = 0;
        // A load of scene 0 runs this builder, which only counts: after a reload the scene holds
        // no player until the test makes one.
        scene.SetSceneBuilder(0, [this](Scene&) { ++loads; });
    }
    void TearDown() override {
        // The scene quits while the store is still open, because a living player writes its vitals
        // when it goes.
        scene.Quit();
        PrefsStore::Close();
        Localization::ResetForTests();
        PlayerStats::leavingGame = false;  // a game-over choice whose scene was not rebuilt
    }
    // The panel and the health image are set before `more` runs, so a test can add fields or
    // replace these two.
    PlayerStats* Make(std::function<void(PlayerStats&)> more = {}) {
        GameObject* player = scene.CreateObject("Player");
        player->SetTag("Player");
        return player->AddConfigured<PlayerStats>([&](PlayerStats& ps) {
            ps.goPanel = panel;
            ps.healthImage = health;
            if (more) more(ps);
        });
    }
    // Adding 0.5 rounds to the nearest frame, so a product just under a whole number does not lose
    // one: 0.9 s is 27 frames, 3 s is 90.
    void Seconds(float s) {
        for (int i = 0, n = static_cast<int>(s * 30.0f + 0.5f); i < n; ++i) scene.Frame(1.0f / 30);
    }
    int Coughs() const {
        int n = 0;
        for (auto& r : audio->played()) n += r.clip == "Cough";
        return n;
    }
    MemoryStore plain;
    Scene scene;
    AudioSystem* audio = nullptr;
    ads::RewardedVideoService* ads = nullptr;
    UiSystem* ui = nullptr;
    Image* overlay = nullptr;
    Image* health = nullptr;
    GameObject* panel = nullptr;
    int loads = 0;
};

// Three ticks take hunger from 100 to 95.5 and thirst to 94.6, both still at 90 or more, so health
// rises during the whole span.
TEST_F(VitalsTest, hunger_and_thirst_fall_each_second_and_health_heals_only_while_both_are_high) {
    PlayerStats* ps = Make();
    scene.Frame(1.0f / 30);
    EXPECT_FALSE(panel->activeSelf());
    ps->currentHealth = 50;
    Seconds(3.0f);
    EXPECT_NEAR(ps->currentHungry, 100 - 3 * 1.5f, 1e-3f);
    EXPECT_NEAR(ps->currentThirst, 100 - 3 * 1.8f, 1e-3f);
    float healed = ps->currentHealth;
    EXPECT_GT(healed, 50.0f);  // both were at or above 90
    // Thirst stays above 90, so hunger alone stops the healing here.
    ps->currentHungry = 89;
    Seconds(1.0f);
    EXPECT_FLOAT_EQ(ps->currentHealth, healed);
    EXPECT_FLOAT_EQ(health->fillAmount, ps->currentHealth / 100.0f);
}

// Both limits are inclusive: exactly 90 heals, 89.9 on either side does not.
TEST_F(VitalsTest, health_heals_only_while_hunger_and_thirst_are_both_at_least_90_and_it_is_inside_its_bounds) {
    struct Case {
        float hunger, thirst, health;
        bool heals;
    };
    const Case cases[] = {
        {90, 90, 50, true},   {100, 100, 99, true},  {89.9f, 90, 50, false},
        {90, 89.9f, 50, false}, {100, 100, 100, false},  // full health stays full
    };
    PlayerStats* ps = Make();
    scene.Frame(1.0f / 30);
    for (const Case& c : cases) {
        SCOPED_TRACE("hunger " + std::to_string(c.hunger) + ", thirst " + std::to_string(c.thirst) + ", health " +
                     std::to_string(c.health));
        ps->currentHungry = c.hunger;
        ps->currentThirst = c.thirst;
        ps->currentHealth = c.health;
        ps->timerH = ps->timerT = 0.0f;  // no tick inside this frame
        scene.Frame(1.0f / 30);
        // Healing runs at 3.5 a second, spread over frames: 50 becomes about 50.117 after one
        // frame of 1/30 s.
        EXPECT_FLOAT_EQ(ps->currentHealth, c.heals ? c.health + 3.5f / 30.0f : c.health);
    }
}

// Zero and negative values count as unusable just like a missing key; 0.8 is kept as stored.
TEST_F(VitalsTest, a_missing_or_unusable_sensitivity_becomes_one_half_and_is_written_back) {
    struct Case {
        bool stored;
        float value, want;
    };
    for (const Case& c : {Case{false, 0, 0.5f}, Case{true, 0.0f, 0.5f}, Case{true, -1.0f, 0.5f}, Case{true, 0.8f, 0.8f}}) {
        SCOPED_TRACE(c.stored ? "stored " + std::to_string(c.value) : std::string("absent"));
        PrefsStore::DeleteAll();
        if (c.stored) PrefsStore::SetFloat("SensetivityValue", c.value);
        // This and the slider's 0.1 differ from every wanted value, so a match proves that the
        // player set them.
        MouseLook::Sensitivity = 1.0f;
        Slider* slider = scene.CreateObject("Sensitivity")->AddComponent<Slider>();
        slider->SetValueWithoutNotify(0.1f);
        PlayerStats* ps = Make([&](PlayerStats& p) { p.sensetiveSlider = slider; });
        EXPECT_FLOAT_EQ(slider->value(), c.want);
        EXPECT_TRUE(PrefsStore::HasKey("SensetivityValue"));
        // The default of -5 cannot be mistaken for a wanted value if the key was not written.
        EXPECT_FLOAT_EQ(PrefsStore::GetFloat("SensetivityValue", -5.0f), c.want);  // written at creation
        scene.Frame(1.0f / 30);
        EXPECT_FLOAT_EQ(MouseLook::Sensitivity, c.want);
        scene.Destroy(&ps->gameObject());
        scene.Destroy(&slider->gameObject());
        scene.Frame(1.0f / 30);
    }
}

// The limit is strict: -3.5 is lifted to 2 with x and z kept, while exactly -3 stays where it is.
TEST_F(VitalsTest, a_player_fallen_below_minus_three_starts_at_height_two_over_the_same_spot) {
    struct Case {
        Vec3 at, want;
    };
    for (const Case& c : {Case{{4, -3.5f, -7}, {4, 2, -7}}, Case{{4, -3.0f, -7}, {4, -3.0f, -7}},
                          Case{{1, 0.5f, 2}, {1, 0.5f, 2}}}) {
        SCOPED_TRACE(c.at.y);
        PlayerStats* ps = Make();
        ps->transform().SetPosition(c.at);
        scene.Frame(1.0f / 30);
        EXPECT_EQ(ps->transform().position(), c.want);
        scene.Destroy(&ps->gameObject());
        scene.Frame(1.0f / 30);
    }
}

TEST_F(VitalsTest, near_empty_thirst_hurts_every_half_second_with_a_flash_and_a_cough) {
    PlayerStats* ps = Make();
    scene.Frame(1.0f / 30);
    ps->currentThirst = 5;
    ps->powerThirst = 0;  // keep it at 5
    // The extra 0.05 s carries the run past the fourth hit at 2.0 s and stops well short of a
    // fifth at 2.5 s, so health is 100 - 14 = 86. Thirst at 5 also rules out healing, which would
    // blur the sum.
    Seconds(2.05f);
    EXPECT_NEAR(ps->currentHealth, 100 - 4 * 3.5f, 1e-3f);
    EXPECT_GT(overlay->color.a, 0.0f);
    Seconds(0.9f);
    EXPECT_GE(Coughs(), 4);
    ps->currentThirst = 100;
    Seconds(2.0f);
    EXPECT_FLOAT_EQ(overlay->color.a, 0.0f);  // the last flash has ended
}

// Hunger of 125 is cut to 100 and health of -20 is raised to 0. Reaching 0 ends the game: the
// panel opens and the player is moved to a fixed spot.
TEST_F(VitalsTest, values_out_of_range_are_cut_back_and_death_shows_the_panel_once) {
    PlayerStats* ps = Make();
    scene.Frame(1.0f / 30);
    ps->currentHungry = 85 + 40;
    scene.Frame(1.0f / 30);
    EXPECT_FLOAT_EQ(ps->currentHungry, 100.0f);
    ps->currentHealth = -20;
    scene.Frame(1.0f / 30);
    EXPECT_FLOAT_EQ(ps->currentHealth, 0.0f);
    EXPECT_TRUE(ps->gameOver);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FALSE(PrefsStore::HasKey("Health"));  // death itself is never stored
    EXPECT_EQ(ps->transform().position(), (Vec3{-6, 1, 5}));
    // Hidden by hand, the panel would reappear if death were handled on every frame instead of
    // once.
    panel->SetActive(false);
    Seconds(0.5f);
    EXPECT_FALSE(panel->activeSelf());  // once
}

// Hunger 60 and thirst 70 are below the healing limit, so the loaded 42 is still exact after a
// frame.
TEST_F(VitalsTest, stored_vitals_come_back_and_are_written_on_pause) {
    PrefsStore::SetFloat("Health", 42);
    PrefsStore::SetFloat("Hungry", 60);
    PrefsStore::SetFloat("Thirst", 70);
    PrefsStore::SetFloat("SensetivityValue", 0.8f);
    PlayerStats* ps = Make();
    scene.Frame(1.0f / 30);
    EXPECT_FLOAT_EQ(ps->currentHealth, 42);
    EXPECT_FLOAT_EQ(MouseLook::Sensitivity, 0.8f);
    ps->currentHealth = 33;
    scene.Pause(true);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Health"), 33);
}

// Death must not overwrite the save, or the reloaded player would start at health 0 and die again
// at once.
TEST_F(VitalsTest, a_plain_reload_after_death_brings_back_the_vitals_last_saved_alive) {
    PlayerStats* ps = Make();
    scene.Frame(1.0f / 30);
    ps->currentHealth = 60;
    ps->currentHungry = 70;
    ps->currentThirst = 80;
    scene.Pause(true);  // the last save while alive
    ps->currentHealth = 0;
    scene.Frame(1.0f / 30);
    ASSERT_TRUE(ps->gameOver);
    scene.Pause(true);  // nor on pause, nor when the scene goes: a dead player is not stored
    ps->GameOver();
    scene.Frame(1.0f / 30);
    EXPECT_EQ(loads, 1);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Health"), 60.0f);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Hungry"), 70.0f);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Thirst"), 80.0f);
    // The next player (the scene was emptied by the load) starts from them, alive.
    PlayerStats* next = scene.CreateObject("Player")->AddComponent<PlayerStats>();
    // Make is not used for this player: it would hand over the panel and image of the scene that
    // the load emptied.
    scene.Frame(1.0f / 30);
    EXPECT_FALSE(next->gameOver);
    EXPECT_FLOAT_EQ(next->currentHealth, 60.0f);
}

// Halving is integer division, so odd counts round down: 15 leaves 7, 3 leaves 1 and 1 leaves 0.
TEST_F(VitalsTest, a_video_respawn_halves_the_basic_resources_and_reloads) {
    PlayerStats* ps = Make();
    scene.Frame(1.0f / 30);
    PrefsStore::SetInt("Leaves", 15);
    PrefsStore::SetInt("Ropes", 3);
    PrefsStore::SetInt("Metal", 1);
    PrefsStore::SetInt("Wood", 20);
    ps->currentHealth = 0;
    scene.Frame(1.0f / 30);
    ps->GameOver(1);
    EXPECT_EQ(ads->state(), ads::VideoState::Playing);
    // The reload comes only some time after the video starts. The cap of 400 frames, about 13 s,
    // makes a load that never comes fail the test instead of hanging it.
    for (int i = 0; i < 400 && loads == 0; ++i) scene.Frame(1.0f / 30);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(PrefsStore::GetInt("Leaves"), 7);
    EXPECT_EQ(PrefsStore::GetInt("Ropes"), 1);
    EXPECT_EQ(PrefsStore::GetInt("Metal"), 0);
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 10);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Health"), 75.0f);  // written when the old player went
}

TEST_F(VitalsTest, a_new_game_keeps_sensitivity_auto_hook_and_language_and_loses_the_rest) {
    // Stored before the player is made, since creation would otherwise write the default of 0.5.
    PrefsStore::SetFloat("SensetivityValue", 0.3f);
    PlayerStats* ps = Make();
    scene.Frame(1.0f / 30);
    Localization::SetLanguage("TR");
    PrefsStore::SetInt("AutoHook", 1);
    PrefsStore::SetInt("Wood", 99);
    PrefsStore::SetInt("Quest", 5);
    ps->GameOver(0);
    scene.Frame(1.0f / 30);
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(PrefsStore::HasKey("Wood"));
    EXPECT_FALSE(PrefsStore::HasKey("Quest"));
    EXPECT_EQ(PrefsStore::GetInt("AutoHook"), 1);
    EXPECT_EQ(PrefsStore::GetInt("Language"), 8);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Health"), 50.0f);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("SensetivityValue"), 0.3f);
}

}  // namespace
}  // namespace tb::testing

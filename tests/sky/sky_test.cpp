/*
 * Checks the sky by running it inside a small hand-built scene: the clock, rain spells, sleeping,
 * sun and moon light, the sky and cloud materials, and the loading and assembly of authored data.
 * SkyTest supplies lights, a player, a rain object and stored preferences, but a test must call
 * MakeSky before it uses the sky. From there a test sets an hour or a field, runs frames, and
 * reads the result back from the components, the render settings, the shared materials or the
 * preferences. Preferences, render settings, random numbers and time are global, so SetUp resets
 * them before the scene is filled. SleepTest adds an interface, a camera and a bed on top of that
 * scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "tests/support/temp_dir.h"
#include "core/prefs_store.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "items/message_array.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/render.h"
#include "player/player_stats.h"
#include "quests/dialogue_manager.h"
#include "quests/localization.h"
#include "sky/distance_cloud.h"
#include "sky/rain_follow.h"
#include "sky/sky_assembly.h"
#include "sky/sky_light.h"
#include "sky/sky_manager.h"
#include "sky/sky_settings.h"
#include "sky/sleeping.h"
#include "tests/support/fresh_state.h"
#include "tests/support/test_prefs.h"

namespace tb::testing {
namespace {

// Seconds counts 30 frames to a second and many expected values are worked out per frame, so
// changing this length means reworking them.
constexpr float kFrame = 1.0f / 30.0f;

// Takes channels on a 0 to 255 scale without clamping, so a brightened colour can be written
// directly: 296 becomes about 1.16.
Color Bytes(float r, float g, float b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

// Alpha is not compared; tests that care about it check it on their own.
void ExpectColor(Color c, Color want, float tol = 1e-4f) {
    EXPECT_NEAR(c.r, want.r, tol);
    EXPECT_NEAR(c.g, want.g, tol);
    EXPECT_NEAR(c.b, want.b, tol);
}
// The tolerance is absolute for components up to 1 and relative above that: with tol 1e-4, a
// wanted 800 may be off by 0.08.
void ExpectVec(Vec4 v, Vec4 want, float tol) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], want[i], tol * std::max(1.0f, std::abs(want[i]))) << "component " << i;
}

// The objects the world builder makes, the sky's own rain object, a player and an interface root.
class SkyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Puts the frame count back to zero, which At relies on to know that the first frame has
        // not run yet.
        Time::Reset();
        Random::Seed(11);
        files::SetAssetsDir(TB_ASSETS_DIR);
        Localization::ResetForTests();
        tb::testing::ResetGlobalState();
        RenderSettings::Reset();
        // The preferences are opened on this fixture's own memory store, so stored values start
        // fresh and a test can seed them before MakeSky.
        OpenTestPrefs(plain);
        audio = scene.AddSystem(CreateAudioSystem(AudioBackendKind::Recording));
        audio->SetScene(scene);
        sun = scene.CreateObject("Directional Light");
        sun->AddComponent<Light>();
        moon = scene.CreateObject("Moon Light");
        moon->AddComponent<Light>();
        player = scene.CreateObject("Player");
        player->SetTag("Player");
        stats = player->AddComponent<PlayerStats>();
        // Created inactive, so the looping sound below stays silent until a spell activates this
        // object, although playOnAwake is set.
        rain = scene.CreateObject("Rain", nullptr, false);
        rainSound = scene.CreateObject("RainSound", rain)->AddConfigured<AudioSource>([&](AudioSource& a) {
            a.SetClip(audio->Clip("Rain"));
            a.SetLoop(true);
            a.SetVolume(0.3f);
            a.playOnAwake = true;
        });
        material = std::make_shared<Material>(shaders::kSky);
        clouds = std::make_shared<Material>(shaders::kCloud);
    }
    void TearDown() override {
        // Quitting makes the sky store its clock, so it has to come before the preferences are
        // closed on the next line.
        scene.Quit();
        PrefsStore::Close();
        Localization::ResetForTests();
        tb::testing::ResetGlobalState();
        RenderSettings::Reset();
    }
    // daySpeed 0 keeps the hour where a test puts it.
    SkyManager* MakeSky(float daySpeed = 0.0f, std::function<void(SkyManager&)> more = {}) {
        // Each call makes a new sky and repoints skyObj, sky, light and cloud at it. A test that
        // calls this in a loop destroys the old sky first.
        skyObj = scene.CreateObject("Sky");
        skyObj->SetTag("SkyManager");
        sky = skyObj->AddConfigured<SkyManager>([&](SkyManager& m) {
            m.daySpeed = daySpeed;
            m.m_sunLight = sun;
            m.m_moonLight = moon;
            m.skyStorm = rain;
            m.SkyboxMaterial = material;
            // Runs after the defaults above, so a test can override them as well as set other
            // fields.
            if (more) more(m);
        });
        light = skyObj->AddComponent<SkyLight>();
        cloud = skyObj->AddConfigured<DistanceCloud>([&](DistanceCloud& c) { c.CloudMaterial = clouds; });
        return sky;
    }
    // Puts the clock at `hour` and runs one frame, so lights and material follow it (after the first frame,
    // in which the stored hour is read).
    void At(float hour) {
        // A first frame run after setting the hour would replace it with the stored one. The check
        // uses the global frame count, so it does not notice a second sky made later in the same
        // test.
        if (Time::frameCount == 0) scene.Frame(kFrame);
        sky->Timeline = hour;
        scene.Frame(kFrame);
    }
    void Seconds(float s) {
        // Adding 0.5 before the cast rounds to the nearest whole frame, so 1.0 s gives exactly 30
        // even if the product lands just below it.
        for (int i = 0, n = static_cast<int>(s * 30.0f + 0.5f); i < n; ++i) scene.Frame(kFrame);
    }
    Light* SunLight() const { return sun->GetComponent<Light>(); }
    Light* MoonLight() const { return moon->GetComponent<Light>(); }

    // Declared before the scene so that it is destroyed after it, since members go in reverse
    // order.
    MemoryStore plain;
    Scene scene;
    AudioSystem* audio = nullptr;
    // Plain pointers into objects the scene creates; the fixture deletes none of them. The sky
    // pointers stay null until MakeSky runs.
    GameObject *sun = nullptr, *moon = nullptr, *player = nullptr, *rain = nullptr, *skyObj = nullptr;
    PlayerStats* stats = nullptr;
    AudioSource* rainSound = nullptr;
    // Shared with the sky and the cloud component, so tests read back here what those components
    // wrote.
    std::shared_ptr<Material> material, clouds;
    SkyManager* sky = nullptr;
    SkyLight* light = nullptr;
    DistanceCloud* cloud = nullptr;
};

// ---------------------------------------------------------------------------------------------------------
// Clock

TEST_F(SkyTest, first_launch_starts_at_eleven_and_stores_the_clock_at_once) {
    MakeSky();
    scene.Frame(kFrame);
    // With no stored hour the clock starts at 11, and a day speed of 0 leaves it exactly there
    // after the frame.
    EXPECT_FLOAT_EQ(sky->Timeline, 11.0f);
    ASSERT_TRUE(PrefsStore::HasKey("Timeline"));
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Timeline"), 11.0f);
    ASSERT_TRUE(PrefsStore::HasKey("Playtime"));
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Playtime"), 0.0f);
}

TEST_F(SkyTest, stored_hour_and_playtime_are_restored_and_a_playtime_not_above_zero_reads_as_zero) {
    struct Case {
        float timeline, playtime, wantPlaytime;
    };
    // The last two cases cover both sides of the rule: -3 and 0 both read as 0, and the corrected
    // value is also written back at once.
    for (Case c : {Case{20.5f, 42.0f, 42.0f}, Case{3.25f, -3.0f, 0.0f}, Case{0.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.timeline);
        PrefsStore::SetFloat("Timeline", c.timeline);
        PrefsStore::SetFloat("Playtime", c.playtime);
        MakeSky();
        scene.Frame(kFrame);
        EXPECT_FLOAT_EQ(sky->Timeline, c.timeline);
        EXPECT_FLOAT_EQ(sky->playtime, c.wantPlaytime);
        EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Playtime"), c.wantPlaytime);
        // The frame after Destroy lets the old sky finish, including its own write of the
        // playtime, before the next case stores new values.
        scene.Destroy(skyObj);
        scene.Frame(kFrame);
    }
}

TEST_F(SkyTest, clock_advances_by_frame_time_and_wraps_at_the_start_of_the_next_frame) {
    PrefsStore::SetFloat("Timeline", 23.9f);
    PrefsStore::SetFloat("Playtime", 5.0f);
    MakeSky(0.6f);  // 0.02 game hours a frame
    // Five frames of 0.02 take 23.9 to 24.0 and the playtime from 5.0 to 5.1.
    for (int i = 0; i < 5; ++i) scene.Frame(kFrame);
    EXPECT_NEAR(sky->Timeline, 24.0f, 1e-4f);  // crossed midnight this frame: not wrapped yet
    EXPECT_NEAR(sky->playtime, 5.1f, 1e-4f);
    scene.Frame(kFrame);
    EXPECT_NEAR(sky->Timeline, 0.02f, 1e-4f);  // wrapped to 0, then advanced
    EXPECT_NEAR(sky->playtime, 5.12f, 1e-4f);  // playtime never wraps

    // A negative hour is replaced by 24, not by 23.5, and the same frame then adds 0.02, which
    // gives 24.02.
    sky->Timeline = -0.5f;
    scene.Frame(kFrame);
    EXPECT_NEAR(sky->Timeline, 24.02f, 1e-4f);
}

TEST_F(SkyTest, a_stopped_clock_neither_moves_nor_turns_the_sun) {
    MakeSky(1.0f);
    scene.Frame(kFrame);
    // Stopped only after one frame, so the sun already stands at its angle for hour 11 and the
    // saved rotation is a real one.
    sky->SkyUpdate = false;
    float before = sky->Timeline;
    Quat rot = sun->transform().rotation();
    sky->Timeline = 18.0f;
    // At speed 1 this second would add a whole hour if the clock were running.
    Seconds(1.0f);
    EXPECT_FLOAT_EQ(sky->Timeline, 18.0f);
    EXPECT_NE(before, 18.0f);
    EXPECT_NEAR(math::Angle(sun->transform().rotation(), rot), 0.0f, 1e-3f);
}

TEST_F(SkyTest, sun_turns_with_the_hour) {
    MakeSky();
    struct Case {
        float hour;
        Vec3 sunDir;
    };
    // A day is one full turn: the sun is on the horizon along -z at 6, overhead at 12, on the
    // horizon along +z at 18 and straight down at 0.
    for (Case c : {Case{6.0f, {0, 0, -1}}, Case{12.0f, {0, 1, 0}}, Case{18.0f, {0, 0, 1}}, Case{0.0f, {0, -1, 0}}}) {
        SCOPED_TRACE(c.hour);
        At(c.hour);
        Vec3 d = sky->SunDir();
        EXPECT_NEAR(d.x, c.sunDir.x, 1e-4f);
        EXPECT_NEAR(d.y, c.sunDir.y, 1e-4f);
        EXPECT_NEAR(d.z, c.sunDir.z, 1e-4f);
    }
    // The loop ended with hour 0, so this reads the midnight value without another At.
    EXPECT_NEAR(sky->uMuS(), 0.0f, 1e-3f);  // midnight: the sun as low as it counts
    At(6.0f);
    EXPECT_NEAR(sky->uMuS(), 0.739f, 1e-4f);
    EXPECT_FLOAT_EQ(sky->SunsetTime(), 0.0f);
}

TEST_F(SkyTest, without_a_sun_the_sun_direction_is_fixed) {
    // Stands alone without a scene or a sun light, so SunDir has to fall back to its constant
    // vector.
    SkyManager m;
    Vec3 d = m.SunDir();
    EXPECT_FLOAT_EQ(d.x, 0.321f);
    EXPECT_FLOAT_EQ(d.y, 0.766f);
    EXPECT_FLOAT_EQ(d.z, -0.557f);
}

TEST_F(SkyTest, pausing_stores_the_clock_unless_the_game_is_over_and_quitting_always_stores_it) {
    MakeSky();
    scene.Frame(kFrame);
    // The fields are changed without running a frame, so a changed preference can only come from
    // the pause or quit being tested.
    sky->Timeline = 15.5f;
    sky->playtime = 30.0f;
    stats->gameOver = true;
    scene.Pause(true);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Timeline"), 11.0f);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Playtime"), 0.0f);
    stats->gameOver = false;
    scene.Pause(false);  // resuming stores nothing
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Timeline"), 11.0f);
    scene.Pause(true);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Timeline"), 15.5f);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Playtime"), 30.0f);

    sky->Timeline = 16.0f;
    sky->playtime = 31.0f;
    stats->gameOver = true;
    // The game is still marked as over here, yet 16 and 31 are stored: the game-over rule holds
    // back pausing, not quitting.
    scene.Quit();
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Timeline"), 16.0f);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Playtime"), 31.0f);
}

TEST_F(SkyTest, a_sky_built_before_the_player_still_sees_the_game_over) {
    // As in the game: the sky wakes before the player and its vitals exist.
    scene.Destroy(player);
    // Lets the destruction of the fixture's player take effect, so no player exists when the sky
    // is made.
    scene.Frame(kFrame);
    MakeSky();
    GameObject* later = scene.CreateObject("Player");
    later->SetTag("Player");
    PlayerStats* ps = later->AddComponent<PlayerStats>();
    scene.Frame(kFrame);
    sky->playtime = 30.0f;
    // Zero health turns into gameOver during the next frame, so the flag is reached the way play
    // reaches it rather than being set by hand.
    ps->currentHealth = 0.0f;
    scene.Frame(kFrame);
    ASSERT_TRUE(ps->gameOver);
    scene.Pause(true);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Playtime"), 0.0f);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Timeline"), 11.0f);
    // Destroying the sky would normally store the playtime; during a game over the stored 0 must
    // survive this as well.
    scene.Destroy(skyObj);
    scene.Frame(kFrame);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Playtime"), 0.0f);
}

TEST_F(SkyTest, destroying_the_sky_stores_playtime_but_not_the_hour_and_nothing_during_game_over) {
    struct Case {
        bool gameOver;
        float wantPlaytime;
    };
    for (Case c : {Case{false, 12.0f}, Case{true, 0.0f}}) {
        SCOPED_TRACE(c.gameOver ? "game over" : "alive");
        // Clearing the store makes each case a first launch, which is why the hour is expected to
        // be 11 both times.
        PrefsStore::DeleteAll();
        stats->gameOver = false;
        MakeSky();
        scene.Frame(kFrame);
        sky->Timeline = 9.0f;
        sky->playtime = 12.0f;
        stats->gameOver = c.gameOver;
        scene.Destroy(skyObj);
        scene.Frame(kFrame);
        // The fallback of -1 tells a missing key apart from a stored 0.
        EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Playtime", -1.0f), c.wantPlaytime);
        EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Timeline"), 11.0f);
    }
}

TEST_F(SkyTest, menu_sky_reads_the_hour_but_never_stores_or_rains) {
    PrefsStore::SetFloat("Timeline", 8.0f);
    MakeSky(0.0f, [](SkyManager& m) { m.isMenu = true; });
    scene.Frame(kFrame);
    EXPECT_FLOAT_EQ(sky->Timeline, 8.0f);
    EXPECT_FALSE(PrefsStore::HasKey("Playtime"));
    // Thirty midnights give the rain roll many chances, so a menu sky that did roll would very
    // likely show it.
    for (int i = 0; i < 30; ++i) At(24.0f);
    EXPECT_FALSE(sky->isRain);
    sky->Timeline = 13.0f;
    scene.Pause(true);
    scene.Quit();
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Timeline"), 8.0f);
}

// ---------------------------------------------------------------------------------------------------------
// Rain

TEST_F(SkyTest, the_rain_effect_trails_the_player_at_its_first_offset) {
    player->transform().SetPosition({1, 0, 2});
    GameObject* cloud = scene.CreateObject("RainCloud");
    cloud->transform().SetPosition({1, 20, 2});
    auto* follow = cloud->AddComponent<RainFollow>();
    // The first frame finds the player and fixes the offset as cloud minus player: (1, 20, 2) -
    // (1, 0, 2) = (0, 20, 0).
    scene.Frame(kFrame);
    EXPECT_EQ(follow->player.get(), player);
    EXPECT_EQ(follow->offset, (Vec3{0, 20, 0}));
    EXPECT_EQ(cloud->transform().position(), (Vec3{1, 20, 2}));  // already where it belongs

    // Moves the target 10 units along x, so one frame should cover 10 x 1/30 x 0.5, about 0.167,
    // and leave the cloud near 1.167.
    player->transform().SetPosition({11, 0, 2});
    scene.Frame(kFrame);
    // A step of frame time x 0.5 of the way towards the player's position plus the offset.
    EXPECT_NEAR(cloud->transform().position().x, 1.0f + 10.0f * kFrame * 0.5f, 1e-4f);
    EXPECT_NEAR(cloud->transform().position().y, 20.0f, 1e-4f);
    // Each frame leaves 59/60 of the gap, so after 600 more frames the 10 units have shrunk to
    // under a thousandth.
    Seconds(20.0f);
    EXPECT_NEAR(cloud->transform().position().x, 11.0f, 0.1f);
    EXPECT_NEAR(cloud->transform().position().z, 2.0f, 1e-4f);
}

TEST_F(SkyTest, rain_starts_only_at_midnight_on_a_roll_of_two) {
    MakeSky();
    scene.Frame(kFrame);
    int rained = 0, dry = 0;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        // The seed is set twice: the first draw predicts the roll, and seeding again lets the sky
        // make that same draw. Another random draw in the frame before the roll would break the
        // match.
        Random::Seed(seed);
        bool want = Random::Range(0, 3) == 2;
        Random::Seed(seed);
        At(24.0f);
        EXPECT_EQ(sky->isRain, want) << "seed " << seed;
        EXPECT_EQ(rain->activeSelf(), want);
        EXPECT_EQ(moon->activeSelf(), !want);
        (want ? rained : dry) += 1;
        sky->StopAllRoutines();  // end the spell by hand for the next night
        sky->isRain = false;
        rain->SetActive(false);
        moon->SetActive(true);
    }
    // Makes sure the seeds covered both outcomes, so the loop cannot pass by testing just one of
    // them.
    EXPECT_GT(rained, 0);
    EXPECT_GT(dry, 0);
    // Any other hour never rolls.
    for (float h : {0.0f, 6.0f, 12.0f, 23.99f}) At(h);
    EXPECT_FALSE(sky->isRain);
}

TEST_F(SkyTest, a_roll_of_two_during_a_spell_starts_no_second_spell) {
    MakeSky(0.3f);
    scene.Frame(kFrame);
    sky->StartRain();
    // rainTime is the length of the spell in steps and rainEnd the steps done so far. A second
    // spell would show up as a changed length or a count that fell back.
    int steps = sky->rainTime;
    Seconds(1.0f);
    int done = sky->rainEnd;
    ASSERT_GT(done, 0);
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        Random::Seed(seed);
        At(24.0f);
    }
    EXPECT_TRUE(sky->isRain);
    EXPECT_EQ(sky->rainTime, steps);
    EXPECT_GE(sky->rainEnd, done);  // the same spell runs on
}

TEST_F(SkyTest, rain_spell_lasts_its_steps_fading_the_sound_in_and_out_then_dries_up) {
    MakeSky(3.0f);  // 0.01 game hours every 1/300 s: one step a frame
    scene.Frame(kFrame);
    // Holds the playtime, not the hour. Playtime does not wrap at midnight, so the difference
    // taken at the end is the true length in game hours.
    float startHour = sky->playtime;
    sky->StartRain();
    int steps = sky->rainTime;
    // The length is a random whole number of steps from 150 to 399.
    EXPECT_GE(steps, 150);
    EXPECT_LT(steps, 400);
    EXPECT_TRUE(rain->activeInHierarchy());
    EXPECT_FALSE(moon->activeSelf());
    EXPECT_TRUE(rainSound->isPlaying());
    for (int i = 0; i < 14; ++i) scene.Frame(kFrame);  // 0.3 + 14 x 0.05 = 1
    EXPECT_NEAR(rainSound->volume(), 1.0f, 1e-4f);
    while (sky->rainEnd < steps - 20) scene.Frame(kFrame);
    // The sound is still at full volume 20 steps before the end, which is where the fade-out
    // begins.
    EXPECT_NEAR(rainSound->volume(), 1.0f, 1e-4f);
    while (sky->isRain) scene.Frame(kFrame);
    EXPECT_EQ(sky->rainEnd, steps);
    EXPECT_NEAR(rainSound->volume(), 0.0f, 1e-4f);  // 20 steps of 0.05 down from 1
    EXPECT_FALSE(rain->activeSelf());
    EXPECT_TRUE(moon->activeSelf());
    float hours = sky->playtime - startHour;
    // For the shortest spell of 150 steps, the bounds are 1.5 - 0.02 = 1.48 hours and 15 + 0.2 =
    // 15.2 hours.
    EXPECT_GE(hours, steps * 0.01f - 0.02f);
    EXPECT_LE(hours, steps * 0.1f + 0.2f);  // at most one frame (0.1 h) a step
}

// ---------------------------------------------------------------------------------------------------------
// Sleep

class SleepTest : public SkyTest {
protected:
    void SetUp() override {
        // The base set-up must run first, because everything below is placed in its scene and
        // MakeSky needs its lights and materials.
        SkyTest::SetUp();
        ui = scene.CreateObject("Canvas");
        ui->SetTag("UI");
        // Five panels give child indexes 0 to 4. Sleeping hides 1, 2 and 4 and leaves 0 and 3
        // alone, so their order under the canvas matters.
        for (int i = 0; i < 5; ++i) scene.CreateObject("Panel" + std::to_string(i), ui);
        sleepCam = scene.CreateObject("Sleep Camera", nullptr, false);
        // 0.05 differs from both the 0.4 used while asleep and the 0.01 set on waking, so a test
        // can tell which of them set the speed.
        MakeSky(0.05f);
        bed = scene.CreateObject("Bed")->AddConfigured<Sleeping>([&](Sleeping& s) { s.sleepCamera = sleepCam; });
        scene.Frame(kFrame);
    }
    bool Shown(int i) const { return ui->GetChild(i)->activeSelf(); }
    GameObject *ui = nullptr, *sleepCam = nullptr;
    Sleeping* bed = nullptr;
};

TEST_F(SleepTest, sleep_is_accepted_only_before_six_or_after_eighteen) {
    struct Case {
        float hour;
        bool accepted;
    };
    const std::string refusal = Localization::GetText("Sleep");
    // Both bounds are strict: 6.0 and 18.0 are refused, while 5.99 and 18.0166, about a minute
    // past six in the evening, are accepted.
    for (Case c : {Case{6.0f, false}, Case{18.0f, false}, Case{12.0f, false}, Case{18.0166f, true}, Case{3.0f, true},
                   Case{5.99f, true}}) {
        SCOPED_TRACE(c.hour);
        // The messages are static and outlive a case, so they are cleared for the size check below
        // to count just this call.
        MessageArray::ClearArray();
        sky->Timeline = c.hour;
        bed->Sleep();
        EXPECT_EQ(bed->asleep(), c.accepted);
        EXPECT_EQ(sleepCam->activeSelf(), c.accepted);
        EXPECT_EQ(Shown(1), !c.accepted);
        EXPECT_EQ(Shown(2), !c.accepted);
        EXPECT_EQ(Shown(4), !c.accepted);
        EXPECT_TRUE(Shown(0));
        EXPECT_TRUE(Shown(3));
        if (c.accepted) {
            EXPECT_TRUE(MessageArray::message.empty());
            EXPECT_FLOAT_EQ(sky->daySpeed, 0.4f);
            // Wake up again for the next case.
            bed->StopAllRoutines();
            // At hour 10 the restarted routine finds it is morning before its first wait, so the
            // sleeper is awake at once without a frame being run.
            sky->Timeline = 10.0f;
            bed->StartRoutine(bed->SleepTime());
            EXPECT_FALSE(bed->asleep());
        } else {
            ASSERT_EQ(MessageArray::message.size(), 1u);
            EXPECT_EQ(MessageArray::message[0], refusal);
            // This depends on the refused cases coming first in the list, since waking after an
            // accepted one leaves the speed at 0.01.
            EXPECT_FLOAT_EQ(sky->daySpeed, 0.05f);
        }
    }
}

TEST_F(SleepTest, sleeping_from_ten_at_night_runs_the_clock_fast_and_wakes_in_the_morning_at_slow_speed) {
    sky->Timeline = 22.0f;
    bed->Sleep();
    ASSERT_TRUE(bed->asleep());
    // Counts frames, not seconds. The limit of 1200 frames is 40 s, or 16 game hours at speed 0.4,
    // while waking by 8 takes about 10 hours.
    int seconds = 0;
    float wokeAt = -1.0f;
    while (seconds < 40 * 30) {
        scene.Frame(kFrame);
        ++seconds;
        if (!bed->asleep()) {
            wokeAt = sky->Timeline;
            break;
        }
        EXPECT_FLOAT_EQ(sky->daySpeed, 0.4f);
    }
    // Stays -1 and fails here if the sleeper did not wake within the limit.
    ASSERT_GE(wokeAt, 6.0f);
    EXPECT_LE(wokeAt, 8.1f);  // a check every 2 game hours
    EXPECT_FLOAT_EQ(sky->daySpeed, 0.01f);  // whatever the scene had set before
    EXPECT_FALSE(sleepCam->activeSelf());
    EXPECT_TRUE(Shown(1) && Shown(2) && Shown(4));
    // From 22:00 to 6:00 is already 8 hours, and the playtime runs through them at the fast speed.
    EXPECT_GT(sky->playtime, 8.0f);  // the night counts as played
}

TEST_F(SleepTest, sleeping_at_quest_eight_step_eight_moves_the_quest_on) {
    struct Case {
        int quest, progress, want;
    };
    // Both the quest and the step have to be 8 for the step to become 9; the other two cases miss
    // one of them and keep their step.
    for (Case c : {Case{8, 8, 9}, Case{8, 7, 7}, Case{7, 8, 8}}) {
        // Stored before the dialogue manager is made, so it finds this case's quest state from the
        // beginning.
        PrefsStore::SetInt("Quest", c.quest);
        PrefsStore::SetInt("QuestProgress", c.progress);
        GameObject* dm = scene.CreateObject("DialogueManager");
        dm->AddComponent<DialogueManager>();
        sky->Timeline = 23.0f;
        bed->Sleep();
        // Read straight after Sleep with no frame between, so the quest moves on when sleep
        // begins, not on waking.
        EXPECT_EQ(DialogueManager::instance->QuestProgress(), c.want);
        bed->StopAllRoutines();
        // The old manager must be gone before the next case makes another, because it is reached
        // through a single static instance.
        scene.Destroy(dm);
        scene.Frame(kFrame);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Sun, moon and ambient light

TEST_F(SkyTest, noon_sun_is_full_and_warm_and_the_moon_is_off) {
    MakeSky();
    At(12.0f);
    EXPECT_NEAR(sky->DayTime(), 1.0f, 1e-3f);
    // The sun's intensity is the exposure times DayTime, so with an exposure of 1 it simply equals
    // DayTime.
    EXPECT_NEAR(SunLight()->intensity, 1.0f * sky->DayTime(), 1e-5f);
    ExpectColor(SunLight()->color, Bytes(252, 222, 186), 2e-3f);
    EXPECT_TRUE(SunLight()->enabled());
    EXPECT_FALSE(MoonLight()->enabled());
    // Default tint and strength: each ambient colour is its gradient colour (x Exposure 1).
    ExpectColor(RenderSettings::ambientSkyColor, Bytes(148, 179, 219), 2e-3f);
    ExpectColor(RenderSettings::ambientEquatorColor, Bytes(102, 138, 168), 2e-3f);
    ExpectColor(RenderSettings::ambientGroundColor, Bytes(51, 51, 51), 2e-3f);
}

TEST_F(SkyTest, exposure_scales_the_sun_and_the_ambient) {
    MakeSky(0.0f, [](SkyManager& m) { m.Exposure = 2.0f; });
    At(12.0f);
    EXPECT_NEAR(SunLight()->intensity, 2.0f * sky->DayTime(), 1e-4f);
    // Twice the noon colour: 148, 179 and 219 become 296, 358 and 438. Channels above 1 are kept,
    // not clamped.
    ExpectColor(RenderSettings::ambientSkyColor, Bytes(296, 358, 438), 4e-3f);
}

TEST_F(SkyTest, midnight_moon_shines_and_the_sun_is_off) {
    MakeSky();
    At(0.0f);
    EXPECT_FALSE(SunLight()->enabled());
    EXPECT_TRUE(MoonLight()->enabled());
    // The moon follows the same pattern as the sun, with 0.4 as its full strength and NightTime in
    // place of DayTime.
    EXPECT_NEAR(MoonLight()->intensity, 0.4f * sky->NightTime(), 1e-5f);
    EXPECT_GT(sky->NightTime(), 0.99f);
    ExpectColor(MoonLight()->color, Bytes(55, 66, 77), 2e-3f);
    ExpectColor(RenderSettings::ambientSkyColor, Bytes(28, 32, 40), 2e-3f);
}

TEST_F(SkyTest, at_six_both_lights_are_on_and_the_sunrise_light_is_orange) {
    MakeSky();
    At(6.0f);
    EXPECT_TRUE(SunLight()->enabled());
    EXPECT_TRUE(MoonLight()->enabled());
    // 6:00 is t = 0.25, a third of the way from the night key (0.23) to the sunrise key (0.26).
    Color want = math::Lerp(Bytes(55, 66, 77), Bytes(245, 173, 84), 2.0f / 3.0f);
    // The blend weight above is (0.25 - 0.23) / (0.26 - 0.23) = 2/3, which gives a red of about
    // 182. The light's colour is also multiplied by this day factor, so the red ends near 134 of
    // 255.
    float day = sky->DayTime();
    EXPECT_NEAR(day, 0.739f, 1e-3f);
    ExpectColor(SunLight()->color, Color{want.r * day, want.g * day, want.b * day, 1.0f}, 2e-3f);
    At(5.7f);  // t = 0.2375: before the sun comes on
    EXPECT_FALSE(SunLight()->enabled());
    At(18.3f);  // t = 0.7625: after it goes off
    EXPECT_FALSE(SunLight()->enabled());
    EXPECT_TRUE(MoonLight()->enabled());
}

// The hour whose share of the day is `t` in float arithmetic, as the lights compute it (exactly, where one does).
float HourOf(float t) {
    // Multiplying by 24 and dividing again may miss t by rounding, so the loop moves h one float
    // at a time, up if the share is too small and down if it is too large. It gives up after 8
    // steps, so the result may still be inexact.
    float h = t * 24.0f;
    for (int i = 0; i < 8 && h / 24.0f != t; ++i) h = std::nextafter(h, h / 24.0f < t ? 100.0f : 0.0f);
    return h;
}

TEST_F(SkyTest, the_sun_shines_from_0_24_to_0_76_and_the_moon_up_to_0_26_and_from_0_74_bounds_included) {
    struct Case {
        float t;
        bool sun, moon;
        bool bound;  // the share must be met exactly
    };
    // Each of the four bounds is tried exactly and again 0.0005 outside or inside it, where one of
    // the two lights has gone off.
    const Case cases[] = {
        {0.2395f, false, true, false}, {0.24f, true, true, true},  {0.26f, true, true, true},
        {0.2605f, true, false, false}, {0.7395f, true, false, false}, {0.74f, true, true, true},
        {0.76f, true, true, true},     {0.7605f, false, true, false},
    };
    MakeSky();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        At(HourOf(c.t));
        // Checks that HourOf really hit the bound; otherwise a rounding miss would look like a
        // wrong comparison in the light. The other cases need no exact hit.
        if (c.bound) {
            ASSERT_EQ(light->currentTime(), c.t);
        }
        EXPECT_EQ(SunLight()->enabled(), c.sun);
        EXPECT_EQ(MoonLight()->enabled(), c.moon);
    }
}

TEST_F(SkyTest, without_moon_lighting_the_sun_is_kept_on_faintly_at_night) {
    MakeSky();
    light->EnableMoonLighting = false;
    At(0.0f);
    EXPECT_TRUE(SunLight()->enabled());
    // Small floors on intensity and alpha keep the sun from fading to nothing when it has to stand
    // in for the moon.
    EXPECT_GE(SunLight()->intensity, 0.001f);
    EXPECT_GE(SunLight()->color.a, 0.01f);
    EXPECT_FALSE(MoonLight()->enabled());
}

TEST_F(SkyTest, flat_ambient_mode_leaves_the_ambient_colours_alone) {
    // Set before the sky exists so that no frame can write ambient colours first; TearDown resets
    // it for later tests.
    RenderSettings::ambientMode = AmbientMode::Flat;
    Color before = RenderSettings::ambientSkyColor;
    MakeSky();
    At(0.0f);
    EXPECT_EQ(RenderSettings::ambientSkyColor, before);
}

TEST_F(SkyTest, colour_offset_without_a_sky_manager_returns_the_colour) {
    // No sky is made in this test, so the light has no manager to ask: its time falls back to 1
    // and the offset hands its input back.
    auto* l = scene.CreateObject("Lamp")->AddComponent<SkyLight>();
    scene.Frame(kFrame);
    EXPECT_FLOAT_EQ(l->currentTime(), 1.0f);
    Color c = l->colorOffset(Color{0.3f, 0.4f, 0.5f, 1.0f}, 0.15f, 0.7f, false);
    ExpectColor(c, Color{0.3f, 0.4f, 0.5f, 1.0f}, 1e-4f);
}

TEST_F(SkyTest, a_weak_rayleigh_darkens_the_ambient_and_a_strong_one_shifts_it) {
    MakeSky(0.0f, [](SkyManager& m) { m.RayleighScattering = 0.5f; });
    At(12.0f);
    // Half the Rayleigh strength halves the noon colour: 148, 179 and 219 become 74, 89.5 and
    // 109.5.
    ExpectColor(RenderSettings::ambientSkyColor, Bytes(74, 89.5f, 109.5f), 4e-3f);
    sky->RayleighScattering = 3.0f;
    At(12.0f);
    Color c = RenderSettings::ambientSkyColor;
    // s / b x 4 with b = (5.81, 13.57, 33.13) pulls red up least... all channels move away from the plain colour.
    Vec3 s{148 / 255.0f, 179 / 255.0f, 219 / 255.0f};
    Vec3 boosted = s / Vec3{5.81f, 13.57f, 33.13f} * 4.0f;
    // The weight is 0.35. Red goes from 0.580 towards 0.400 and ends near 0.517; blue goes from
    // 0.859 towards 0.104 and ends near 0.595, so blue loses the most.
    Vec3 want = math::Lerp(s, boosted, 2.0f * 0.25f * 0.7f);
    // The stronger Rayleigh also changes day and sunset factors only through SunsetTime (already 1 at noon).
    EXPECT_NEAR(c.r, want.x, 0.05f);
    EXPECT_LT(c.b, s.z);
}

// ---------------------------------------------------------------------------------------------------------
// Sky material and clouds

TEST_F(SkyTest, default_settings_write_the_scattering_properties) {
    MakeSky();
    At(12.0f);
    const Material& m = *material;
    ExpectVec(m.GetVector("_betaR"), {0.00581f, 0.01357f, 0.03313f, 0.0f}, 2e-3f);
    ExpectVec(m.GetVector("_betaM"), {0.0036f, 0.0036f, 0.0036f, 0.0f}, 1e-5f);
    EXPECT_FLOAT_EQ(m.GetFloat("_SunSize"), 32.0f);
    ExpectVec(m.GetVector("_miePhase_g"), {0.16387f, 1.5776f, 1.52f, 0.0f}, 1e-4f);
    ExpectVec(m.GetVector("_SunDir"), {0.0f, 1.0f, 0.0f, 0.0f}, 1e-4f);
    ExpectVec(m.GetVector("_SkyMultiplier"), {1.0f, 4.0f * sky->DayTime(), 1.0f - sky->DayTime(), 0.0f}, 1e-4f);
    // The later values are built from the vector actually written, so the looser tolerance allowed
    // for _betaR does not carry over into them.
    Vec4 beta = m.GetVector("_betaR");
    // Green and blue are scaled by red's ratio to them: 0.0036 x 0.00581 / 0.01357 is about
    // 0.00154.
    ExpectVec(m.GetVector("_mieConst"), {0.0036f, 0.0036f * beta.x / beta.y, 0.0036f * beta.x / beta.z, 0.0f}, 1e-4f);
    ExpectVec(m.GetVector("_GroundColor"), {beta.x / (0.02f * 0.369f), beta.y / (0.02f * 0.349f), beta.z / (0.02f * 0.341f), 0}, 1e-4f);
    EXPECT_FLOAT_EQ(m.GetFloat("_MoonSize"), 0.15f);
    EXPECT_FLOAT_EQ(m.GetFloat("_OuterSpaceIntensity"), 0.25f);
    ExpectVec(m.GetVector("_colorCorrection"), {1.0f, 1.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_TRUE(m.IsKeywordEnabled("SKY_HDR_OFF"));
    EXPECT_FALSE(m.IsKeywordEnabled("SKY_HDR_ON"));
    EXPECT_FALSE(m.IsKeywordEnabled("NIGHTSKY_OFF"));
    // Outside the Rotation mode the star field is not turned, so the matrix is the identity.
    EXPECT_EQ(m.GetMatrix("rotationMatrix"), Mat4(1.0f));
    // Moon matrix: the moon's world-to-local with its third column's w negated.
    Mat4 wtl = moon->transform().worldToLocalMatrix();
    wtl[2].w = -wtl[2].w;
    Mat4 got = m.GetMatrix("_Moon_wtl");
    // Matrices are indexed by column here, so this compares one column at a time.
    for (int c = 0; c < 4; ++c) ExpectVec(got[c], wtl[c], 1e-5f);
}

TEST_F(SkyTest, night_terms_follow_the_hour) {
    MakeSky();
    At(0.0f);
    float night = 1.0f - sky->DayTime();
    const Material& m = *material;
    ExpectVec(m.GetVector("_NightHorizonColor"), {0.43f * night, 0.47f * night, 0.5f * night, night}, 1e-4f);
    // Unlike the horizon colour, the zenith colour is not multiplied by night. It comes from a
    // gradient over the day, scaled by 0.01, and so still has a value at noon below.
    ExpectVec(m.GetVector("_NightZenithColor"), {50 / 255.0f * 0.01f, 71 / 255.0f * 0.01f, 99 / 255.0f * 0.01f, 0.01f}, 1e-4f);
    ExpectVec(m.GetVector("_MoonInnerCorona"), {night, night, night, 800.0f}, 1e-4f);
    ExpectVec(m.GetVector("_MoonOuterCorona"), {0.0625f * night, 0.0975f * night, 0.125f * night, 16.0f}, 1e-4f);
    At(12.0f);
    ExpectVec(m.GetVector("_NightZenithColor"), {74 / 255.0f * 0.01f, 107 / 255.0f * 0.01f, 148 / 255.0f * 0.01f, 0.01f}, 1e-4f);
}

TEST_F(SkyTest, settings_variants_change_the_properties_as_stated) {
    MakeSky();
    // No Rayleigh at all still scatters a little.
    sky->RayleighScattering = 0.0f;
    At(12.0f);
    EXPECT_GT(material->GetVector("_betaR").x, 0.0f);
    // A strength of 0 is treated as 0.001 of the normal scattering, about 3.3e-5 for blue. The
    // tolerance is tight because the default one would let a plain zero pass.
    EXPECT_NEAR(material->GetVector("_betaR").z, 0.03313f * 0.001f, 2e-7f);

    // Settings build up from here on: each step keeps what the earlier ones changed unless it sets
    // it again.
    sky->NightSky = NightModes::Off;
    At(12.0f);
    EXPECT_TRUE(material->IsKeywordEnabled("NIGHTSKY_OFF"));
    sky->NightSky = NightModes::Rotation;
    At(20.0f);
    EXPECT_FALSE(material->IsKeywordEnabled("NIGHTSKY_OFF"));
    EXPECT_EQ(material->GetMatrix("rotationMatrix"), sun->transform().worldToLocalMatrix());
    // The moon turns to face away from the sun.
    EXPECT_NEAR(glm::dot(moon->transform().forward(), -sun->transform().forward()), 1.0f, 1e-4f);

    sky->LinearSpace = true;
    sky->Tonemapping = true;
    At(12.0f);
    ExpectVec(material->GetVector("_colorCorrection"), {0.38317f, 1.413f, 0.0f, 0.0f}, 1e-5f);
    EXPECT_TRUE(material->IsKeywordEnabled("SKY_HDR_ON"));
    EXPECT_FALSE(material->IsKeywordEnabled("SKY_HDR_OFF"));
    // The outer corona's w is 16 by default and doubles to 32 with linear space and tonemapping;
    // with linear space alone it is 16 x 1.5 = 24.
    EXPECT_NEAR(material->GetVector("_MoonOuterCorona").w, 32.0f, 1e-4f);
    EXPECT_NEAR(material->GetVector("_miePhase_g").x, 2.0f * 0.16387f, 1e-4f);
    sky->Tonemapping = false;
    At(12.0f);
    ExpectVec(material->GetVector("_colorCorrection"), {1.0f, 2.0f, 0.0f, 0.0f}, 1e-5f);
    EXPECT_NEAR(material->GetVector("_MoonOuterCorona").w, 24.0f, 1e-4f);
    // Called without a frame afterwards: it has to clear LinearSpace and write the colour
    // correction to the material by itself.
    sky->detectColorSpace();
    EXPECT_FALSE(sky->LinearSpace);
    ExpectVec(material->GetVector("_colorCorrection"), {1.0f, 1.0f, 0.0f, 0.0f}, 1e-5f);
}

TEST_F(SkyTest, without_a_moon_the_moon_matrix_is_the_fixed_rotation) {
    MakeSky();
    // Cleared on a sky already set up, so the check for a missing moon is made while the material
    // is updated, not just at creation.
    sky->m_moonLight = nullptr;
    At(12.0f);
    Mat4 want = glm::mat4_cast(Quat(0.3826835f, -0.9238795f, 8.817204e-8f, 8.817204e-8f));
    Mat4 got = material->GetMatrix("_Moon_wtl");
    for (int c = 0; c < 4; ++c) ExpectVec(got[c], want[c], 1e-5f);
}

TEST_F(SkyTest, sky_material_becomes_the_scene_sky) {
    // Cleared first so that a material found here afterwards must have been put there by the sky.
    RenderSettings::skybox = nullptr;
    MakeSky();
    scene.Frame(kFrame);
    EXPECT_EQ(RenderSettings::skybox, material);
    RenderSettings::skybox = nullptr;
    // Switching it off must not apply the material one last time, so the cleared skybox stays
    // empty.
    sky->SetAutoApplySkybox(false);
    EXPECT_EQ(RenderSettings::skybox, nullptr);
}

TEST_F(SkyTest, clouds_take_the_sun_and_sky_colours_and_keep_a_night_floor) {
    MakeSky();
    At(12.0f);
    float day = sky->DayTime();
    ExpectColor(clouds->GetColor("ShadeColorFromSun"), Bytes(252 * day, 222 * day, 186 * day), 2e-3f);
    ExpectColor(clouds->GetColor("ShadeColorFromSky"), Bytes(148 * day, 179 * day, 219 * day), 2e-3f);
    At(0.0f);
    // DayTime is close to 0 at midnight, so the factor stops at 0.25 and the clouds keep a quarter
    // of the moonlight colour, in alpha too.
    ExpectColor(clouds->GetColor("ShadeColorFromSun"), Bytes(55 * 0.25f, 66 * 0.25f, 77 * 0.25f), 2e-3f);
    EXPECT_NEAR(clouds->GetColor("ShadeColorFromSun").a, 0.25f, 1e-4f);
    sky->LinearSpace = true;
    At(0.0f);
    Color lin = GammaToLinear(Bytes(55, 66, 77));
    // In linear space the colour is converted first and the floor is halved to 0.125.
    ExpectColor(clouds->GetColor("ShadeColorFromSun"), {lin.r * 0.125f, lin.g * 0.125f, lin.b * 0.125f, 1}, 2e-4f);
}

TEST_F(SkyTest, cloud_dome_is_the_flattened_hemisphere_while_enabled) {
    MakeSky();
    auto src = LoadMesh("Hemisphere_Mesh");
    ASSERT_TRUE(src);
    ASSERT_TRUE(cloud->skyDome);
    EXPECT_EQ(cloud->skyDome->name, "skydomeMesh");
    ASSERT_EQ(cloud->skyDome->vertices.size(), src->vertices.size());
    // Every 17th vertex is enough to show that the height is scaled by 0.85.
    for (size_t i = 0; i < src->vertices.size(); i += 17)
        EXPECT_NEAR(cloud->skyDome->vertices[i].y, src->vertices[i].y * 0.85f, 1e-5f);
    // The dome belongs to the enabled state: disabling drops the mesh and enabling builds it
    // again.
    cloud->SetEnabled(false);
    EXPECT_FALSE(cloud->skyDome);
    cloud->SetEnabled(true);
    EXPECT_TRUE(cloud->skyDome);
}

// ---------------------------------------------------------------------------------------------------------
// Authored data and assembly

TEST_F(SkyTest, shipped_sky_data_loads_with_the_game_values) {
    SkySettings s = SkySettings::Load(files::AssetPath("sky/sky.json"));
    // The components' built-in defaults serve as the reference, so a change to either the defaults
    // or the data file has to be made in both.
    SkyLight defaults;
    EXPECT_FLOAT_EQ(s.manager.daySpeed, 0.05f);
    EXPECT_EQ(s.manager.NightSky, NightModes::Static);
    ASSERT_EQ(s.light.LightColor.colorKeys.size(), defaults.LightColor.colorKeys.size());
    // The gradients are compared by their colour at sample points, which shows a difference in key
    // times as well as in key colours.
    for (float t : {0.0f, 0.24f, 0.3f, 0.5f, 0.75f, 1.0f}) {
        ExpectColor(s.light.LightColor.Evaluate(t), defaults.LightColor.Evaluate(t), 1e-6f);
        ExpectColor(s.light.Ambient.SkyColor.Evaluate(t), defaults.Ambient.SkyColor.Evaluate(t), 1e-6f);
        ExpectColor(s.manager.NightZenithColor.Evaluate(t), SkyManager().NightZenithColor.Evaluate(t), 1e-6f);
    }
    EXPECT_EQ(s.rainClip, "Rain");
}

TEST_F(SkyTest, bad_sky_data_is_refused_naming_the_file_and_the_entry) {
    struct Case {
        const char* json;
        const char* entry;
    };
    TempDir temp("tb-sky");
    std::string path = temp / "sky_bad.json";
    // One broken entry a case: text for a number, an unknown mode, a key with a channel missing,
    // keys out of time order, a zero in the ground colour, which the shading divides by, and a
    // cloud layer of 40.
    for (Case c : {Case{R"({"clock": {"daySpeed": "fast"}})", "clock.daySpeed"},
                   Case{R"({"clock": {"NightSky": "Spin"}})", "clock.NightSky"},
                   Case{R"({"light": {"LightColor": [[0.5, 1, 2]]}})", "light.LightColor[0]"},
                   Case{R"({"light": {"SkyColor": [[0.5, 1, 2, 3], [0.2, 1, 2, 3]]}})", "light.SkyColor[1]"},
                   Case{R"({"shading": {"m_GroundColor": [0, 0.3, 0.3, 1]}})", "shading.m_GroundColor"},
                   Case{R"({"clouds": {"cloudLayer": 40}})", "clouds.cloudLayer"}}) {
        { std::ofstream(path) << c.json; }
        // The stream above was a temporary and has already closed, so the file is complete before
        // it is loaded.
        try {
            SkySettings::Load(path);
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const std::runtime_error& e) {
            std::string what = e.what();
            // The message must carry both the path and the exact entry, including the index of the
            // key at fault within a gradient.
            EXPECT_NE(what.find(path), std::string::npos) << what;
            EXPECT_NE(what.find(c.entry), std::string::npos) << what;
        }
    }
}

TEST_F(SkyTest, build_sky_wires_the_parts) {
    // BuildSky takes the scene's current skybox as the sky material, so it has to be set
    // beforehand.
    RenderSettings::skybox = material;
    GameObject* s = scene.CreateObject("Sky");
    s->SetTag("SkyManager");
    GameObject* cam = scene.CreateObject("Main Camera", player);
    cam->SetTag("MainCamera");
    // Stored before the build so the new sky starts at noon. Three frames at the shipped speed of
    // 0.05 add just 0.005 hours, inside the tolerance below.
    PrefsStore::SetFloat("Timeline", 12.0f);
    BuildSky(scene);
    for (int i = 0; i < 3; ++i) scene.Frame(kFrame);
    auto* m = s->GetComponent<SkyManager>();
    ASSERT_TRUE(m);
    ASSERT_TRUE(s->GetComponent<SkyLight>());
    ASSERT_TRUE(s->GetComponent<DistanceCloud>());
    EXPECT_EQ(m->SkyboxMaterial, material);
    EXPECT_EQ(m->m_sunLight.get(), sun);
    EXPECT_EQ(m->m_moonLight.get(), moon);
    EXPECT_NEAR(m->Timeline, 12.0f, 0.01f);
    EXPECT_NEAR(material->GetVector("_SunDir").y, 1.0f, 1e-3f);
    EXPECT_TRUE(SunLight()->enabled());
    // The rain effect waits inactive with its sound beneath it; the sleep button is reachable.
    GameObject* storm = m->skyStorm.get();
    ASSERT_TRUE(storm);
    EXPECT_FALSE(storm->activeSelf());
    ASSERT_TRUE(m->rainAudio);
    EXPECT_EQ(m->rainAudio->clip().name(), "Rain");
    auto* bedSleep = scene.FindObjectOfType<Sleeping>();
    ASSERT_TRUE(bedSleep);
    // Late enough for sleep to be accepted.
    m->Timeline = 23.0f;
    bedSleep->Sleep();
    EXPECT_TRUE(bedSleep->asleep());
    EXPECT_FLOAT_EQ(m->daySpeed, 0.4f);
    // Stops the night's routine so it cannot wake up later and change daySpeed while the rain
    // spell below is being run.
    bedSleep->StopAllRoutines();
    // Read before the rain starts, because the spell triples it and must bring back this same
    // value.
    float fog = RenderSettings::fogDensity;
    m->StartRain();
    EXPECT_TRUE(storm->activeInHierarchy());
    EXPECT_TRUE(m->rainAudio->isPlaying());
    // A rain spell dulls the sky and thickens the fog while it lasts.
    EXPECT_FLOAT_EQ(m->Exposure, 0.55f);
    EXPECT_FLOAT_EQ(RenderSettings::fogDensity, fog * 3.0f);
    // At this speed the spell moves one step a frame, so the limit of 600 frames covers the
    // longest length of 399 steps.
    m->daySpeed = 3.0f;
    for (int i = 0; i < 600 && m->isRain; ++i) scene.Frame(kFrame);
    EXPECT_FALSE(m->isRain);
    EXPECT_FLOAT_EQ(m->Exposure, 1.0f);
    EXPECT_FLOAT_EQ(RenderSettings::fogDensity, fog);
}

}  // namespace
}  // namespace tb::testing

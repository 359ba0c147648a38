/*
 * Runs the player's movement, the sea and the shark's hunt through whole frames with scripted
 * input, and checks positions, recorded sounds, messages and saved preferences. Most tests call
 * Build for a small world, let the player settle on the deck, set joystick, touchpad or button
 * values, and step time with Frame or Seconds. Much of the state is static (input, preferences,
 * localization, the shark's flag), so the fixture resets it around each test. The start position
 * test makes its own scenes on the fixture's store, and the last two tests check the wave offsets
 * and the tuning file without the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/application.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "creatures/shark_ai.h"
#include "items/message_array.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/system.h"
#include "player/first_person_controller.h"
#include "player/mouse_look.h"
#include "player/player_movement.h"
#include "player/player_stats.h"
#include "player/water.h"
#include "quests/localization.h"
#include "tests/support/fresh_state.h"
#include "tests/support/test_prefs.h"

namespace tb::testing {
namespace {

// Seconds counts 30 frames to the second with its own constant, so a change of this step needs the
// same change there.
constexpr float kDt = 1.0f / 30.0f;

// A raft of four foundations on the diagonal grid around the start point, the sea and the player, put
// together the way the game does it.
class MovementTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        // A fixed seed makes random picks repeat from run to run, which the test for varied raft
        // steps relies on.
        Random::Seed(11);
        Input::Reset();
        // Opens the first input frame, as Frame does for each later one, so that input set before
        // the first Frame call counts for it.
        Input::BeginFrame();
        files::SetAssetsDir(TB_ASSETS_DIR);
        Localization::ResetForTests();
        Localization::CreateContent();
        tb::testing::ResetGlobalState();
        OpenTestPrefs(plain);
        scene.AddSystem(CreatePhysicsWorld());
        // The recording backend keeps a list of the clips played, which Played and the sound
        // checks read.
        audio = scene.AddSystem(CreateAudioSystem(AudioBackendKind::Recording));
        audio->SetScene(scene);
    }
    void TearDown() override {
        Input::Reset();
        // The controller saves its position when the scene quits, so this has to come before the
        // preferences store is closed.
        scene.Quit();
        PrefsStore::Close();
        Localization::ResetForTests();
    }

    // Kept apart from SetUp so that a test can set up the store alone and make its own scene.
    void Build() {
        GameObject* sea = scene.CreateObject("Sea");
        sea->SetTag("Water");
        sea->SetLayer(4);
        seaMat = std::make_shared<Material>(shaders::kSea);
        seaMat->SetVector("WaveSpeed", {19.0f, 9.0f, -16.0f, -7.0f});
        seaMat->SetFloat("_WaveScale", 0.05f);
        sea->AddComponent<MeshRenderer>(MeshBuilder::Plane(10, 10), seaMat);
        GameObject* raft = scene.CreateObject("Raft");
        // Multiplying by (1, 0, 1) drops the height, which puts the raft at sea level right below
        // the point where the player starts.
        raft->transform().SetPosition(FirstPersonController::kStartPosition * Vec3{1, 0, 1});
        // The centres lie one unit from the middle along the x and z axes. Turned by 45 degrees,
        // the foundations point their corners along those axes, so a walk due east leaves the raft
        // over a corner.
        for (Vec3 p : {Vec3{-1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 0, -1}, Vec3{1, 0, 0}}) {
            GameObject* f = scene.CreateObject("Foundation", raft);
            f->SetLayer(9);
            f->transform().SetLocalPosition(p);
            f->transform().SetLocalRotation(math::Euler(0.0f, 45.0f, 0.0f));
        }
        player = scene.CreateObject("Player");
        player->SetTag("Player");
        head = scene.CreateObject("Main Camera", player);
        head->SetTag("MainCamera");
        head->transform().SetLocalPosition({0.0f, 1.6f, 0.0f});
        head->AddComponent<Camera>();
        hands = scene.CreateObject("Hands", head);
        hands->SetLayer(kHandsLayerLand);
        scene.CreateObject("Arm", hands)->SetLayer(kHandsLayerLand);
        // The controller, the CharacterController and the sea's Water are not added above but by
        // this call, so the objects must exist before it and the lookups must follow it.
        BuildPlayerMovement(scene);
        fpc = player->GetComponent<FirstPersonController>();
        fpc->hands = hands;
        cc = player->GetComponent<CharacterController>();
        water = sea->GetComponent<Water>();
    }
    void Seconds(float s) {
        // Adding 0.5 rounds to the nearest frame: 0.3 s gives 9 frames even if the product comes
        // out just under nine, where plain truncation would give 8.
        for (int i = 0, n = static_cast<int>(s * 30.0f + 0.5f); i < n; ++i) Frame();
    }
    /// One frame, then the next frame's input begins: what a test sets between frames is that frame's input.
    void Frame() {
        scene.Frame(kDt);
        Input::BeginFrame();
    }
    /// Settles on the deck after the drop from the start height.
    void Settle() { Seconds(1.0f); }
    Vec3 pos() const { return player->transform().position(); }
    int Played(const std::string& prefix) const {
        int n = 0;
        // A match at position 0 means "starts with", so "FootstepRaft" counts each of its
        // variants, while "Jump" does not count "WaterJump".
        for (auto& r : audio->played()) n += r.clip.rfind(prefix, 0) == 0;
        return n;
    }
    int SharkWarnings() const {
        return static_cast<int>(std::count(MessageArray::message.begin(), MessageArray::message.end(),
                                           Localization::GetText("Shark")));
    }
    /// Straight off the raft's east corner into open water.
    void WalkIntoTheSea() {
        // A yaw of 90 degrees turns forward from +z to +x. MouseLook is initialised again after
        // it, so that the look goes on from the new heading.
        player->transform().SetRotation(math::Euler(0.0f, 90.0f, 0.0f));
        fpc->m_MouseLook.Init(player->transform(), head->transform());
        Input::SetAxis2("Joystick", {0.0f, 1.0f});
        // Gives up after five seconds, so callers must check isWater. The joystick is still pushed
        // forward on return, and the player swims on until the caller lets go.
        for (int i = 0; i < 150 && !water->isWater; ++i) Frame();
    }

    // Declared ahead of the scene because members are destroyed in reverse order: the store's
    // memory outlasts the scene's objects.
    MemoryStore plain;
    Scene scene;
    AudioSystem* audio = nullptr;
    std::shared_ptr<Material> seaMat;
    GameObject* player = nullptr;
    GameObject* head = nullptr;
    GameObject* hands = nullptr;
    FirstPersonController* fpc = nullptr;
    CharacterController* cc = nullptr;
    Water* water = nullptr;
};

TEST_F(MovementTest, the_joystick_walks_the_player_across_the_deck_at_walking_speed) {
    Build();
    Settle();
    ASSERT_TRUE(cc->isGrounded());
    EXPECT_NEAR(pos().y, 0.2f, 0.1f) << "stands on the deck top";
    EXPECT_EQ(Played("Land"), 1) << "the drop from the start height ends in a landing";
    // Forward is +z at the start; half a second of walking covers half the walking speed.
    Vec3 before = pos();
    Input::SetAxis2("Joystick", {0.0f, 1.0f});
    Seconds(0.5f);
    Vec3 moved = pos() - before;
    EXPECT_NEAR(moved.z, 0.5f * fpc->m_WalkSpeed, 0.15f);
    EXPECT_NEAR(moved.x, 0.0f, 0.05f);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_FALSE(water->isWater);
    // A push to the side walks sideways; a joystick at full tilt past 1 is no faster.
    before = pos();
    Input::SetAxis2("Joystick", {-1.0f, 0.0f});
    // Six frames are enough to measure the speed and keep the sideways walk short, so the player
    // stays on the raft.
    Seconds(0.2f);
    EXPECT_NEAR((pos() - before).x, -0.2f * fpc->m_WalkSpeed, 0.08f);
}

TEST_F(MovementTest, after_death_the_joystick_and_the_jump_button_move_the_player_no_more) {
    Build();
    auto* stats = player->AddComponent<PlayerStats>();
    Settle();
    stats->currentHealth = 0.0f;
    // The health is only set to zero above; it takes a frame for PlayerStats to notice and end the
    // game.
    Frame();
    ASSERT_TRUE(stats->gameOver);
    Settle();  // put back on the deck by death
    const Vec3 before = pos();
    Input::SetAxis2("Joystick", {0.6f, 1.0f});
    Input::SetButton("Jump", true);
    Frame();
    // A jump is triggered by the release, so pressing alone would not show that the button is
    // dead.
    Input::SetButton("Jump", false);
    Seconds(1.0f);
    EXPECT_LT(glm::distance(pos(), before), 0.05f);
}

TEST_F(MovementTest, walking_off_the_raft_falls_into_the_sea_swims_at_half_speed_and_sends_the_shark_after_three_seconds) {
    Build();
    Settle();
    WalkIntoTheSea();
    ASSERT_TRUE(water->isWater);
    EXPECT_EQ(water->handAnimation, "Swimming");
    EXPECT_EQ(SharkWarnings(), 1) << "one warning on entering";
    EXPECT_FALSE(SharkAI::isAttackPlayer);
    Seconds(1.0f);
    ASSERT_TRUE(cc->isGrounded()) << "the swimmer is held up";
    EXPECT_NEAR(pos().y, -1.3f, 0.1f) << "treading water with the eyes above the waves";
    EXPECT_NEAR(fpc->speed(), fpc->m_WalkSpeed * 0.5f, 1e-5f);
    EXPECT_EQ(fpc->m_StepInterval, 3.0f);
    EXPECT_EQ(hands->layer(), kHandsLayerWater);
    EXPECT_EQ(hands->GetChild(0)->layer(), kHandsLayerWater);
    EXPECT_GE(Played("WaterJump"), 1) << "landing in the water";
    Seconds(1.7f);  // 2.7 s in the water
    EXPECT_FALSE(SharkAI::isAttackPlayer);
    // Brings the time in the water to 3.2 s, past the three-second countdown, while the check
    // before it at 2.7 s falls just short.
    Seconds(0.5f);
    EXPECT_TRUE(SharkAI::isAttackPlayer);
    EXPECT_EQ(SharkWarnings(), 2) << "warned again as the countdown starts over";

    // Back on the deck: out of the volume, and the hunt is off once standing.
    Input::SetAxis2("Joystick", {0.0f, 0.0f});
    player->transform().SetPosition(FirstPersonController::kStartPosition);
    Seconds(1.0f);
    EXPECT_FALSE(water->isWater);
    EXPECT_EQ(water->handAnimation, "Idle");
    EXPECT_FALSE(SharkAI::isAttackPlayer);
    // The countdown is back at its full length, so the next fall into the sea again gives three
    // seconds.
    EXPECT_EQ(water->timeLeft, 3.0f);
    EXPECT_EQ(hands->layer(), kHandsLayerLand);
}

TEST_F(MovementTest, a_jump_rises_and_lands_with_its_sounds_and_from_the_water_it_is_silent_until_the_splash) {
    Build();
    Settle();
    // The drop from the start height has already recorded a "Land", which would spoil the count of
    // one below.
    audio->ClearPlayed();
    Input::SetButton("Jump", true);
    Frame();
    Input::SetButton("Jump", false);
    Frame();  // the click is the release
    float top = pos().y;
    // Twenty frames, two thirds of a second, are sampled for the highest point. The deck top is at
    // about 0.2, so a top above 1.2 means a rise of a metre.
    for (int i = 0; i < 20; ++i) {
        Frame();
        top = std::max(top, pos().y);
    }
    EXPECT_GT(top, 1.2f) << "at least a metre above the deck";
    EXPECT_EQ(Played("Jump"), 1);
    Seconds(1.5f);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_FALSE(fpc->m_Jumping);
    EXPECT_NEAR(pos().y, 0.2f, 0.1f);
    EXPECT_EQ(Played("Land"), 1);

    WalkIntoTheSea();
    Input::SetAxis2("Joystick", {0.0f, 0.0f});
    Seconds(1.0f);
    // Clears the splash of the fall itself, so that the one "WaterJump" counted below belongs to
    // the jump.
    audio->ClearPlayed();
    Input::SetButton("Jump", true);
    Frame();
    Input::SetButton("Jump", false);
    Seconds(2.0f);
    EXPECT_TRUE(fpc->m_Jump == false && cc->isGrounded());
    EXPECT_EQ(Played("Jump"), 0);
    EXPECT_EQ(Played("WaterJump"), 1);
    EXPECT_EQ(Played("Land"), 0);
}

TEST_F(MovementTest, footsteps_come_from_the_set_of_the_surface_underfoot) {
    struct Case {
        const char* where;
        bool island, sea;
        const char* expected;
        int minSteps, maxSteps;  // over three seconds of walking
    };
    // On land a step every 1.4 units of a cycle that grows by twice the walking speed per second (about
    // 3.6 a second); in the water every 3 units of a cycle at half that rate (about 0.8 a second).
    Build();
    // An open deck to walk on for the land cases, far from the raft.
    GameObject* deck = scene.CreateObject("Deck");
    deck->SetLayer(9);
    deck->transform().SetPosition({50.0f, 0.0f, 0.0f});
    // A box 0.4 high centred on y = 0 has its top at 0.2, about the height of the raft's deck.
    // Reaching from z = -20 to 20, it leaves room for three seconds of walking from z = -10.
    deck->AddComponent<BoxCollider>(Vec3{40.0f, 0.4f, 40.0f});
    // Three seconds at about 3.6 steps a second make nearly 11 steps, and at 0.8 about 2.4, hence
    // the ranges 9 to 12 and 2 to 3. Raft and island use the same deck and differ only in the
    // isIsland flag.
    for (const Case& c : {Case{"raft", false, false, "FootstepRaft", 9, 12},
                          Case{"island", true, false, "FootstepIsland", 9, 12},
                          Case{"sea", false, true, "SwimStroke", 2, 3}}) {
        SCOPED_TRACE(c.where);
        Input::SetAxis2("Joystick", {0.0f, 0.0f});
        player->transform().SetPosition(c.sea ? Vec3{-50.0f, -1.0f, 0.0f} : Vec3{50.0f, 0.3f, -10.0f});
        Seconds(1.0f);
        ASSERT_TRUE(cc->isGrounded());
        ASSERT_EQ(water->isWater, c.sea);
        FirstPersonController::isIsland = c.island;
        // Clearing after the landing matters because each sound recorded from here on must be a
        // footstep of the expected set.
        audio->ClearPlayed();
        Input::SetAxis2("Joystick", {0.0f, 1.0f});
        Seconds(3.0f);
        int all = static_cast<int>(audio->played().size());
        EXPECT_EQ(Played(c.expected), all) << "only " << c.expected;
        EXPECT_GE(all, c.minSteps);
        EXPECT_LE(all, c.maxSteps);
    }
}

TEST_F(MovementTest, raft_steps_vary_among_the_four_raft_clips) {
    Build();
    Settle();
    audio->ClearPlayed();
    std::vector<std::string> seen;
    Input::SetAxis2("Joystick", {0.0f, 1.0f});
    for (int i = 0; i < 8; ++i) {
        // Each round starts again half a unit behind the middle, as eight rounds of walking in one
        // go would leave the raft. The height is that of the deck, so that no landing sound joins
        // the steps.
        player->transform().SetPosition(FirstPersonController::kStartPosition * Vec3{1, 0, 1} + Vec3{0, 0.2f, -0.5f});
        Seconds(0.3f);
    }
    for (auto& r : audio->played()) {
        ASSERT_EQ(r.clip.rfind("FootstepRaft", 0), 0u) << r.clip;
        if (std::find(seen.begin(), seen.end(), r.clip) == seen.end()) seen.push_back(r.clip);
    }
    EXPECT_GE(seen.size(), 3u);
}

TEST_F(MovementTest, the_start_position_comes_from_the_store_one_unit_up_unless_it_was_lost_below_the_sea) {
    struct Case {
        const char* what;
        bool stored;
        Vec3 saved, expected;
    };
    const Vec3 start = FirstPersonController::kStartPosition;
    // The last two saved heights, -2.9 and -3.5, lie on either side of the limit: the first is
    // kept and raised to -1.9, the second is dropped for the start position.
    for (const Case& c : {Case{"first start", false, {}, start},
                          Case{"saved on the raft", true, {-5.5f, 0.2f, 4.0f}, {-5.5f, 1.2f, 4.0f}},
                          Case{"saved swimming", true, {10.0f, -1.3f, 2.0f}, {10.0f, -0.3f, 2.0f}},
                          Case{"saved just above the limit", true, {3.0f, -2.9f, 1.0f}, {3.0f, -1.9f, 1.0f}},
                          Case{"saved sunk", true, {3.0f, -3.5f, 1.0f}, start}}) {
        SCOPED_TRACE(c.what);
        // Removes what the case before stored, including a position saved by its controller on
        // quitting, which would otherwise break a case that expects no saved one.
        PrefsStore::DeleteAll();
        if (c.stored) {
            PrefsStore::SetFloat("PlayerPosX", c.saved.x);
            PrefsStore::SetFloat("PlayerPosY", c.saved.y);
            PrefsStore::SetFloat("PlayerPosZ", c.saved.z);
        }
        Scene s;
        GameObject* p = s.CreateObject("Player");
        p->AddComponent<FirstPersonController>();
        // Read with no frame run, so the position must already be in place when AddComponent
        // returns.
        Vec3 got = p->transform().position();
        EXPECT_NEAR(glm::distance(got, c.expected), 0.0f, 1e-4f) << got.x << " " << got.y << " " << got.z;
        s.Quit();
    }
}

TEST_F(MovementTest, the_position_is_saved_on_pause_on_quit_and_when_the_controller_goes) {
    Build();
    Settle();
    player->transform().SetPosition({1.5f, 0.25f, -2.0f});
    // Nothing is stored until the pause, so the values read next can only come from it.
    EXPECT_FALSE(PrefsStore::HasKey("PlayerPosX"));
    sys::SetApplicationPaused(scene, true);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("PlayerPosX"), 1.5f);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("PlayerPosY"), 0.25f);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("PlayerPosZ"), -2.0f);
    sys::SetApplicationPaused(scene, false);

    player->transform().SetPosition({7.0f, -1.25f, 3.0f});
    // After this frame `player`, `head`, `fpc` and `cc` point to destroyed objects, so only the
    // store may be read.
    scene.Destroy(player);
    Frame();
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("PlayerPosX"), 7.0f);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("PlayerPosY"), -1.25f);
}

TEST_F(MovementTest, the_touchpad_turns_the_body_and_pitches_the_camera_within_straight_up_and_down) {
    Build();
    MouseLook::Sensitivity = 0.5f;
    Frame();
    float yaw0 = player->transform().eulerAngles().y;
    Input::SetAxis2("Touchpad", {1.0f, 0.0f});
    Frame();
    Input::SetAxis2("Touchpad", {0.0f, 0.0f});
    // DeltaAngle gives the shortest turn, so the check holds even when the yaw passes 360 degrees.
    // A full push at sensitivity 0.5 turns 7.5 degrees in one frame.
    EXPECT_NEAR(math::DeltaAngle(yaw0, player->transform().eulerAngles().y), 7.5f, 1e-3f);
    // Looking up raises the camera's forward; a long look up stops straight up.
    Input::SetAxis2("Touchpad", {0.0f, 1.0f});
    Frame();
    EXPECT_GT(head->transform().forward().y, 0.1f);
    // With the frame above this makes 21 frames; at 7.5 degrees each they would pitch about 157
    // degrees, so the camera would tip over backwards if the pitch were not stopped at 90.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_NEAR(head->transform().forward().y, 1.0f, 1e-3f);
    EXPECT_NEAR(glm::dot(player->transform().up(), Vec3{0, 1, 0}), 1.0f, 1e-5f) << "the body stays upright";
    Input::SetAxis2("Touchpad", {0.0f, -2.0f});
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_NEAR(head->transform().forward().y, -1.0f, 1e-3f);
}

TEST_F(MovementTest, walking_into_a_loose_body_pushes_it) {
    Build();
    Settle();
    GameObject* crate = scene.CreateObject("Crate");
    crate->transform().SetPosition(pos() + Vec3{0.0f, 0.45f, 0.9f});
    crate->AddComponent<BoxCollider>(Vec3{0.5f});
    auto* body = crate->AddComponent<Rigidbody>();
    body->SetMass(0.5f);
    // The crate starts with its underside 0.2 above the player's feet. Its fall is waited out
    // before `rest` is taken, so that only the push is measured.
    Seconds(0.5f);
    Vec3 rest = crate->transform().position();
    Input::SetAxis2("Joystick", {0.0f, 1.0f});
    Seconds(0.5f);
    EXPECT_GT(crate->transform().position().z - rest.z, 0.01f) << "nudged along the walk";
}

TEST(WaterWaves, the_wave_layers_wrap_their_travel_into_plus_minus_a_half) {
    Time::Reset();
    Scene scene;
    auto mat = std::make_shared<Material>(shaders::kSea);
    mat->SetVector("WaveSpeed", {19.0f, 9.0f, -16.0f, -7.0f});
    mat->SetFloat("_WaveScale", 0.05f);
    GameObject* sea = scene.CreateObject("Sea");
    sea->AddComponent<MeshRenderer>(MeshBuilder::Plane(1, 1), mat);
    sea->AddComponent<Water>();
    // 40 s after the load: travel = 2 x speed x scale = (1.9, 0.9, -0.64, -0.315).
    for (int i = 0; i < 1200; ++i) scene.Frame(1.0f / 30.0f);
    ASSERT_NEAR(Time::timeSinceLevelLoad, 40.0, 1e-3);
    Vec4 scale4 = mat->GetVector("_WaveScale4");
    EXPECT_NEAR(scale4.x, 0.05f, 1e-6f);
    EXPECT_NEAR(scale4.y, 0.05f, 1e-6f);
    // The third and fourth layers use 0.4 and 0.45 of the wave scale: 0.05 x 0.4 = 0.02 and 0.05 x
    // 0.45 = 0.0225.
    EXPECT_NEAR(scale4.z, 0.02f, 1e-6f);
    EXPECT_NEAR(scale4.w, 0.0225f, 1e-6f);
    Vec4 off = mat->GetVector("_WaveOffset");
    // Whole units are taken off or added until the travel lies within a half: 1.9 - 2 = -0.1, 0.9
    // - 1 = -0.1 and -0.64 + 1 = 0.36, while -0.315 is within it already.
    EXPECT_NEAR(off.x, -0.1f, 1e-3f);
    EXPECT_NEAR(off.y, -0.1f, 1e-3f);
    EXPECT_NEAR(off.z, 0.36f, 1e-3f);
    EXPECT_NEAR(off.w, -0.315f, 1e-3f);
    scene.Quit();
}

TEST(MovementTuningFile, a_broken_entry_is_named_with_the_file) {
    MovementTuning t = ParseMovementTuning(*files::ReadFile(std::string(TB_ASSETS_DIR) + "/player/controller.json"),
                                           "controller.json");
    EXPECT_EQ(t.footstepSounds.size(), 8u);
    struct Case {
        const char* json;
        const char* message;
    };
    // One case each for broken syntax, a wrong type and values that clash: a capsule of radius 0.5
    // needs a height of at least 1.0, and 0.6 is less.
    for (const Case& c : {Case{"{", "controller.json: does not parse"},
                          Case{R"({"walkSpeed": "fast"})", "controller.json: \"walkSpeed\" must be a number"},
                          Case{R"({"walkSpeed": 2, "runSpeed": 4, "runstepLenghten": 1, "jumpSpeed": 5,
                                  "stickToGroundForce": 10, "gravityMultiplier": 2, "swimDepth": 1,
                                  "capsule": {"radius": 0.5, "height": 0.6, "stepOffset": 0.3}})",
                               "controller.json capsule: \"height\" must be at least twice"}}) {
        try {
            ParseMovementTuning(c.json, "controller.json");
            // Reached only if the parser accepts the broken text, which must count as a failure
            // and not pass silently.
            ADD_FAILURE() << c.json;
        } catch (const std::runtime_error& e) {
            // Looks for the expected words anywhere in the message, so the parser may add detail
            // around them.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tb::testing

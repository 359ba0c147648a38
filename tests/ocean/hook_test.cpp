// The hook's throw cycle: charge, throw or refusal, reel, the hook's end, and the upgrade level.

#include <gtest/gtest.h>

#include "tests/ocean/debris_fixture.h"

#include "core/prefs_store.h"
#include "items/message_array.h"
#include "ocean/hook.h"
#include "platform/ads.h"
#include "platform/render.h"
#include "quests/localization.h"
#include "services/mediation_manager.h"

namespace tb::testing {
namespace {

// Steps a scene by hand through the hook's cycle. The tests write the static flag Hook::hooking,
// run frames so that the hook notices it, then read its power, gauge, state name and thrown
// object. The cycle runs from Ready through a charge to Out, and passes through Closing if the
// press is still held when the hook has gone. HookLevel turns the stored level into
// HookLevel::lvl, which caps the charge. These flags, Float::hookSpeed and the message list are
// static, so a test sets or clears what it depends on before it looks.
constexpr float kFrame = 1.0f / 30.0f;

class HookTest : public DebrisScene {
protected:
    void SetUp() override {
        // The base fixture goes first: the lines below already use its scene and player.
        DebrisScene::SetUp();
        Localization::ResetForTests();
        // The camera hangs on the player and the throwing point on the camera, so Pitch turns the
        // view and the point's up vector together.
        camera = scene->CreateObject("Main Camera", player);
        camera->SetTag("MainCamera");
        button = scene->CreateObject("HookButton");
        // The thrown hook: a body on the sea, as the game's template has.
        GameObject* tpl = scene->CreateTemplate("Prefabs/Hook");
        tpl->AddComponent<SphereCollider>(0.2f);
        tpl->AddComponent<Rigidbody>()->SetMass(1.0f);
        tpl->AddComponent<Float>()->itHook = true;
        GameObject* devil = scene->CreateTemplate("Prefabs/HookDevil");
        devil->AddComponent<SphereCollider>(0.2f);
        devil->AddComponent<Rigidbody>()->SetMass(1.0f);
        devil->AddComponent<Float>()->itHook = true;
        GameObject* gauge = scene->CreateObject("Gauge");
        GameObject* point = scene->CreateObject("HookPoint", camera);
        point->transform().SetLocalPosition({0.3f, -0.2f, 0.5f});
        point->AddComponent<LineRenderer>();
        hook = point->AddConfigured<Hook>([&](Hook& h) {
            h.hookPrefab = tpl;
            h.hookDevil = devil;
            h.hookButton = button;
            h.powerImage = gauge->AddComponent<Image>();
        });
        // The level is static and an earlier test may have left it higher, so each test starts
        // from a cap of 8.
        HookLevel::lvl = 8;
    }
    void Pitch(float degrees) { camera->transform().SetLocalRotation(math::Euler(degrees, 0.0f, 0.0f)); }
    // At least one frame has to follow the change of flag, since the hook acts on it only when the
    // scene runs.
    void Hold(int frames) {
        Hook::hooking = true;
        for (int i = 0; i < frames; ++i) scene->Frame(kFrame);
    }
    void Release(int frames = 1) {
        Hook::hooking = false;
        for (int i = 0; i < frames; ++i) scene->Frame(kFrame);
    }
    float Gauge() { return hook->powerImage->fillAmount; }

    GameObject* camera = nullptr;
    GameObject* button = nullptr;
    Hook* hook = nullptr;
};

TEST_F(HookTest, the_charge_rises_at_7_a_second_and_stops_at_the_first_frame_past_the_kind_and_level_cap) {
    // The level sets the cap for type 0 only; type 1 has 10 at level value 8 as well as at 10.
    struct Case {
        int type, lvl;
        float cap;
    } cases[] = {{0, 8, 8}, {0, 9, 9}, {0, 10, 10}, {1, 8, 10}, {1, 10, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " lvl " << c.lvl);
        hook->hookType = c.type;
        HookLevel::lvl = c.lvl;
        Hold(10);
        // Ten frames give 7 x 10 / 30 = 2.33, under each cap in the table, so this measures the
        // bare rate. With a cap of 8 the gauge then shows 0.29.
        EXPECT_NEAR(hook->hookPower, 7.0f * 10 * kFrame, 1e-4f);
        EXPECT_NEAR(Gauge(), hook->hookPower / c.cap, 1e-4f);
        // Uncapped, 210 frames would reach 49. With a cap of 8 the charge grows by 0.233 a frame
        // and stops at 35 frames, at about 8.17, inside the upper bound of 8.23.
        Hold(200);
        // It stops at the first frame that reached the cap, so it may pass it by one frame's increment.
        EXPECT_GE(hook->hookPower, c.cap);
        EXPECT_LT(hook->hookPower, c.cap + 7.0f * kFrame + 1e-4f);
        // Looking down at the refused angle loses the charge without a throw, to start the next case clean.
        Pitch(40.0f);
        Release();
        Pitch(0.0f);
        EXPECT_EQ(hook->hookPower, 0.0f);
        EXPECT_FALSE(hook->hookInstance);
    }
}

TEST_F(HookTest, a_tap_throws_at_power_2_and_a_press_and_release_between_frames_throws_nothing) {
    // The flag holds no memory of a press: the frame that follows sees only the last value
    // written, false.
    Hook::hooking = true;
    Hook::hooking = false;  // down and up before any frame ran
    scene->Frame(kFrame);
    EXPECT_FALSE(hook->hookInstance);
    EXPECT_STREQ(hook->StateName(), "Ready");

    // One frame charges 7 / 30 = 0.23. The throw below is still expected at 2, so 2 is the least
    // power of a throw, not a least charge needed for one.
    Hold(1);
    ASSERT_LT(hook->hookPower, 2.0f);
    Release();
    ASSERT_TRUE(hook->hookInstance);
    EXPECT_STREQ(hook->StateName(), "Out");
    EXPECT_TRUE(hook->cantHook);
    // The impulse is (camera forward + the throwing point's up) x 2 on a body of 1 kg; one step of gravity on top.
    const Vec3 expected = (camera->transform().forward() + hook->transform().up()) * 2.0f;
    scene->Frame(kFrame);
    Vec3 v = hook->hookInstance->GetComponent<Rigidbody>()->velocity();
    EXPECT_NEAR(v.x, expected.x, 0.1f);
    EXPECT_NEAR(v.z, expected.z, 0.1f);
    EXPECT_NEAR(v.y, expected.y, 0.6f);
    EXPECT_TRUE(hook->line->enabled());
}

TEST_F(HookTest, looking_25_to_65_degrees_down_refuses_the_throw_with_the_hook_info) {
    const std::string info = Localization::GetText("HookInfo");
    // The pitches sit 0.01 degrees either side of both limits. Positive is down, so -10 looks up
    // and throws.
    struct Case {
        float pitch;
        bool thrown;
    } cases[] = {{24.99f, true}, {25.01f, false}, {30.0f, false}, {64.99f, false}, {65.01f, true}, {-10.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pitch);
        // Cleared for each case, or the info left by a refused case would count for the thrown one
        // after it.
        MessageArray::message.clear();
        Pitch(c.pitch);
        Hold(5);
        Release();
        EXPECT_EQ(bool(hook->hookInstance), c.thrown);
        // Both sides are booleans: the info must be the last message exactly when nothing was
        // thrown. The empty check comes first because back() on an empty list is undefined.
        EXPECT_EQ(!MessageArray::message.empty() && MessageArray::message.back() == info, !c.thrown);
        // The charge is spent either way, by a throw as much as by a refusal.
        EXPECT_EQ(hook->hookPower, 0.0f);
        EXPECT_EQ(Gauge(), 0.0f);
        // Take the hook back (its button hidden), then close the cycle.
        button->SetActive(false);
        // The first release runs a frame with the button hidden, which takes the hook away; the
        // second, with the button shown again, leaves the hook Ready for the next case. A refused
        // case goes through the same steps with no hook to take.
        Release();
        button->SetActive(true);
        Release();
        EXPECT_STREQ(hook->StateName(), "Ready");
    }
}

TEST_F(HookTest, holding_reels_the_landed_hook_and_choosing_another_item_takes_it_away) {
    Hold(8);
    Release();
    ASSERT_TRUE(hook->hookInstance);
    // A second reference is kept because hookInstance is emptied when the hook is taken away; only
    // this one can show afterwards that the object itself is gone.
    Ref<GameObject> thrown = hook->hookInstance;
    Hold(2);
    EXPECT_EQ(Float::hookSpeed, Hook::kReelSpeed);
    EXPECT_EQ(hook->hookPower, 0.0f);  // a press with the hook out does not charge
    button->SetActive(false);  // another item in hand hides the button
    Hold(1);
    EXPECT_FALSE(hook->hookInstance);
    Hold(3);  // still held when the hook has gone: Closing until released
    EXPECT_FALSE(thrown);
    EXPECT_STREQ(hook->StateName(), "Closing");
    EXPECT_EQ(hook->hookPower, 0.0f);
    Release();
    EXPECT_STREQ(hook->StateName(), "Ready");
    EXPECT_FALSE(hook->line->enabled());
}

TEST_F(HookTest, the_button_handler_sets_the_shared_flag_and_stops_the_reel_on_release) {
    auto* handler = button->AddComponent<HookHandler>();
    PointerEvent e;
    handler->OnPointerDown(e);
    EXPECT_TRUE(Hook::hooking);
    // Any value but 0 would do here; it makes sure that the 0 read below was written by the
    // release.
    Float::hookSpeed = 7;
    handler->OnPointerUp(e);
    EXPECT_FALSE(Hook::hooking);
    EXPECT_EQ(Float::hookSpeed, 0);
}

TEST_F(HookTest, the_level_is_read_from_the_store_and_sets_the_cap_and_texts) {
    struct Case {
        const char* stored;  // null: absent
        int level, lvl;
        const char* info;
        // Absent, zero and negative levels are stored back as 1, while 5 stays 5. The case before
        // the 5 leaves lvl at 10, so the 8 expected there cannot be a leftover.
        int storedAfter;
    } cases[] = {
        {nullptr, 1, 8, "HookDes", 1}, {"0", 1, 8, "HookDes", 1},      {"-3", 1, 8, "HookDes", 1},
        {"2", 2, 9, "HookDes", 2},     {"3", 3, 10, "HookDesFinish", 3}, {"5", 5, 8, "HookDesFinish", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        PrefsStore::DeleteKey("HookLevel");
        if (c.stored) PrefsStore::SetInt("HookLevel", std::stoi(c.stored));
        GameObject* panel = scene->CreateObject("HookLevelPanel");
        GameObject* video = scene->CreateObject("Video", panel);
        auto* level = panel->AddConfigured<HookLevel>([&](HookLevel& h) {
            h.videoButton = video;
            h.levelText = scene->CreateObject("Level", panel)->AddComponent<Text>();
            h.infoText = scene->CreateObject("Info", panel)->AddComponent<Text>();
        });
        scene->Frame(kFrame);
        EXPECT_EQ(level->currentLevel, c.level);
        EXPECT_EQ(HookLevel::lvl, c.lvl);
        EXPECT_EQ(level->levelText->text, std::to_string(c.level));
        EXPECT_EQ(level->infoText->text, Localization::GetText(c.info));
        EXPECT_EQ(PrefsStore::GetInt("HookLevel"), c.storedAfter);
        EXPECT_EQ(video->activeSelf(), c.level <= 2);  // from level 3 on the offer is gone
        // The next case needs a new component that reads the store afresh, so the whole panel
        // goes, with the texts and button made under it.
        scene->Destroy(panel);
        scene->Frame(kFrame);
    }
}

TEST_F(HookTest, an_upgrade_comes_only_from_a_granted_video_reward) {
    auto* ads = scene->AddSystem(ads::CreateRewardedVideoService());
    scene->CreateObject("Mediation")->AddComponent<MediationManager>();
    GameObject* panel = scene->CreateObject("HookLevelPanel");
    GameObject* video = scene->CreateObject("Video", panel);
    auto* level = panel->AddConfigured<HookLevel>([&](HookLevel& h) { h.videoButton = video; });
    scene->Frame(kFrame);
    ASSERT_EQ(HookLevel::lvl, 8);

    ads->SetRewardedAvailable(false);
    level->VideoUp();  // no video to be had: nothing changes
    for (int i = 0; i < 30; ++i) scene->Frame(kFrame);
    EXPECT_EQ(level->currentLevel, 1);
    EXPECT_EQ(PrefsStore::GetInt("HookLevel"), 1);

    ads->SetRewardedAvailable(true);
    level->VideoUp();
    ASSERT_EQ(ads->state(), ads::VideoState::Playing);
    EXPECT_EQ(level->currentLevel, 1);  // not before the reward
    // Bounded at 1800 frames, a minute of game time, so a video that never ends fails the checks
    // below and does not hang the test.
    for (int i = 0; i < 30 * 60 && ads->state() == ads::VideoState::Playing; ++i) scene->Frame(kFrame);
    EXPECT_EQ(level->currentLevel, 2);
    EXPECT_EQ(HookLevel::lvl, 9);
    EXPECT_EQ(PrefsStore::GetInt("HookLevel"), 2);
    // The offer goes at once after the reward, although a panel that starts with level 2 in the
    // store does show it, as the test above expects.
    EXPECT_FALSE(video->activeSelf());
}

}  // namespace
}  // namespace tb::testing

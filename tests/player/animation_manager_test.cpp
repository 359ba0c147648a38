// The hand actions on a small rig ("Hand" with "ArmR" and "ArmL") played with the game's own hand clips.

#include <gtest/gtest.h>

#include <string>

#include "core/game_module.h"
#include "core/scene.h"
#include "core/time.h"
#include "items/item_abserb.h"
#include "platform/animation.h"
#include "player/animation_manager.h"
#include "player/hands_rig.h"
#include "player/water.h"

namespace tb {
namespace {

// Thirty calls of scene.Frame make one second, so the frame counts below read as thirtieths of a
// second.
constexpr float kFrame = 1.0f / 30.0f;

// SetUp builds a sea, a hand with two arms and a player, then gives each action set of the
// AnimationManager its loaded clip. No physics system runs here, so tests set water->isWater
// themselves to put the player in the water.
class AnimationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        ItemAbserb::canAbserb = true;
        scene.AddSystem(CreateAnimationSystem());
        // A failed load ends SetUp at the assertion below, and gtest then skips the test body, so
        // no test runs on missing clips.
        clips = LoadHandClips(errors);
        ASSERT_TRUE(errors.empty()) << errors.Text();
        GameObject* sea = scene.CreateObject("Sea");
        sea->SetTag("Water");
        water = sea->AddComponent<Water>();
        GameObject* hand = scene.CreateObject("Hand");
        hand->SetTag("Hand");
        // With automatic play off, a clip seen playing on the hand was started by the manager and
        // not by the component itself.
        anim = hand->AddConfigured<Animation>([](Animation& a) { a.playAutomatically = false; });
        armR = scene.CreateObject("ArmR", hand);
        scene.CreateObject("ArmL", hand);
        GameObject* player = scene.CreateObject("Player");
        player->SetTag("Player");
        // Clips are paired with action sets by action name. A clip whose action has no set is
        // passed over, since SetOf gives null for it.
        hands = player->AddConfigured<AnimationManager>([&](AnimationManager& m) {
            for (const auto& [action, clip] : clips.clips)
                if (auto* set = m.SetOf(action)) set->animation = clip;
        });
        // One frame lets the manager take up its first action, which the idle test checks without
        // running any more frames.
        scene.Frame(kFrame);
    }
    // The flag is static and outlives the fixture, so a test that ends with pickups blocked must
    // not pass that on to the next one.
    void TearDown() override { ItemAbserb::canAbserb = true; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kFrame);
    }
    // The one clip playing on the hands, or "".
    std::string Playing() const {
        // Names are joined with commas, so two clips playing at once give a string such as
        // "Idle,Spear", which equals no single name and fails the comparison.
        std::string out;
        for (const auto& [action, clip] : clips.clips)
            if (anim->IsPlaying(clip.name())) out += (out.empty() ? "" : ",") + clip.name();
        return out;
    }

    Scene scene;
    ContentErrors errors;
    HandClips clips;
    Water* water = nullptr;
    Animation* anim = nullptr;
    GameObject* armR = nullptr;
    AnimationManager* hands = nullptr;
};

TEST_F(AnimationManagerTest, the_hands_start_idle_with_the_breathing_clip) {
    EXPECT_EQ(hands->ActionName(), "Idle");
    EXPECT_EQ(Playing(), "Idle");
}

// A one-shot action plays its own clip and hands over once its clip is past its threshold, not before.
TEST_F(AnimationManagerTest, one_shot_actions_hand_over_at_their_thresholds) {
    // TakeItem is listed twice because what follows it depends on the water: Swimming when in it,
    // Idle when not.
    struct Case {
        const char* action;
        const char* clip;
        float threshold;
        bool inWater;
        const char* then;
    } cases[] = {
        {"HammerBuild", "HammerBuild", 0.7f, false, "Idle"}, {"Spear", "Spear", 0.9f, false, "None"},
        {"Knife", "Knife", 0.9f, false, "None"},             {"FishGet", "FishGet", 0.9f, false, "Idle"},
        {"TakeFish", "TakeFish", 0.9f, false, "Idle"},       {"TakeItem", "TakeItem", 0.9f, false, "Idle"},
        {"TakeItem", "TakeItem", 0.9f, true, "Swimming"},    {"GetWater", "GetWater", 0.6f, false, "Idle"},
        {"HookDrop", "HookDrop", 0.6f, false, "Idle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.inWater ? " in the water" : ""));
        // Going back to Idle first gives each case the same start, whatever action the case before
        // it ended in.
        hands->Play("Idle");
        Frames(2);
        water->isWater = c.inWater;
        ASSERT_TRUE(hands->Play(c.action));
        Frames(1);
        EXPECT_EQ(Playing(), c.clip);
        const AnimationState* s = anim->State(c.clip);
        ASSERT_TRUE(s);
        float before = 0.0f;
        int frames = 0;
        // `before` is read ahead of each frame, so when the loop ends it holds the clip time that
        // the hand-over frame started from. The limit of 300 frames, ten seconds, keeps an action
        // that never hands over from hanging the test.
        while (hands->ActionName() == c.action && frames++ < 300) {
            before = s->normalizedTime();
            Frames(1);
        }
        EXPECT_EQ(hands->ActionName(), c.then);
        // The frame that handed over saw its clip past the threshold; the frame before, not yet.
        EXPECT_GT(before, c.threshold);
        // Taking off one frame's share of the clip gives the time one frame earlier. For a clip of
        // one second and a threshold of 0.9, `before` must lie above 0.9 and at most about 0.933.
        EXPECT_LE(before - kFrame / s->length(), c.threshold + 1e-4f);
        // Long enough that the hand-over comes before the clip's own end.
        EXPECT_GT((1.0f - c.threshold) * s->length(), kFrame);
    }
    water->isWater = false;
}

// These actions share their name with their clip, so one string serves for both checks.
TEST_F(AnimationManagerTest, actions_that_last_keep_their_clip_playing) {
    for (const char* action : {"Swimming", "Fishing", "Torch", "Boat", "PistolTake", "Shoot", "HookHide", "Idle"}) {
        SCOPED_TRACE(action);
        ASSERT_TRUE(hands->Play(action));
        Frames(150);  // five seconds: longer than any of these clips
        EXPECT_EQ(hands->ActionName(), action);
        EXPECT_EQ(Playing(), action);
    }
}

TEST_F(AnimationManagerTest, busy_hands_block_pickups_and_idle_hands_allow_them) {
    enum Pickups { Allowed, Blocked, Unchanged };
    struct Case {
        const char* action;
        Pickups pickups;
    } cases[] = {
        {"Idle", Allowed},         {"HammerBuild", Blocked}, {"Swimming", Unchanged}, {"Spear", Blocked},
        {"Knife", Blocked},        {"FishGet", Blocked},     {"Fishing", Blocked},    {"TakeFish", Unchanged},
        {"TakeItem", Unchanged},   {"GetWater", Blocked},    {"HookDrop", Blocked},   {"HookHide", Unchanged},
        {"Torch", Unchanged},      {"TorchHide", Unchanged}, {"PistolTake", Unchanged}, {"Shoot", Unchanged},
        {"Boat", Unchanged},
    };
    // Starting from both values is what tells Unchanged from the other two: Swimming must leave
    // false as false and true as true, while Spear must give false both times. The second round
    // also plays the same action twice running, and the flag must still be set.
    for (const auto& c : cases)
        for (bool before : {false, true}) {
            SCOPED_TRACE(std::string(c.action) + (before ? " from allowed" : " from blocked"));
            ItemAbserb::canAbserb = before;
            ASSERT_TRUE(hands->Play(c.action));
            Frames(1);
            const bool expected = c.pickups == Allowed ? true : c.pickups == Blocked ? false : before;
            EXPECT_EQ(static_cast<bool>(ItemAbserb::canAbserb), expected);
        }
}

// Lowering the torch runs the raise backwards once to the start and holds there; raising it again starts at once.
TEST_F(AnimationManagerTest, the_torch_lowers_once_backwards_and_rises_again_at_once) {
    hands->Play("Torch");
    // One second of raising gives the arm height that the lowered pose is measured against.
    Frames(30);
    const float raisedY = armR->transform().localPosition().y;
    AnimationState* s = anim->State("Torch");
    ASSERT_TRUE(s);
    // TorchHide has no clip time of its own here: it drives the same "Torch" state with a negative
    // speed, so `s` stays the one to watch.
    hands->Play("TorchHide");
    Frames(1);
    EXPECT_LT(s->speed, 0.0f);
    const float early = s->time;
    EXPECT_LT(early, s->length());
    Frames(3);
    // Three frames backwards at normal speed take 0.1 s off the time. Asking for 2.5 frames leaves
    // half a frame of slack, yet still fails if the time is put back to the end each frame.
    EXPECT_LT(s->time, early - 2.5f * kFrame);  // not set back to the end every frame
    Frames(30);
    const float loweredY = armR->transform().localPosition().y;
    EXPECT_LT(loweredY, raisedY - 0.1f);
    EXPECT_EQ(hands->ActionName(), "TorchHide");

    hands->Play("Torch");
    // Only three frames are allowed for the arm to move up. Had the time run on below the start
    // while lowered, the raise would spend them catching up.
    Frames(3);
    EXPECT_GT(armR->transform().localPosition().y, loweredY + 0.01f);
}

// Play reports an unknown name by returning false, and the action before it stays current.
TEST_F(AnimationManagerTest, playing_an_unknown_action_changes_nothing) {
    hands->Play("Boat");
    EXPECT_FALSE(hands->Play("Rowing"));
    EXPECT_EQ(hands->ActionName(), "Boat");
}

}  // namespace
}  // namespace tb

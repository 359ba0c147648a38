// The legacy clip player and the two-state animator on a small hierarchy stepped frame by frame.

#include <gtest/gtest.h>

#include <cmath>

#include "core/scene.h"
#include "core/time.h"
#include "platform/animation.h"
#include "platform/files.h"

namespace tb {
namespace {

// Steps small object hierarchies through the scene at a fixed 30 frames a second and checks the
// pose that clips leave on them, along with play state and time. Most tests share a fixture
// holding a rig whose arm slides along x, so a position can be read as a clip time. Others build
// their own objects to cover automatic play, copies, rotation and the boolean-driven animator. The
// last ones cover components that outlive their system, and the loading and rejection of clip
// files.
constexpr float kFrame = 1.0f / 30.0f;

// "Arm" moves along x from 0 to 10 over one second, so its x reads the clip's time.
AnimationClip Slide(std::string name = "Slide", WrapMode wrap = WrapMode::Once, float length = 1.0f) {
    // The two keys span the whole length, so x is 10 * time / length: a 1 s clip moves 10 units a
    // second, a 2 s clip only 5.
    AnimationTrack t;
    t.path = "Arm";
    t.property = AnimatedProperty::Position;
    t.times = {0.0f, length};
    t.values = {Vec3(0, 0, 0), Vec3(10, 0, 0)};
    return AnimationClip::Make(std::move(name), length, wrap, {t});
}

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is shared by all tests in the process, so each one starts it afresh.
        Time::Reset();
        scene.AddSystem(CreateAnimationSystem());
        root = scene.CreateObject("Rig");
        arm = scene.CreateObject("Arm", root);
        // Set inside the configuring callback because automatic play has already begun by the time
        // AddConfigured returns, as the default clip test shows. Here each test starts its clips
        // itself.
        anim = root->AddConfigured<Animation>([](Animation& a) { a.playAutomatically = false; });
        anim->AddClip(Slide());
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kFrame);
    }
    float ArmX() const { return arm->transform().localPosition().x; }

    Scene scene;
    GameObject* root = nullptr;
    GameObject* arm = nullptr;
    Animation* anim = nullptr;
};

TEST_F(AnimationTest, a_clip_passes_normalised_time_07_at_07_of_its_length_then_stops_at_its_end_and_rewinds) {
    anim->Play("Slide");
    AnimationState* s = anim->State("Slide");
    // 20 frames are 0.667 s, just short of 0.7; the next frame lands on it.
    Frames(20);
    EXPECT_LT(s->normalizedTime(), 0.7f);
    Frames(1);  // 21 frames of 1/30 s
    EXPECT_NEAR(s->normalizedTime(), 0.7f, 1e-4);
    EXPECT_NEAR(ArmX(), 7.0f, 1e-3);
    EXPECT_TRUE(anim->IsPlaying("Slide"));
    // 30 frames in all make the full second. The clip stops itself there, and its time goes back
    // to 0 while the arm stays at 10, so after the end the time no longer describes the pose.
    Frames(9);
    EXPECT_FALSE(anim->IsPlaying("Slide"));
    EXPECT_FLOAT_EQ(ArmX(), 10.0f);  // the last pose stays
    EXPECT_FLOAT_EQ(s->time, 0.0f);
}

TEST_F(AnimationTest, a_negative_speed_plays_the_clip_backwards_from_its_end) {
    AnimationState* s = anim->State("Slide");
    // The speed must be negative before Play, which then starts a clip standing at time 0 from its
    // end instead.
    s->speed = -1.0f;
    anim->Play("Slide");
    EXPECT_FLOAT_EQ(s->time, 1.0f);
    // 9 frames take off 0.3 s, from 1.0 to 0.7.
    Frames(9);
    EXPECT_NEAR(s->normalizedTime(), 0.7f, 1e-4);
    EXPECT_NEAR(ArmX(), 7.0f, 1e-3);
    // 34 frames in all, past the 30 that bring the time down to 0, where a backwards clip stops
    // and leaves its first pose.
    Frames(25);
    EXPECT_FALSE(anim->IsPlaying("Slide"));
    EXPECT_FLOAT_EQ(ArmX(), 0.0f);

    // Half speed backwards from a time set by hand (as a torch is lowered).
    s->speed = -0.5f;
    // Play keeps a time other than 0, even at negative speed. Three frames are 0.1 s, at half
    // speed 0.05 s, so 0.4 falls to 0.35.
    s->time = 0.4f;
    anim->Play("Slide");
    Frames(3);
    EXPECT_NEAR(s->time, 0.35f, 1e-4);
    EXPECT_NEAR(ArmX(), 3.5f, 1e-3);
}

TEST_F(AnimationTest, rewind_play_sample_stop_puts_the_first_pose_back) {
    anim->Play("Slide");
    Frames(12);
    EXPECT_GT(ArmX(), 3.0f);
    // The order matters: Rewind sets the time to 0, Play makes sure the clip is active, Sample
    // writes its pose at once without waiting for a frame, and Stop ends it with that pose in
    // place.
    anim->Rewind("Slide");
    anim->Play("Slide");
    anim->Sample();
    anim->Stop();
    EXPECT_FLOAT_EQ(ArmX(), 0.0f);
    EXPECT_FALSE(anim->isPlaying());
    // Further frames must not move the arm, which shows that Stop really ended the clip.
    Frames(3);
    EXPECT_FLOAT_EQ(ArmX(), 0.0f);
}

TEST_F(AnimationTest, wrap_modes_decide_where_time_past_the_end_lands) {
    struct Case {
        WrapMode wrap;
        // Frames of 1/30 s, counted from a fresh start: 45 are 1.5 s and 36 are 1.2 s of a 1 s
        // clip.
        int frames;
        float x;
        bool playing;
    } cases[] = {
        {WrapMode::Once, 45, 10.0f, false},
        {WrapMode::Loop, 45, 5.0f, true},          // 1.5 s wraps to 0.5 s
        {WrapMode::PingPong, 45, 5.0f, true},      // 1.5 s bounces back to 0.5 s
        {WrapMode::PingPong, 36, 8.0f, true},      // 1.2 s bounces back to 0.8 s
        {WrapMode::ClampForever, 45, 10.0f, true}, // holds the end and keeps playing
    };
    for (const auto& c : cases) {
        // Every mode but Once is still playing when its case ends. Since Play lets a playing clip
        // carry on, the old one is stopped before its namesake is added.
        anim->Stop();
        anim->AddClip(Slide("W", c.wrap));
        anim->Play("W");
        Frames(c.frames);
        EXPECT_NEAR(ArmX(), c.x, 1e-3) << static_cast<int>(c.wrap) << " after " << c.frames;
        EXPECT_EQ(anim->IsPlaying("W"), c.playing) << static_cast<int>(c.wrap);
    }
}

TEST_F(AnimationTest, playing_a_clip_stops_the_others_unless_asked_not_to_and_a_playing_clip_is_not_restarted) {
    // Looping and 2 s long, so it is far from its end throughout and only another Play can stop
    // it.
    anim->AddClip(Slide("Other", WrapMode::Loop, 2.0f));
    anim->Play("Other");
    Frames(6);
    anim->Play("Other");  // already playing: continues
    // 6 frames are 0.2 s; a restart would have put the time back to 0.
    EXPECT_NEAR(anim->State("Other")->time, 0.2f, 1e-4);
    anim->Play("Slide");
    EXPECT_FALSE(anim->IsPlaying("Other"));
    // A clip stopped by another one's Play is rewound too, not merely halted.
    EXPECT_FLOAT_EQ(anim->State("Other")->time, 0.0f);
    // The false argument leaves the other clips running, so both play together.
    anim->Play("Other", false);
    EXPECT_TRUE(anim->IsPlaying("Slide"));
    EXPECT_TRUE(anim->IsPlaying("Other"));
    // An unknown name is answered with false, not an exception.
    EXPECT_FALSE(anim->Play("Missing"));
}

TEST_F(AnimationTest, the_default_clip_plays_automatically_and_the_animation_stands_still_while_disabled) {
    GameObject* o = scene.CreateObject("Auto");
    GameObject* a = scene.CreateObject("Arm", o);
    auto* an = o->AddConfigured<Animation>([](Animation& x) { x.clip = Slide("Default", WrapMode::Loop); });
    // Already playing before any frame has run.
    EXPECT_TRUE(an->IsPlaying("Default"));
    // A speed change takes effect on a running clip: 0.2 s at half speed is 0.1 s, so x is 1.
    an->defaultState()->speed = 0.5f;
    Frames(6);
    EXPECT_NEAR(a->transform().localPosition().x, 1.0f, 1e-3);
    // Had the clip gone on while disabled, another 6 frames would bring x to 2.
    an->SetEnabled(false);
    Frames(6);
    EXPECT_NEAR(a->transform().localPosition().x, 1.0f, 1e-3);
}

TEST_F(AnimationTest, a_copy_animates_its_own_children) {
    GameObject* tmpl = scene.CreateTemplate("Test/Rig");
    scene.CreateObject("Arm", tmpl);
    // The clip is set to play by itself on the template as well, yet the template's arm must stay
    // at 0 while the copy's moves.
    tmpl->AddConfigured<Animation>([](Animation& x) { x.clip = Slide("Default", WrapMode::ClampForever); });
    GameObject* copy = scene.Instantiate(*tmpl);
    // 0.5 s of a 1 s clip puts the copy's arm at 5. The path "Arm" has to be found under the
    // copy's own root.
    Frames(15);
    EXPECT_NEAR(copy->FindChild("Arm")->transform().localPosition().x, 5.0f, 1e-3);
    EXPECT_FLOAT_EQ(tmpl->FindChild("Arm")->transform().localPosition().x, 0.0f);
}

TEST_F(AnimationTest, rotation_keys_turn_through_each_angle_so_full_spins_work) {
    AnimationTrack t;
    t.path = "Arm";
    t.property = AnimatedProperty::Rotation;
    t.times = {0.0f, 1.0f};
    // The keys are Euler degrees blended as numbers. As orientations, 0 and 360 are the same, and
    // blending those would give no turn at all.
    t.values = {Vec3(0, 0, 0), Vec3(0, 360, 0)};
    anim->AddClip(AnimationClip::Make("Spin", 1.0f, WrapMode::Loop, {t}));
    anim->Play("Spin");
    Frames(15);  // half a turn: facing back
    Vec3 f = arm->transform().forward();
    EXPECT_NEAR(f.z, -1.0f, 1e-3);
    // 22 frames are 264 degrees, whose sine is about -0.99, hence the x of the forward vector.
    Frames(7);  // 0.733 of a turn: facing -x (positive y turns +z towards +x)
    f = arm->transform().forward();
    EXPECT_LT(f.x, -0.9f);
}

TEST_F(AnimationTest, the_animator_opens_on_true_and_runs_back_from_where_it_is_on_false) {
    GameObject* panel = scene.CreateObject("Panel");
    AnimationTrack t;
    // No path is set, so the track drives the object that holds the animator.
    t.property = AnimatedProperty::Scale;
    t.times = {0.0f, 0.3f};
    t.values = {Vec3(0, 0, 1), Vec3(1, 1, 1)};
    AnimationClip open = AnimationClip::Make("Open", 0.3f, WrapMode::ClampForever, {t});
    // The empty third field means there is no clip for false; the one clip is then run backwards
    // from wherever it stands.
    auto* an = panel->AddConfigured<Animator>([&](Animator& a) { a.motions.push_back({"IsOpen", open, {}}); });
    EXPECT_FLOAT_EQ(panel->transform().localScale().x, 0.0f);  // starts closed
    an->SetBool("IsOpen", true);
    EXPECT_TRUE(an->GetBool("IsOpen"));
    Frames(6);  // 0.2 of 0.3 s
    EXPECT_NEAR(panel->transform().localScale().x, 2.0f / 3.0f, 1e-3);
    an->SetBool("IsOpen", false);
    Frames(3);  // back by 0.1 s
    EXPECT_NEAR(panel->transform().localScale().x, 1.0f / 3.0f, 1e-3);
    // 10 frames are 0.33 s, well over the 0.1 s left, so the motion reaches the closed pose and
    // comes to rest.
    Frames(10);
    EXPECT_FLOAT_EQ(panel->transform().localScale().x, 0.0f);
    EXPECT_FALSE(an->isMoving());
    an->SetBool("State", true);  // a parameter no motion listens to is only kept
    EXPECT_TRUE(an->GetBool("State"));
}

TEST_F(AnimationTest, the_animator_plays_a_separate_false_clip_when_it_has_one) {
    const auto& set = LoadAnimationClips("dialogue_panel");
    ASSERT_EQ(set.size(), 2u);
    GameObject* panel = scene.CreateObject("Panel");
    auto* an = panel->AddConfigured<Animator>([&](Animator& a) {
        a.motions.push_back({"IsOpen", LoadAnimationClip("dialogue_panel", "PanelOpen"),
                             LoadAnimationClip("dialogue_panel", "PanelClose")});
    });
    // The closed pose is in place as soon as the component is added, before any frame, so the
    // panel doesn't flash open.
    EXPECT_FLOAT_EQ(panel->transform().localScale().x, 0.0f);
    an->SetBool("IsOpen", true);
    Frames(12);
    EXPECT_NEAR(panel->transform().localScale().x, 1.0f, 1e-4);
    an->SetBool("IsOpen", false);
    // The closing clip has to be through within 0.2 s.
    Frames(6);
    EXPECT_FLOAT_EQ(panel->transform().localScale().x, 0.0f);
}

TEST_F(AnimationTest, a_copy_of_a_live_animation_is_stepped_once_and_on_its_own_after_the_original_goes) {
    auto* system = scene.GetSystem<AnimationSystem>();
    anim->Play("Slide");
    GameObject* copy = scene.Instantiate(*root);
    // The copy has joined the system by itself, beside the original.
    EXPECT_EQ(system->count(), 2);
    scene.Destroy(root);
    // The count is read after a frame, by which time the destroyed rig has left the system.
    Frames(1);
    EXPECT_EQ(system->count(), 1);
    // The copy was made with the clip already playing, so this Play doesn't restart it: 1 + 14
    // frames are 0.5 s and x is 5. A fresh start would give about 4.67.
    copy->GetComponent<Animation>()->Play("Slide");
    Frames(14);  // 15 frames in all: stepped twice a frame it would be at the end
    EXPECT_NEAR(copy->FindChild("Arm")->transform().localPosition().x, 5.0f, 1e-3);
}

// A system whose life ends while it stays in memory: what its components see from the start of its destructor.
class EndingAnimationSystem : public AnimationSystem {
public:
    // Opens the base class's end-of-life step to the test. The object itself stays valid, so its
    // count can still be read afterwards.
    void End() { EndLife(); }
};

TEST(AnimationLifetime, animations_whose_system_has_gone_no_longer_reach_it) {
    Time::Reset();
    Scene scene;
    auto* system = scene.AddSystem(std::make_unique<EndingAnimationSystem>());
    GameObject* rig = scene.CreateObject("Rig");
    auto* anim = rig->AddConfigured<Animation>([](Animation& a) { a.clip = Slide("Default", WrapMode::Loop); });
    auto* panel = scene.CreateObject("Panel")->AddComponent<Animator>();
    auto* idle = scene.CreateObject("Idle")->AddComponent<Animation>();
    idle->SetEnabled(false);
    // The enabled animation and the animator count; the disabled animation doesn't.
    ASSERT_EQ(system->count(), 2);
    system->End();
    // Neither leaving nor joining touches it now.
    anim->SetEnabled(false);
    panel->SetEnabled(false);
    idle->SetEnabled(true);
    anim->SetEnabled(true);
    EXPECT_EQ(system->count(), 2);
    // Playing is the component's own affair and still succeeds without a system.
    EXPECT_TRUE(anim->Play());
}

TEST(AnimationFiles, every_shipped_set_loads) {
    for (const char* set : {"hoist", "generator", "bell", "bin", "dialogue_panel"}) {
        EXPECT_NO_THROW(LoadAnimationClips(set)) << set;
        EXPECT_FALSE(LoadAnimationClips(set).empty()) << set;
    }
    AnimationClip sw = LoadAnimationClip("generator", "Switcher");
    EXPECT_FLOAT_EQ(sw.length(), 0.5f);
    EXPECT_EQ(sw.wrapMode(), WrapMode::Once);
    EXPECT_EQ(LoadAnimationClip("hoist", "HoistMove").wrapMode(), WrapMode::Loop);
    // Asking a set for a clip it doesn't have throws; no empty clip is returned.
    EXPECT_THROW(LoadAnimationClip("hoist", "Nope"), std::runtime_error);
}

TEST(AnimationFiles, bad_clips_fail_naming_the_file_and_the_clip) {
    // Each text breaks one rule, and the message is the fragment that must name it. The misspelt
    // key is deliberate, and a lone key at time 0 leaves nothing to take a length from.
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"clips": {"A": {"tracks": [{"property": "colour", "keys": [[0, [0,0,0]]]}]}}})", "property must be"},
        {R"({"clips": {"A": {"wrap": "bounce", "tracks": []}}})", "wrap must be"},
        {R"({"clips": {"A": {"tracks": [{"property": "scale", "keys": [[0.5, [1,1,1]], [0.2, [0,0,0]]]}]}}})", "rise"},
        {R"({"clips": {"A": {"tracks": [{"property": "scale", "keys": [[0, [1,1]]]}]}}})", "[x, y, z]"},
        {R"({"clips": {"A": {"lenght": 1, "tracks": []}}})", "unknown key \"lenght\""},
        {R"({"clips": {"A": {"tracks": [{"property": "scale", "keys": [[0, [1,1,1]]]}]}}})", "has no length"},
    };
    for (const auto& c : cases) {
        try {
            ParseAnimationClips(c.json, "test.json");
            // Reached only when the parser accepted the text, which is the failure here.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const std::runtime_error& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("test.json: clip \"A\""), std::string::npos) << m;
            EXPECT_NE(m.find(c.message), std::string::npos) << m;
        }
    }
}

}  // namespace
}  // namespace tb

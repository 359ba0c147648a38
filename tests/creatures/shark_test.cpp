// The shark: its states, the raft-attack cycle and cooldown, its bites, death and replacement, the bell and the
// defence structure.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/ocean/debris_fixture.h"

#include "building/foundation_hp.h"
#include "core/game_module.h"
#include "core/position_text.h"
#include "creatures/defense.h"
#include "creatures/shark_ai.h"
#include "creatures/shark_assembly.h"
#include "creatures/shark_bell.h"
#include "creatures/shark_head_trigger.h"
#include "feedback/camera_shake.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "player/player_stats.h"
#include "quests/localization.h"

namespace tb::testing {
namespace {

// Steps a single shark through its states in a scene with animation, recorded audio, UI, a swimmer
// and his camera. Much of the shark's condition is static, on SharkAI and SharkHeadTrigger:
// health, spearCount, isAttack, isAttackPlayer, isObstacle and canAttack. Tests set these
// directly, run frames and read the state that follows. A new head contact with the raft starts a
// raft attack, contact of the body then decides between gnawing and diving, and enough weapon hits
// end it and restart the cooldown. Frames() steps at 30 a second, while a frame of
// Time::fixedDeltaTime is used where one physics step has to deliver a contact.
constexpr float kFrame = 1.0f / 30.0f;

class SharkTest : public DebrisScene {
protected:
    void SetUp() override {
        DebrisScene::SetUp();
        Localization::ResetForTests();
        scene->AddSystem(CreateAnimationSystem());
        audio = scene->AddSystem(CreateAudioSystem(AudioBackendKind::Recording));
        audio->SetScene(*scene);
        scene->AddSystem(CreateUiSystem());
        RegisterKinds();
        GameObject* canvas = ui::CreateCanvas(*scene, "Canvas");
        GameObject* splatRoot = ui::CreateObject(*scene, "BloodSplat", canvas);
        splatRoot->SetTag("BloodSplat");
        // Starts fully transparent; the bite tests read the alpha to tell whether the splat shows
        // and check that the red stays 0.6.
        splat = ui::CreateImage(splatRoot, "Overlay", Color{0.6f, 0.0f, 0.0f, 0.0f});
        player->AddComponent<CharacterController>();
        stats = player->AddComponent<PlayerStats>();
        stats->powerHealth = 0.0f;  // no healing between a bite and the look at the bar
        camera = scene->CreateObject("Main Camera", player);
        camera->SetTag("MainCamera");
        camera->transform().SetLocalPosition({0.0f, 1.6f, 0.0f});
        camera->AddComponent<CameraShake>();

        ContentErrors errors;
        content = LoadSharkContent(errors);
        ASSERT_TRUE(errors.empty()) << errors.Text();
        // The template has to exist before Spawn() makes a shark from it.
        BuildSharkTemplate(*scene, content);
        // Far from everything, still, heading north.
        shark = Spawn({0.0f, -0.25f, 30.0f});
        scene->Frame(kFrame);
    }
    void TearDown() override {
        Localization::ResetForTests();
        DebrisScene::TearDown();
    }

    // Makes the shark predictable: with 1000 s on the timer and a waypoint 100 m ahead it swims
    // straight on instead of choosing a place of its own. At 5 m a second it comes within 2 m of
    // that waypoint after about 20 s, so tests that need it in place for longer set sharkSpeed to
    // 0.
    SharkAI* Spawn(const Vec3& at) {
        GameObject* o = SpawnShark(*scene, at);
        SharkAI* s = o->GetComponent<SharkAI>();
        s->waypointTimer = 1000.0f;
        s->newWaypointlocation = at + Vec3{0.0f, 0.0f, 100.0f};
        return s;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Frame(kFrame);
    }
    // Looks under the current `shark`, so after a replacement the fixture's pointer must be moved
    // to the new one before parts are asked for.
    GameObject* Part(const char* name) { return shark->gameObject().FindChild(name); }
    SharkHeadTrigger* Head() { return Part("Head")->GetComponent<SharkHeadTrigger>(); }
    /// A raft structure with hit points where the shark's head is now.
    FoundationHP* FoundationAtHead(const char* tag = "Foundation") {
        // A new object per call matters: a bite comes from a contact that begins, so a box already
        // touching the head is no use for a second one.
        GameObject* f = scene->CreateObject(tag);
        f->SetTag(tag);
        f->SetLayer(9);
        f->AddComponent<BoxCollider>(Vec3{0.5f, 0.5f, 0.5f});
        f->transform().SetPosition(Part("Head")->transform().position() + Vec3{0.0f, 0.0f, 0.3f});
        return f->AddComponent<FoundationHP>();
    }
    /// A static box in front of the body, on `layer`.
    GameObject* BoxAtBody(int layer, const char* tag = "Untagged") {
        GameObject* b = scene->CreateObject("Box");
        b->SetLayer(layer);
        b->SetTag(tag);
        b->AddComponent<BoxCollider>(Vec3{4.0f, 4.0f, 0.4f});
        b->transform().SetPosition(shark->transform().position());
        return b;
    }
    int Count(const std::string& templateName) {
        int n = 0;
        // Counts live root objects whose name up to the first "(" matches in full: "Shark(Clone)"
        // counts as "Shark", "SharkMeat(Clone)" does not. A name without a bracket is compared
        // whole.
        for (GameObject* o : scene->objects())
            if (!o->destroyed() && !o->parent() && o->name().substr(0, o->name().find('(')) == templateName) ++n;
        return n;
    }
    // Degrees about the vertical: 0 is north, along +z, and 90 is east, along +x.
    float Heading() { return shark->transform().eulerAngles().y; }

    AudioSystem* audio = nullptr;
    Image* splat = nullptr;
    PlayerStats* stats = nullptr;
    GameObject* camera = nullptr;
    SharkContent content;
    SharkAI* shark = nullptr;
};

// With the speed at 0 the head stays where the boxes are put. The steps add up to about 179.9 s at
// the last refusal and 180.2 s when canAttack must be true, so the limit is held between ten
// frames.
TEST_F(SharkTest, a_fresh_shark_idles_and_may_not_bite_the_raft_before_180_seconds) {
    EXPECT_EQ(shark->sharkState, SharkState::Idle);
    EXPECT_EQ(SharkAI::health, 120);
    EXPECT_TRUE(shark->animation->IsPlaying("Idle"));
    EXPECT_FALSE(Part("WoodChips")->activeSelf());
    shark->sharkSpeed = 0.0f;

    // A head full of foundation at 170 s does nothing; the cooldown ends at 180 s, and the next contact bites.
    Frames(static_cast<int>(170.0f / kFrame));
    FoundationHP* early = FoundationAtHead();
    Frames(2);
    EXPECT_EQ(early->HP(), 100);
    EXPECT_FALSE(SharkAI::isAttack);
    EXPECT_FALSE(SharkHeadTrigger::canAttack);
    Frames(static_cast<int>(9.8f / kFrame));
    EXPECT_FALSE(SharkHeadTrigger::canAttack);
    Frames(10);
    EXPECT_TRUE(SharkHeadTrigger::canAttack);
    EXPECT_EQ(early->HP(), 100) << "a contact that began during the cooldown is not a new bite";

    const Vec3 cameraAt = camera->transform().localPosition();
    // A structure tagged "Trap" is bitten like a foundation: 100 - 5 = 95 after one contact.
    FoundationHP* late = FoundationAtHead("Trap");
    Frames(2);
    EXPECT_EQ(late->HP(), 95);
    EXPECT_TRUE(SharkAI::isAttack);
    // The raft bite shakes the camera sideways and up, never along its view.
    EXPECT_LT(CameraShake::percentComplete(), 1.0f);
    EXPECT_NE(camera->transform().localPosition(), cameraAt);
    EXPECT_FLOAT_EQ(camera->transform().localPosition().z, cameraAt.z);
}

// Starting from the "ready" case, the others change one condition at a time. The limit on hits
// lies between four, which still allows a bite, and five, which does not.
TEST_F(SharkTest, a_head_bite_needs_the_cooldown_over_no_dive_few_hits_and_a_live_shark) {
    struct Case {
        const char* what;
        bool canAttack, obstacle;
        int spears, health;
        int hpAfter;
    } cases[] = {
        {"ready", true, false, 0, 120, 95},       {"cooling down", false, false, 0, 120, 100},
        {"diving", true, true, 0, 120, 100},      {"four hits", true, false, 4, 120, 95},
        {"five hits", true, false, 5, 120, 100},  {"dead", true, false, 0, 0, 100},
    };
    shark->sharkSpeed = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SharkHeadTrigger::canAttack = c.canAttack;
        SharkAI::isAttack = false;
        // A new structure for each case, since a contact left over from the case before would not
        // count as a new bite.
        FoundationHP* f = FoundationAtHead();
        // Set just before the physics step sees the contact; the shark's own frame would reset some of them.
        SharkAI::isObstacle = c.obstacle;
        SharkAI::spearCount = c.spears;
        SharkAI::health = c.health;
        scene->Frame(Time::fixedDeltaTime);
        EXPECT_EQ(f->HP(), c.hpAfter);
        EXPECT_EQ(SharkAI::isAttack, c.hpAfter < 100);
        scene->Destroy(&f->gameObject());
        // These are static and would carry over: with health still 0 the frame below would send
        // the shark into its death.
        SharkAI::spearCount = 0;
        SharkAI::health = 120;
        SharkAI::isObstacle = false;
        shark->sharkState = SharkState::Idle;
        Frames(1);
    }
}

// Layers 9 and 20 count as raft, layer 0 does not. The same box on a raft layer means gnawing if
// isAttack is set and diving if it is not; on layer 0 it changes nothing even during an attack.
TEST_F(SharkTest, the_body_reaching_the_raft_it_bit_gnaws_and_anything_else_on_raft_layers_makes_it_dive) {
    struct Case {
        int layer;
        bool attacking;
        SharkState state;
        bool obstacle;
    } cases[] = {
        {9, true, SharkState::Attack, false},
        {20, true, SharkState::Attack, false},
        {9, false, SharkState::Idle, true},
        {20, false, SharkState::Idle, true},
        {0, true, SharkState::Idle, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "layer " << c.layer << " attacking " << c.attacking);
        // Put back at the start because the case before has moved it, and up or down as well.
        shark->transform().SetPosition({0.0f, -0.25f, 30.0f});
        shark->sharkState = SharkState::Idle;
        SharkAI::isAttack = c.attacking;
        SharkAI::isObstacle = false;
        GameObject* box = BoxAtBody(c.layer);
        Frames(1);
        EXPECT_EQ(shark->sharkState, c.state);
        EXPECT_EQ(SharkAI::isObstacle, c.obstacle);
        if (c.state == SharkState::Attack) {
            // Gnawing: it rises to the surface where it is, splinters fly, the feed says so, the jaw works.
            Frames(3);
            EXPECT_TRUE(Part("WoodChips")->activeSelf());
            EXPECT_TRUE(shark->animation->IsPlaying("Attack"));
            EXPECT_FLOAT_EQ(shark->newWaypointlocation.y, 0.37f);
            EXPECT_GT(shark->transform().position().y, -0.25f);
        }
        if (c.obstacle) {
            // Diving under it at one and a half times its speed, and up again once clear of it.
            const Vec3 before = shark->transform().position();
            // 1.5 times its speed of 5 is 7.5 m a second, so three frames cover 3 x 7.5 / 30 =
            // 0.75 m.
            Frames(3);
            EXPECT_NEAR(math::Distance(shark->transform().position(), before), 3 * 7.5f * kFrame, 0.01f);
            EXPECT_LT(shark->transform().position().y, before.y);
            scene->Destroy(box);
            // Cleared so that the common clean-up below does not destroy the box a second time.
            box = nullptr;
            Frames(2);
            EXPECT_FALSE(SharkAI::isObstacle);
        }
        if (box) scene->Destroy(box);
        SharkAI::isAttack = false;
        Frames(2);
        EXPECT_EQ(shark->sharkState, SharkState::Idle) << "with the attack over it goes back to circling";
        EXPECT_FALSE(Part("WoodChips")->activeSelf());
    }
}

// What counts is the sum in spearCount, not the number of hits: five spears of 1 or one rifle shot
// of 5 both reach the limit, four spears do not. When it is reached the count goes back to 0 and a
// full 180 s must pass.
TEST_F(SharkTest, weapon_hits_end_a_raft_attack_at_five_and_the_cooldown_starts_again) {
    struct Case {
        const char* what;
        int hits, perHit;
        bool ends;
    } cases[] = {{"four spear hits", 4, 1, false}, {"five spear hits", 5, 1, true}, {"one rifle shot", 1, 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set by hand because the shark would otherwise still be waiting out its cooldown.
        SharkHeadTrigger::canAttack = true;
        SharkAI::isAttack = true;
        SharkAI::spearCount = 0;
        shark->sharkState = SharkState::Attack;
        Frames(1);
        for (int i = 0; i < c.hits; ++i) {
            // One point a hit keeps health far above 0, so an attack that ends here ends by the
            // count and not by death.
            SharkAI::health = SharkAI::health - 1;
            SharkAI::spearCount = SharkAI::spearCount + c.perHit;
            Frames(1);
        }
        EXPECT_EQ(SharkAI::isAttack, !c.ends);
        EXPECT_EQ(SharkHeadTrigger::canAttack, !c.ends);
        EXPECT_EQ(SharkAI::spearCount, c.ends ? 0 : c.hits * c.perHit);
        if (c.ends) {
            EXPECT_EQ(shark->sharkState, SharkState::Idle);
            // Checked on both sides of the 180 s: still closed after 179, open after 40 more
            // frames, which is about 180.3.
            Frames(static_cast<int>(179.0f / kFrame));
            EXPECT_FALSE(SharkHeadTrigger::canAttack);
            Frames(40);
            EXPECT_TRUE(SharkHeadTrigger::canAttack);
        }
    }
}

// The contact by itself takes the last health and drops both kinds of attack. The change to Die
// belongs to the shark's own update, so one more frame is run before the state is read.
TEST_F(SharkTest, a_shark_at_4_health_touching_a_defence_dies_at_its_next_step) {
    SharkAI::health = 4;
    SharkAI::isAttack = true;
    SharkAI::isAttackPlayer = true;
    BoxAtBody(9, "Defense");
    scene->Frame(Time::fixedDeltaTime);
    EXPECT_EQ(SharkAI::health, 0);
    EXPECT_FALSE(SharkAI::isAttack);
    EXPECT_FALSE(SharkAI::isAttackPlayer);
    EXPECT_TRUE(SharkAI::isObstacle);
    Frames(1);
    EXPECT_EQ(shark->sharkState, SharkState::Die);
    EXPECT_TRUE(shark->animation->IsPlaying("SharkDie"));
}

TEST_F(SharkTest, death_wins_over_the_hunt_and_hits_in_the_same_frame) {
    SharkAI::isAttackPlayer = true;
    SharkAI::spearCount = 3;
    Frames(1);
    EXPECT_EQ(shark->sharkState, SharkState::AttackPlayer);
    // Below zero on purpose, as after a hit bigger than the health left: the shark's step brings
    // it up to 0 again.
    SharkAI::health = -7;
    Frames(1);
    EXPECT_EQ(SharkAI::health, 0);
    EXPECT_EQ(shark->sharkState, SharkState::Die);
    // A second frame shows that Die holds and that the hunt and the hits pending at death are
    // cleared rather than acted on later.
    Frames(1);
    EXPECT_EQ(shark->sharkState, SharkState::Die);
    EXPECT_EQ(SharkAI::spearCount, 0);
    EXPECT_FALSE(SharkAI::isAttackPlayer);
}

TEST_F(SharkTest, a_new_waypoint_comes_after_15_seconds_or_within_2_of_the_old_one_always_at_minus_0_25) {
    player->transform().SetPosition({3.0f, 0.2f, -4.0f});
    // An expired timer makes the shark drop the far waypoint given by Spawn() and choose its own.
    shark->waypointTimer = 0.0f;
    Frames(1);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const Vec3 w = shark->newWaypointlocation;
        EXPECT_FLOAT_EQ(w.y, -0.25f);
        // The waypoint's height is replaced by the player's 0.2, so this measures horizontal
        // distance alone.
        EXPECT_LE(math::Distance(Vec3{w.x, 0.2f, w.z}, player->transform().position()), 49.0f);
        EXPECT_GT(shark->waypointTimer, 15.0f - 1.5f * kFrame);
        if (round % 2 == 0) {
            // Far from it: the same waypoint until the 15 s are over.
            shark->transform().SetPosition(w + Vec3{0.0f, 0.0f, 300.0f});
            Frames(static_cast<int>(14.9f / kFrame));
            EXPECT_EQ(shark->newWaypointlocation, w);
            while (shark->newWaypointlocation == w && shark->waypointTimer > -1.0f) Frames(1);
            EXPECT_GT(shark->waypointTimer, 15.0f - kFrame) << "chosen on the frame the timer ran out";
        } else {
            // Arrived: a new one at once.
            shark->transform().SetPosition(w + Vec3{1.9f, 0.0f, 0.0f});
            Frames(1);
        }
        EXPECT_NE(shark->newWaypointlocation, w);
    }
}

// The shark waits north of the swimmer. Hunting cancels a raft attack already under way, which is
// why isAttack is set beforehand.
TEST_F(SharkTest, it_hunts_the_swimmer_and_gives_up_when_diving_close_to_them_or_once_they_are_ashore) {
    player->transform().SetPosition({0.0f, -0.3f, 20.0f});
    SharkAI::isAttack = true;
    SharkAI::isAttackPlayer = true;
    Frames(1);
    EXPECT_EQ(shark->sharkState, SharkState::AttackPlayer);
    EXPECT_FALSE(SharkAI::isAttack);
    Frames(1);
    // The waypoint lies 1.9 m short of the swimmer on the shark's side: 20 + 1.9 = 21.9.
    EXPECT_LT(math::Distance(shark->newWaypointlocation, Vec3{0.0f, -0.4f, 21.9f}), 1e-5f);

    // Close: it comes up at the swimmer; diving there it breaks off.
    shark->transform().SetPosition({0.0f, -0.4f, 21.5f});
    Frames(1);
    EXPECT_FLOAT_EQ(shark->newWaypointlocation.y, 0.05f);
    EXPECT_TRUE(shark->animation->IsPlaying("Attack"));
    SharkAI::isObstacle = true;
    Frames(1);
    EXPECT_FALSE(SharkAI::isAttackPlayer);
    EXPECT_EQ(shark->sharkState, SharkState::Idle);

    // Ashore: it circles again.
    SharkAI::isObstacle = false;
    SharkAI::isAttackPlayer = true;
    Frames(2);
    EXPECT_EQ(shark->sharkState, SharkState::AttackPlayer);
    // Coming ashore is played by clearing the flag; the swimmer himself is not moved.
    SharkAI::isAttackPlayer = false;
    Frames(1);
    EXPECT_EQ(shark->sharkState, SharkState::Idle);
}

// The hunting turn used to be sharkSpeed degrees a frame: twice the frame rate, twice the turn.
TEST_F(SharkTest, the_hunting_turn_is_the_same_at_any_frame_rate) {
    float turned[2];
    const float steps[2] = {1.0f / 30.0f, 1.0f / 60.0f};
    for (int i = 0; i < 2; ++i) {
        // Both runs start from the same place and heading, or the second would begin where the
        // first had turned to.
        shark->transform().SetPositionAndRotation({0.0f, -0.4f, 0.0f}, Quat{1, 0, 0, 0});
        player->transform().SetPosition({30.0f, -0.3f, 0.0f});  // due east: a 90 degree turn
        SharkAI::isAttackPlayer = true;
        // Entered directly, so that no frame of the measured time goes into changing state.
        shark->sharkState = SharkState::AttackPlayer;
        // 12 frames at 30 a second, 24 at 60. The added half rounds to the nearest whole, so a
        // quotient a hair below 12 does not lose a frame.
        const int frames = static_cast<int>(0.4f / steps[i] + 0.5f);
        for (int f = 0; f < frames; ++f) scene->Frame(steps[i]);
        turned[i] = Heading();
    }
    EXPECT_EQ(shark->sharkState, SharkState::AttackPlayer);
    // 5 x 30 degrees a second: 60 degrees in 0.4 s, at either rate.
    EXPECT_NEAR(turned[0], 60.0f, 2.0f);
    EXPECT_NEAR(turned[1], turned[0], 1.0f);
}

TEST_F(SharkTest, the_hunting_turn_runs_at_sharkSpeed_degrees_a_frame_at_30_frames_a_second) {
    shark->transform().SetPositionAndRotation({0.0f, -0.4f, 0.0f}, Quat{1, 0, 0, 0});
    player->transform().SetPosition({30.0f, -0.3f, 0.0f});
    SharkAI::isAttackPlayer = true;
    shark->sharkState = SharkState::AttackPlayer;
    // 6 frames at 5 degrees each make 30, well short of the 90 to the player, so the turn is still
    // at full rate when measured.
    Frames(6);
    EXPECT_NEAR(Heading(), 30.0f, 0.1f);
}

// A look rotation along a zero vector is the identity: it used to snap the shark to face north.
TEST_F(SharkTest, a_dying_shark_sinking_straight_down_keeps_its_heading) {
    // Facing east gives a forward x of 1, while north would give 0, so a lost heading shows at
    // once in the loop below.
    shark->transform().SetRotation(math::Euler(0.0f, 90.0f, 0.0f));
    shark->newWaypointlocation = shark->transform().position() + Vec3{100.0f, 0.0f, 0.0f};
    SharkAI::health = 0;
    // Sinking to its waypoint right below, and then sitting on it.
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        ASSERT_NEAR(shark->transform().forward().x, 1.0f, 1e-3f) << "frame " << i;
    }
    EXPECT_EQ(shark->sharkState, SharkState::Die);
    EXPECT_NEAR(shark->transform().position().y, -1.0f, 1e-4f);
}

// From death the steps add up to about 3.0 s with no meat yet, 3.2 s with it, 8.0 s with one shark
// in the scene and 8.3 s with the new one. The exact counts matter most in the second case, where
// a death step run each frame could drop meat or bring a shark more than once.
TEST_F(SharkTest, a_killed_shark_sinks_leaves_its_meat_at_3_seconds_and_is_replaced_at_8_once) {
    struct Case {
        const char* what;
        bool clipPlayer;
    } cases[] = {{"with its clips", true}, {"without a clip player (the death step runs every frame)", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.clipPlayer) scene->Destroy(shark->animation.get());
        Frames(1);
        // The first case's meat is still lying there, so the second counts from it and not from
        // zero.
        const int meatBefore = Count("SharkMeat");
        SharkAI::health = 0;
        Frames(2);
        ASSERT_EQ(shark->sharkState, SharkState::Die);
        EXPECT_FLOAT_EQ(shark->newWaypointlocation.y, -1.0f);
        Frames(static_cast<int>(2.9f / kFrame));
        EXPECT_EQ(Count("SharkMeat"), meatBefore);
        EXPECT_TRUE(Part("Body")->activeSelf());
        Frames(6);
        EXPECT_EQ(Count("SharkMeat"), meatBefore + 1);
        EXPECT_FALSE(Part("Body")->activeSelf());
        EXPECT_FALSE(shark->collider->enabled());
        Frames(static_cast<int>(4.8f / kFrame));
        EXPECT_EQ(Count("Shark"), 1);
        Frames(10);
        EXPECT_EQ(Count("SharkMeat"), meatBefore + 1);
        std::vector<SharkAI*> sharks = scene->FindObjectsOfType<SharkAI>();
        ASSERT_EQ(sharks.size(), 1u);
        ASSERT_NE(sharks[0], shark);
        // The old shark is gone, so the fixture has to follow the new one: Part() and the next
        // case work through this pointer.
        shark = sharks[0];
        const Vec3 p = shark->transform().position();
        EXPECT_TRUE(p.x >= 20.0f && p.x < 40.0f && p.z >= 20.0f && p.z < 40.0f) << PositionText(p);
        EXPECT_EQ(SharkAI::health, 120);
        EXPECT_EQ(shark->sharkState, SharkState::Idle);
        EXPECT_FALSE(SharkHeadTrigger::canAttack) << "the replacement waits its own 180 s";
        EXPECT_TRUE(Part("Body")->activeSelf());
    }
}

class SharkBiteTest : public SharkTest {
protected:
    // Sets up a hunt with the shark standing still, so whether a bite happens depends on where
    // Bite() puts the swimmer.
    void SetUp() override {
        SharkTest::SetUp();
        shark->sharkSpeed = 0.0f;
        // The head stays still: one bite per contact.
        scene->Destroy(shark->animation.get());
        SharkAI::isAttackPlayer = true;
        Frames(1);
    }
    /// Moves the swimmer into the shark's head.
    void Bite() {
        // The swimmer has to arrive from outside for a new contact, so tests that bite again first
        // move him away and run two frames.
        player->transform().SetPosition(Part("Head")->transform().position() + Vec3{0.0f, -0.5f, 0.2f});
        scene->Frame(Time::fixedDeltaTime);
    }
    /// Turns the camera towards the shark's body, or straight away from it.
    void LookAtShark(bool at) {
        // Looking exactly the other way makes sure that a ray along the view misses the shark.
        const Vec3 to = shark->transform().position() - camera->transform().position();
        camera->transform().SetRotation(math::LookRotation(at ? to : -to));
    }
};

// Health falls from 60 to 52. With the shark in view the splat is still at 0.5 or more after one
// second and gone after two; looking away, it is gone by the first second.
TEST_F(SharkBiteTest, a_bite_takes_8_health_and_the_splat_stays_only_while_the_camera_looks_at_the_shark) {
    struct Case {
        const char* what;
        bool looking;
        // A lower bound when looking at the shark, the exact value when looking away.
        float alphaAt1s;
    } cases[] = {{"looking at it", true, 0.5f}, {"looking away", false, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes the swimmer out of the head, where the case before left him, so that the coming
        // bite is a fresh contact.
        player->transform().SetPosition({0.0f, -0.3f, 0.0f});
        Frames(2);
        stats->currentHealth = 60.0f;
        Bite();
        // Turned after the bite, because the camera travels with the swimmer and the direction has
        // to be taken from his new place.
        LookAtShark(c.looking);
        EXPECT_FLOAT_EQ(stats->currentHealth, 52.0f);
        EXPECT_GE(splat->color.a, 0.3f);
        Frames(static_cast<int>(1.0f / kFrame));
        if (c.looking) {
            EXPECT_GE(splat->color.a, c.alphaAt1s);
        } else {
            // The ray missed the shark: the splat is gone, not left on screen.
            EXPECT_FLOAT_EQ(splat->color.a, 0.0f);
        }
        Frames(static_cast<int>(1.0f / kFrame));
        EXPECT_FLOAT_EQ(splat->color.a, 0.0f);
        EXPECT_FLOAT_EQ(splat->color.r, 0.6f) << "only the alpha changes";
    }
}

TEST_F(SharkBiteTest, no_bite_while_diving_and_no_damage_to_a_dead_player) {
    SharkAI::isObstacle = true;
    stats->currentHealth = 60.0f;
    Bite();
    EXPECT_FLOAT_EQ(stats->currentHealth, 60.0f);
    EXPECT_FLOAT_EQ(splat->color.a, 0.0f);

    player->transform().SetPosition({0.0f, -0.3f, 0.0f});
    SharkAI::isObstacle = false;
    // Set again because diving close to the swimmer breaks off the hunt.
    SharkAI::isAttackPlayer = true;
    Frames(2);
    stats->currentHealth = 0.0f;
    Bite();
    EXPECT_LE(stats->currentHealth, 0.0f);
    EXPECT_GT(splat->color.a, 0.0f) << "the splat shows in any case";
}

// The defence used to switch the shared blood image off after its flash, so no later bite ever showed.
TEST_F(SharkBiteTest, a_swimmer_hurt_by_the_defence_loses_10_and_still_sees_later_bites) {
    // A trigger far from the shark, so the 10 points lost here are the defence's doing and not a
    // bite's.
    GameObject* d = scene->CreateObject("Defense");
    d->SetTag("Defense");
    d->SetLayer(9);
    d->AddComponent<BoxCollider>(Vec3{1.0f, 1.0f, 1.0f})->SetTrigger(true);
    d->transform().SetPosition({10.0f, 0.0f, 0.0f});
    d->AddComponent<Defense>();
    stats->currentHealth = 80.0f;
    player->transform().SetPosition({10.0f, -0.3f, 0.0f});
    scene->Frame(Time::fixedDeltaTime);
    EXPECT_FLOAT_EQ(stats->currentHealth, 70.0f);
    EXPECT_GE(splat->color.a, 0.6f);
    Frames(static_cast<int>(0.6f / kFrame));
    EXPECT_FLOAT_EQ(splat->color.a, 0.0f);
    // The image belongs to the bites as well: it must fade by its alpha and stay enabled, or the
    // bite below would not show.
    EXPECT_TRUE(splat->enabled());

    Bite();
    EXPECT_TRUE(splat->enabled());
    EXPECT_GT(splat->color.a, 0.0f);
}

TEST_F(SharkTest, the_bell_rings_while_the_raft_is_attacked_and_rests_on_the_frame_the_attack_ends) {
    GameObject* bell = scene->CreateObject("SharkBell");
    GameObject* swing = scene->CreateObject("Bell", bell);
    scene->CreateObject("Clapper", swing);
    // Not started automatically, so a clip found playing later was started by the SharkBell.
    auto* anim = swing->AddConfigured<Animation>([](Animation& a) { a.playAutomatically = false; });
    anim->AddClip(content.bell);
    auto* ring = bell->AddComponent<AudioSource>(audio->Clip("Bell"), true);
    // Added last, once the swinging child, its clip and the sound are all in place.
    bell->AddComponent<SharkBell>();

    SharkAI::isAttack = true;
    Frames(10);
    EXPECT_TRUE(anim->IsPlaying("Bell"));
    EXPECT_FLOAT_EQ(anim->State("Bell")->speed, 0.5f);
    EXPECT_TRUE(ring->isPlaying());
    EXPECT_GT(std::fabs(swing->transform().localEulerAngles().z), 1.0f);

    SharkAI::isAttack = false;
    Frames(1);
    EXPECT_FALSE(anim->IsPlaying("Bell"));
    EXPECT_FALSE(ring->isPlaying());
    // Compared as an angle between rotations: the bell has to be back at rest, not stopped in
    // mid-swing, and Euler angles could read near 360 for the same pose.
    EXPECT_NEAR(math::Angle(swing->transform().localRotation(), Quat{1, 0, 0, 0}), 0.0f, 0.01f);
}

TEST_F(SharkTest, the_shark_template_carries_what_the_weapons_and_the_sea_look_for) {
    GameObject* hit = Part("Hit");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->layer(), 12);
    EXPECT_EQ(hit->tag(), "Shark");
    RaycastHit rh;
    const Vec3 p = shark->transform().position();
    // The mask 4096 is bit 12, so the ray sees layer 12 alone and must stop at the "Hit" part
    // rather than at any other collider of the shark.
    ASSERT_TRUE(Physics::Raycast(*scene, p + Vec3{3.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, &rh, 5.0f, 4096));
    EXPECT_EQ(&rh.collider->gameObject(), hit);

    // While it circles at -0.25 its fin stands out of the sea and the body stays under.
    Frames(30);
    // The heights below hold for this depth, so a shark swimming at another one stops the test
    // here with a clearer message.
    ASSERT_NEAR(shark->transform().position().y, -0.25f, 0.01f);
    const auto* body = Part("Body")->GetComponent<MeshRenderer>();
    ASSERT_NE(body, nullptr);
    const Bounds b = body->worldBounds();
    EXPECT_GT(b.max().y, 0.45f);
    EXPECT_LT(b.min().y, -0.5f);
    EXPECT_TRUE(Part("Wake")->GetComponent<MeshRenderer>()->visible);
}

}  // namespace
}  // namespace tb::testing

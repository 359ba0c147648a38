// The boat: boarding and leaving, rowing ahead and turning, stopping at what is in the way while turning still
// works, the pier's fetch, and the place and heading kept across a restart. Then a whole game headless: from the
// raft to the nearest island and back, and the boat where it was left after the next start.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/items/inventory_fixture.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

#include "core/text.h"
#include "ocean/boat.h"
#include "ocean/boat_assembly.h"
#include "ocean/boat_wake.h"
#include "ocean/pier.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "player/animation_manager.h"
#include "player/first_person_controller.h"

namespace tb::testing {
namespace {

// Turns the wake's lifetime into a number of frames, which holds only while Frames steps by this
// same amount.
constexpr float kFrame = 1.0f / 30.0f;

// Taken from the direction the boat rows in, so it includes the 45 degrees between the placed
// structure and its hull: a boat placed at 30 reads 75.
float Yaw(const Boat& b) {
    Vec3 f = b.Heading();
    return math::EulerAngles(math::LookRotation(f)).y;
}

// Each test gets a fresh scene, filled in a fixed order: physics, building grid, player, then the
// templates that Place copies. The raw pointers below refer to objects in that scene, so a test
// that calls NewScene must run the Build steps again before using them.
class BoatTest : public InventoryScene {
protected:
    void SetUp() override {
        InventoryScene::SetUp();
        scene().AddSystem(CreatePhysicsWorld());
        Build(8, 4);
        BuildPlayer();
        BuildParts();
    }

    // The player as the game has it: the camera first, the pickup zone second, a body and its controller.
    void BuildPlayer() {
        player = scene().FindWithTag("Player");
        scene().Find("Canvas")->SetTag("UI");
        hands = player->AddComponent<AnimationManager>();
        // Made before the pickup zone so that it is the player's first child; the boarding test
        // reaches it as GetChild(0).
        GameObject* cam = scene().CreateObject("Main Camera", player);
        cam->SetTag("MainCamera");
        cam->transform().SetLocalPosition({0.0f, 1.6f, 0.0f});
        cam->AddComponent<Camera>();
        pickup = scene().CreateObject("Pickup", player);
        pickup->transform().SetLocalPosition({0.0f, 0.9f, 0.0f});
        pickup->AddComponent<SphereCollider>(1.1f)->SetTrigger(true);
        auto* body = player->AddComponent<CharacterController>();
        body->SetRadius(0.3f);
        body->SetHeight(1.8f);
        body->SetCenter({0.0f, 0.9f, 0.0f});
        controller = player->AddComponent<FirstPersonController>();
        paddleL = scene().CreateObject("boat_lObject", cam, false);
        paddleR = scene().CreateObject("boat_rObject", cam, false);
        inventory->boat_lObject = paddleL;
        inventory->boat_rObject = paddleR;
        // Somewhere to stand, well away from the boat's water.
        GameObject* deck = scene().CreateObject("Deck");
        // The box is 1 m high and centred at -0.5, so its top lies at y 0. It spans x -42 to -38,
        // and the player is set down 0.1 above it.
        deck->transform().SetPosition({-40.0f, -0.5f, 0.0f});
        deck->AddComponent<BoxCollider>(Vec3{4.0f, 1.0f, 4.0f}, Vec3{0.0f});
        Frames(2);
        player->transform().SetPosition({-40.0f, 0.1f, 0.0f});
    }

    void BuildParts() {
        // All four fields of parts have to be filled before OutfitBoat and OutfitPier, which are
        // handed the whole struct.
        GameObject* canvas = ui::CreateCanvas(scene(), "BoatControls", 1);
        // Each pair ties an object's name to the field that will point at it, so one loop body
        // makes both buttons.
        for (auto [name, ref] : {std::pair{"BoatLeft", &parts.left}, std::pair{"BoatRight", &parts.right}}) {
            GameObject* b = ui::CreateObject(scene(), name, canvas);
            b->AddComponent<Image>();
            b->AddComponent<Button>();
            *ref = b;
        }
        for (auto [path, ref] : {std::pair{"Boat/Button", &parts.boatButton}, std::pair{"Pier/Button", &parts.pierButton}}) {
            GameObject* t = scene().CreateTemplate(path, "Button");
            ui::Rect(*t);
            t->AddComponent<Image>();
            t->AddComponent<Button>();
            *ref = t;
        }
        boatTemplate = scene().CreateTemplate("Prefabs/Boat", "Boat");
        // The same layer that Wall uses for obstacles by default, so the tests also rely on the
        // boat not counting its own hull.
        boatTemplate->SetLayer(9);
        // Along its length the box reaches from -1.34 to 1.40, and in height from -0.27 to 0.20.
        // The distances to walls in the tests below are chosen against these numbers.
        boatTemplate->AddComponent<BoxCollider>(Vec3{1.2f, 0.47f, 2.74f}, Vec3{0.0f, -0.035f, 0.03f});
        scene().CreateObject("Model", boatTemplate);
        OutfitBoat(scene(), *boatTemplate, parts);
        pierTemplate = scene().CreateTemplate("Prefabs/Pier", "Pier");
        // Has to come before the deck: the pier test looks for the button under the pier's second
        // child.
        scene().CreateObject("Model", pierTemplate);
        // The deck lies in the tiles' frame, as the building's hulls do.
        GameObject* deck = scene().CreateObject("Deck", pierTemplate);
        deck->SetLayer(9);
        deck->transform().SetLocalRotation(math::Euler(0.0f, 45.0f, 0.0f));
        // The slab fills heights 0.15 to 0.20, which the boat's box also reaches, so a boat moored
        // too close would touch it.
        deck->AddComponent<BoxCollider>(Vec3{1.34f, 0.05f, 1.414f}, Vec3{0.0f, 0.175f, 0.0f});
        OutfitPier(scene(), *pierTemplate, parts);
    }

    /// A boat placed at `at` turned `ry` degrees, as the building does it.
    Boat* Place(Vec3 at, float ry = 0.0f) {
        GameObject* o = scene().Instantiate(*boatTemplate, at, math::Euler(0.0f, ry, 0.0f));
        // By the end of this frame the boat has set BoatPosition and, if it was set before, has
        // moved to the stored place. Tests that place one boat after another therefore delete that
        // key first.
        Frames(1);
        return o->GetComponent<Boat>();
    }

    /// Boards from the boat's side, as a player at its button does.
    void Board(Boat& b) {
        // BoatGo is a toggle: called on an empty boat it boards, called again it leaves. Board may
        // therefore only be used while nobody is seated.
        b.BoatGo();
        Frames(4);  // past the short wait before rowing starts
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(b.inBoat);
    }

    // The position is the box's centre and the size its full extent. Layers 9 and 13 stop the boat
    // in these tests, 4 and 18 do not. The object is returned so that a test can destroy it or
    // make it a trigger.
    GameObject* Wall(Vec3 at, Vec3 size, int layer = 9) {
        GameObject* w = scene().CreateObject("Foundation");
        w->SetLayer(layer);
        w->transform().SetPosition(at);
        w->AddComponent<BoxCollider>(size, Vec3{0.0f});
        return w;
    }

    // The scene owns these objects; nothing here is deleted by hand.
    GameObject* player = nullptr;
    GameObject* pickup = nullptr;
    GameObject* paddleL = nullptr;
    GameObject* paddleR = nullptr;
    AnimationManager* hands = nullptr;
    FirstPersonController* controller = nullptr;
    // The left and right buttons are live objects on the canvas, checked directly by the tests,
    // while the boat and pier buttons are templates.
    BoatParts parts;
    GameObject* boatTemplate = nullptr;
    GameObject* pierTemplate = nullptr;
};

// The boat is placed at 90, so the hull points to 135. Everything that boarding changes is checked
// again after leaving, so a new change made on boarding needs its undoing tested here too.
TEST_F(BoatTest, boarding_seats_the_player_with_the_paddles_and_leaving_gives_the_normal_controls_back) {
    Boat* b = Place({0.0f, 0.0f, 0.0f}, 90.0f);
    ASSERT_NE(b, nullptr);
    GameObject* hotbar = inventory->itemPanel.get();
    EXPECT_FALSE(parts.left->activeSelf());
    EXPECT_FALSE(parts.right->activeSelf());

    b->BoatGo();
    EXPECT_FALSE(b->inBoat) << "rowing starts a moment after sitting down";
    Frames(4);
    EXPECT_TRUE(b->inBoat);
    EXPECT_TRUE(b->seated());
    EXPECT_EQ(player->parent(), b->pos.get());
    // Four frames have passed since boarding, so this also shows that the player moves with the
    // seat.
    EXPECT_LT(glm::length(player->transform().position() - b->pos->transform().position()), 1e-4f);
    EXPECT_FALSE(controller->enabled());
    EXPECT_FALSE(pickup->activeSelf());
    EXPECT_FALSE(hotbar->activeSelf());
    EXPECT_TRUE(parts.left->activeSelf());
    EXPECT_TRUE(parts.right->activeSelf());
    EXPECT_TRUE(paddleL->activeSelf());
    EXPECT_TRUE(paddleR->activeSelf());
    EXPECT_EQ(hands->ActionName(), "Boat");
    GameObject* cam = player->GetChild(0);
    EXPECT_NEAR(cam->transform().localPosition().y, b->seatedEyeHeight, 1e-5f);
    // The view looks where the hull points.
    EXPECT_GT(glm::dot(cam->transform().forward(), b->Heading()), 0.999f);
    // The camera rides along.
    const Vec3 seen = cam->transform().position();
    // Thirty frames at 3 m a second make about 3 m; the limit of 2.5 leaves room for a slow start.
    Frames(30);
    EXPECT_GT(glm::length(cam->transform().position() - seen), 2.5f);

    // Leaving, unlike boarding, takes effect at once: the checks that follow run before another
    // frame has passed.
    b->BoatGo();
    EXPECT_FALSE(b->inBoat);
    EXPECT_FALSE(b->seated());
    EXPECT_EQ(player->parent(), nullptr);
    EXPECT_TRUE(controller->enabled());
    EXPECT_TRUE(pickup->activeSelf());
    EXPECT_TRUE(hotbar->activeSelf());
    EXPECT_FALSE(parts.left->activeSelf());
    EXPECT_FALSE(paddleL->activeSelf());
    // The height BuildPlayer gave the camera, put back after the lower or higher seated one.
    EXPECT_NEAR(cam->transform().localPosition().y, 1.6f, 1e-5f);
    const Vec3 moored = b->transform().position();
    Frames(30);
    EXPECT_LT(glm::length(b->transform().position() - moored), 1e-4f) << "nobody rows it";
}

TEST_F(BoatTest, the_back_key_and_leaving_the_boats_zone_end_the_ride) {
    Boat* b = Place({0.0f, 0.0f, 0.0f});
    Board(*b);
    Input::SetKey(Key::Escape, true);
    Frames(1);
    Input::SetKey(Key::Escape, false);
    Input::BeginFrame();  // the frame loop ends the key's edge
    EXPECT_FALSE(b->seated());
    EXPECT_TRUE(controller->enabled());

    // Boarding again works only because Escape has already emptied the boat; with the player still
    // seated, the toggle would leave instead.
    Board(*b);
    // Out of the seat and far off, as when something carries the player away.
    player->transform().SetPosition({-40.0f, 0.1f, 0.0f});
    // The player is still a child of the seat when moved, so the boat itself has to notice the
    // distance and undo the boarding, parent included.
    Frames(3);
    EXPECT_FALSE(b->seated());
    EXPECT_EQ(player->parent(), nullptr);
    EXPECT_FALSE(b->button->activeSelf()) << "no board button far from the boat";
}

// Two seconds of rowing are run at three frame times, as 60, 120 and 40 frames. Each has to cover
// 6 m, which fails if the step is counted per frame instead of per second.
TEST_F(BoatTest, the_boat_rows_three_metres_a_second_along_its_hull_whatever_the_frame_time) {
    for (float dt : {1.0f / 30.0f, 1.0f / 60.0f, 1.0f / 20.0f}) {
        SCOPED_TRACE(dt);
        PrefsStore::DeleteKey("BoatPosition");  // each a first boat, staying where it is placed
        // The start shifts with the frame time, to z 3.33, 1.67 and 5.
        Boat* b = Place({0.0f, 0.0f, 100.0f * dt}, 30.0f);
        Board(*b);
        // Read after Board, so that whatever was rowed during its four frames does not count
        // towards the 6 m.
        const Vec3 from = b->transform().position();
        // Rounded, because the float quotient can fall just under a whole number and a plain cast
        // would then lose a frame.
        const int n = static_cast<int>(std::lround(2.0f / dt));
        for (int i = 0; i < n; ++i) scene().Frame(dt);
        const Vec3 moved = b->transform().position() - from;
        EXPECT_NEAR(glm::length(moved), 6.0f, 0.05f);
        EXPECT_GT(glm::dot(math::Normalized(moved), b->Heading()), 0.9999f);
        // The hull's long axis is the structure's frame turned by the tiles' 45 degrees.
        EXPECT_NEAR(Yaw(*b), 75.0f, 0.01f);
        // While aboard the player hangs under the boat's seat, so he is taken out before the boat
        // is destroyed.
        b->BoatGo();
        scene().Destroy(&b->gameObject());
        Frames(1);
    }
}

// Turning is counted per frame, unlike rowing: 100 frames of 0.7 degrees give 70 whether a frame
// lasts a thirtieth or a ninetieth of a second.
TEST_F(BoatTest, a_held_rowing_button_turns_the_boat_seven_tenths_of_a_degree_a_frame_left_winning_over_right) {
    struct Case {
        const char* name;
        bool left, right;
        // The expected turn is in degrees over the whole run, negative to the left.
        float dt, turn;
    };
    for (const Case& c : {Case{"left", true, false, 1.0f / 30.0f, -70.0f}, Case{"left, fast frames", true, false, 1.0f / 90.0f, -70.0f},
                          Case{"right", false, true, 1.0f / 30.0f, 70.0f}, Case{"both", true, true, 1.0f / 30.0f, -70.0f},
                          Case{"none", false, false, 1.0f / 30.0f, 0.0f}}) {
        SCOPED_TRACE(c.name);
        PrefsStore::DeleteKey("BoatPosition");
        Boat* b = Place({0.0f, 0.0f, 0.0f});
        Board(*b);
        const float before = Yaw(*b);
        // One call is enough for the whole run: the button counts as held until its Up call.
        if (c.left) b->LeftBoatDown();
        if (c.right) b->RightBoatDown();
        for (int i = 0; i < 100; ++i) scene().Frame(c.dt);
        b->LeftBoatUp();
        b->RightBoatUp();
        // The shortest signed difference, so passing north does no harm: from 45, a left turn of
        // 70 ends at 335, and the result is still -70. It would mislead for turns beyond 180.
        EXPECT_NEAR(math::DeltaAngle(before, Yaw(*b)), c.turn, 0.05f);
        b->BoatGo();
        scene().Destroy(&b->gameObject());
        Frames(1);
    }
}

TEST_F(BoatTest, the_keyboards_a_and_d_turn_like_the_buttons) {
    Boat* b = Place({0.0f, 0.0f, 0.0f});
    Board(*b);
    const float before = Yaw(*b);
    // A negative x means left. Ten frames at 0.7 degrees give the 7 expected below.
    Input::SetAxis2("Joystick", {-1.0f, 0.0f}, Input::kSourceKeyboard);
    Frames(10);
    // Input is static and not part of the scene, so an axis left held could reach into a later
    // test.
    Input::SetAxis2("Joystick", {0.0f, 0.0f}, Input::kSourceKeyboard);
    EXPECT_NEAR(math::DeltaAngle(before, Yaw(*b)), -7.0f, 0.05f);
}

TEST_F(BoatTest, something_solid_ahead_stops_the_boat_and_turning_still_works_until_it_is_clear) {
    // A raft piece across the bow's path, 3 m on.
    Boat* b = Place({0.0f, 0.0f, 0.0f}, -45.0f);  // the hull points north
    // The near face is at z 4.25. With the bow about 1.40 ahead of the boat's origin, they meet by
    // z 2.85 or so, and 45 frames, worth 4.5 m of free rowing, are more than enough to get there.
    Wall({0.0f, 0.0f, 4.5f}, {3.0f, 0.4f, 0.5f});
    Board(*b);
    Frames(45);
    ASSERT_TRUE(b->collDetacted);
    const Vec3 stopped = b->transform().position();
    EXPECT_LT(stopped.z, 3.0f);
    Frames(30);
    EXPECT_LT(glm::length(b->transform().position() - stopped), 1e-5f) << "blocked, it stays";
    EXPECT_FALSE(paddleL->activeSelf()) << "the paddles are put away while it cannot move";

    // Turning away: it turns on the spot until the bow is clear, then goes on along the wall.
    b->RightBoatDown();
    int frames = 0;
    // The limit of 200 frames, or 140 degrees, keeps the test from hanging if the bow never comes
    // clear; the assertion after the loop then reports it.
    while (b->collDetacted && frames < 200) {
        Frames(1);
        ++frames;
        // Asked again after the frame, because in the frame that clears the bow the boat may
        // already move.
        if (b->collDetacted) {
            EXPECT_LT(glm::length(b->transform().position() - stopped), 1e-5f);
        }
    }
    ASSERT_FALSE(b->collDetacted);
    EXPECT_GT(frames, 5) << "it turned while blocked";
    // Another 28 degrees at 0.7 a frame, so that the boat does not run straight back into the
    // wall.
    Frames(40);  // on round, off along the wall
    b->RightBoatUp();
    const Vec3 turned = b->transform().position();
    Frames(40);
    EXPECT_FALSE(b->collDetacted);
    // Forty unblocked frames are worth 4 m.
    EXPECT_GT(glm::length(b->transform().position() - turned), 3.5f);
    EXPECT_GT(glm::length(b->transform().position() - stopped), 1.5f);
    // The paddles come back later than the blocked flag clears. By now 80 frames have passed, well
    // beyond that second.
    EXPECT_TRUE(paddleL->activeSelf()) << "rowing resumed a second after it was clear";
}

TEST_F(BoatTest, the_boat_stays_blocked_while_any_of_two_obstacles_still_touches_it) {
    Boat* b = Place({0.0f, 0.0f, 0.0f}, -45.0f);
    // Both boxes lie within the hull from the start, at z 1.05 to 1.35 and x 0.25 to 0.55 on
    // either side, so the boat is blocked before anyone boards.
    GameObject* near = Wall({-0.4f, 0.0f, 1.2f}, {0.3f, 0.4f, 0.3f});
    Wall({0.4f, 0.0f, 1.2f}, {0.3f, 0.4f, 0.3f}, 13);  // island ground
    Frames(2);
    ASSERT_EQ(b->obstacles().size(), 2u);
    Board(*b);
    const Vec3 at = b->transform().position();
    // Only one contact ends. A single flag cleared whenever something stops touching would let the
    // boat go here, which is why the boat has to keep a set of obstacles.
    scene().Destroy(near);
    Frames(40);
    EXPECT_TRUE(b->collDetacted);
    EXPECT_LT(glm::length(b->transform().position() - at), 1e-5f);
}

TEST_F(BoatTest, what_does_not_hold_the_boat) {
    Boat* b = Place({0.0f, 0.0f, 0.0f});
    // A trigger (a quest zone), a layer that is no obstacle (the sea, palms), and the player walking past.
    Wall({0.0f, 0.0f, 0.0f}, {6.0f, 2.0f, 6.0f})->GetComponent<BoxCollider>()->SetTrigger(true);
    // Solid and inside the hull, like the next one, so that the layer alone decides.
    Wall({0.0f, 0.0f, 0.5f}, {0.3f, 0.4f, 0.3f}, 4);
    Wall({0.0f, 0.0f, -0.5f}, {0.3f, 0.4f, 0.3f}, 18);
    Frames(2);
    EXPECT_FALSE(b->collDetacted);
    EXPECT_TRUE(b->obstacles().empty());
    // Boarding also brings the player's own body into the hull, and that must not block it either.
    Board(*b);
    Frames(5);
    EXPECT_FALSE(b->collDetacted);
}

TEST_F(BoatTest, a_boat_left_while_blocked_does_not_row_off_alone_when_it_is_clear) {
    Boat* b = Place({0.0f, 0.0f, 0.0f}, -45.0f);
    // The near face is at z 1.45, a few centimetres beyond the bow, so the boat runs into it
    // during Board's four frames.
    GameObject* wall = Wall({0.0f, 0.0f, 1.6f}, {3.0f, 0.4f, 0.3f});
    Board(*b);
    ASSERT_TRUE(b->collDetacted);
    b->BoatGo();
    player->transform().SetPosition({-40.0f, 0.1f, 0.0f});
    scene().Destroy(wall);
    const Vec3 at = b->transform().position();
    // Two seconds, longer than the one-second delay before rowing resumes, so a resumption still
    // pending when the player left would show up.
    Frames(60);
    EXPECT_FALSE(b->inBoat);
    EXPECT_LT(glm::length(b->transform().position() - at), 1e-5f);
}

TEST_F(BoatTest, the_wake_is_laid_only_while_under_way_and_fades_away) {
    Boat* b = Place({0.0f, 0.0f, 0.0f});
    auto* wake = b->gameObject().GetComponentInChildren<BoatWake>();
    ASSERT_NE(wake, nullptr);
    Frames(10);
    EXPECT_EQ(wake->sampleCount(), 0);
    Board(*b);
    Frames(30);
    EXPECT_GT(wake->sampleCount(), 10);
    // Behind the stern, on the water.
    auto* r = wake->gameObject().GetComponent<MeshRenderer>();
    ASSERT_TRUE(r && r->mesh && !r->mesh->vertices.empty());
    EXPECT_NEAR(r->mesh->vertices.front().y, 0.03f, 1e-4f);
    // The mesh is compared with the boat's world position, so its points are in world space: the
    // wake stays on the water and does not move with the boat. A negative product means behind the
    // stern.
    EXPECT_LT(glm::dot(r->mesh->bounds.center - b->transform().position(), b->Heading()), 0.0f);
    b->BoatGo();
    // The cast drops any part of a frame; the two extra frames make up for it and let the newest
    // sample run out.
    Frames(static_cast<int>(wake->lifeTime / kFrame) + 2);
    EXPECT_EQ(wake->sampleCount(), 0);
}

TEST_F(BoatTest, paddle_strokes_and_the_wash_sound_only_while_under_way) {
    Boat* b = Place({0.0f, 0.0f, 0.0f});
    // The result is dropped on purpose: this clears what was heard during setup, so the next call
    // reports only the idle boat.
    Sounds();
    Frames(30);
    EXPECT_TRUE(Sounds().empty());
    Board(*b);
    Frames(75);
    auto heard = Sounds();
    EXPECT_GE(std::count(heard.begin(), heard.end(), "PaddleStroke"), 2);
    EXPECT_GE(std::count(heard.begin(), heard.end(), "BoatWash"), 1);
    ASSERT_NE(b->washSource.get(), nullptr);
    EXPECT_TRUE(b->washSource->isPlaying());
    b->BoatGo();
    Frames(2);
    EXPECT_FALSE(b->washSource->isPlaying());
}

TEST_F(BoatTest, the_pier_fetches_the_boat_to_its_mooring_and_does_nothing_without_one) {
    GameObject* pier = scene().Instantiate(*pierTemplate, Vec3{10.0f, 0.0f, 10.0f}, math::Euler(0.0f, 90.0f, 0.0f));
    Frames(1);
    Pier* p = pier->GetComponent<Pier>();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(pier->GetChild(1)->GetChild(0), p->button.get()) << "where the pickup zone looks for it";
    // Switched on by hand, since a successful fetch hides the button; if it is still showing,
    // BoatFind did nothing.
    p->button->SetActive(true);
    p->BoatFind();
    EXPECT_TRUE(p->button->activeSelf()) << "no boat, nothing happens";

    Boat* b = Place({-5.0f, 0.0f, -5.0f}, 10.0f);
    p->BoatFind();
    EXPECT_FALSE(p->button->activeSelf());
    const Vec3 at = b->transform().position();
    // Only x and z come from the mooring; the boat's height has to stay at the water's 0.
    EXPECT_LT(glm::length(at - Vec3{p->placeBoat->transform().position().x, 0.0f, p->placeBoat->transform().position().z}), 1e-4f);
    EXPECT_NEAR(math::DeltaAngle(b->HeadingDegrees(), 90.0f), 0.0f, 1e-3f);
    // Contacts at the new place are only known once frames have run.
    Frames(2);
    EXPECT_FALSE(b->collDetacted) << "moored clear of the deck";

    // Rowing off from the mooring goes the pier's way, not the old heading.
    Board(*b);
    Frames(10);
    EXPECT_GT(glm::dot(b->transform().position() - at, b->Heading()), 0.5f);
    EXPECT_NEAR(b->HeadingDegrees(), 90.0f, 1e-3f);
}

TEST_F(BoatTest, the_pier_moors_on_the_other_side_when_its_own_side_is_taken) {
    GameObject* pier = scene().Instantiate(*pierTemplate, Vec3{10.0f, 0.0f, 10.0f}, Quat{1, 0, 0, 0});
    Frames(1);
    Pier* p = pier->GetComponent<Pier>();
    const Vec3 mooring = p->placeBoat->transform().position();
    // A raft-sized block right on the pier's own mooring forces the second choice.
    Wall({mooring.x, 0.0f, mooring.z}, {1.41f, 0.35f, 1.41f});
    Boat* b = Place({-5.0f, 0.0f, -5.0f});
    Frames(1);
    p->BoatFind();
    // The mooring reflected through the pier's centre at (10, 10): one at x 11.5, for example,
    // would give 8.5.
    const Vec3 mirrored = 2.0f * Vec3{10.0f, 0.0f, 10.0f} - Vec3{mooring.x, 0.0f, mooring.z};
    EXPECT_LT(glm::length(b->transform().position() - mirrored), 1e-4f);
}

TEST_F(BoatTest, the_first_boat_stays_where_placed_and_a_later_one_comes_back_where_the_boat_was_left) {
    Boat* b = Place({3.0f, 0.0f, 4.0f}, 90.0f);
    EXPECT_EQ(PrefsStore::GetInt("BoatPosition"), 1);
    EXPECT_LT(glm::length(b->transform().position() - Vec3{3.0f, 0.0f, 4.0f}), 1e-5f);
    Board(*b);
    b->RightBoatDown();
    Frames(50);
    b->RightBoatUp();
    const Vec3 left = b->transform().position();
    const float heading = b->HeadingDegrees();
    b->BoatGo();

    // Pausing stores it; what happens after a resume is not stored until the next pause or quit.
    scene().Pause(true);
    EXPECT_NEAR(PrefsStore::GetFloat("BoatX"), left.x, 1e-4f);
    EXPECT_NEAR(PrefsStore::GetFloat("BoatZ"), left.z, 1e-4f);
    EXPECT_NEAR(PrefsStore::GetFloat("BoatRY"), heading, 1e-3f);
    scene().Pause(false);
    b->transform().SetPosition(left + Vec3{5.0f, 0.0f, 0.0f});
    EXPECT_NEAR(PrefsStore::GetFloat("BoatX"), left.x, 1e-4f);
    // Put back because ending the scene can store the place once more, and the boat is expected at
    // this spot afterwards.
    b->transform().SetPosition(left);

    // The next start: the structure file puts the boat where it was built; the store moves it on.
    NewScene();
    Build(8, 4);
    BuildPlayer();
    BuildParts();
    Boat* again = Place({3.0f, 0.0f, 4.0f}, 90.0f);
    EXPECT_LT(glm::length(again->transform().position() - left), 1e-3f);
    EXPECT_NEAR(math::DeltaAngle(again->HeadingDegrees(), heading), 0.0f, 0.01f);
    // The rotation is held in a field as well as in the transform, and restoring has to set both.
    EXPECT_EQ(again->boatRotation, again->transform().rotation());
}

// ------------------------------------------------------------------------------------------- whole game

std::pair<int, std::string> Game(const TempDir& dir, const std::string& script) {
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before the game reads it.
    std::ofstream(dir / "script.txt") << script;
    // The data directory lies inside the caller's temporary one, so a second call with the same
    // dir acts as a restart with the saved state. Error output is merged in so that failures show
    // it.
    std::string cmd = std::string(TB_GAME_EXE) + " --headless --device-id test-dev --seed 7 --data-dir " +
                      (dir / "data") + " --script " + (dir / "script.txt") + " 2>&1";
    return RunCommand(cmd);
}

// "boat (x, y, z) ..." → the position text, from the last such line.
std::string LastBoat(const std::string& out) {
    const size_t at = out.rfind("\nboat (");
    if (at == std::string::npos) return "";
    // The match starts at the newline, so the opening bracket is 6 further on, and the length is
    // chosen to keep the closing one: the result reads like "(-6.0, 0.0, 8.0)".
    return out.substr(at + 6, out.find(')', at) - at - 5);
}

TEST(BoatGame, rowed_from_the_raft_to_the_nearest_island_and_back_the_boat_is_where_it_was_left_after_a_restart) {
    TempDir dir("tb-boat-game");
    // Placed on the sea north of the raft's tile at (-6, 6); the player boards from the raft's edge. The boat
    // heads north-east; clear of the raft it turns left for Quest Island (north), is stopped by its beach, turns
    // about on the spot and rows back until the raft stops it.
    const std::string first = "frames 3\ngive Boat 1\nframes 2\ntap \"Canvas/Hotbar/Slot 6\"\nframes 2\n"
                              "look at -6 0 8.5\nframes 3\ntap \"Canvas/ButtonsPanel/BuildButton\"\nframes 20\n"
                              "place player -6 0.3 6.75\nframes 10\ndump boat\ntap BoatButton\nframes 1\nwait 1.5\n"
                              "press BoatLeft\nframes 82\nrelease BoatLeft\nwait 30\ndump boat\n"
                              "press BoatLeft\nframes 262\nrelease BoatLeft\nwait 26\ndump boat\n"
                              "tap BoatButton\nframes 5\ndump boat\ndump player\nquit\n";
    auto [status, out] = Game(dir, first);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("boat (-6.0, 0.0, 8.0) ry 0.0 boarded no blocked no rowing no obstacles 0 left no right no button shown"),
              std::string::npos)
        << "placed, with the board button showing at its side\n" << out;
    EXPECT_NE(out.find("boarded yes blocked yes rowing yes obstacles 1 (Quest Island)"), std::string::npos) << out;
    EXPECT_NE(out.find("boarded yes blocked yes rowing yes obstacles 1 (Foundation)"), std::string::npos)
        << "back at the raft\n" << out;
    const std::string left = LastBoat(out);
    ASSERT_FALSE(left.empty()) << out;
    // The heading follows from the held frames: 82 and 262 frames to the left at 0.7 degrees make
    // 240.8, and 0 less 240.8 is 119.2 after adding 360. Changing either count in the script
    // changes this number.
    EXPECT_NE(out.find("boat " + left + " ry 119.2 boarded no blocked yes rowing no obstacles 1 (Foundation) left no right no button shown"),
              std::string::npos)
        << "out of the boat, standing in it, the button says get in\n" << out;

    auto [again, out2] = Game(dir, "frames 5\ndump boat\ndump prefs BoatPosition\nquit\n");
    ASSERT_EQ(again, 0) << out2;
    EXPECT_NE(out2.find("boat " + left + " ry 119.2 boarded no"), std::string::npos) << out2;
    EXPECT_NE(out2.find("prefs BoatPosition=1"), std::string::npos) << out2;
}

// Three starts share one data directory: row away, tear down, look again. The last shows that
// neither the saved structures nor the stored boat place brings it back.
TEST(BoatGame, a_boat_torn_down_far_from_where_it_was_placed_is_gone_after_a_restart) {
    TempDir dir("tb-boat-teardown");
    // Placed at (-6, 0, 8), rowed off north-east for a few seconds and left there.
    const std::string row = "frames 3\ngive Boat 1\nframes 2\ntap \"Canvas/Hotbar/Slot 6\"\nframes 2\n"
                            "look at -6 0 8.5\nframes 3\ntap \"Canvas/ButtonsPanel/BuildButton\"\nframes 20\n"
                            "place player -6 0.3 6.75\nframes 10\ntap BoatButton\nframes 1\nwait 4.5\n"
                            "tap BoatButton\nframes 5\ndump boat\nquit\n";
    auto [status, out] = Game(dir, row);
    ASSERT_EQ(status, 0) << out;
    // LastBoat needs a newline before the line it finds; the added one covers a dump on the very
    // first line.
    const std::string at = LastBoat("\n" + out);
    ASSERT_FALSE(at.empty()) << out;
    // If the boat had not moved, tearing it down would prove nothing about a boat far from its
    // building place.
    ASSERT_EQ(at.find("(-6.0, 0.0, 8.0)"), std::string::npos) << "the boat should have moved\n" << out;
    // Standing in it at the next start, the crowbar tears it down.
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(at.c_str(), "(%f, %f, %f)", &x, &y, &z), 3) << at;
    // The player stands 0.8 m short of the boat's centre and looks down at a point 0.8 m beyond
    // it, so the view crosses the hull.
    const std::string tear = "frames 5\ngive Crowbar 1\nframes 2\nplace player " + FormatFixed(x, 2) + " 0.6 " +
                             FormatFixed(z - 0.8f, 2) + "\nframes 10\ntap \"Canvas/Hotbar/Slot 6\"\nframes 3\nlook at " +
                             FormatFixed(x, 2) + " 0.1 " + FormatFixed(z + 0.8f, 2) +
                             "\nframes 3\ntap CrowbarButton\nframes 10\ndump structures\nquit\n";
    auto [torn, out2] = Game(dir, tear);
    ASSERT_EQ(torn, 0) << out2;
    EXPECT_NE(out2.find("structures count 0"), std::string::npos) << out2;
    auto [again, out3] = Game(dir, "frames 5\ndump boat\nquit\n");
    ASSERT_EQ(again, 0) << out3;
    EXPECT_NE(out3.find("boat none"), std::string::npos) << out3;
}

}  // namespace
}  // namespace tb::testing

/*
 * Checks the character controller against floors, walls, steps, slopes, a ceiling, a moving
 * platform, triggers and a dynamic body. A test builds its level, runs a few frames so the player
 * drops onto the ground, then usually gives the walker a speed and runs more. On a fixed step the
 * walker turns that speed into a Move call and records the flags, the grounded state and the
 * sideways hits, which the tests read afterwards. Expected distances follow from the default frame
 * of 1/30 s: 30 frames at 2 m/s cover 2 m.
 */
#include "tests/physics/physics_fixture.h"

namespace tb::testing {
namespace {

/// Walks its controller with a constant velocity under gravity, the way the player's controller does.
class Walker : public Component, public ControllerColliderHitReceiver {
    TB_COMPONENT(Walker)
public:
    // Set by the tests in m/s; its y is ignored, because FixedUpdate supplies the vertical part.
    Vec3 speed{0.0f};
    Vec3 moveDir{0.0f};
    std::vector<std::string> hits;
    std::vector<CollisionFlags> flags;
    std::vector<bool> grounded;
    void OnControllerColliderHit(const ControllerColliderHit& h) override {
        // Hits from moves that point mostly down, such as standing on the floor, are dropped, so
        // the list holds walls and other obstacles.
        if (h.moveDirection.y > -0.3f) hits.push_back(h.gameObject()->name());
    }

protected:
    void FixedUpdate() override {
        auto* cc = GetComponent<CharacterController>();
        float dt = Time::deltaTime;
        // On the ground the velocity is rebuilt from speed, with a steady 2 m/s downwards to keep
        // contact. In the air only gravity is added, so the horizontal part carries over and a new
        // speed takes effect only after landing.
        if (cc->isGrounded())
            moveDir = Vec3{speed.x, -2.0f, speed.z};
        else
            moveDir += Vec3{0.0f, -9.81f, 0.0f} * dt;
        flags.push_back(cc->Move(moveDir * dt));
        grounded.push_back(cc->isGrounded());
    }
};

class ControllerTest : public PhysicsTest {
protected:
    void SetUp() override {
        // The base adds the physics world to the scene, so it runs before the controller is
        // created.
        PhysicsTest::SetUp();
        player = scene.CreateObject("Player");
        player->transform().SetPosition(Vec3{0.0f, 1.2f, 0.0f});
        cc = player->AddComponent<CharacterController>();
        walker = player->AddComponent<Walker>();
    }
    float Feet() const { return player->transform().position().y - cc->height() * 0.5f; }
    GameObject* player = nullptr;
    CharacterController* cc = nullptr;
    Walker* walker = nullptr;
};

TEST_F(ControllerTest, walks_on_a_floor_is_stopped_by_a_wall_and_reports_it) {
    Floor(0.0f, {20.0f, 1.0f, 20.0f});
    StaticBox("Wall", {3.0f, 1.0f, 0.0f}, {1.0f, 2.0f, 6.0f});
    Frames(10);
    ASSERT_TRUE(cc->isGrounded());
    EXPECT_NEAR(Feet(), cc->skinWidth, 0.01f);  // it hovers its skin above the floor
    walker->speed = {2.0f, 0.0f, 0.0f};
    walker->flags.clear();
    Frames(15);  // 0.5 s at 2 m/s: not there yet
    EXPECT_NEAR(player->transform().position().x, 1.0f, 0.05f);
    EXPECT_NEAR(cc->velocity().x, 2.0f, 0.01f);
    EXPECT_TRUE(Has(walker->flags.back(), CollisionFlags::Below));
    EXPECT_FALSE(Has(walker->flags.back(), CollisionFlags::Sides));
    // Another 1.5 s would carry the player to x = 4 if the wall did not stop it.
    Frames(45);
    float x = player->transform().position().x;
    EXPECT_NEAR(x, 2.5f - cc->radius() - cc->skinWidth, 0.01f);  // against the wall's face at x = 2.5
    EXPECT_TRUE(Has(walker->flags.back(), CollisionFlags::Sides | CollisionFlags::Below));
    EXPECT_TRUE(Has(walker->flags.back(), CollisionFlags::Sides));
    EXPECT_NEAR(cc->velocity().x, 0.0f, 0.01f);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_FALSE(walker->hits.empty());
    EXPECT_EQ(walker->hits.back(), "Wall");
}

TEST_F(ControllerTest, walks_off_an_edge_falls_and_lands_below) {
    StaticBox("Ledge", {0.0f, -0.5f, 0.0f}, {4.0f, 1.0f, 4.0f});
    Floor(-3.0f);
    Frames(10);
    ASSERT_TRUE(cc->isGrounded());
    walker->speed = {0.0f, 0.0f, 3.0f};
    // Drops the steps of the first fall from the spawn point, which would put an extra false phase
    // at the front.
    walker->grounded.clear();
    // 2 s at 3 m/s: the ledge ends at z = 2, which leaves time to fall 3 m and land.
    Frames(60);
    // Grounded on the ledge, in the air past its edge, grounded again on the floor 3 m below.
    std::vector<bool> phases;
    for (bool g : walker->grounded)
        if (phases.empty() || phases.back() != g) phases.push_back(g);
    EXPECT_EQ(phases, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(Feet(), -3.0f + cc->skinWidth, 0.01f);
    EXPECT_GT(player->transform().position().z, 3.0f);
}

TEST_F(ControllerTest, steps_up_low_ledges_but_not_high_ones_and_a_ceiling_sets_above) {
    Floor();
    StaticBox("Step", {2.0f, 0.1f, 0.0f}, {1.0f, 0.2f, 4.0f});    // 0.2 m: stepped onto
    StaticBox("Block", {2.0f, 0.3f, 4.0f}, {1.0f, 0.6f, 2.0f});   // 0.6 m: stops
    Frames(5);
    walker->speed = {2.0f, 0.0f, 0.0f};
    // 1.2 s at 2 m/s gives x = 2.4, still on the step, which spans 1.5 to 2.5.
    Frames(36);
    EXPECT_GT(player->transform().position().x, 2.2f);
    EXPECT_NEAR(Feet(), 0.2f + cc->skinWidth, 0.02f);

    // At z = 4 only the block is in the way, as the step ends at z = 2. The speed is still 2 m/s,
    // so a free walk would reach x = 2.
    player->transform().SetPosition({0.0f, 1.2f, 4.0f});
    Frames(30);
    EXPECT_LT(player->transform().position().x, 1.5f - cc->radius() + 0.01f);

    // Jumping into a low ceiling.
    player->transform().SetPosition({-5.0f, 1.2f, -5.0f});
    StaticBox("Ceiling", {-5.0f, 2.6f, -5.0f}, {3.0f, 0.2f, 3.0f});
    walker->speed = Vec3{0.0f};
    Frames(5);
    // Calls the controller directly, 1 m up in one move; the ceiling's underside is at y = 2.5.
    CollisionFlags f = cc->Move({0.0f, 1.0f, 0.0f});
    EXPECT_TRUE(Has(f, CollisionFlags::Above));
    EXPECT_LT(player->transform().position().y + cc->height() * 0.5f, 2.5f);
}

TEST_F(ControllerTest, climbs_slopes_up_to_its_limit) {
    Floor();
    struct Case {
        float degrees;
        bool climbs;
    } cases[] = {{30.0f, true}, {60.0f, false}};
    for (auto& c : cases) {
        GameObject* ramp = StaticBox("Ramp", {3.0f, 0.0f, 0.0f}, {4.0f, 0.2f, 4.0f});
        ramp->transform().SetEulerAngles({0.0f, 0.0f, c.degrees});  // rises towards +x
        player->transform().SetPosition({0.0f, 1.2f, 0.0f});
        // Stops the walker while it settles, so both cases start their climb from about x = 0.
        walker->speed = Vec3{0.0f};
        Frames(5);
        walker->speed = {2.0f, 0.0f, 0.0f};
        // Up to 4 m of walking. At 30 degrees the ramp's top surface at x = 4 is about 0.69 m
        // high, above the 0.5 m threshold.
        Frames(60);
        EXPECT_EQ(Feet() > 0.5f, c.climbs) << c.degrees << " degrees, feet at " << Feet();
        scene.Destroy(ramp);
        Frames(1);
    }
}

TEST_F(ControllerTest, a_moving_kinematic_platform_carries_what_stands_on_it) {
    GameObject* raft = DynamicBox("Raft", {0.0f, -0.5f, 0.0f}, {6.0f, 1.0f, 6.0f});
    raft->GetComponent<Rigidbody>()->SetKinematic(true);
    Frames(10);
    ASSERT_TRUE(cc->isGrounded());
    // The walker's speed stays zero, so the final 1.5 m sideways and 0.3 m up come from the raft's
    // 30 small moves alone.
    for (int i = 0; i < 30; ++i) {
        raft->transform().Translate({0.05f, 0.01f, 0.0f});
        Frames(1);
    }
    EXPECT_NEAR(player->transform().position().x, 1.5f, 0.05f);
    EXPECT_NEAR(Feet(), 0.3f + cc->skinWidth, 0.03f);
    EXPECT_TRUE(cc->isGrounded());
}

TEST_F(ControllerTest, raises_trigger_events_and_its_own_child_triggers_skip_it) {
    Floor();
    GameObject* sea = Trigger("Water", {0.0f, -1.0f, 5.0f}, {20.0f, 4.0f, 4.0f});
    auto* seaLog = sea->AddComponent<EventLog>();
    // A child trigger of the player (the pickup zone) belongs to the player's group.
    GameObject* zone = scene.CreateObject("Zone", player);
    zone->AddComponent<SphereCollider>(1.0f)->SetTrigger(true);
    auto* zoneLog = zone->AddComponent<EventLog>();
    Frames(5);
    walker->speed = {0.0f, 0.0f, 3.0f};
    // Covers 4 m, to z = 4, inside the water that begins at z = 3; the second walk returns to the
    // start.
    Frames(40);
    walker->speed = {0.0f, 0.0f, -3.0f};
    Frames(40);
    EXPECT_EQ(seaLog->Count("enter Player"), 1);
    EXPECT_EQ(seaLog->Count("exit Player"), 1);
    EXPECT_EQ(zoneLog->Count("enter Player"), 0);
    EXPECT_EQ(zoneLog->Count("enter Water"), 1);
}

struct Pusher : Component, ControllerColliderHitReceiver {
    TB_COMPONENT(Pusher)
public:
    void OnControllerColliderHit(const ControllerColliderHit& h) override {
        Rigidbody* rb = h.rigidbody();
        // Skips the ground underfoot, static colliders, which have no body, and kinematic bodies.
        if (h.moveDirection.y < -0.3f || !rb || rb->isKinematic()) return;
        // An impulse changes velocity by its size over the mass: at 3 m/s it is 0.3, which adds
        // 0.6 m/s to a 0.5 kg crate.
        rb->AddForceAtPosition(h.controller->velocity() * 0.1f, h.point, ForceMode::Impulse);
    }
};

TEST_F(ControllerTest, a_hit_callback_can_push_a_dynamic_body) {
    PhysicMaterial ice{"Ice", 0.0f, 0.0f, 0.0f};
    Floor()->GetComponent<BoxCollider>()->SetMaterial(ice);
    GameObject* crate = DynamicBox("Crate", {2.0f, 0.5f, 0.0f}, Vec3{1.0f}, 0.5f);
    crate->GetComponent<BoxCollider>()->SetMaterial(ice);
    player->AddComponent<Pusher>();
    Frames(5);
    walker->speed = {3.0f, 0.0f, 0.0f};
    // The crate's near face is at x = 1.5, within the 3 m that a free walk would cover.
    Frames(30);
    EXPECT_GT(crate->transform().position().x, 2.3f);
    EXPECT_GT(crate->GetComponent<Rigidbody>()->velocity().x, 0.3f);
}

}  // namespace
}  // namespace tb::testing

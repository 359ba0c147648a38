/*
 * Pushes, drops, moves and scales rigid bodies and compares where they end up with values worked
 * out by hand. A typical case makes boxes through the fixture, changes a force, velocity, layer or
 * transform, runs some frames and reads the pose and velocity back. Cases that need an exact
 * velocity switch gravity off, and those that need an exact time step call scene.Frame(0.02f)
 * themselves. RunPile stands apart: it builds its own scene and resets the shared clock and random
 * generator, so that whole runs can be compared bit for bit.
 */
#include <cstring>

#include "tests/physics/physics_fixture.h"

namespace tb::testing {
namespace {

TEST_F(PhysicsTest, a_box_falls_and_rests_on_the_floor) {
    Floor();
    GameObject* box = DynamicBox("Box", {0.0f, 5.0f, 0.0f});
    Frames(15);
    EXPECT_LT(box->transform().position().y, 4.0f);  // falling, pose written back mid-flight
    EXPECT_LT(box->GetComponent<Rigidbody>()->velocity().y, -3.0f);
    Frames(75);
    Vec3 p = box->transform().position();
    // The box is 1 m high, so at rest its centre lies 0.5 above the floor's top at 0.
    EXPECT_NEAR(p.y, 0.5f, 0.03f);
    EXPECT_NEAR(p.x, 0.0f, 0.01f);
    EXPECT_LT(glm::length(box->GetComponent<Rigidbody>()->velocity()), 0.05f);
}

TEST_F(PhysicsTest, a_collider_added_before_its_body_becomes_part_of_it) {
    Floor();
    GameObject* o = scene.CreateObject("Plank");
    o->transform().SetPosition({0.0f, 3.0f, 0.0f});
    o->AddComponent<BoxCollider>(Vec3{2.0f, 0.2f, 0.5f});
    Frames(2);
    EXPECT_FLOAT_EQ(o->transform().position().y, 3.0f);  // static so far
    o->AddComponent<Rigidbody>();
    Frames(60);
    EXPECT_NEAR(o->transform().position().y, 0.1f, 0.03f);
    // The floor has a collider but no Rigidbody and is not counted. The plank counts once, so its
    // earlier static shape has not stayed behind as a second body.
    EXPECT_EQ(world->bodyCount(), 1);
}

TEST_F(PhysicsTest, a_kinematic_body_ignores_forces_and_gravity) {
    GameObject* o = DynamicBox("Kin", {0.0f, 2.0f, 0.0f});
    auto* rb = o->GetComponent<Rigidbody>();
    rb->SetKinematic(true);
    for (int i = 0; i < 20; ++i) {
        rb->AddForce({1000.0f, 0.0f, 0.0f});
        rb->AddForceAtPosition({0.0f, 500.0f, 0.0f}, {1.0f, 2.0f, 0.0f}, ForceMode::Impulse);
        Frames(1);
    }
    // Compared exactly, without a tolerance: not even a tiny drift is allowed.
    EXPECT_EQ(o->transform().position(), (Vec3{0.0f, 2.0f, 0.0f}));
    EXPECT_EQ(rb->velocity(), Vec3{0.0f});

    // Made kinematic in flight, it stops where it is.
    GameObject* f = DynamicBox("Falling", {5.0f, 10.0f, 0.0f});
    Frames(10);
    f->GetComponent<Rigidbody>()->SetKinematic(true);
    float y = f->transform().position().y;
    Frames(10);
    EXPECT_FLOAT_EQ(f->transform().position().y, y);
}

TEST_F(PhysicsTest, forces_act_for_one_step_and_impulses_at_once) {
    world->SetGravity(Vec3{0.0f});
    GameObject* a = DynamicBox("A", {0.0f, 0.0f, 0.0f}, Vec3{1.0f}, 2.0f);
    GameObject* b = DynamicBox("B", {5.0f, 0.0f, 0.0f}, Vec3{1.0f}, 2.0f);
    auto* ra = a->GetComponent<Rigidbody>();
    auto* rb = b->GetComponent<Rigidbody>();
    ra->AddForce({10.0f, 0.0f, 0.0f});                            // 10 N for one 0.02 s step on 2 kg
    rb->AddForce({10.0f, 0.0f, 0.0f}, ForceMode::Impulse);        // 10 N·s on 2 kg
    scene.Frame(0.02f);
    // 10 N x 0.02 s / 2 kg = 0.1 m/s, while the impulse skips the time factor: 10 / 2 = 5 m/s.
    EXPECT_NEAR(ra->velocity().x, 0.1f, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 5.0f, 1e-4f);
    scene.Frame(0.02f);
    EXPECT_NEAR(ra->velocity().x, 0.1f, 1e-4f);  // the force is gone after its step
}

TEST_F(PhysicsTest, a_force_off_the_centre_turns_the_body_and_point_velocity_follows) {
    world->SetGravity(Vec3{0.0f});
    GameObject* o = DynamicBox("Spin", {0.0f, 0.0f, 0.0f});
    auto* rb = o->GetComponent<Rigidbody>();
    // The body sits at the origin, so the world point (0.5, 0, 0) is also the lever arm. The
    // turning impulse is (0.5, 0, 0) x (0, 0, 5) = (0, -2.5, 0), hence the negative spin about y.
    rb->AddForceAtPosition({0.0f, 0.0f, 5.0f}, {0.5f, 0.0f, 0.0f}, ForceMode::Impulse);
    Frames(1);
    Vec3 w = rb->angularVelocity();
    EXPECT_LT(w.y, -1.0f);  // pushing +z at +x turns +z towards -x
    Vec3 p = rb->worldCenterOfMass() + Vec3{0.5f, 0.0f, 0.0f};
    // A point's velocity is that of the centre plus spin x arm. With a negative w.y the second
    // part points towards +z, which is why the point outruns the centre.
    Vec3 expected = rb->velocity() + glm::cross(w, Vec3{0.5f, 0.0f, 0.0f});
    Vec3 got = rb->GetPointVelocity(p);
    EXPECT_NEAR(glm::length(got - expected), 0.0f, 1e-4f);
    EXPECT_GT(got.z, rb->velocity().z);
}

TEST_F(PhysicsTest, a_sleeping_body_still_receives_a_force) {
    Floor();
    GameObject* o = DynamicBox("Sleeper", {0.0f, 0.5f, 0.0f});
    auto* rb = o->GetComponent<Rigidbody>();
    Frames(150);
    // Without a body that is really asleep the rest would prove nothing, so the test stops here.
    ASSERT_TRUE(rb->IsSleeping());
    rb->AddForce({0.0f, 400.0f, 0.0f});
    Frames(1);
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_GT(rb->velocity().y, 1.0f);
}

TEST_F(PhysicsTest, moving_a_dynamic_body_by_its_transform_teleports_it_and_keeps_its_velocity) {
    world->SetGravity(Vec3{0.0f});
    GameObject* o = DynamicBox("Tele", {0.0f, 0.0f, 0.0f});
    auto* rb = o->GetComponent<Rigidbody>();
    rb->SetVelocity({1.0f, 0.0f, 0.0f});
    Frames(3);
    rb->SetPosition({10.0f, 0.0f, 0.0f});
    scene.Frame(0.02f);
    // The jump to 10 plus one step at the kept 1 m/s: 10 + 1 x 0.02 = 10.02. Had the jump been
    // turned into speed, it would be near 500 m/s.
    EXPECT_NEAR(o->transform().position().x, 10.02f, 1e-3f);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-4f);
}

TEST_F(PhysicsTest, drag_slows_a_body_and_use_gravity_off_keeps_it_aloft) {
    GameObject* o = DynamicBox("Drag", {0.0f, 10.0f, 0.0f});
    auto* rb = o->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetDrag(5.0f);
    rb->SetVelocity({10.0f, 0.0f, 0.0f});
    scene.Frame(0.02f);
    // Drag divides the speed by 1 + 5 x 0.02 = 1.1 and gives 9.09. Multiplying by 1 - 0.1 would
    // give 9.0, which the tolerance rejects.
    EXPECT_NEAR(rb->velocity().x, 10.0f / 1.1f, 0.01f);
    EXPECT_NEAR(o->transform().position().y, 10.0f, 1e-5f);
}

TEST_F(PhysicsTest, the_layer_matrix_lets_ignored_layers_pass_through) {
    Floor()->SetLayer(9);
    GameObject* a = DynamicBox("Ghost", {-2.0f, 2.0f, 0.0f});
    a->SetLayer(8);
    GameObject* b = DynamicBox("Solid", {2.0f, 2.0f, 0.0f});
    world->IgnoreLayerCollision(8, 9);
    // Asked with the layers swapped, because the setting has to hold both ways round.
    EXPECT_TRUE(world->GetIgnoreLayerCollision(9, 8));
    Frames(45);
    EXPECT_LT(a->transform().position().y, -1.0f);
    EXPECT_NEAR(b->transform().position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, a_moved_static_floor_wakes_and_carries_what_rests_on_it) {
    GameObject* floor = Floor();
    GameObject* box = DynamicBox("Box", {0.0f, 0.5f, 0.0f});
    Frames(150);
    // The box must be asleep, since the point is that moving the floor wakes it.
    ASSERT_TRUE(box->GetComponent<Rigidbody>()->IsSleeping());
    floor->transform().SetPosition({0.0f, -3.5f, 0.0f});  // the floor drops by 3
    Frames(45);
    EXPECT_NEAR(box->transform().position().y, -2.5f, 0.05f);
}

TEST_F(PhysicsTest, bounds_follow_the_transform_scale_and_rotation) {
    GameObject* o = StaticBox("B", {1.0f, 2.0f, 3.0f}, {2.0f, 1.0f, 1.0f});
    o->transform().SetLocalScale({1.0f, 2.0f, 1.0f});
    ColliderBounds b = o->GetComponent<BoxCollider>()->bounds();
    EXPECT_NEAR(glm::length(b.center - Vec3{1.0f, 2.0f, 3.0f}), 0.0f, 1e-5f);
    // The scale doubles the height, so the size is (2, 2, 1) and the extents are half of that. The
    // quarter turn about y below then swaps x and z.
    EXPECT_NEAR(glm::length(b.extents - Vec3{1.0f, 1.0f, 0.5f}), 0.0f, 1e-5f);
    o->transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
    b = o->GetComponent<BoxCollider>()->bounds();
    EXPECT_NEAR(glm::length(b.extents - Vec3{0.5f, 1.0f, 1.0f}), 0.0f, 1e-5f);
}

// Many boxes dropped from random places: the same seed must give the same poses, bit for bit.
std::vector<float> RunPile(uint64_t seed) {
    // The clock and the random generator are global. Left as the previous run ended, they would
    // make equal seeds give different piles.
    Time::Reset();
    Random::Seed(seed);
    Scene scene;
    scene.AddSystem(CreatePhysicsWorld());
    GameObject* floor = scene.CreateObject("Floor");
    floor->transform().SetPosition({0.0f, -0.5f, 0.0f});
    floor->AddComponent<BoxCollider>(Vec3{400.0f, 1.0f, 400.0f});
    std::vector<GameObject*> boxes;
    for (int i = 0; i < 40; ++i) {
        GameObject* o = scene.CreateObject("Box");
        // Braced lists are evaluated left to right, so the random numbers are drawn in a fixed
        // order. Plain function arguments would not promise that.
        o->transform().SetPosition({Random::Range(-2.0f, 2.0f), Random::Range(1.0f, 12.0f), Random::Range(-2.0f, 2.0f)});
        o->transform().SetEulerAngles({Random::Range(0.0f, 90.0f), Random::Range(0.0f, 90.0f), 0.0f});
        if (i % 3 == 0)
            o->AddComponent<SphereCollider>(0.4f);
        else
            o->AddComponent<BoxCollider>(Vec3{0.8f, 0.5f, 1.2f});
        o->AddComponent<Rigidbody>()->SetMass(Random::Range(0.5f, 3.0f));
        boxes.push_back(o);
    }
    for (int i = 0; i < 600; ++i) scene.Frame(0.02f);
    std::vector<float> out;
    for (auto* b : boxes) {
        Vec3 p = b->transform().position();
        Quat q = b->transform().rotation();
        // Seven floats per body, with y at index 1; the settled check in the test steps through
        // the data by this layout.
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
}

TEST(PhysicsDeterminism, the_same_seed_gives_the_same_positions_after_600_steps) {
    std::vector<float> a = RunPile(77), b = RunPile(77), c = RunPile(78);
    ASSERT_EQ(a.size(), b.size());
    // Compares raw bytes, which is stricter than comparing floats: 0 and -0 would count as
    // different.
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
    EXPECT_NE(a, c);
    bool settled = true;
    for (size_t i = 1; i < a.size(); i += 7) settled = settled && a[i] > 0.0f && a[i] < 8.0f;
    EXPECT_TRUE(settled);  // the pile lies on the floor, not fallen through or flung away
}

// A body's colliders follow its object's scale: a grown palm is met where its grown trunk stands. Small steps are
// gathered until they add up to a noticeable change, so the shape is never off by more than that.
TEST_F(PhysicsTest, a_body_collider_follows_the_scale_of_its_object) {
    GameObject* o = DynamicBox("Trunk", {0.0f, 0.0f, 0.0f}, Vec3{1.0f});
    o->GetComponent<Rigidbody>()->SetKinematic(true);
    // The ray comes from x 5 towards the centre, so the hit's x is the collider's half width. A
    // miss gives -1, which fails the comparisons.
    auto surface = [this] {
        RaycastHit hit;
        return world->Raycast({5.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, &hit, 10.0f) ? hit.point.x : -1.0f;
    };
    Frames(1);
    EXPECT_NEAR(surface(), 0.5f, 1e-3f);
    o->transform().SetLocalScale(Vec3{2.0f});
    Frames(1);
    EXPECT_NEAR(surface(), 1.0f, 1e-3f);
    for (int i = 0; i < 200; ++i) {
        o->transform().SetLocalScale(o->transform().localScale() * 1.002f);
        Frames(1);
        const float truth = 0.5f * o->transform().localScale().x;
        // At 0.2 percent a frame, the 2.1 percent allowed here is a lag of about ten frames of
        // growth.
        ASSERT_NEAR(surface(), truth, 0.021f * truth) << "frame " << i;
    }
}

// Trees that sprouted together grow in step: they are not all rebuilt at once, yet none falls far behind, and
// each catches up once the growth stops.
TEST_F(PhysicsTest, bodies_growing_in_step_all_follow_their_scale) {
    std::vector<GameObject*> trunks;
    for (int i = 0; i < 12; ++i) {
        // 4 m apart along z, the trunks cannot touch even at the final scale of about 1.27, and
        // each ray meets only its own.
        GameObject* o = DynamicBox("Trunk", {0.0f, 0.0f, 4.0f * float(i)}, Vec3{1.0f});
        o->GetComponent<Rigidbody>()->SetKinematic(true);
        trunks.push_back(o);
    }
    auto surface = [this](float z) {
        RaycastHit hit;
        return world->Raycast({5.0f, 0.0f, z}, {-1.0f, 0.0f, 0.0f}, &hit, 10.0f) ? hit.point.x : -1.0f;
    };
    Frames(1);
    for (int frame = 0; frame < 60; ++frame) {
        for (GameObject* o : trunks) o->transform().SetLocalScale(o->transform().localScale() * 1.004f);
        Frames(1);
        for (int i = 0; i < 12; ++i) {
            const float truth = 0.5f * trunks[size_t(i)]->transform().localScale().x;
            // A wider bound than for a single body: 10.1 percent is about 24 frames of growth at
            // 0.4 percent each.
            ASSERT_NEAR(surface(4.0f * float(i)), truth, 0.101f * truth) << "frame " << frame << " trunk " << i;
        }
    }
    // The scale no longer changes in these frames, so the tight bound of the single body applies
    // again.
    Frames(10);
    for (int i = 0; i < 12; ++i) {
        const float truth = 0.5f * trunks[size_t(i)]->transform().localScale().x;
        EXPECT_NEAR(surface(4.0f * float(i)), truth, 0.021f * truth) << "trunk " << i;
    }
}

}  // namespace
}  // namespace tb::testing

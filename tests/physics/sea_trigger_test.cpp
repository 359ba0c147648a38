// A trigger box kilometres wide, as the sea's swimming volume is, against shapes lowered through its top and
// raised out again: the pair begins when the shape's lowest point reaches the surface and ends when it leaves.

#include "tests/physics/physics_fixture.h"

#include <algorithm>
#include <memory>

namespace tb::testing {
namespace {

struct ShapeCase {
    const char* name;
    void (*build)(GameObject& o);
};

std::shared_ptr<const CollisionMesh> Tetrahedron() {
    auto m = std::make_shared<CollisionMesh>();
    m->vertices = {{0.0f, -0.6f, 0.0f}, {0.5f, 0.3f, 0.1f}, {-0.4f, 0.3f, 0.4f}, {0.0f, 0.4f, -0.5f}};
    m->triangles = {0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2};
    return m;
}

const ShapeCase kShapes[] = {
    {"tilted box",
     [](GameObject& o) {
         o.transform().SetRotation(math::Euler(30.0f, 20.0f, 45.0f));
         o.AddComponent<BoxCollider>(Vec3{1.0f, 0.4f, 0.7f});
     }},
    {"sphere", [](GameObject& o) { o.AddComponent<SphereCollider>(0.35f); }},
    {"lying capsule",
     [](GameObject& o) {
         o.transform().SetRotation(math::Euler(0.0f, 0.0f, 70.0f));
         o.AddComponent<CapsuleCollider>(0.2f, 1.2f);
     }},
    {"convex mesh", [](GameObject& o) { o.AddComponent<MeshCollider>(Tetrahedron(), true); }},
    {"two boxes on one body",
     [](GameObject& o) {
         o.AddComponent<BoxCollider>(Vec3{0.5f}, Vec3{0.4f, -0.3f, 0.0f});
         o.AddComponent<BoxCollider>(Vec3{0.5f}, Vec3{-0.4f, 0.2f, 0.0f});
     }},
};

class SeaTriggerTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        sea = Trigger("Sea", {0.0f, -3.0f, 0.0f}, {4000.0f, 6.0f, 4000.0f});
        seaLog = sea->AddComponent<EventLog>();
    }
    // Lowest point of the object's colliders now (the bounds of a capsule are a box round it).
    static float Lowest(GameObject& o) {
        float y = 1e9f;
        for (Collider* c : o.GetComponents<Collider>()) {
            if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) {
                const Vec3 axis = o.transform().rotation() * Vec3{0.0f, 1.0f, 0.0f};
                y = std::min(y, o.transform().position().y - (cap->height() / 2.0f - cap->radius()) * std::abs(axis.y) -
                                    cap->radius());
            } else {
                y = std::min(y, c->bounds().min().y);
            }
        }
        return y;
    }
    // Moves `o` by `dy` a frame until the sea has heard `event` `count` times; returns the lowest point then
    // (1e9 if it never did).
    float MoveUntil(GameObject& o, float dy, const std::string& event, int count) {
        for (int i = 0; i < 400; ++i) {
            o.transform().SetPosition(o.transform().position() + Vec3{0.0f, dy, 0.0f});
            Frames(1);
            if (seaLog->Count(event) >= count) return Lowest(o);
        }
        return 1e9f;
    }
    GameObject* sea = nullptr;
    EventLog* seaLog = nullptr;
};

TEST_F(SeaTriggerTest, shapes_enter_at_the_surface_stay_while_under_and_leave_when_clear) {
    for (const ShapeCase& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        GameObject* o = scene.CreateObject(shape.name);
        o->transform().SetPosition({120.0f, 1.5f, -340.0f});
        shape.build(*o);
        o->AddComponent<Rigidbody>()->SetKinematic(true);
        Frames(2);
        ASSERT_GT(Lowest(*o), 0.1f);
        ASSERT_TRUE(seaLog->events.empty());

        // Collision margins make a hull a centimetre fatter than its points.
        const float step = 0.01f, margin = 0.011f;
        const std::string enter = std::string("enter ") + shape.name, exit = std::string("exit ") + shape.name;
        const int colliders = static_cast<int>(o->GetComponents<Collider>().size());
        float enteredAt = MoveUntil(*o, -step, enter, 1);
        EXPECT_LE(enteredAt, margin);
        EXPECT_GT(enteredAt, -step - 1e-3f);
        ASSERT_EQ(seaLog->events, (std::vector<std::string>{enter}));

        // Deep under and part of the way back: every collider is in, none left on the way.
        for (int i = 0; i < 30; ++i) {
            o->transform().SetPosition(o->transform().position() - Vec3{0.0f, 0.1f, 0.0f});
            Frames(1);
        }
        for (int i = 0; i < 20; ++i) {
            o->transform().SetPosition(o->transform().position() + Vec3{0.0f, 0.1f, 0.0f});
            Frames(1);
        }
        EXPECT_EQ(seaLog->Count(enter), colliders);
        EXPECT_EQ(seaLog->Count(exit), 0);

        // The last collider leaves once the lowest point is clear of the surface.
        float leftAt = MoveUntil(*o, step, exit, colliders);
        EXPECT_GT(leftAt, 0.0f);
        EXPECT_LE(leftAt, 0.005f + step + margin);
        EXPECT_EQ(seaLog->Count(enter), colliders);
        scene.Destroy(o);
        Frames(1);
        seaLog->events.clear();
    }
}

TEST_F(SeaTriggerTest, a_shape_across_the_side_or_beyond_it_is_judged_by_its_true_overlap) {
    struct Place {
        float x;
        bool inside;
    };
    // Across the east side (a corner pokes out), then wholly past it.
    for (Place p : {Place{1999.8f, true}, Place{2000.6f, false}}) {
        GameObject* o = DynamicBox("Crate", {p.x, 0.8f, 0.0f}, Vec3{1.0f});
        o->GetComponent<Rigidbody>()->SetKinematic(true);
        Frames(2);
        ASSERT_TRUE(seaLog->events.empty());
        o->transform().SetPosition({p.x, -0.4f, 0.0f});
        Frames(2);
        EXPECT_EQ(seaLog->Count("enter Crate"), p.inside ? 1 : 0) << p.x;
        // Slid sideways into the column, the pair carries on with the height compare and ends when raised.
        o->transform().SetPosition({1990.0f, -0.4f, 0.0f});
        Frames(2);
        EXPECT_EQ(seaLog->Count("enter Crate"), 1) << p.x;
        o->transform().SetPosition({1990.0f, 0.6f, 0.0f});
        Frames(2);
        EXPECT_EQ(seaLog->Count("exit Crate"), 1) << p.x;
        scene.Destroy(o);
        Frames(1);
        seaLog->events.clear();
    }
}

TEST_F(SeaTriggerTest, a_pool_turned_about_the_vertical_meets_a_ball_at_its_top_as_the_sea_does) {
    GameObject* pool = Trigger("Pool", {300.0f, -1.0f, 0.0f}, {10.0f, 2.0f, 10.0f});
    pool->transform().SetRotation(math::Euler(0.0f, 45.0f, 0.0f));
    auto* poolLog = pool->AddComponent<EventLog>();
    GameObject* ball = scene.CreateObject("Ball");
    ball->transform().SetPosition({300.0f, 0.5f, 0.0f});
    ball->AddComponent<SphereCollider>(0.3f);
    ball->AddComponent<Rigidbody>()->SetKinematic(true);
    Frames(2);
    float seaAt = 0.0f, poolAt = 0.0f;
    for (int i = 0; i < 100 && (seaAt == 0.0f || poolAt == 0.0f); ++i) {
        ball->transform().SetPosition(ball->transform().position() - Vec3{0.0f, 0.01f, 0.0f});
        Frames(1);
        const float bottom = ball->transform().position().y - 0.3f;
        if (seaAt == 0.0f && seaLog->Count("enter Ball") == 1) seaAt = bottom;
        if (poolAt == 0.0f && poolLog->Count("enter Ball") == 1) poolAt = bottom;
    }
    EXPECT_LE(seaAt, 0.0f);
    EXPECT_GT(seaAt, -0.011f);
    EXPECT_FLOAT_EQ(poolAt, seaAt);
}

TEST_F(SeaTriggerTest, a_floating_body_dropped_on_the_sea_enters_it_once) {
    GameObject* plank = DynamicBox("Plank", {5.0f, 2.0f, 5.0f}, Vec3{1.2f, 0.2f, 0.4f});
    plank->transform().SetRotation(math::Euler(10.0f, 30.0f, 5.0f));
    StaticBox("Seabed", {0.0f, -0.95f, 0.0f}, {50.0f, 1.0f, 50.0f});
    Frames(90);
    EXPECT_EQ(seaLog->events, (std::vector<std::string>{"enter Plank"}));
}

}  // namespace
}  // namespace tb::testing

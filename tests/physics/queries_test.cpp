#include "tests/physics/physics_fixture.h"

namespace tb::testing {
namespace {

// A wall of boxes along +z: a trigger at z=2, a layer-9 box at z=4, a layer-2 box at z=6, a layer-0 box at z=8.
class RayTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Trigger("Zone", {0.0f, 0.0f, 2.0f}, Vec3{1.0f});
        StaticBox("Raft", {0.0f, 0.0f, 4.0f}, Vec3{1.0f}, 9);
        StaticBox("Hidden", {0.0f, 0.0f, 6.0f}, Vec3{1.0f}, kIgnoreRaycastLayer);
        StaticBox("Far", {0.0f, 0.0f, 8.0f}, Vec3{1.0f});
    }
    std::string FirstHit(float maxDistance, int mask, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        RaycastHit hit;
        if (!world->Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, &hit, maxDistance, mask, q)) return "none";
        return hit.gameObject()->name();
    }
};

TEST_F(RayTest, layer_masks_trigger_option_and_distance_pick_the_first_hit) {
    struct Case {
        float maxDistance;
        int mask;
        QueryTriggerInteraction q;
        const char* expected;
    } cases[] = {
        {100.0f, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, "Zone"},  // triggers count by default
        {100.0f, kDefaultRaycastLayers, QueryTriggerInteraction::Ignore, "Raft"},
        {100.0f, 1 << 9, QueryTriggerInteraction::UseGlobal, "Raft"},
        {100.0f, kDefaultRaycastLayers & ~(1 << 9), QueryTriggerInteraction::Ignore, "Far"},  // layer 2 too
        {100.0f, 1 << kIgnoreRaycastLayer, QueryTriggerInteraction::UseGlobal, "Hidden"},
        {100.0f, kAllLayers & ~1, QueryTriggerInteraction::UseGlobal, "Raft"},          // layer 0 masked out
        {3.0f, 1 << 9, QueryTriggerInteraction::UseGlobal, "none"},                     // raft face at 3.5
        {kInfinity, 1, QueryTriggerInteraction::Ignore, "Far"},
    };
    for (auto& c : cases)
        EXPECT_EQ(FirstHit(c.maxDistance, c.mask, c.q), c.expected) << "mask " << c.mask << " max " << c.maxDistance;
    world->SetQueriesHitTriggers(false);
    EXPECT_EQ(FirstHit(100.0f, kDefaultRaycastLayers), "Raft");
    EXPECT_EQ(FirstHit(100.0f, kDefaultRaycastLayers, QueryTriggerInteraction::Collide), "Zone");
}

TEST_F(RayTest, a_hit_reports_point_normal_distance_and_the_collider) {
    RaycastHit hit;
    ASSERT_TRUE(world->Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}, &hit, 100.0f, 1 << 9));
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
    EXPECT_NEAR(glm::length(hit.point - Vec3{0.0f, 0.0f, 3.5f}), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(hit.normal - Vec3{0.0f, 0.0f, -1.0f}), 0.0f, 1e-3f);
    EXPECT_EQ(hit.collider, scene.Find("Raft")->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody(), nullptr);
}

TEST_F(RayTest, raycast_all_lists_each_collider_once_nearest_first) {
    auto hits = world->RaycastAll({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 100.0f, kAllLayers);
    std::vector<std::string> names;
    for (auto& h : hits) names.push_back(h.gameObject()->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Zone", "Raft", "Hidden", "Far"}));
}

TEST_F(RayTest, a_ray_starting_inside_a_collider_does_not_hit_it) {
    RaycastHit hit;
    ASSERT_TRUE(world->Raycast({0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 1.0f}, &hit, 100.0f, kAllLayers));
    EXPECT_EQ(hit.gameObject()->name(), "Hidden");
    // The same holds for the controller capsule the camera sits in.
    GameObject* player = scene.CreateObject("Player");
    player->transform().SetPosition({0.0f, 0.0f, -3.0f});
    player->AddComponent<CharacterController>();
    ASSERT_TRUE(world->Raycast({0.0f, 0.3f, -3.0f}, {0.0f, 0.0f, 1.0f}, &hit, 100.0f, kAllLayers));
    EXPECT_EQ(hit.gameObject()->name(), "Zone");
    ASSERT_TRUE(world->Raycast({0.0f, 0.3f, -6.0f}, {0.0f, 0.0f, 1.0f}, &hit, 100.0f, kAllLayers));
    EXPECT_EQ(hit.gameObject()->name(), "Player");
}

TEST_F(RayTest, queries_see_objects_moved_or_disabled_since_the_last_step) {
    GameObject* raft = scene.Find("Raft");
    raft->transform().SetPosition({0.0f, 0.0f, 20.0f});
    EXPECT_EQ(FirstHit(100.0f, 1 << 9), "Raft");
    RaycastHit hit;
    world->Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, &hit, 100.0f, 1 << 9);
    EXPECT_NEAR(hit.distance, 19.5f, 1e-3f);
    raft->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(FirstHit(100.0f, 1 << 9), "none");
    raft->GetComponent<BoxCollider>()->SetEnabled(true);
    raft->SetLayer(16);  // a layer toggled by game code takes effect at once
    EXPECT_EQ(FirstHit(100.0f, 1 << 16), "Raft");
    EXPECT_EQ(FirstHit(100.0f, 1 << 9), "none");
}

TEST_F(PhysicsTest, a_ray_against_one_collider_ignores_the_others) {
    GameObject* front = StaticBox("Front", {0.0f, 0.0f, 2.0f}, Vec3{1.0f});
    GameObject* back = StaticBox("Back", {0.0f, 0.0f, 5.0f}, Vec3{1.0f});
    RaycastHit hit;
    ASSERT_TRUE(back->GetComponent<BoxCollider>()->Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, &hit, 10.0f));
    EXPECT_EQ(hit.collider, back->GetComponent<BoxCollider>());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_FALSE(back->GetComponent<BoxCollider>()->Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, &hit, 4.0f));
    EXPECT_FALSE(front->GetComponent<BoxCollider>()->Raycast({0.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, &hit, 10.0f));
}

// The six-ray inside test of a concave mesh: rays from far outside towards the point, against the mesh alone.
TEST_F(PhysicsTest, a_concave_mesh_answers_single_collider_rays_for_points_inside_and_outside) {
    auto cube = std::make_shared<CollisionMesh>();
    for (int i = 0; i < 8; ++i) cube->vertices.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    cube->triangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    GameObject* o = scene.CreateObject("Hull");
    o->transform().SetPosition({3.0f, 0.0f, 0.0f});
    auto* mc = o->AddComponent<MeshCollider>(cube, true);
    StaticBox("Other", {3.0f, 0.0f, 0.0f}, Vec3{10.0f});  // would swallow every ray in a scene query
    mc->SetConvex(false);
    auto inside = [&](Vec3 p) {
        const Vec3 dirs[] = {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
        for (auto& d : dirs)
            if (!mc->Raycast(p - d * 1000.0f, d, nullptr, 1000.0f)) return false;
        return true;
    };
    EXPECT_TRUE(inside({3.5f, 0.5f, -0.5f}));
    EXPECT_FALSE(inside({5.5f, 0.0f, 0.0f}));
    EXPECT_FALSE(inside({3.0f, 1.5f, 0.0f}));
    ColliderBounds b = mc->bounds();
    EXPECT_NEAR(glm::length(b.center - Vec3{3.0f, 0.0f, 0.0f}), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(b.extents - Vec3{1.0f}), 0.0f, 1e-5f);
}

TEST_F(PhysicsTest, a_sphere_cast_finds_the_ground_below_and_skips_what_it_starts_in) {
    Floor();
    GameObject* player = scene.CreateObject("Player");
    player->transform().SetPosition({0.0f, 1.1f, 0.0f});
    player->AddComponent<CharacterController>();
    RaycastHit hit;
    ASSERT_TRUE(world->SphereCast({0.0f, 1.1f, 0.0f}, 0.5f, {0.0f, -1.0f, 0.0f}, &hit, 1.0f, kAllLayers,
                                  QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.gameObject()->name(), "Floor");
    EXPECT_NEAR(hit.distance, 0.6f, 0.01f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    EXPECT_FALSE(world->SphereCast({0.0f, 1.1f, 0.0f}, 0.5f, {0.0f, -1.0f, 0.0f}, &hit, 0.5f, kAllLayers));
    auto around = world->OverlapSphere({0.0f, 0.3f, 0.0f}, 0.4f);
    EXPECT_EQ(around.size(), 2u);  // the floor and the player's capsule
}

}  // namespace
}  // namespace tb::testing

namespace tb::testing {
namespace {

// Only a convex mesh's hull corners are kept for its shape: points inside it, repeated points and a flat mesh
// must leave what queries and bodies meet exactly where the drawn hull is.
TEST_F(PhysicsTest, a_convex_mesh_is_met_at_its_hull_whatever_lies_inside_it) {
    auto cube = std::make_shared<CollisionMesh>();
    for (int i = 0; i < 8; ++i) cube->vertices.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    for (int x = -4; x <= 4; ++x)
        for (int y = -4; y <= 4; ++y)
            for (int z = -4; z <= 4; ++z) cube->vertices.push_back(Vec3{float(x), float(y), float(z)} * 0.2f);
    cube->vertices.insert(cube->vertices.end(), cube->vertices.begin(), cube->vertices.begin() + 8);
    auto flat = std::make_shared<CollisionMesh>();
    for (float x : {-1.0f, 0.0f, 1.0f})
        for (float z : {-1.0f, 0.0f, 1.0f}) flat->vertices.push_back({x, 0.0f, z});

    GameObject* solid = scene.CreateObject("Cube");
    solid->transform().SetPosition({0.0f, 1.0f, 0.0f});
    solid->AddComponent<MeshCollider>(cube, true);
    GameObject* sheet = scene.CreateObject("Sheet");
    sheet->transform().SetPosition({6.0f, 0.0f, 0.0f});
    sheet->AddComponent<MeshCollider>(flat, true);

    struct Case {
        Vec3 from, dir;
        const char* hits;
        float distance;
    } cases[] = {
        {{0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, "Cube", 3.0f},   // top face at y = 2
        {{-5.0f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.0f}, "Cube", 4.0f},  // side face at x = -1
        {{0.9f, 5.0f, 0.9f}, {0.0f, -1.0f, 0.0f}, "Cube", 3.0f},  // near a corner
        {{6.5f, 5.0f, 0.5f}, {0.0f, -1.0f, 0.0f}, "Sheet", 5.0f},
        {{7.5f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, "none", 0.0f},  // past the sheet's edge
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool got = world->Raycast(c.from, c.dir, &hit, 20.0f, kAllLayers);
        EXPECT_EQ(got ? hit.gameObject()->name() : std::string("none"), c.hits) << c.from.x << " " << c.from.z;
        if (got) {
            EXPECT_NEAR(hit.distance, c.distance, 0.02f) << c.from.x << " " << c.from.z;
        }
    }
    // A box let fall on the cube comes to rest on its top face.
    GameObject* box = DynamicBox("Box", {0.0f, 3.0f, 0.0f}, Vec3{0.5f});
    Frames(60);
    EXPECT_NEAR(box->transform().position().y, 2.25f, 0.03f);
}

// The ground sweep of a walker starts inside its own capsule and skips it; one that starts beside another
// walker's capsule and moves into it still meets it.
TEST_F(PhysicsTest, a_sphere_cast_meets_a_character_it_starts_beside) {
    Floor();
    GameObject* other = scene.CreateObject("Other");
    other->transform().SetPosition({0.0f, 1.1f, 0.0f});
    other->AddComponent<CharacterController>();
    struct Case {
        Vec3 from, dir;
        const char* hits;
    } cases[] = {
        {{0.0f, 1.1f, 0.0f}, {0.0f, -1.0f, 0.0f}, "Floor"},   // from its centre: through it to the ground
        {{0.0f, 1.6f, 0.8f}, {0.0f, -1.0f, 0.0f}, "Floor"},   // overlapping its side at the start
        {{-3.0f, 1.1f, 0.0f}, {1.0f, 0.0f, 0.0f}, "Other"},   // from beside it, towards it
        {{-1.05f, 1.1f, 0.0f}, {1.0f, 0.0f, 0.0f}, "Other"},  // a hair apart at the start
        {{0.0f, 4.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, "Other"},   // from above its head
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool got = world->SphereCast(c.from, 0.5f, c.dir, &hit, 5.0f, kAllLayers, QueryTriggerInteraction::Ignore);
        EXPECT_EQ(got ? hit.gameObject()->name() : std::string("none"), c.hits) << c.from.x << " " << c.from.y;
    }
}

}  // namespace
}  // namespace tb::testing

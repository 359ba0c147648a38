/*
 * Checks how floating objects find their buoyancy and how they then behave in the sea. A first
 * frame sets an object up: its collider is sampled into points, close points are merged down to a
 * limit, and the lift is shared among them. Later frames apply that lift and move the object with
 * the current. Other tests cover what interrupts the drift: the end of a lifetime, a trap, an
 * island or a landed hook. The last ones turn the object itself into the hook, which lands on the
 * sea and is pulled in to the player.
 */
#include "ocean/float.h"

#include <cmath>

#include "tests/ocean/debris_fixture.h"

namespace tb::testing {
namespace {

using FloatTest = DebrisScene;

// A box on its own object with the given sampling settings, set up by one frame.
Float* SampledBox(Scene& scene, const Vec3& size, int slices, int limit, float mass = 10.0f) {
    // The box is placed off the origin and tilted, so sampling that ignored the object's own pose
    // would give wrong points or leave it moved.
    GameObject* o = scene.CreateObject("Box");
    o->transform().SetPosition({0.0f, 5.0f, 0.0f});
    o->transform().SetEulerAngles({10.0f, 30.0f, 0.0f});
    o->AddComponent<BoxCollider>(size);
    o->AddComponent<Rigidbody>()->SetMass(mass);
    Float* f = o->AddConfigured<Float>([&](Float& fl) {
        fl.slicesPerAxis = slices;
        fl.voxelsLimit = limit;
    });
    // Set-up happens in the first frame; before it the list of points is not filled.
    scene.Frame(1.0f / 30.0f);
    return f;
}

TEST_F(FloatTest, set_up_samples_the_collider_and_shares_the_lift_between_the_points) {
    // Two slices per axis give 8 points and three give 27, which a limit of 16 merges down to 16.
    // Limits of 1 and 0 merge nothing and leave all 27.
    struct Case {
        int slices, limit;
        size_t points;
    } cases[] = {{2, 16, 8}, {3, 16, 16}, {3, 1, 27}, {3, 0, 27}, {1, 16, 1}};
    for (const Case& c : cases) {
        Float* f = SampledBox(*scene, {1.2f, 0.4f, 0.8f}, c.slices, c.limit);
        ASSERT_EQ(f->voxels.size(), c.points) << c.slices << " slices, limit " << c.limit;
        // A mass of 10 at density 500 takes up 0.02 cubic metres, and that much water weighs 196.2
        // N. Eight points carry 24.525 N each; the total stays the same however many points there
        // are.
        const float lift = 1000.0f * 9.81f * (10.0f / 500.0f);
        EXPECT_NEAR(f->localArchimedesForce.y, lift / static_cast<float>(c.points), 1e-3f);
        // Half the height of one cell: a box 0.4 high cut into two slices gives 0.1.
        EXPECT_NEAR(f->voxelHalfHeight, 0.4f / (2.0f * static_cast<float>(c.slices)), 1e-5f);
        // Sampling happens in the object's own frame: the pose it was created with comes back.
        EXPECT_NEAR(f->transform().position().y, 5.0f, 0.1f);
        scene->Destroy(&f->gameObject());
    }
}

// The centres lie a quarter of the size from the middle, at 0.3, 0.1 and 0.2. The index is 4x + 2y
// + z, so point 1 differs from point 0 in z, point 2 in y and point 4 in x.
TEST_F(FloatTest, two_slices_give_the_octant_centres_in_local_coordinates) {
    Float* f = SampledBox(*scene, {1.2f, 0.4f, 0.8f}, 2, 16);
    ASSERT_EQ(f->voxels.size(), 8u);
    // x outermost, z innermost.
    EXPECT_NEAR(f->voxels[0].x, -0.3f, 1e-4f);
    EXPECT_NEAR(f->voxels[0].y, -0.1f, 1e-4f);
    EXPECT_NEAR(f->voxels[0].z, -0.2f, 1e-4f);
    EXPECT_NEAR(f->voxels[1].z, 0.2f, 1e-4f);
    EXPECT_NEAR(f->voxels[2].y, 0.1f, 1e-4f);
    EXPECT_NEAR(f->voxels[4].x, 0.3f, 1e-4f);
}

TEST_F(FloatTest, an_object_without_collider_or_body_gets_both) {
    GameObject* o = scene->CreateObject("Bare");
    o->transform().SetPosition({0.0f, 3.0f, 0.0f});
    Float* f = o->AddComponent<Float>();
    scene->Frame(1.0f / 30.0f);
    EXPECT_NE(o->GetComponent<BoxCollider>(), nullptr);
    EXPECT_NE(o->GetComponent<Rigidbody>(), nullptr);
    EXPECT_TRUE(f->isMeshCollider);
    // Eight points are what two slices per axis give, so the collider added here was sampled as
    // well.
    EXPECT_EQ(f->voxels.size(), 8u);
}

TEST_F(FloatTest, welding_merges_the_first_closest_pair_in_scan_order) {
    std::vector<Vec3> pts{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {10, 0, 0}};
    int a = -1, b = -1;
    // The pairs 0-1 and 1-2 are equally close; the first one found is kept, which makes the result
    // repeatable.
    Float::FindClosestPoints(pts, a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // The merged pair is taken out and its midpoint goes to the end, so the order changes: 0, 1,
    // 2, 10 becomes 2, 10, 0.5.
    Float::WeldPoints(pts, 3);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[0], (Vec3{2, 0, 0}));
    EXPECT_EQ(pts[1], (Vec3{10, 0, 0}));
    EXPECT_EQ(pts[2], (Vec3{0.5f, 0, 0}));

    std::vector<Vec3> two{{0, 0, 0}, {1, 0, 0}};
    // A limit of 1 is below what welding works with, so the two points stay as they are.
    Float::WeldPoints(two, 1);
    EXPECT_EQ(two.size(), 2u);
}

TEST_F(FloatTest, a_point_inside_a_concave_mesh_is_hit_from_all_six_sides) {
    // A unit cube as a triangle mesh.
    auto mesh = std::make_shared<CollisionMesh>();
    // The three lowest bits of the index pick the side on x, y and z: corner 5 is at +x, -y, +z.
    // The triangle list relies on this numbering.
    for (int i = 0; i < 8; ++i)
        mesh->vertices.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    mesh->triangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    GameObject* o = scene->CreateObject("Mesh");
    auto* c = o->AddComponent<MeshCollider>(mesh, false);
    EXPECT_TRUE(Float::PointIsInsideMeshCollider(*c, {0.1f, -0.2f, 0.3f}));
    EXPECT_FALSE(Float::PointIsInsideMeshCollider(*c, {0.9f, 0.0f, 0.0f}));
}

TEST_F(FloatTest, the_lift_of_a_point_grows_with_the_root_of_its_submerged_share) {
    // One point at the centre of a 0.4 m cube: its cell spans y +- 0.2. Gravity off, so one step's change of
    // velocity is the lift alone: g x (water density / density) x sqrt(share) x dt.
    struct Case {
        float y, share;
    } cases[] = {{-0.5f, 1.0f}, {-0.2f, 1.0f}, {0.0f, 0.5f}, {0.1f, 0.25f}, {0.2f, 0.0f}, {0.5f, 0.0f}};
    for (const Case& c : cases) {
        GameObject* o = scene->CreateObject("Cube");
        o->transform().SetPosition({0.0f, c.y, 0.0f});
        o->AddComponent<BoxCollider>(Vec3{0.4f});
        auto* rb = o->AddComponent<Rigidbody>();
        rb->SetMass(16.0f);
        rb->SetUseGravity(false);
        o->AddConfigured<Float>([](Float& f) { f.slicesPerAxis = 1; });
        scene->Frame(0.02f);
        EXPECT_NEAR(rb->velocity().y, 9.81f * 2.0f * std::sqrt(c.share) * 0.02f, 1e-4f) << "at y " << c.y;
        scene->Destroy(o);
        // A frame of no length completes the removal without advancing the time.
        scene->Frame(0.0f);
    }
}

TEST_F(FloatTest, concave_sampling_keeps_the_points_inside_the_mesh_and_restores_its_convex_flag) {
    // The mesh fills only the lower half of the box: the four upper samples fall outside it.
    auto mesh = std::make_shared<CollisionMesh>();
    for (int i = 0; i < 8; ++i)
        mesh->vertices.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.0f : -0.5f, i & 4 ? 0.5f : -0.5f});
    mesh->triangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    GameObject* o = scene->CreateObject("Hull");
    o->transform().SetPosition({3.0f, 4.0f, 0.0f});
    o->AddComponent<BoxCollider>(Vec3{1.0f});
    // Starts out convex, although the sampling has to test against the real triangles. The last
    // check makes sure that the flag is back to true afterwards.
    auto* mc = o->AddComponent<MeshCollider>(mesh, true);
    o->AddComponent<Rigidbody>()->SetUseGravity(false);
    Float* f = o->AddConfigured<Float>([](Float& fl) { fl.isConcave = true; });
    scene->Frame(1.0f / 30.0f);
    // Two slices put the samples at y = -0.25 and +0.25, and the mesh ends at y = 0, so only the
    // four lower ones remain.
    ASSERT_EQ(f->voxels.size(), 4u);
    for (const Vec3& v : f->voxels) EXPECT_LT(v.y, 0.0f);
    EXPECT_TRUE(mc->convex());
}

TEST_F(FloatTest, every_authored_kind_settles_at_the_surface_and_stays_there) {
    RegisterKinds();
    for (const auto& k : kinds) {
        GameObject* o = Spawn(k.name, {0.0f, 0.6f, 0.0f});
        // Without drift the piece stays in place, and only its rise and fall are measured.
        o->GetComponent<Float>()->speed = 0.0f;
        Run(8.0f);
        float low = 1e9f, high = -1e9f;
        // After 8 s of settling, three seconds of frames record the highest and lowest position. A
        // piece that still swings evenly about the surface would pass the height limits but fail
        // the one on their difference.
        for (int i = 0; i < 90; ++i) {
            scene->Frame(1.0f / 30.0f);
            float y = o->transform().position().y;
            low = std::min(low, y);
            high = std::max(high, y);
        }
        EXPECT_GT(low, -0.12f) << k.name;
        EXPECT_LT(high, 0.12f) << k.name;
        EXPECT_LT(high - low, 0.02f) << k.name << " still bobs";
        EXPECT_LT(std::abs(o->GetComponent<Rigidbody>()->velocity().y), 0.05f) << k.name;
        scene->Destroy(o);
        scene->Frame(1.0f / 30.0f);
    }
}

TEST_F(FloatTest, a_half_dense_plank_floats_with_its_centre_on_the_waterline) {
    // At half the density of water the greatest possible lift is twice the weight, so the plank is
    // carried when half of that lift acts.
    GameObject* o = Spawn("Wood", {0.0f, 0.5f, 0.0f});
    o->GetComponent<Float>()->speed = 0.0f;
    Run(10.0f);
    EXPECT_NEAR(o->transform().position().y, 0.0f, 0.02f);
    // Level, not capsized.
    EXPECT_GT(o->transform().up().y, 0.98f);
}

TEST_F(FloatTest, debris_drifts_along_the_current_at_its_speed) {
    GameObject* o = Spawn("Wood", {0.0f, 0.0f, 0.0f});
    const float speed = o->GetComponent<Float>()->speed;
    ASSERT_GT(speed, 0.0f);
    // The first two seconds are left out, as the plank is still settling and gathering speed.
    Run(2.0f);
    Vec3 start = o->transform().position();
    Run(10.0f);
    Vec3 moved = o->transform().position() - start;
    // The current runs diagonally between +x and +z, so each axis gets the distance divided by the
    // root of 2: at 1 m/s for 10 s, about 7.07 m.
    const float along = speed * 10.0f / std::sqrt(2.0f);
    EXPECT_NEAR(moved.x, along, 0.1f);
    EXPECT_NEAR(moved.z, along, 0.1f);
}

TEST_F(FloatTest, debris_is_removed_once_its_lifetime_is_over_but_the_hook_is_not) {
    RegisterKinds();
    GameObject* t = scene->LoadTemplate("FloatItems/Wood");
    ASSERT_FLOAT_EQ(t->GetComponent<Float>()->lifeTime, 120.0f);
    // Changed on the template before copying, so the plank and the hook both start with 3 s and
    // differ only in the hook flag.
    t->GetComponent<Float>()->lifeTime = 3.0f;
    // A Ref turns false once its object is destroyed, so it can still be asked afterwards, unlike
    // a plain pointer.
    Ref<GameObject> plank = scene->Instantiate(*t, Vec3{0.0f}, Quat{1, 0, 0, 0});
    Ref<GameObject> hook = scene->Instantiate(*t, Vec3{5.0f, 0.0f, 0.0f}, Quat{1, 0, 0, 0});
    hook->GetComponent<Float>()->itHook = true;
    Run(2.9f);
    EXPECT_TRUE(plank);
    Run(0.2f);
    EXPECT_FALSE(plank);
    EXPECT_TRUE(hook);
}

TEST_F(FloatTest, a_trap_holds_debris_afloat_and_an_island_beaches_it_until_the_contact_ends) {
    // Both holders stop the drift and the ageing. A trap leaves the lift working, so the piece
    // stays near the surface; on an island it sinks, and its body is still kinematic after the
    // contact ends.
    struct Case {
        const char* tag;
        bool stillFloats;       // buoyancy goes on while held
        bool kinematicAfterwards;
    };
    for (const Case& c : {Case{"Trap", true, false}, Case{"Island", false, true}}) {
        SCOPED_TRACE(c.tag);
        GameObject* holder = scene->CreateObject(c.tag);
        holder->SetTag(c.tag);
        // Tall, so that a beached piece, which no longer floats, cannot sink out of it.
        holder->AddComponent<BoxCollider>(Vec3{2.0f, 200.0f, 2.0f})->SetTrigger(true);
        GameObject* o = Spawn("Wood", {0.0f, 0.0f, 0.0f});
        Float* f = o->GetComponent<Float>();
        Run(1.0f);
        const bool held = std::string(c.tag) == "Trap" ? f->isTrap : f->onIsland;
        ASSERT_TRUE(held);
        float age = f->timeToLive;
        float x = o->transform().position().x;
        Run(2.0f);
        EXPECT_FLOAT_EQ(f->timeToLive, age);  // no ageing
        EXPECT_NEAR(o->transform().position().x, x, 1e-3f);  // no drifting
        if (c.stillFloats)
            EXPECT_GT(o->transform().position().y, -0.3f);
        else
            EXPECT_LT(o->transform().position().y, -1.0f);
        // Moving the holder 50 m away ends the contact without destroying anything.
        holder->transform().SetPosition({50.0f, 0.0f, 0.0f});
        Run(1.0f);
        EXPECT_FALSE(f->isTrap);
        EXPECT_FALSE(f->onIsland);
        EXPECT_EQ(o->GetComponent<Rigidbody>()->isKinematic(), c.kinematicAfterwards);
        // The age goes on from where it stopped: one more second must add at least 0.9 s to the
        // value read while held.
        EXPECT_GT(f->timeToLive, age + 0.9f);
        EXPECT_GT(o->transform().position().x, x + 0.3f);
        scene->Destroy(o);
        scene->Destroy(holder);
        scene->Frame(1.0f / 30.0f);
    }
}

TEST_F(FloatTest, a_solid_island_beaches_debris_until_the_contact_ends) {
    // A beach level with the sea: a plank dropped on it lands and rests there.
    GameObject* island = scene->CreateObject("Island");
    island->SetTag("Island");
    island->transform().SetPosition({0.0f, -1.0f, 0.0f});
    // The box is 2 m high about y = -1, so its top is level with the sea. It is solid, unlike the
    // trigger in the test before, so the plank must notice an ordinary collision as well.
    island->AddComponent<BoxCollider>(Vec3{6.0f, 2.0f, 6.0f});
    GameObject* o = Spawn("Wood", {0.0f, 0.3f, 0.0f});
    Float* f = o->GetComponent<Float>();
    Run(1.0f);
    ASSERT_TRUE(f->onIsland);
    const float x = o->transform().position().x;
    Run(1.0f);
    EXPECT_NEAR(o->transform().position().x, x, 1e-3f);  // beached: no drifting
    island->transform().SetPosition({50.0f, -1.0f, 0.0f});
    Run(1.0f);
    EXPECT_FALSE(f->onIsland);
    // The body stays kinematic after the contact, yet the next check expects the plank to drift,
    // so that movement cannot depend on forces.
    EXPECT_TRUE(o->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_GT(o->transform().position().x, x + 0.3f);  // drifting again
}

// A landed hook: a kinematic trigger tagged "Hook", as the hook becomes when it lands on the raft.
GameObject* LandedHook(Scene& scene, const Vec3& at) {
    GameObject* hook = scene.CreateObject("Hook");
    hook->SetTag("Hook");
    hook->transform().SetPosition(at);
    hook->AddComponent<SphereCollider>(0.3f)->SetTrigger(true);
    // Kinematic, so neither gravity nor the touching debris moves the hook while the tests run.
    hook->AddComponent<Rigidbody>()->SetKinematic(true);
    return hook;
}

TEST_F(FloatTest, debris_touching_a_landed_hook_rides_on_it_and_counts_for_the_first_catch) {
    PrefsStore::SetInt("Quest", 1);
    PrefsStore::SetInt("QuestProgress", 1);
    auto* dm = scene->CreateObject("Dialogue")->AddComponent<DialogueManager>();
    GameObject* hook = LandedHook(*scene, {1.5f, 0.0f, 1.5f});
    // The current runs along the diagonal from the origin, so the plank drifts straight to the
    // hook at (1.5, 1.5).
    GameObject* o = Spawn("Wood", {0.0f, 0.0f, 0.0f});
    Run(5.0f);
    ASSERT_EQ(o->parent(), hook);
    EXPECT_FALSE(o->GetComponent<Float>()->enabled());
    EXPECT_TRUE(o->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_TRUE(o->GetComponent<Collider>()->isTrigger());
    // The plank is placed at a fixed offset from the hook. With the hook moved to x = -3 it must
    // therefore be found at -3.1.
    EXPECT_NEAR(o->transform().localPosition().x, -0.1f, 1e-5f);
    EXPECT_EQ(dm->QuestProgress(), 2);
    // It goes where the hook goes.
    hook->transform().SetPosition({-3.0f, 0.0f, 0.0f});
    Run(0.5f);
    EXPECT_NEAR(o->transform().position().x, -3.1f, 1e-3f);
}

TEST_F(FloatTest, a_water_bomb_drifts_past_the_hook_and_an_untagged_object_holds_nothing) {
    LandedHook(*scene, {1.5f, 0.0f, 1.5f});
    GameObject* notHook = scene->CreateObject("Buoy");
    notHook->transform().SetPosition({1.5f, 0.0f, -1.5f});
    notHook->AddComponent<SphereCollider>(0.3f)->SetTrigger(true);
    notHook->AddComponent<Rigidbody>()->SetKinematic(true);
    GameObject* bomb = Spawn("Wood", {0.0f, 0.0f, 0.0f});
    bomb->GetComponent<Float>()->itBomb = true;
    // Lies right on the untagged buoy with no speed of its own, so it touches it for the whole run
    // and still must not be attached.
    GameObject* plank = Spawn("Wood", {1.5f, 0.0f, -1.5f});
    plank->GetComponent<Float>()->speed = 0.0f;
    Run(5.0f);
    EXPECT_EQ(bomb->parent(), nullptr);
    EXPECT_TRUE(bomb->GetComponent<Float>()->enabled());
    // The hook is at 1.5, so a bomb beyond 2 has passed it without being held.
    EXPECT_GT(bomb->transform().position().x, 2.0f);
    EXPECT_EQ(plank->parent(), nullptr);
}

TEST_F(FloatTest, a_landed_hook_comes_home_at_the_pull_speed) {
    struct Case {
        // Without the auto hook the speed is `hookSpeed`: 7 gives 7 m/s and 0 leaves the hook
        // lying. With it the hook comes in at 5 m/s even when `hookSpeed` is 0.
        int autoHook, hookSpeed;
        float metresPerSecond;
    } cases[] = {{0, 7, 7.0f}, {0, 0, 0.0f}, {1, 0, 5.0f}};
    for (const Case& c : cases) {
        PrefsStore::SetInt("AutoHook", c.autoHook);
        // This value is static and shared by every Float, so each case sets it before its hook is
        // made.
        Float::hookSpeed = c.hookSpeed;
        // The sea surface the hook lands on.
        GameObject* sea = scene->CreateObject("Sea");
        sea->SetLayer(4);
        // The surface is at y = 0 and runs from z = -10 to 50, so the hook stays above it while it
        // is drawn in from z = 20.
        sea->transform().SetPosition({0.0f, -0.1f, 20.0f});
        sea->AddComponent<BoxCollider>(Vec3{10.0f, 0.2f, 60.0f})->SetTrigger(true);
        GameObject* hook = Spawn("Wood", {0.0f, 0.0f, 20.0f});
        Float* f = hook->GetComponent<Float>();
        f->itHook = true;
        Run(0.2f);
        ASSERT_TRUE(f->isHooked);
        EXPECT_EQ(hook->tag(), "Hook");
        EXPECT_FLOAT_EQ(f->speed, 5.0f);
        float before = glm::distance(hook->transform().position(), player->transform().position());
        // Over exactly one second the distance closed equals the speed in metres per second.
        Run(1.0f);
        float after = glm::distance(hook->transform().position(), player->transform().position());
        EXPECT_NEAR(before - after, c.metresPerSecond, 0.3f) << "auto " << c.autoHook << " speed " << c.hookSpeed;
        scene->Destroy(hook);
        scene->Destroy(sea);
        scene->Frame(1.0f / 30.0f);
    }
}

TEST_F(FloatTest, a_hook_is_gone_once_it_reaches_the_player) {
    Float::hookSpeed = 7;
    GameObject* sea = scene->CreateObject("Sea");
    sea->SetLayer(4);
    sea->transform().SetPosition({0.0f, -0.1f, 0.0f});
    sea->AddComponent<BoxCollider>(Vec3{20.0f, 0.2f, 20.0f})->SetTrigger(true);
    // Starting 4 m out at 7 m/s, the hook needs well under a second to come in, less than the time
    // run below.
    Ref<GameObject> hook = Spawn("Wood", {0.0f, 0.0f, 4.0f});
    hook->GetComponent<Float>()->itHook = true;
    Run(0.3f);
    ASSERT_TRUE(hook->GetComponent<Float>()->isHooked);
    Run(1.0f);
    EXPECT_FALSE(hook);
}

TEST_F(FloatTest, a_flying_hook_high_above_the_sea_does_not_land) {
    GameObject* sea = scene->CreateObject("Sea");
    sea->SetLayer(4);
    // The box reaches up to y = 1, so the hook at 0.8 is inside the trigger but well above the
    // waterline at 0. Touching the sea's collider is not enough to land.
    sea->AddComponent<BoxCollider>(Vec3{20.0f, 2.0f, 20.0f})->SetTrigger(true);
    GameObject* hook = Spawn("Wood", {0.0f, 0.8f, 0.0f});
    Float* f = hook->GetComponent<Float>();
    f->itHook = true;
    // Without gravity the hook stays at its height, so the short run tests that height and not a
    // fall into the water.
    hook->GetComponent<Rigidbody>()->SetUseGravity(false);
    Run(0.1f);
    EXPECT_FALSE(f->isHooked);
    EXPECT_NE(hook->tag(), "Hook");
}

}  // namespace
}  // namespace tb::testing

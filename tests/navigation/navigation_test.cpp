// The navigation mesh and its agents on two separate flat islands.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "tests/support/temp_dir.h"
#include "core/scene.h"
#include "core/time.h"
#include "platform/files.h"
#include "platform/navigation.h"

namespace tb {
namespace {

// Thirty steps make one second, so an agent at 3 m/s covers 0.1 m a frame.
constexpr float kFrame = 1.0f / 30.0f;

// A square grid of `size` metres at height `y`, centred on (cx, cz); walkable side up.
void AddIsland(NavMeshGeometry& g, float cx, float cz, float size, float y, uint8_t area = 0) {
    // Eight cells a side give 81 vertices and 128 triangles; on a 20 m island each cell is 2.5 m
    // wide.
    const int n = 8;
    std::vector<Vec3> v;
    std::vector<uint32_t> t;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) v.emplace_back(cx + size * (i / float(n) - 0.5f), y, cz + size * (j / float(n) - 0.5f));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // A row holds n + 1 = 9 vertices, so the first cell has a = 0, b = 1, d = 9 and c =
            // 10: d and c lie one row further along z.
            uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            t.insert(t.end(), {a, d, c, a, c, b});  // cross(b - a, c - a) points up
        }
    // The vertices are already in world space, hence the identity matrix.
    g.Add(v, t, Mat4(1.0f), area);
}

// The islands span x from -10 to 10 and from 30 to 50, with 20 m of sea between. Each call yields
// identical geometry, which the cache tests rely on to get the same hash again.
NavMeshGeometry TwoIslands() {
    NavMeshGeometry g;
    AddIsland(g, 0, 0, 20, 1);
    AddIsland(g, 40, 0, 20, 1);
    return g;
}

// Every test bakes the two islands into a data folder of its own and keeps the result in `stats`
// as the yardstick for later loads.
class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        dataDir = std::filesystem::temp_directory_path() /
                  ("tb-nav-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an earlier run would let the first SetGeometry load instead of bake. The
        // folder also has to be set before that call, since the cache is written there.
        std::filesystem::remove_all(dataDir);
        files::SetDataDir(dataDir.string());
        nav = scene.AddSystem(CreateNavigationSystem());
        stats = nav->SetGeometry(TwoIslands());
    }
    void TearDown() override { std::filesystem::remove_all(dataDir); }
    // The position is set before the agent is added, so the agent starts from there and not from
    // the origin.
    NavMeshAgent* AgentAt(Vec3 p) {
        GameObject* o = scene.CreateObject("Boar");
        o->transform().SetPosition(p);
        return o->AddComponent<NavMeshAgent>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kFrame);
    }
    // Leaves height out, as an agent on the mesh may stand up to a quarter of a metre off the
    // island's true height.
    static float Flat(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

    std::filesystem::path dataDir;
    Scene scene;
    NavigationSystem* nav = nullptr;
    NavMeshBuildStats stats;
};

TEST_F(NavigationTest, an_agent_walks_to_a_point_on_its_own_island_at_its_speed_and_faces_its_way) {
    ASSERT_TRUE(nav->navMesh().ready());
    EXPECT_GT(stats.polygons, 0);
    NavMeshAgent* a = AgentAt({-6, 1.3f, -6});
    ASSERT_TRUE(a->isOnNavMesh());
    EXPECT_NEAR(a->transform().position().y, 1.0f, 0.25f);  // put down on the mesh
    a->speed = 3.0f;
    Vec3 goal(6, 1, 5);
    ASSERT_TRUE(a->SetDestination(goal));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
    // Length of the path still ahead: at the start the straight line from (-6, -6) to (6, 5),
    // sqrt(144 + 121) = 16.3 m.
    float total = a->remainingDistance();
    EXPECT_NEAR(total, Flat({-6, 0, -6}, goal), 0.3f);
    Frames(30);  // one second: 3 m along the way
    EXPECT_NEAR(total - a->remainingDistance(), 3.0f, 0.15f);
    EXPECT_NEAR(glm::length(a->velocity()), 3.0f, 0.1f);
    Vec3 dir = glm::normalize(Vec3(goal.x + 6, 0, goal.z + 6));
    // A dot product above 0.95 allows about 18 degrees between the agent's facing and the straight
    // way to the goal.
    EXPECT_GT(glm::dot(a->transform().forward(), dir), 0.95f);
    // 180 frames in all are 6 s, enough for 18 m at 3 m/s, so the agent has arrived and come to
    // rest.
    Frames(150);  // 16.3 m in all
    EXPECT_LT(Flat(a->transform().position(), goal), 0.05f);
    EXPECT_NEAR(a->remainingDistance(), 0.0f, 0.05f);
    EXPECT_NEAR(glm::length(a->velocity()), 0.0f, 1e-4f);
}

TEST_F(NavigationTest, a_point_on_the_other_island_gives_a_partial_path_to_the_nearest_shore) {
    NavMeshAgent* a = AgentAt({0, 1, 0});
    NavMeshPath path;
    // An unreachable goal still returns true; only the status tells a partial path from a complete
    // one. The island ends at x = 10, and the bounds of 8 and 10 leave room for a mesh border
    // lying somewhat inside the edge.
    ASSERT_TRUE(a->CalculatePath({40, 1, 0}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
    ASSERT_FALSE(path.corners.empty());
    EXPECT_LT(path.corners.back().x, 10.0f);  // ends on this island's eastern shore
    EXPECT_GT(path.corners.back().x, 8.0f);

    ASSERT_TRUE(a->CalculatePath({5, 1, -5}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);

    // Walking a partial path stops at the shore.
    ASSERT_TRUE(a->SetDestination({40, 1, 0}));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);
    Frames(150);
    EXPECT_GT(a->transform().position().x, 8.0f);
    EXPECT_LT(a->transform().position().x, 10.0f);
}

TEST_F(NavigationTest, the_nearest_point_within_a_radius_lands_on_the_mesh_and_nothing_is_found_beyond_it) {
    const NavMesh& m = nav->navMesh();
    NavMeshHit hit;
    // The point hangs 3 m over the ground at height 1, so a radius of 5 finds it and the 2 tried
    // below does not. The last argument is a mask of areas, 1 being the bit of area 0.
    ASSERT_TRUE(m.SamplePosition({3, 4, 2}, hit, 5.0f, 1));
    EXPECT_NEAR(hit.position.x, 3.0f, 0.3f);
    EXPECT_NEAR(hit.position.z, 2.0f, 0.3f);
    EXPECT_NEAR(hit.position.y, 1.0f, 0.25f);
    EXPECT_NEAR(hit.distance, 3.0f, 0.3f);
    EXPECT_EQ(hit.mask, 1);

    EXPECT_FALSE(m.SamplePosition({3, 4, 2}, hit, 2.0f, 1));      // 3 m above: out of reach
    EXPECT_FALSE(m.SamplePosition({20, 1, 0}, hit, 5.0f, 1));     // the sea between the islands
    // A failed search clears the flag, even though the same `hit` held a found point before.
    EXPECT_FALSE(hit.hit);
    ASSERT_TRUE(m.SamplePosition({13, 1, 0}, hit, 5.0f, 1));      // near the shore: pulled onto it
    EXPECT_LT(hit.position.x, 10.0f);
    EXPECT_FALSE(m.SamplePosition({3, 1, 2}, hit, 5.0f, 1 << 3));  // no polygon of area 3
}

// The second island has area 2, so its bit is 1 << 2 = 4. Its centre lies 20 m from the nearest
// ground of area 0, far beyond the 2 m radius, so a mask of 1 finds nothing there.
TEST_F(NavigationTest, areas_are_kept_apart_by_the_mask) {
    NavMeshGeometry g;
    AddIsland(g, 0, 0, 20, 1, 0);
    AddIsland(g, 0, 30, 20, 1, 2);
    // Replaces the two islands baked in SetUp.
    nav->SetGeometry(g);
    NavMeshHit hit;
    EXPECT_TRUE(nav->navMesh().SamplePosition({0, 1, 30}, hit, 2.0f, 1 << 2));
    EXPECT_EQ(hit.mask, 1 << 2);
    EXPECT_FALSE(nav->navMesh().SamplePosition({0, 1, 30}, hit, 2.0f, 1));
    EXPECT_TRUE(nav->navMesh().SamplePosition({0, 1, 30}, hit, 2.0f, kAllAreas));
}

TEST_F(NavigationTest, the_bake_is_cached_in_the_data_folder_and_the_same_geometry_is_not_baked_again) {
    EXPECT_FALSE(stats.fromCache);
    EXPECT_TRUE(std::filesystem::exists(stats.cachePath));
    // The same system given the same geometry again reports it as unchanged; a second system, as
    // below, has nothing loaded yet and takes the bake from the file.
    EXPECT_EQ(nav->SetGeometry(TwoIslands()).unchanged, true);

    Scene other;
    auto* nav2 = other.AddSystem(CreateNavigationSystem());
    NavMeshBuildStats s2 = nav2->SetGeometry(TwoIslands());
    EXPECT_TRUE(s2.fromCache);
    EXPECT_EQ(s2.polygons, stats.polygons);
    NavMeshHit hit;
    // Finding the far island shows that the loaded mesh is usable, beyond the matching polygon
    // count.
    EXPECT_TRUE(nav2->navMesh().SamplePosition({40, 1, 0}, hit, 1.0f));

    NavMeshGeometry moved = TwoIslands();
    // Half a metre on a single vertex is enough to change the hash and force a new bake.
    moved.vertices[0].y += 0.5f;
    NavMeshBuildStats s3 = nav2->SetGeometry(moved);
    EXPECT_FALSE(s3.fromCache);
    EXPECT_NE(s3.hash, s2.hash);

    // A damaged cache file is baked over.
    ASSERT_TRUE(files::WriteFileAtomic(stats.cachePath, "garbage"));
    Scene third;
    auto* nav3 = third.AddSystem(CreateNavigationSystem());
    NavMeshBuildStats s4 = nav3->SetGeometry(TwoIslands());
    EXPECT_FALSE(s4.fromCache);
    EXPECT_EQ(s4.polygons, stats.polygons);
}

TEST_F(NavigationTest, an_agent_stops_at_its_stopping_distance_and_stands_while_stopped_or_without_speed) {
    NavMeshAgent* a = AgentAt({-8, 1, 0});
    // The goal is 16 m away; stopping 2 m short of x = 8 leaves the agent at x = 6.
    a->stoppingDistance = 2.0f;
    ASSERT_TRUE(a->SetDestination({8, 1, 0}));
    Frames(180);
    EXPECT_NEAR(a->transform().position().x, 6.0f, 0.05f);
    EXPECT_NEAR(a->remainingDistance(), 2.0f, 0.05f);

    // Without a stopping distance the agent has 2 m left to walk, so from here on just one thing
    // at a time holds it at x = 6: isStopped, then a speed of 0, then being disabled.
    a->stoppingDistance = 0;
    a->isStopped = true;
    Frames(10);
    EXPECT_NEAR(a->transform().position().x, 6.0f, 0.05f);
    a->isStopped = false;
    a->speed = 0;
    Frames(10);
    EXPECT_NEAR(a->transform().position().x, 6.0f, 0.05f);
    a->speed = 3.5f;
    a->SetEnabled(false);
    Frames(10);
    EXPECT_NEAR(a->transform().position().x, 6.0f, 0.05f);
    a->SetEnabled(true);
    // The goal is given anew after the agent is switched back on; at 3.5 m/s one second is ample
    // for the last 2 m.
    ASSERT_TRUE(a->SetDestination({8, 1, 0}));
    Frames(30);
    EXPECT_NEAR(a->transform().position().x, 8.0f, 0.05f);
}

TEST_F(NavigationTest, an_agent_off_the_mesh_takes_no_destination_and_one_moved_by_hand_walks_on_from_there) {
    // Halfway between the islands, 10 m from either shore, so there is no mesh to put the agent
    // on.
    NavMeshAgent* lost = AgentAt({20, 1, 0});
    EXPECT_FALSE(lost->isOnNavMesh());
    EXPECT_FALSE(lost->SetDestination({0, 1, 0}));
    EXPECT_FALSE(lost->hasPath());

    NavMeshAgent* a = AgentAt({-8, 1, -8});
    ASSERT_TRUE(a->SetDestination({-8, 1, 8}));
    // Lets the agent get under way first, so the jump has to be noticed in the middle of a walk.
    // It must then still head for the old goal, without a new SetDestination.
    Frames(10);
    a->transform().SetPosition({5, 1, -8});  // teleported: 20.6 m from the goal now
    Frames(200);
    EXPECT_LT(Flat(a->transform().position(), {-8, 1, 8}), 0.05f);
}

TEST_F(NavigationTest, a_copied_agent_walks_on_its_own) {
    GameObject* tmpl = scene.CreateTemplate("Test/Rabbit");
    // The speed set on the template has to reach the copies: one second at 2 m/s takes the first
    // from z = 0 to z = 2, while the second, given no goal, stays put.
    tmpl->AddComponent<NavMeshAgent>()->speed = 2.0f;
    GameObject* a = scene.Instantiate(*tmpl, Vec3(-5, 1, 0), Quat(1, 0, 0, 0));
    GameObject* b = scene.Instantiate(*tmpl, Vec3(5, 1, 0), Quat(1, 0, 0, 0));
    // Only the two copies count, not the template's own agent.
    EXPECT_EQ(nav->agentCount(), 2);
    ASSERT_TRUE(a->GetComponent<NavMeshAgent>()->SetDestination({-5, 1, 6}));
    Frames(30);
    EXPECT_NEAR(a->transform().position().z, 2.0f, 0.1f);
    EXPECT_NEAR(b->transform().position().z, 0.0f, 1e-4f);
    scene.Destroy(a);
    Frames(1);
    EXPECT_EQ(nav->agentCount(), 1);
}

// A system whose life ends while it stays in memory: what its agents see from the start of its destructor.
class EndingNavigationSystem : public NavigationSystem {
public:
    // Makes the inherited call reachable from the test. The object itself stays in the scene, so
    // its agent count can still be read afterwards.
    void End() { EndLife(); }
};

TEST(NavigationLifetime, agents_whose_system_has_gone_take_no_destination_and_no_longer_reach_it) {
    Time::Reset();
    tb::testing::TempDir temp("tb-nav-lifetime");
    files::SetDataDir(temp.path().string());
    Scene scene;
    auto* nav = scene.AddSystem(std::make_unique<EndingNavigationSystem>());
    nav->SetGeometry(TwoIslands(), false);
    GameObject* boar = scene.CreateObject("Boar");
    auto* a = boar->AddComponent<NavMeshAgent>();
    auto* idle = scene.CreateObject("Idle")->AddComponent<NavMeshAgent>();
    // Switched off while the system lives, so that switching it on again after End is its first
    // attempt to reach a system that has gone.
    idle->SetEnabled(false);
    ASSERT_TRUE(a->SetDestination({5, 1, 5}));
    nav->End();
    EXPECT_FALSE(a->SetDestination({-5, 1, -5}));
    NavMeshPath path;
    EXPECT_FALSE(a->CalculatePath({-5, 1, -5}, path));
    EXPECT_FALSE(a->Warp({0, 1, 0}));
    idle->SetEnabled(true);
    a->SetEnabled(false);  // would hand its state back to the system
    // The agents have changed places, one switched on and one off, and the system's count is still
    // the one boar it had when End ran.
    EXPECT_EQ(nav->agentCount(), 1);
}

// ------------------------------------------------------------------------------------------ damaged caches

// The cache's trailing checksum, computed here on its own: FNV-1a 64 over every byte before it.
uint64_t Fnv1a(const std::string& s, size_t n) {
    // The start value and the multiplier must be the ones the cache itself is written with;
    // otherwise the resealed files would fail on their checksum and never reach the checks they
    // are meant for.
    uint64_t h = 1469598103934665603ull;
    // The cast keeps bytes from 0x80 up from being sign-extended, which would flip the upper bits
    // of the hash.
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(s[i])) * 1099511628211ull;
    return h;
}
// Overwrites the last 8 bytes with the sum of all before them. On a shortened file these are
// whatever bytes now stand last, so the sum fits and only the length is wrong. Anything under 8
// bytes has no room for a sum and is left alone.
void Reseal(std::string& s) {
    if (s.size() < 8) return;
    uint64_t h = Fnv1a(s, s.size() - 8);
    std::memcpy(s.data() + s.size() - 8, &h, 8);
}
// Rewrites one count of the first tile's Detour header (0: polygons, 1: vertices, 2: links). The header starts
// with its magic, "DNAV" as a little-endian int, then version, x, y, layer and user id.
void EditCount(std::string& s, int field, const std::function<int32_t(int32_t)>& edit) {
    // Stored little-endian, the magic reads backwards in the file. Six 4-byte ints precede the
    // counts, so the polygons are at 24, the vertices at 28 and the links at 32. The magic must be
    // present, which the test asserts before applying any damage.
    size_t at = s.find("VAND") + 24 + 4 * field;
    int32_t n;
    std::memcpy(&n, s.data() + at, 4);
    n = edit(n);
    std::memcpy(s.data() + at, &n, 4);
}

// Where the first tile's parts start: its vertices, and the first polygon's detail mesh (its triangle count).
size_t FirstVertex(const std::string& s) { return s.find("VAND") + 100; }
size_t FirstDetailTriangleCount(const std::string& s) {
    int32_t c[3];  // polygons, vertices, links
    std::memcpy(c, s.data() + s.find("VAND") + 24, sizeof c);
    // Steps over vertices of 12 bytes, polygons of 32 and links of 12; in the detail record two
    // 4-byte offsets and a one-byte vertex count come before the triangle count, hence 9. With 8
    // vertices, 4 polygons and 10 links that is 100 + 96 + 128 + 120 + 9 = 453 bytes past the
    // magic.
    return FirstVertex(s) + 12 * size_t(c[1]) + 32 * size_t(c[0]) + 12 * size_t(c[2]) + 9;
}

// The edit works in place on the bytes of a good cache file. The name becomes part of the test's
// name, so it must be unique and hold only letters, digits and underscores.
struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
};

class DamagedCacheTest : public NavigationTest, public ::testing::WithParamInterface<Damage> {};

// Damages the file SetUp's bake left behind, then loads the same geometry in a new system, which
// has to turn to that file. The polygon count and a path across the island show that the new bake
// is whole.
TEST_P(DamagedCacheTest, is_baked_again_with_one_line_on_stderr_and_the_mesh_still_finds_paths) {
    auto bytes = files::ReadFile(stats.cachePath);
    ASSERT_TRUE(bytes && bytes->find("VAND") != std::string::npos);
    GetParam().apply(*bytes);
    ASSERT_TRUE(files::WriteFileAtomic(stats.cachePath, *bytes));

    Scene other;
    auto* nav2 = other.AddSystem(CreateNavigationSystem());
    ::testing::internal::CaptureStderr();
    // Standard error is captured around this call alone, so the single line counted below comes
    // from loading and baking.
    NavMeshBuildStats s2 = nav2->SetGeometry(TwoIslands());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(s2.fromCache);
    EXPECT_EQ(s2.polygons, stats.polygons);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(stats.cachePath), std::string::npos) << err;
    NavMeshPath path;
    ASSERT_TRUE(nav2->navMesh().CalculatePath({-6, 1, -6}, {6, 1, 5}, kAllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);

    // The bake replaced the damaged file: the next load reads it quietly.
    Scene third;
    auto* nav3 = third.AddSystem(CreateNavigationSystem());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(nav3->SetGeometry(TwoIslands()).fromCache);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Caches, DamagedCacheTest,
    ::testing::Values(
        Damage{"polygon_count_raised", [](std::string& s) { EditCount(s, 0, [](int32_t n) { return n + 65536; }); }},
        // With a checksum that matches again: only the check of the counts against the tile's size catches these.
        Damage{"polygon_count_raised_and_resealed",
               [](std::string& s) {
                   // A small raise, so the count looks plausible and only its sum with the other
                   // sizes gives it away.
                   EditCount(s, 0, [](int32_t n) { return n + 7; });
                   Reseal(s);
               }},
        Damage{"vertex_count_lowered_and_resealed",
               [](std::string& s) {
                   EditCount(s, 1, [](int32_t n) { return n - 1; });
                   Reseal(s);
               }},
        Damage{"link_count_zeroed_and_resealed",
               [](std::string& s) {
                   // The other counts still fit the data; the tile merely comes out too long for a
                   // header that claims no links.
                   EditCount(s, 2, [](int32_t) { return 0; });
                   Reseal(s);
               }},
        // Detour follows the nearest outline edge of a polygon without checking it found one.
        Damage{"detail_triangles_removed_and_resealed",
               [](std::string& s) {
                   s[FirstDetailTriangleCount(s)] = 0;
                   Reseal(s);
               }},
        Damage{"vertex_moved_out_of_range_and_resealed",
               [](std::string& s) {
                   // Still a finite number, so a test for infinity or NaN alone would let it pass,
                   // but its square overflows a float, whose largest value is about 3.4e38.
                   const float far = 3e37f;
                   std::memcpy(s.data() + FirstVertex(s), &far, sizeof far);
                   Reseal(s);
               }},
        Damage{"truncated", [](std::string& s) { s.resize(s.size() - 100); }},
        Damage{"truncated_and_resealed",
               [](std::string& s) {
                   s.resize(s.size() - 100);
                   Reseal(s);
               }},
        Damage{"extended", [](std::string& s) { s.append(64, '\x11'); }},
        Damage{"wrong_checksum", [](std::string& s) { s.back() ^= 0x40; }},
        Damage{"zero_length", [](std::string& s) { s.clear(); }}),
    [](const ::testing::TestParamInfo<Damage>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace tb

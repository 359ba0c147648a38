// The archipelago: its data file's checks, the ground's shape and colours, its collider, standing on it, the
// navigation mesh and its cache, and the debris lane kept clear.

#include "ocean/island_assembly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/fresh_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_prefs.h"

#include "core/game_object.h"
#include "core/json_file.h"
#include "core/random.h"
#include "core/scene.h"
#include "items/item_abserb.h"
#include "ocean/debris_assembly.h"
#include "ocean/float.h"
#include "ocean/terrain.h"
#include "ocean/world.h"
#include "platform/files.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "player/first_person_controller.h"

namespace tb::testing {
namespace {

using nlohmann::json;

// Two small islands well apart, each with one of everything that is checked.
json SmallWorld() {
    // Positions are x and z from the island's centre. A is a single round island. B is two lobes
    // of radius 11 set 9 m north and south, so the centre lies in both. Its walls and gate run
    // along z = 0 from x = -12 to 12, past the waist where the two circles cross, sqrt(121 - 81) =
    // 6.3 m from the centre. That parts the boar at z = 10 from the spider at z = -11.
    return json::parse(R"({
      "islands": [
        {"name": "A", "quest": true, "center": [0, 0], "radius": 16, "height": 6, "seed": 2,
         "hills": [{"at": [0, 0], "radius": 8}],
         "palms": [[8, 0]],
         "objects": [{"name": "C1", "kind": "chest", "tag": "KeyChest", "at": [-6, 2]},
                     {"name": "Spot", "kind": "portal", "at": [3, -7], "facing": 90}],
         "spawns": {"boar": [[0, 6]], "friendly": [[-4, -5]]}},
        {"name": "B", "center": [80, 0], "lobes": [{"at": [0, 9], "radius": 11}, {"at": [0, -9], "radius": 11}],
         "height": 5, "seed": 5,
         "objects": [{"name": "WallW", "kind": "palisade", "at": [-12, 0], "to": [-2, 0]},
                     {"name": "G", "kind": "gate", "at": [0, 0]},
                     {"name": "WallE", "kind": "palisade", "at": [2, 0], "to": [12, 0]}],
         "spawns": {"boar": [[0, 10]], "spider": [[0, -11]]}}
      ]
    })");
}

// Goes through text, as a real file would. The path is only the label that error messages start
// with. Without a current there is no lane given to hold the islands against.
WorldData Parse(const json& j, const CurrentPath* current = nullptr) { return ParseWorldData(j.dump(), "world/test.json", current); }

class IslandTest : public ::testing::Test {
protected:
    void SetUp() override {
        Random::Seed(23);
        // The directories and the store are set before the scene exists, so whatever a test builds
        // finds them. The data directory is a temporary one, and the navigation cache lands there.
        files::SetAssetsDir(TB_ASSETS_DIR);
        files::SetDataDir(dir.path().string());
        OpenTestPrefs(plain);
        ResetGlobalState();
        scene = std::make_unique<Scene>();
    }
    void TearDown() override {
        // The scene quits and is destroyed while the store is still open, and the store is closed
        // while the memory behind it still lives.
        scene->Quit();
        scene.reset();
        PrefsStore::Close();
        ResetGlobalState();
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) scene->Frame(1.0f / 30.0f);
    }

    TempDir dir{"tb-islands"};
    MemoryStore plain;
    std::unique_ptr<Scene> scene;
};

TEST_F(IslandTest, faults_in_the_data_name_the_file_the_island_and_the_entry) {
    struct Case {
        const char* what;
        // Changes one thing in a fresh copy of the good world, so that no fault can hide behind
        // another.
        std::function<void(json&)> spoil;
        // Only a part of the message is compared, so most cases leave out the file name. The
        // numbers just break a rule: a spider at z = -25 is 5 m beyond the lobe's end at -20, a
        // lobe 14 m away with a radius of 11 misses the centre, and a wall from x = -12 to -11 is
        // 1 m long.
        const char* message;
    } cases[] = {
        {"unknown field", [](json& j) { j["islands"][0]["hieght"] = 3; }, "world/test.json: islands[0] (A): unknown field \"hieght\""},
        {"chest tag", [](json& j) { j["islands"][0]["objects"][0]["tag"] = "Chest"; },
         "islands[0] (A): objects[0] (C1): a chest is tagged \"KeyChest\" or \"LockChest\""},
        {"spawn in the sea", [](json& j) { j["islands"][1]["spawns"]["spider"][0] = {0, -25}; },
         "islands[1] (B): spawns: spider[0]: stands in the sea"},
        {"palm on the wet beach", [](json& j) { j["islands"][0]["palms"][0] = {15.5, 0}; }, "islands[0] (A): palms[0]: stands in the sea"},
        {"name twice", [](json& j) { j["islands"][1]["objects"][1]["name"] = "C1"; }, "islands[1] (B): objects[1] (C1): the name is used twice"},
        {"unknown kind", [](json& j) { j["islands"][0]["objects"][1]["kind"] = "protal"; }, "objects[1] (Spot): unknown kind \"protal\""},
        {"no quest island", [](json& j) { j["islands"][0]["quest"] = false; }, "exactly one island must be the quest island"},
        {"lobe beside the centre", [](json& j) { j["islands"][1]["lobes"][1]["at"] = {0, -14}; },
         "islands[1] (B): lobes[1]: the island's centre must lie inside every lobe"},
        {"overlap", [](json& j) { j["islands"][1]["center"] = {40, 0}; }, "islands[1] (B): lies within 10 m of \"A\""},
        {"palette", [](json& j) { j["terrain"] = {{"colors", {{"grass", "gras"}}}}; }, "terrain: colors.grass: no colour \"gras\" in palette.json"},
        {"short palisade", [](json& j) { j["islands"][1]["objects"][0]["to"] = {-11, 0}; }, "objects[0] (WallW): a palisade must be at least 2 m long"},
    };
    // The unspoiled world must pass first, or a case might be refused for a fault that was there
    // all along.
    EXPECT_NO_THROW(Parse(SmallWorld()));
    for (const Case& c : cases) {
        json j = SmallWorld();
        c.spoil(j);
        try {
            Parse(j);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST_F(IslandTest, the_ground_takes_its_colour_from_height_and_slope) {
    TerrainLook look;  // wet below 0.3, grass from 1.5 +- 0.35, rock steeper than 0.74 or above 86 % of the top
    struct Case {
        // Jitter shifts the grass line: at 0.9 it lies at 1.5 + 0.35 x 0.9 = 1.82, so 1.7 is sand,
        // and at -0.9 it lies at 1.19, so 1.7 is grass. Its sign also picks between the two rock
        // tones.
        float height, normalY, jitter;
        Color want;
    } cases[] = {
        {-1.0f, 1.0f, 0.0f, look.seabed}, {0.1f, 0.98f, 0.5f, look.wetSand}, {0.1f, 0.5f, 0.5f, look.wetSand},
        {0.9f, 0.97f, 0.0f, look.sand},   {1.7f, 0.97f, 0.9f, look.sand},    {1.7f, 0.97f, -0.9f, look.grass},
        {3.0f, 0.95f, 0.5f, look.grassDry}, {3.0f, 0.6f, 0.5f, look.rock},    {3.0f, 0.6f, -0.5f, look.rockDark},
        {9.0f, 0.99f, 0.5f, look.rock},
    };
    // The top is 10 m here, so rock begins at 8.6 and the 9 m case is rock although nearly flat.
    // Near the water wetness wins over slope: 0.1 m with a normal of 0.5 is still wet sand.
    for (const Case& c : cases)
        EXPECT_EQ(TerrainColor(c.height, c.normalY, c.jitter, 10.0f, look), c.want)
            << "height " << c.height << " normal " << c.normalY << " jitter " << c.jitter;

    // On a built island: the faces at the water's edge are wet sand, and the mesh is flat shaded.
    WorldData w = Parse(SmallWorld());
    const IslandShape& s = w.islands[0].shape;
    TerrainGeometry g = BuildTerrainGeometry(s);
    auto mesh = BuildTerrainMesh(g, s, w.look);
    // Each corner of each face has a vertex of its own, as many as there are indices; shared ones
    // could not carry a separate normal and colour for each face.
    ASSERT_EQ(mesh->vertices.size(), g.triangles.size());
    int shore = 0;
    for (size_t t = 0; t < mesh->vertices.size(); t += 3) {
        const Vec3 &a = mesh->vertices[t], &b = mesh->vertices[t + 1], &c = mesh->vertices[t + 2];
        EXPECT_EQ(mesh->normals[t], mesh->normals[t + 2]);
        // Picks the faces with their lowest corner exactly at sea level and a mean height under
        // the wet line. The sum is held against three times the line to save the division.
        if (std::min({a.y, b.y, c.y}) == 0.0f && a.y + b.y + c.y < 3.0f * w.look.wetLine) {
            ++shore;
            const Color& col = mesh->colors[t];
            // The ratio of red to green checks the hue closely, while the green itself may differ
            // by 0.06, which leaves room for faces a little lighter or darker.
            EXPECT_NEAR(col.r / col.g, w.look.wetSand.r / w.look.wetSand.g, 1e-3f);
            EXPECT_NEAR(col.g, w.look.wetSand.g, 0.06f);
        }
    }
    EXPECT_GE(shore, s.segments);  // a whole ring of them round the island
}

TEST_F(IslandTest, the_ground_is_closed_down_to_its_skirt_and_meets_the_sea_on_one_ring) {
    // This takes the game's own islands, not the small test world, so it also guards edits to the
    // data file.
    WorldData w = LoadWorldData(nullptr);
    for (const IslandDef& isle : w.islands) {
        TerrainGeometry g = BuildTerrainGeometry(isle.shape, 8.0f);
        // Every edge is shared by two faces, except the skirt's foot deep under the water: no hole for the
        // sea to show through and no gap for the player to fall into.
        std::map<std::pair<uint32_t, uint32_t>, int> edges;
        for (size_t t = 0; t < g.triangles.size(); t += 3)
            for (int k = 0; k < 3; ++k) {
                // The remainder closes the triangle: for k = 2 the edge runs from the third corner
                // back to the first.
                uint32_t a = g.triangles[t + k], b = g.triangles[t + (k + 1) % 3];
                // Neighbouring faces walk their common edge in opposite directions, so the smaller
                // index goes first to make both count under one key.
                ++edges[{std::min(a, b), std::max(a, b)}];
            }
        for (const auto& [e, n] : edges) {
            // Two faces is the closed case. Anything else must be exactly one, so an edge shared
            // by three faces fails too, and both its ends must lie at the skirt's foot, -8 for the
            // depth of 8 asked for above.
            if (n == 2) continue;
            EXPECT_EQ(n, 1) << isle.name;
            EXPECT_EQ(g.vertices[e.first].y, -8.0f) << isle.name << ": an open edge above the skirt's foot";
            EXPECT_EQ(g.vertices[e.second].y, -8.0f) << isle.name;
        }
        // The ground faces up (and the skirt out): nothing is culled from above.
        for (size_t t = 0; t < g.triangles.size(); t += 3) {
            const Vec3 &a = g.vertices[g.triangles[t]], &b = g.vertices[g.triangles[t + 1]], &c = g.vertices[g.triangles[t + 2]];
            Vec3 n = glm::cross(b - a, c - a);
            Vec3 mid = (a + b + c) / 3.0f;
            // A face with any real tilt upwards or downwards is judged by n.y. An upright one has
            // n.y near 0, so its sideways normal must point away from the centre, which is the
            // origin of these vertices. The threshold grows with the normal's length, so the size
            // of a face does not matter.
            EXPECT_GT(std::fabs(n.y) > 1e-4f * glm::length(n) ? n.y : glm::dot(Vec2{n.x, n.z}, Vec2{mid.x, mid.z}), 0.0f) << isle.name;
        }
        // Modest enough to draw five of them every frame on a software rasteriser.
        EXPECT_LT(g.triangleCount(), 3000) << isle.name;
    }
}

// The height of the drawn mesh under (x, z): the face that covers it, interpolated.
std::optional<float> DrawnHeight(const Mesh& m, const Vec3& origin, float x, float z) {
    // Tries each face in turn and returns the height from the first that covers the point.
    // Vertices are local to the island, so its position is added to compare them with world x and
    // z.
    for (size_t t = 0; t < m.vertices.size(); t += 3) {
        Vec3 a = m.vertices[t] + origin, b = m.vertices[t + 1] + origin, c = m.vertices[t + 2] + origin;
        float det = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
        // Seen from above, an upright face has no area and the division below would fail.
        if (std::fabs(det) < 1e-8f) continue;
        // These are barycentric weights, which add up to 1. At corner a the first is det / det = 1
        // and the other two are 0, which gives a.y.
        float l1 = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / det;
        float l2 = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / det;
        float l3 = 1.0f - l1 - l2;
        // The point is inside when no weight is negative. Faces reaching down to -7 or deeper are
        // left out, so the skirt cannot pass for ground.
        if (l1 >= 0 && l2 >= 0 && l3 >= 0 && std::min({a.y, b.y, c.y}) > -7.0f) return l1 * a.y + l2 * b.y + l3 * c.y;
    }
    return std::nullopt;
}

TEST_F(IslandTest, the_collider_is_the_drawn_ground_where_the_island_stands) {
    // The physics world is added before the islands, whose colliders are asked further down.
    scene->AddSystem(CreatePhysicsWorld());
    WorldData w = Parse(SmallWorld());
    BuildIslands(*scene, w);
    Run(1);
    for (const IslandDef& isle : w.islands) {
        GameObject* island = scene->Find(isle.name);
        ASSERT_NE(island, nullptr);
        EXPECT_EQ(island->tag(), "Island");
        const Mesh& drawn = *island->GetComponent<MeshRenderer>()->mesh;
        Collider* ground = island->GetComponent<MeshCollider>();
        ASSERT_NE(ground, nullptr);
        // The same offsets serve both islands, so some miss one of them: (-2, -19) lies in B's
        // southern lobe, 10.2 m from its middle, but 19.1 m from A's centre, beyond its radius of
        // 16.
        for (Vec2 p : {Vec2{0, 0}, Vec2{5.5f, -3.2f}, Vec2{-9.1f, 4.4f}, Vec2{13.0f, 1.0f}, Vec2{0.3f, 15.2f}, Vec2{-2, -19}}) {
            const float x = isle.center.x + p.x, z = isle.center.y + p.y;
            auto want = DrawnHeight(drawn, island->transform().position(), x, z);
            // Where no drawn face qualifies there is nothing to compare, so the point is passed
            // over.
            if (!want) continue;
            RaycastHit hit;
            // The ray is put to the ground's collider alone, so palms, walls and other objects on
            // the island cannot be hit instead. It starts at 50 m and reaches down to -50.
            ASSERT_TRUE(ground->Raycast({x, 50.0f, z}, {0, -1, 0}, &hit, 100.0f)) << isle.name << " at " << p.x << ", " << p.y;
            EXPECT_NEAR(hit.point.y, *want, 0.02f) << isle.name << " at " << p.x << ", " << p.y;
        }
    }
}

TEST_F(IslandTest, standing_on_an_island_sets_the_flag_and_beaches_drifting_debris) {
    scene->AddSystem(CreatePhysicsWorld());
    WorldData w = Parse(SmallWorld());
    BuildIslands(*scene, w);
    // The player as the game builds it: a capsule with its pickup zone round the body.
    GameObject* player = scene->CreateObject("Player");
    player->SetTag("Player");
    auto* cc = player->AddComponent<CharacterController>();
    cc->SetRadius(0.3f);
    cc->SetHeight(1.8f);
    // Half the height, so the capsule's bottom is at the object's own position and setting the
    // position places the feet.
    cc->SetCenter({0.0f, 0.9f, 0.0f});
    scene->CreateObject("Camera", player);
    GameObject* pickup = scene->CreateObject("Pickup", player);
    pickup->transform().SetLocalPosition({0, 0.9f, 0});
    // Centred 0.9 m up with a radius of 1.1, the zone reaches 0.2 m below the feet.
    pickup->AddComponent<SphereCollider>(1.1f)->SetTrigger(true);
    pickup->AddComponent<ItemAbserb>();

    player->transform().SetPosition({-30.0f, -1.3f, 0.0f});  // swimming, far from land
    Run(3);
    EXPECT_FALSE(FirstPersonController::isIsland);
    // Onto the beach of A, then down onto the sand.
    const float ground = TerrainHeight(w.islands[0].shape, {-11.0f, 0.0f});
    player->transform().SetPosition({-11.0f, ground + 0.3f, 0.0f});
    for (int i = 0; i < 10; ++i) {
        // The moves add up to 2 m down from a start only 0.3 m up, so the player ends grounded
        // only if the collider stops it.
        cc->Move({0.0f, -0.2f, 0.0f});
        Run(1);
    }
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_TRUE(FirstPersonController::isIsland);
    // Back to the sea, because the flag has to fall again on leaving and not only rise on landing.
    player->transform().SetPosition({-30.0f, -1.3f, 0.0f});
    Run(3);
    EXPECT_FALSE(FirstPersonController::isIsland);

    // A plank on the current, upstream of island A, runs aground on its beach.
    GameObject* t = RegisterDebrisTemplate(*scene, LoadDebrisKinds(files::AssetPath("ocean/debris.json"))[0]);
    // 31 m from A's centre, well off its coast of radius 16, so the plank must really drift before
    // it can run aground.
    GameObject* plank = scene->Instantiate(*t, Vec3{-22.0f, 0.2f, -22.0f}, Quat{1, 0, 0, 0});
    Float* f = plank->GetComponent<Float>();
    int frames = 0;
    // Gives up after 1200 frames, 40 seconds of drifting, and the failure then prints where the
    // plank ended.
    while (!f->onIsland && frames < 30 * 40) {
        Run(1);
        ++frames;
    }
    EXPECT_TRUE(f->onIsland) << "the plank drifted to " << plank->transform().position().x << ", " << plank->transform().position().z;
    // A is centred on the origin, so the distance from the origin is the distance from the island.
    float reach = glm::length(Vec2{plank->transform().position().x, plank->transform().position().z});
    EXPECT_LT(reach, CoastReach(w.islands[0].shape) + 2.0f);
}

TEST_F(IslandTest, the_navigation_mesh_is_cached_reused_and_baked_again_when_the_islands_change_or_the_file_is_damaged) {
    WorldData w = Parse(SmallWorld());
    // Each bake has a scene of its own that is quit at the end, so only the cache file can carry a
    // mesh from one call to the next.
    auto bake = [&](const WorldData& d) {
        Scene s;
        s.AddSystem(CreateNavigationSystem());
        NavMeshBuildStats st = BakeIslandNavMesh(s, d);
        EXPECT_GT(s.GetSystem<NavigationSystem>()->navMesh().polygonCount(), 0);
        s.Quit();
        return st;
    };
    NavMeshBuildStats first = bake(w);
    EXPECT_FALSE(first.fromCache);
    ASSERT_TRUE(files::Exists(first.cachePath));
    EXPECT_EQ(std::filesystem::path(first.cachePath).parent_path(), dir.path());

    NavMeshBuildStats again = bake(w);
    EXPECT_TRUE(again.fromCache);
    EXPECT_EQ(again.cachePath, first.cachePath);

    WorldData moved = w;
    // Only a hill moves, in a copy of the data. The different path expected below means that the
    // file for the unchanged islands is not overwritten.
    moved.islands[0].shape.hills[0].at = {2.0f, 1.0f};
    NavMeshBuildStats changed = bake(moved);
    EXPECT_FALSE(changed.fromCache);
    EXPECT_NE(changed.cachePath, first.cachePath);

    {
        std::string bytes = *files::ReadFile(first.cachePath);
        // Exclusive or with a value other than 0 is sure to change the byte, and the length stays
        // the same, so the damage shows only in the content. The stream is a temporary, closed at
        // the end of its statement, so the file is complete before the next bake.
        bytes[bytes.size() / 2] ^= 0x5a;
        std::ofstream(first.cachePath, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The order matters: the first call must reject the damaged file and bake, and only then can
    // the second find a good one.
    EXPECT_FALSE(bake(w).fromCache);
    EXPECT_TRUE(bake(w).fromCache);  // the damaged file was written anew
}

TEST_F(IslandTest, every_spawn_point_is_on_the_navigation_mesh_and_the_palisade_shuts_the_gated_half) {
    // Both systems must be in place before the islands are built, as the mesh is read straight
    // afterwards without running a frame.
    scene->AddSystem(CreatePhysicsWorld());
    scene->AddSystem(CreateNavigationSystem());
    WorldData w = Parse(SmallWorld());
    BuildIslands(*scene, w);
    const NavMesh& mesh = scene->GetSystem<NavigationSystem>()->navMesh();
    GameObject* map = scene->FindWithTag("Map");
    ASSERT_NE(map, nullptr);
    // One for each spawn in the data: a boar and a friendly on A, a boar and a spider on B.
    ASSERT_EQ(map->childCount(), 4);
    for (GameObject* p : map->children()) {
        NavMeshHit hit;
        EXPECT_TRUE(mesh.SamplePosition(p->transform().position(), hit, 1.5f, 1)) << p->name();
    }
    // The boar's half of B reaches the gate but not the spider's half behind it.
    NavMeshPath path;
    // The numbers count through the islands in order, so boar 2 is the one on B. The call also
    // succeeds for a path that stops short, so it is the status that tells whether the goal was
    // reached.
    ASSERT_TRUE(mesh.CalculatePath(scene->Find("BoarSpawn 2")->transform().position(),
                                   scene->Find("SpiderSpawn 1")->transform().position(), 1, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
    ASSERT_TRUE(mesh.CalculatePath(scene->Find("BoarSpawn 1")->transform().position(),
                                   scene->Find("FriendlySpawn 1")->transform().position(), 1, path));
    // The counterpart on A, where no wall stands between the two: it shows that the partial path
    // above is not simply what every query gives.
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
}

TEST_F(IslandTest, the_islands_keep_out_of_the_debris_lane_and_lie_around_the_raft) {
    DebrisData debris = LoadDebrisData();
    CurrentPath current{{}, kRaftPosition};
    // The spawn points are stored relative to the raft, so its position is added to get places in
    // the world.
    for (const Vec3& s : debris.spawner.spawnpoints) current.spawns.push_back(kRaftPosition + s);
    // With the current passed in, loading itself refuses an island in the lane, so merely getting
    // past this line is part of the test.
    WorldData shipped = LoadWorldData(&current);
    ASSERT_GE(shipped.islands.size(), 4u);
    for (const IslandDef& isle : shipped.islands) {
        // An island's centre is a pair of x and z, so the raft's height is left out of the
        // distance.
        float d = glm::length(isle.center - Vec2{kRaftPosition.x, kRaftPosition.z});
        EXPECT_GE(d, 60.0f) << isle.name;
        EXPECT_LE(d, 250.0f) << isle.name;
    }

    // An island moved into the lane between the spawn points and the raft is refused by name.
    json j = SmallWorld();
    // This puts A 41 m from the raft, on the side the debris comes from.
    j["islands"][0]["center"] = {kRaftPosition.x - 10.0f, kRaftPosition.z - 40.0f};
    j["islands"][1]["center"] = {200, 0};
    try {
        Parse(j, &current);
        ADD_FAILURE() << "an island in the current was accepted";
    } catch (const std::runtime_error& e) {
        // The text must name A and the current, so a refusal for another reason, such as the two
        // islands lying too close, does not pass.
        EXPECT_NE(std::string(e.what()).find("islands[0] (A): stands in the debris current between spawn point"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace tb::testing

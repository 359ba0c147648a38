/*
 * Checks how drifting debris is described in data files, released near the raft and chosen by
 * kind. The loading tests read the shipped files and then small broken ones, comparing the error
 * text. The timing test runs the scene through whole intervals, while the test of the rare kind
 * calls the spawning step directly and sets the hours played by hand. A last test runs a complete
 * sea twice from one seed and compares the results as text, which works only if clock and random
 * numbers are reset first.
 */
#include "tests/support/temp_dir.h"
#include "ocean/float_item_spawner.h"

#include <fstream>
#include <map>
#include <sstream>

#include "tests/ocean/debris_fixture.h"

#include "sky/sky_manager.h"

namespace tb::testing {
namespace {

using SpawnerTest = DebrisScene;

// A destroyed object can still be found until the frame is over, so such pieces are left out of
// the list.
std::vector<GameObject*> Debris(Scene& scene) {
    std::vector<GameObject*> out;
    for (auto* f : scene.FindObjectsOfType<Float>())
        if (!f->gameObject().destroyed()) out.push_back(&f->gameObject());
    return out;
}

TEST_F(SpawnerTest, the_shipped_data_loads_and_names_only_known_kinds) {
    auto shipped = LoadDebrisKinds(files::AssetPath("ocean/debris.json"));
    SpawnerConfig c = LoadSpawnerConfig(files::AssetPath("ocean/spawner.json"), shipped);
    EXPECT_FLOAT_EQ(c.spawnTimer, 25.0f);
    // Nine entries are the least the list may have, because the ninth is the kind held back by
    // play time and the seventh replaces it. The two must differ, or the replacement would change
    // nothing.
    ASSERT_GE(c.items.size(), 9u);
    EXPECT_NE(c.items[8], c.items[6]);
    // Upstream of the raft (offsets from it): the current (+x/+z) carries them past it.
    for (const Vec3& p : c.spawnpoints) EXPECT_LT(p.x + p.z, -20.0f);
    // The pickup trigger goes by these tags, and the shark leaves "FloatItems/SharkMeat".
    std::map<std::string, std::string> tags;
    for (const auto& k : shipped) tags[k.name] = k.tag;
    EXPECT_EQ(tags["Wood"], "Wood");
    EXPECT_EQ(tags["BigWood"], "BigWood");
    EXPECT_EQ(tags["Leaves"], "Leaves");
    EXPECT_EQ(tags["Box"], "Box");
    EXPECT_EQ(tags["SharkMeat"], "SharkMeat");
}

TEST_F(SpawnerTest, bad_data_fails_naming_the_file_and_the_entry) {
    // A null `spawner` marks a case whose error must come from the kinds, which are loaded first.
    // The spawner file is then written as an empty object.
    struct Case {
        const char* kinds;
        const char* spawner;
        const char* message;
    } cases[] = {
        {R"({"kinds": [{"name": "Wood", "tag": "Wood", "model": "debris_plank", "box": [1, 1, 1], "mass": 0}]})",
         nullptr, "kinds[0] (Wood): \"mass\" must be > 0"},
        {R"({"kinds": [{"name": "Wood", "tag": "Wood", "model": "debris_plank", "box": [1, 1, 1], "mas": 2}]})",
         nullptr, "kinds[0]: unknown field \"mas\""},
        {R"({"kinds": [{"name": "Wood", "tag": "Wood", "model": "debris_plank"}]})", nullptr,
         "needs a \"box\" or a \"sphere\" collider"},
        {R"({"kinds": [{"name": "Wood", "tag": "Wood", "model": "debris_plank", "box": [1, 1, 1]}]})",
         R"({"items": ["Wood", "Plank"], "spawnpoints": [[0, 0, 0]]})", "items[1]: unknown debris kind \"Plank\""},
        {R"({"kinds": [{"name": "Wood", "tag": "Wood", "model": "debris_plank", "box": [1, 1, 1]}]})",
         R"({"items": ["Wood"], "spawnpoints": [[0, 0]]})", "spawnpoints[0]: expected [x, y, z]"},
        // Numbers beyond what a float or an int holds are refused before they are converted.
        {R"({"kinds": [{"name": "Wood", "tag": "Wood", "model": "debris_plank", "box": [1, 1, 1], "layer": 1e300}]})",
         nullptr, "kinds[0] (Wood): \"layer\" must be a whole number 0..31"},
        {R"({"kinds": [{"name": "Wood", "tag": "Wood", "model": "debris_plank", "box": [1, 1, 1], "slicesPerAxis": 3e9}]})",
         nullptr, "kinds[0] (Wood): \"slicesPerAxis\" must be a whole number 1..8"},
        {R"({"kinds": [{"name": "Wood", "tag": "Wood", "model": "debris_plank", "box": [1, 1, 1], "slicesPerAxis": 2.5}]})",
         nullptr, "\"slicesPerAxis\" must be a whole number 1..8"},
        {R"({"kinds": [{"name": "Wood", "tag": "Wood", "model": "debris_plank", "box": [1, 1, 1], "voxelsLimit": 0}]})",
         nullptr, "kinds[0] (Wood): \"voxelsLimit\" must be a whole number 1..512"},
        {R"({"kinds": [{"name": "Wood", "tag": "Wood", "model": "debris_plank", "box": [1, 1, 1], "mass": 1e39}]})",
         nullptr, "kinds[0] (Wood): \"mass\" must be a number within +-1e6"},
        {R"({"kinds": [{"name": "Wood", "tag": "Wood", "model": "debris_plank", "box": [1, 1, 1]}]})",
         R"({"items": ["Wood"], "spawnpoints": [[1e39, 0, 0]]})", "spawnpoints[0]: expected [x, y, z] of numbers"},
    };
    TempDir temp("tb-debris");
    const std::string dir = temp.path().string() + "/";
    for (const Case& c : cases) {
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before it is loaded.
        std::ofstream(dir + "kinds_bad.json") << c.kinds;
        std::ofstream(dir + "spawner_bad.json") << (c.spawner ? c.spawner : "{}");
        std::string error;
        try {
            auto k = LoadDebrisKinds(dir + "kinds_bad.json");
            LoadSpawnerConfig(dir + "spawner_bad.json", k);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // If nothing was thrown, `error` is still empty and this check fails, so data wrongly
        // accepted is caught as well.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find("_bad.json"), std::string::npos) << error;
    }
}

TEST_F(SpawnerTest, builds_the_spawner_and_releases_one_piece_every_interval) {
    // Away from the origin, so that spawn points placed without the raft's position would miss the
    // check below.
    const Vec3 raftAt{-6.0f, 0.0f, 5.0f};
    scene->CreateObject("Raft")->transform().SetPosition(raftAt);
    BuildDebris(*scene);
    auto* spawner = scene->FindObjectOfType<FloatItemSpawner>();
    ASSERT_NE(spawner, nullptr);
    auto config = LoadSpawnerConfig(files::AssetPath("ocean/spawner.json"),
                                    LoadDebrisKinds(files::AssetPath("ocean/debris.json")));
    ASSERT_EQ(spawner->spawnpoints.size(), config.spawnpoints.size());
    for (size_t i = 0; i < config.spawnpoints.size(); ++i)
        EXPECT_NEAR(glm::distance(spawner->spawnpoints[i]->transform().position(), raftAt + config.spawnpoints[i]), 0.0f, 1e-4f);
    // 24.9 s are just short of the 25 s interval, and the next 0.2 s carry the clock past it.
    Run(24.9f);
    EXPECT_TRUE(Debris(*scene).empty());
    Run(0.2f);
    auto first = Debris(*scene);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(first[0]->name().find("(Clone)"), std::string::npos);
    // It appeared at one of the spawn points.
    bool atPoint = false;
    // The piece has already moved for a few frames, so it is looked for within 0.6 m of a point
    // and not exactly on it.
    for (auto& p : spawner->spawnpoints)
        atPoint = atPoint || glm::distance(p->transform().position(), first[0]->transform().position()) < 0.6f;
    EXPECT_TRUE(atPoint);
    // Each wait is the interval plus the frame that spawns.
    Run(52.0f);
    // 77.1 s have passed in all, with releases at about 25, 50 and 75 s; the fourth would come at
    // about 100 s.
    EXPECT_EQ(Debris(*scene).size(), 3u);
}

TEST_F(SpawnerTest, the_ninth_kind_waits_for_eighty_hours_and_the_seventh_stands_in) {
    // Created inactive so that SkyUpdate is already off when the object is switched on; the test
    // sets the play time itself. The sky also has to exist before BuildDebris(), as the spawner
    // refers to it.
    GameObject* skyObj = scene->CreateObject("Sky", nullptr, false);
    skyObj->SetTag("SkyManager");
    auto* sky = skyObj->AddComponent<SkyManager>();
    sky->SkyUpdate = false;
    skyObj->SetActive(true);
    BuildDebris(*scene);
    auto* spawner = scene->FindObjectOfType<FloatItemSpawner>();
    const std::string rare = TemplateName(spawner->items[8]->name());
    const std::string standIn = TemplateName(spawner->items[6]->name());
    struct Case {
        float hours;
        bool rareSeen;
    } cases[] = {{79.9f, false}, {80.0f, true}};
    for (const Case& c : cases) {
        // The same seed for both cases leaves the hours as the only difference between them.
        Random::Seed(3);
        ASSERT_EQ(spawner->skm.get(), sky);
        sky->playtime = c.hours;
        std::map<std::string, int> made;
        for (int i = 0; i < 90; ++i) {
            // Each call releases one piece without any waiting and sets the spawner's time back to
            // 0.
            spawner->SpawningProcess();
            EXPECT_FLOAT_EQ(spawner->sTime, 0.0f);
        }
        for (GameObject* o : Debris(*scene)) {
            ++made[TemplateName(o->name())];
            scene->Destroy(o);
        }
        // The frame completes the removals, so the second case counts only its own pieces.
        scene->Frame(1.0f / 30.0f);
        EXPECT_EQ(made.count(rare) > 0, c.rareSeen) << c.hours << " hours";
        EXPECT_GT(made[standIn], 0);
        int total = 0;
        for (auto& [name, n] : made) total += n;
        // Ninety calls must give ninety pieces, so a rare kind drawn too early is replaced and not
        // skipped.
        EXPECT_EQ(total, 90);
    }
}

// Kinds and places of what the spawner made, and where it all drifted to.
std::string RunSea(uint64_t seed) {
    // The clock and the random numbers are shared by all scenes, so both are reset or a second run
    // would start from a different state.
    Time::Reset();
    Random::Seed(seed);
    Scene scene;
    scene.AddSystem(CreatePhysicsWorld());
    scene.CreateObject("Player")->SetTag("Player");
    BuildDebris(scene, files::AssetPath("ocean/debris.json"),
                std::string(TB_SOURCE_DIR) + "/tests/ocean/data/spawner_fast.json");
    // 600 frames are 20 s, less than the shipped 25 s interval, which is why this sea uses a
    // faster spawner file.
    for (int i = 0; i < 600; ++i) scene.Frame(1.0f / 30.0f);
    std::ostringstream out;
    for (auto* f : scene.FindObjectsOfType<Float>()) {
        Vec3 p = f->transform().position();
        out << f->gameObject().name() << " " << p.x << " " << p.y << " " << p.z << "\n";
    }
    scene.Quit();
    return out.str();
}

TEST_F(SpawnerTest, the_same_seed_gives_the_same_sea) {
    std::string a = RunSea(42);
    // Requires at least eight pieces, so that the comparison below is not between two empty texts.
    EXPECT_GE(std::count(a.begin(), a.end(), '\n'), 8);
    EXPECT_EQ(a, RunSea(42));
    EXPECT_NE(a, RunSea(43));
}

}  // namespace
}  // namespace tb::testing

// Palms: growth kept by position across restarts, the coconut cycle, felling with the axe, the trunk as
// debris, replanting, the spawner, the palm stand and the authored data.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <memory>
#include <sstream>

#include "tests/items/inventory_fixture.h"
#include "tests/support/fresh_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_prefs.h"

#include "core/position_text.h"
#include "core/prefs_store.h"
#include "core/random.h"
#include "core/scene.h"
#include "items/item_abserb.h"
#include "ocean/float.h"
#include "ocean/palm_assembly.h"
#include "ocean/palm_spawner.h"
#include "ocean/palm_tree.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace tb::testing {
namespace {

// Every simulated step lasts this long. Run turns seconds into frames with its own factor of 30,
// so the two must change together or the timed tests drift.
constexpr float kFrame = 1.0f / 30.0f;
const Vec3 kSpot{4.0f, 0.0f, -2.0f};

// Fixture that plays one or more game runs over a single preference store. Start builds a scene
// with physics, recorded audio and the palm templates, Plant puts a tree into it, and Run or a
// single Frame moves it on. Stop quits the scene but leaves the store open, so a tree planted at
// the same position after Restart finds the growth the earlier one saved. TearDown calls Stop as
// well, so a test that stops the scene itself must start one again before it ends.
class PalmTest : public ::testing::Test {
protected:
    void SetUp() override {
        files::SetAssetsDir(TB_ASSETS_DIR);
        OpenTestPrefs(plain);
        Start();
    }
    void TearDown() override {
        Stop();
        PrefsStore::Close();
    }
    // A new game process over the same store.
    void Start() {
        // Globals are cleared before the seed is set and the scene is built, so each run begins
        // the same way whatever the last one left behind. The preference store stays open across
        // this, which is what the restart tests rely on.
        ResetGlobalState();
        Random::Seed(3);
        scene = std::make_unique<Scene>();
        scene->AddSystem(CreatePhysicsWorld());
        audio = scene->AddSystem(CreateAudioSystem(AudioBackendKind::Recording));
        audio->SetScene(*scene);
        RegisterPalmTemplates(*scene, LoadPalmData());
    }
    void Stop() {
        // Quit comes before the scene is destroyed, because a growing tree stores its size as the
        // game quits.
        scene->Quit();
        scene.reset();
    }
    void Restart() {
        Stop();
        Start();
    }
    void Run(float seconds) {
        // Adding a half rounds to the nearest frame instead of cutting off: 9.9 s gives 297 frames
        // even if the float product lands a hair below 297.
        const int n = static_cast<int>(seconds * 30.0f + 0.5f);
        for (int i = 0; i < n; ++i) scene->Frame(kFrame);
    }
    // A position object with a tree from `path` planted on it as a spawner plants one.
    PalmTree* Plant(const Vec3& at = kSpot, const char* path = "Prefabs/PalmTreeNew", float scale = -1.0f) {
        // The position object matters as much as the tree: the growth key is made from its
        // position, and the tree hangs under it as a child. No frame runs here, so a test can
        // still change the tree's fields before its first one. A negative scale keeps the
        // template's own; growth found in the store overrides either in the first frame.
        GameObject* spot = scene->CreateObject("PalmSpot");
        spot->transform().SetPosition(at);
        GameObject* t = scene->Instantiate(*scene->LoadTemplate(path), at + PalmSpawner::kPlantOffset, Quat{1, 0, 0, 0});
        t->SetParent(spot, true);
        if (scale >= 0.0f) t->transform().SetLocalScale(Vec3{scale});
        return t->GetComponent<PalmTree>();
    }
    // Gathers hanging and fallen coconuts of all trees in the scene, leaving out empty slots and
    // objects already destroyed. Callers tell the two kinds apart by the "Coconut" tag, which a
    // coconut gets only when it falls.
    std::vector<GameObject*> Coconuts() const {
        std::vector<GameObject*> out;
        for (GameObject* o : scene->objects())
            if (o && !o->destroyed() && o->name() == "Coconut(Clone)") out.push_back(o);
        return out;
    }
    int Played(const char* clip) {
        int n = 0;
        // Adds one for each recorded clip of this name since the last Start, as a true comparison
        // counts as 1.
        for (const auto& r : audio->played()) n += r.clip == clip;
        return n;
    }
    // Builds the same key as the tree does, from the position object's place and not from the
    // tree's own, which is kPlantOffset away.
    static std::string Key(const Vec3& at = kSpot) { return "Tree" + PositionText(at); }

    // Belongs to the fixture and not to the scene, so what is saved in it outlasts Stop and Start.
    MemoryStore plain;
    std::unique_ptr<Scene> scene;
    // Owned by the scene: Start sets it anew, and it must not be used between Stop and Start.
    AudioSystem* audio = nullptr;
};

// From afar the crown and the trunk are drawn from coarser models of the same size, and only from afar.
TEST_F(PalmTest, a_tree_seen_from_afar_draws_coarser_models_of_the_same_size) {
    PalmTree* tree = Plant();
    ASSERT_NE(tree, nullptr);
    const float farDistance = LoadPalmData().crownFarDistance;
    int checked = 0;
    for (GameObject* o : {&tree->gameObject(), tree->gameObject().FindChild("Crown")}) {
        ASSERT_NE(o, nullptr);
        auto* mr = o->GetComponent<MeshRenderer>();
        ASSERT_NE(mr, nullptr) << o->name();
        ASSERT_NE(mr->farMesh, nullptr) << o->name();
        // Twice the far model's triangle list must still be shorter than the near one's, so the
        // far model has to save more than half.
        EXPECT_LT(mr->farMesh->triangles.size() * 2, mr->mesh->triangles.size()) << o->name();
        // Each axis may differ by 15% of the near size plus 0.05: a side of 2.0 may be off by
        // 0.35. The fixed part keeps thin sides from failing over tiny differences.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(mr->farMesh->bounds.size[axis], mr->mesh->bounds.size[axis], 0.15f * mr->mesh->bounds.size[axis] + 0.05f)
                << o->name() << " axis " << axis;
        // One unit either side of the authored distance pins the switch without settling which
        // model is drawn at exactly that distance.
        EXPECT_EQ(mr->MeshAt(farDistance - 1.0f), mr->mesh);
        EXPECT_EQ(mr->MeshAt(farDistance + 1.0f), mr->farMesh);
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

TEST_F(PalmTest, a_tree_restores_its_growth_from_its_position_objects_key) {
    // An absent key and a stored 0 both leave the tree at the template's 0.1; only growth above
    // zero replaces it. A stored 1 also marks the tree as completed.
    struct Case {
        const char* stored;  // nullptr: absent
        float scale;
        bool completed;
    } cases[] = {{nullptr, 0.1f, false}, {"0", 0.1f, false}, {"0.4", 0.4f, false}, {"1", 1.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        Restart();  // the last case's tree stores its growth as it quits
        PrefsStore::DeleteAll();
        if (c.stored) PrefsStore::SetFloat(Key(), std::stof(c.stored));
        PalmTree* t = Plant();
        scene->Frame(kFrame);
        // The tolerance leaves room for the one frame of growth that has already passed.
        EXPECT_NEAR(t->transform().localScale().y, c.scale, 0.002f);
        EXPECT_EQ(t->isCompleted, c.completed);
        // A full-grown tree hangs its first coconut at once; a growing one has none.
        EXPECT_EQ(Coconuts().size(), c.completed ? 1u : 0u);
    }
}

TEST_F(PalmTest, a_sapling_grows_towards_full_size_and_is_kept_as_full_grown) {
    PalmTree* t = Plant(kSpot, "Prefabs/PalmTreeNew", 0.0f);
    t->treeSpeed = 10.0f;  // ten times the authored rate: about 46 s from nothing to 0.99
    Run(10.0f);
    // Each second the scale closes a tenth of its gap: 1 - e^-1 after ten seconds.
    EXPECT_NEAR(t->transform().localScale().y, 0.632f, 0.01f);
    EXPECT_FALSE(PrefsStore::HasKey(Key()));
    // After 44 s the scale is 1 - e^-4.4, about 0.988, just short of the 0.99 that completes a
    // tree. Three seconds later it is 1 - e^-4.7, about 0.991, and the tree counts as full grown.
    Run(34.0f);
    EXPECT_FALSE(t->isCompleted);
    Run(3.0f);
    EXPECT_TRUE(t->isCompleted);
    // Exactly 1 is stored, not the 0.99 or so at which growth ended, so the next run finds a
    // completed tree.
    EXPECT_EQ(PrefsStore::GetFloat(Key()), 1.0f);

    Restart();
    // Planted at scale 0 on purpose: full size in the first frame can then only have come from the
    // store.
    PalmTree* again = Plant(kSpot, "Prefabs/PalmTreeNew", 0.0f);
    scene->Frame(kFrame);
    EXPECT_TRUE(again->isCompleted);
    EXPECT_EQ(again->transform().localScale().y, 1.0f);
}

TEST_F(PalmTest, pausing_or_quitting_keeps_the_size_of_a_growing_tree_only) {
    PrefsStore::SetFloat(Key(), 0.4f);
    PalmTree* t = Plant();
    Run(5.0f);
    const float grown = t->transform().localScale().y;
    // At the authored rate a hundredth of the gap closes each second, so 0.4 becomes about 0.429
    // in five seconds. This makes sure the stored value checked next differs from the 0.4 put in
    // at the start.
    ASSERT_GT(grown, 0.42f);
    scene->Pause(true);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat(Key()), grown);

    // After a restart it goes on from there.
    Restart();
    PalmTree* again = Plant();
    scene->Frame(kFrame);
    EXPECT_NEAR(again->transform().localScale().y, grown, 0.002f);
    Run(1.0f);
    Stop();  // quitting stores it too
    EXPECT_GT(PrefsStore::GetFloat(Key()), grown);
    // TearDown stops the scene once more, so there has to be one.
    Start();

    // A full-grown tree wrote its 1 when it finished and writes nothing more.
    PrefsStore::SetFloat(Key(kSpot + Vec3{5, 0, 0}), 1.0f);
    PalmTree* full = Plant(kSpot + Vec3{5, 0, 0});
    scene->Frame(kFrame);
    ASSERT_TRUE(full->isCompleted);
    // With the key removed, any write by the full-grown tree during the pause would bring it back
    // and show up below.
    PrefsStore::DeleteKey(Key(kSpot + Vec3{5, 0, 0}));
    scene->Pause(true);
    scene->Pause(false);
    EXPECT_FALSE(PrefsStore::HasKey(Key(kSpot + Vec3{5, 0, 0})));
}

TEST_F(PalmTest, one_coconut_hangs_at_a_time_and_falls_after_its_timer) {
    PrefsStore::SetFloat(Key(), 1.0f);
    PalmTree* t = Plant();
    t->maxFallenCoconuts = 10;  // the bound on fallen ones has its own test
    scene->Frame(kFrame);
    ASSERT_EQ(Coconuts().size(), 1u);
    GameObject* first = Coconuts()[0];
    auto* body = first->GetComponent<Rigidbody>();
    // Hanging: it neither falls nor can be collected.
    EXPECT_FALSE(first->CompareTag("Coconut"));
    EXPECT_FALSE(body->useGravity());
    // The coconut hangs at a small random offset from the spawn point, up to 0.3 sideways and 0.1
    // upwards, never below it.
    const Vec3 point = t->coconutSpawnPoint->transform().position();
    const Vec3 d = first->transform().position() - point;
    EXPECT_TRUE(d.x >= 0.0f && d.x <= 0.3f && d.y >= 0.0f && d.y <= 0.1f && d.z >= 0.0f && d.z <= 0.3f);

    // With the frame above, 298 frames have passed, about 9.93 s, so the ten-second timer is still
    // running. The six frames after the checks bring it to 304, about 10.13 s, and past the fall.
    Run(9.9f);
    EXPECT_FALSE(first->CompareTag("Coconut"));
    EXPECT_EQ(Coconuts().size(), 1u);
    Run(0.2f);
    EXPECT_TRUE(first->CompareTag("Coconut"));
    EXPECT_TRUE(body->useGravity());
    EXPECT_FALSE(body->isKinematic());
    EXPECT_FALSE(first->GetComponent<Collider>()->isTrigger());
    ASSERT_EQ(Coconuts().size(), 2u);  // the next one hangs already
    const Vec3 fallenAt = first->transform().position();
    Run(1.0f);
    EXPECT_LT(first->transform().position().y, fallenAt.y - 1.0f);  // it drops

    // Ten seconds (and a frame) per coconut.
    Run(9.2f);
    // By now 610 frames have passed, about 20.3 s: two coconuts have fallen and the third hangs.
    EXPECT_EQ(Coconuts().size(), 3u);

    PrefsStore::SetFloat(Key(kSpot + Vec3{8, 0, 0}), 1.0f);
    PalmTree* barren = Plant(kSpot + Vec3{8, 0, 0});
    barren->needCoconut = false;
    Run(12.0f);
    // The first tree's third coconut falls during these twelve seconds and its fourth hangs, which
    // accounts for all four. One from the barren tree would make five.
    EXPECT_EQ(Coconuts().size(), 4u);
}

TEST_F(PalmTest, a_tree_leaves_at_most_three_fallen_coconuts_about_and_grows_again_once_one_is_collected) {
    PrefsStore::SetFloat(Key(), 1.0f);
    PalmTree* t = Plant();
    ASSERT_EQ(t->maxFallenCoconuts, 3);  // assets/ocean/palms.json
    Run(120.0f);  // a dozen coconut cycles
    auto lying = Coconuts();
    int fallen = 0;
    for (GameObject* c : lying) fallen += c->CompareTag("Coconut");
    EXPECT_EQ(fallen, 3);
    // The count covers hanging coconuts too, so three in all with three fallen means that the tree
    // has stopped hanging new ones.
    EXPECT_EQ(lying.size(), 3u);  // and none hangs while they lie there
    for (GameObject* c : lying) {
        scene->Destroy(c);  // the player picks one up
        break;
    }
    Run(0.2f);
    ASSERT_EQ(Coconuts().size(), 3u);  // two still lying, one hanging again
    // The coconut hung after the pickup needs its full ten seconds before it falls and brings the
    // count back to the limit.
    Run(10.0f);
    EXPECT_EQ(t->FallenCoconuts(), 3);
}

TEST_F(PalmTest, five_strokes_fell_a_full_tree_and_a_felled_trunk_takes_no_more) {
    PrefsStore::SetFloat(Key(), 1.0f);
    PalmTree* t = Plant();
    scene->Frame(kFrame);
    // A full tree starts at 100 and loses 22 a stroke: four strokes leave 12 and the fifth takes
    // it to -10, which fells it. The sixth still lowers the number to -32, but is neither counted
    // as a stroke nor heard.
    const int hp[] = {78, 56, 34, 12, -10, -32};
    for (int i = 0; i < 6; ++i) {
        t->TreeChop();
        EXPECT_EQ(t->hpTree, hp[i]) << "stroke " << i + 1;
        EXPECT_EQ(t->felled(), i >= 4) << "stroke " << i + 1;
    }
    EXPECT_EQ(Played("AxeChop"), 5);  // the sixth lands on a trunk with no hit points left
    EXPECT_EQ(Played("TreeFall"), 1);
    EXPECT_EQ(t->strokes(), 5);
    EXPECT_TRUE(t->gameObject().CompareTag("TreeItem"));
    EXPECT_TRUE(t->floatScript->enabled());
    EXPECT_TRUE(t->meshCollider->convex());
    EXPECT_TRUE(t->breakEnd->activeSelf());
    // The hanging coconut comes down with it.
    EXPECT_TRUE(Coconuts()[0]->CompareTag("Coconut"));
}

// A trunk that falls onto the beach and slides off it into the sea leaves the island's contact, which makes
// its body kinematic (it drifts by position from there): it is still a felled trunk to collect, not a tree.
TEST_F(PalmTest, a_felled_trunk_that_leaves_the_beach_is_still_felled) {
    PrefsStore::SetFloat(Key(), 1.0f);
    PalmTree* t = Plant();
    scene->Frame(kFrame);
    for (int i = 0; i < 5; ++i) t->TreeChop();
    scene->Frame(kFrame);  // the trunk's float starts
    GameObject* beach = scene->CreateObject("Beach");
    beach->SetTag("Island");
    auto* sand = beach->AddComponent<BoxCollider>();
    // The contact with the beach is raised by hand, enter before exit, so the test doesn't depend
    // on where the trunk happens to roll.
    ComponentHooks::TriggerEnter(*t->floatScript, *sand);
    ComponentHooks::TriggerExit(*t->floatScript, *sand);
    // Confirms the state the test is about before asking felled(), whose answer must not change
    // when the body becomes kinematic.
    ASSERT_TRUE(t->rb->isKinematic());
    EXPECT_TRUE(t->felled());
}

TEST_F(PalmTest, a_sapling_of_half_size_or_less_shrugs_off_the_axe) {
    // One frame of growth adds far less than 0.01, so the tree is still below half size when the
    // strokes land.
    PalmTree* t = Plant(kSpot, "Prefabs/PalmTreeNew", 0.49f);
    scene->Frame(kFrame);
    for (int i = 0; i < 6; ++i) t->TreeChop();
    EXPECT_EQ(t->hpTree, 100);
    EXPECT_FALSE(t->felled());
    EXPECT_EQ(Played("AxeChop"), 0);
}

TEST_F(PalmTest, a_felled_trunk_falls_into_the_sea_and_drifts_off_as_debris) {
    PrefsStore::SetFloat(Key(), 1.0f);
    PalmTree* t = Plant();  // a position at sea level with nothing under it
    scene->Frame(kFrame);
    for (int i = 0; i < 5; ++i) t->TreeChop();
    Run(12.0f);
    const Vec3 p = t->transform().position();
    EXPECT_GT(p.y, -1.0f);
    EXPECT_LT(p.y, 0.6f);
    // Fallen over: its trunk lies along the water.
    EXPECT_LT(std::abs((t->transform().rotation() * Vec3{0, 1, 0}).y), 0.5f);
    // Carried by the current towards +x and +z.
    EXPECT_GT(p.x - kSpot.x, 1.5f);
    EXPECT_GT(p.z - kSpot.z, 1.5f);
    EXPECT_GT(t->floatScript->timeToLive, 11.0f);
}

TEST_F(PalmTest, replanting_puts_a_sapling_on_the_felled_trees_spot_even_from_the_hook) {
    for (bool hooked : {false, true}) {
        SCOPED_TRACE(hooked ? "trunk on the hook" : "trunk where it fell");
        Restart();
        PrefsStore::DeleteAll();
        PrefsStore::SetFloat(Key(), 1.0f);
        PalmTree* t = Plant();
        // Taken before the trunk may be moved to the hook, since the trunk's parent then no longer
        // leads back to the spot.
        GameObject* spot = t->gameObject().parent();
        scene->Frame(kFrame);
        t->needCoconut = false;
        for (int i = 0; i < 5; ++i) t->TreeChop();
        Run(2.0f);
        if (hooked) {
            // Debris that touches a landed hook becomes the hook's child.
            GameObject* hook = scene->CreateObject("Hook");
            hook->transform().SetPosition({30.0f, 0.0f, 30.0f});
            t->gameObject().SetParent(hook, true);
        }
        // The sapling has to go to the position object the tree was planted on, not to its present
        // parent. For a hooked trunk that parent is the hook at (30, 0, 30), and the last check
        // makes sure no growth is stored under that place.
        t->SpawnNewTree();
        EXPECT_TRUE(t->gameObject().destroyed());
        scene->Frame(kFrame);
        ASSERT_EQ(scene->FindObjectsOfType<PalmTree>().size(), 1u);
        PalmTree* sapling = spot->GetComponentInChildren<PalmTree>();
        ASSERT_NE(sapling, nullptr);
        // Where the tree stood, above the position object rather than in it.
        EXPECT_TRUE(SamePosition(sapling->transform().localPosition(), PalmSpawner::kPlantOffset));
        EXPECT_LT(sapling->transform().localScale().y, 0.01f);
        // The felled tree's coconut setting, turned off above, carries over to the sapling.
        EXPECT_FALSE(sapling->needCoconut);
        EXPECT_EQ(TemplateName(sapling->gameObject().name()), "PalmTree");
        EXPECT_TRUE(PrefsStore::HasKey(Key()));
        // The default of -1 tells a stored 0 from a missing key.
        EXPECT_EQ(PrefsStore::GetFloat(Key(), -1.0f), 0.0f);
        EXPECT_FALSE(PrefsStore::HasKey(Key({30.0f, 0.0f, 30.0f})));
    }
}

TEST_F(PalmTest, a_spawner_plants_only_on_an_empty_position) {
    // Two conditions must hold: no growth above zero in the store, and at most one child on the
    // position. One marker is still let through, while two block planting even when nothing is
    // stored.
    struct Case {
        const char* stored;
        int children;
        bool plants;
    } cases[] = {{nullptr, 0, true}, {"0", 1, true}, {"0.7", 0, false}, {"1", 0, false}, {nullptr, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "absent") + ", children " + std::to_string(c.children));
        Restart();
        PrefsStore::DeleteAll();
        if (c.stored) PrefsStore::SetFloat(Key(), std::stof(c.stored));
        GameObject* spot = scene->CreateObject("PalmSpot");
        spot->transform().SetPosition(kSpot);
        for (int i = 0; i < c.children; ++i) scene->CreateObject("Marker", spot);
        spot->AddComponent<PalmSpawner>();
        scene->Frame(kFrame);
        scene->Frame(kFrame);
        PalmTree* t = spot->GetComponentInChildren<PalmTree>();
        ASSERT_EQ(t != nullptr, c.plants);
        if (!t) continue;
        EXPECT_TRUE(SamePosition(t->transform().position(), kSpot + PalmSpawner::kPlantOffset));
        // The tree stands kPlantOffset above the spot, yet its key has to match the spot's own
        // position.
        EXPECT_EQ(t->Key(), Key());
    }
}

TEST_F(PalmTest, a_palm_position_with_recorded_growth_gets_its_tree_back) {
    PrefsStore::SetFloat(Key(), 0.7f);
    // A plain spawner leaves a position with 0.7 stored empty, as the test above shows, so
    // BuildPalmSpot has to bring such a tree back itself. The child count shows that exactly one
    // object ends up there.
    GameObject* spot = BuildPalmSpot(*scene, kSpot, "PalmSpot");
    Run(0.1f);
    PalmTree* t = spot->GetComponentInChildren<PalmTree>();
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->transform().localScale().y, 0.7f, 0.002f);
    EXPECT_EQ(spot->childCount(), 1);
}

TEST_F(PalmTest, every_palm_stand_holds_a_tree_keyed_by_the_stands_position) {
    // Without the stand template there is nothing to add to, and the call returns false. Once the
    // template exists, a repeated call returns true but adds no second tree: the two children are
    // the model and one palm.
    EXPECT_FALSE(AddPalmToStand(*scene, LoadPalmData()));

    GameObject* stand = scene->CreateTemplate("Prefabs/PalmStand", "PalmStand");
    scene->CreateObject("Model", stand);
    ASSERT_TRUE(AddPalmToStand(*scene, LoadPalmData()));
    ASSERT_TRUE(AddPalmToStand(*scene, LoadPalmData()));  // once only
    EXPECT_EQ(stand->childCount(), 2);

    const Vec3 at{2.0f, 0.0f, 3.0f};
    PrefsStore::SetFloat(Key(at), 0.4f);
    // The copy is placed away from the origin so that its key shows the placed stand's position
    // and not the template's.
    GameObject* placed = scene->Instantiate(*stand, at, Quat{1, 0, 0, 0});
    scene->Frame(kFrame);
    PalmTree* t = placed->GetComponentInChildren<PalmTree>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Key(), Key(at));
    EXPECT_NEAR(t->transform().localScale().y, 0.4f, 0.002f);
}

TEST_F(PalmTest, dump_palms_lists_each_tree) {
    PrefsStore::SetFloat(Key(), 1.0f);
    PalmTree* t = Plant();
    scene->Frame(kFrame);
    t->TreeChop();
    t->TreeChop();
    std::ostringstream out;
    DumpPalms(*scene, out);
    // The printed position is the tree's own, 0.6 above the spot, and two strokes of 22 leave 56
    // of the 100 hit points.
    EXPECT_EQ(out.str(), "palms count 1\npalm (4.0, 0.6, -2.0) growth 1.00 coconut hanging strokes 2 hp 56 standing\n");
}

TEST(PalmData, authored_faults_name_the_file_and_the_entry) {
    files::SetAssetsDir(TB_ASSETS_DIR);
    const std::string good = R"({"variants": [{"trunk": "a", "top": [0, 4, 0]}, {"trunk": "a", "top": [0, 4, 0]},
                                 {"trunk": "a", "top": [0, 4, 0]}, {"trunk": "a", "top": [0, 4, 0]}]})";
    // Loading stops at the first fault, so entries after the expected one may be broken as well. A
    // zero treeSpeed is reported ahead of the empty variants list. The last two cases cut the
    // closing brace off the valid text and append one faulty field.
    struct Case {
        std::string json, message;
    } cases[] = {
        {R"({"variants": []})", "\"variants\" must list four trunks"},
        {R"({"treeSpeed": 0, "variants": []})", "\"treeSpeed\" must be a number"},
        {R"({"variants": [{"trunk": "a", "top": [0, 4, 0]}, {"trunk": "a"}, {}, {}]})", "variants[1]: \"top\""},
        {R"({"variants": [{"trunk": "a", "top": [0, 4, 0], "lean": 3}, {}, {}, {}]})", "variants[0]: unknown field \"lean\""},
        {good.substr(0, good.size() - 1) + R"(, "islands": [[1, 2]]})", "islands[0]: expected [x, y, z]"},
        {good.substr(0, good.size() - 1) + R"(, "trunk": {"mass": -1}})", "trunk: \"mass\""},
    };
    TempDir dir("palms");
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the whole text is in the
        // file before it is loaded.
        std::ofstream(dir / "palms.json") << c.json;
        try {
            LoadPalmData(dir / "palms.json");
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const std::exception& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(dir / "palms.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
    std::ofstream(dir / "palms.json") << good;
    EXPECT_EQ(LoadPalmData(dir / "palms.json").variants.size(), 4u);
    EXPECT_TRUE(CheckPalmModels(LoadPalmData()).empty());
}

// The pickup zone on the player meets a felled trunk.
class TrunkPickupTest : public InventoryScene {
protected:
    // Adds physics before the inventory scene is built, then hangs a trigger sphere of radius 1
    // with the item collector under the player. The palm templates are registered last, ready for
    // Trunk to load.
    void BuildScene() {
        scene().AddSystem(CreatePhysicsWorld());
        Build(8, 4);
        GameObject* player = scene().Find("Player");
        GameObject* zone = scene().CreateObject("Pickup", player);
        zone->AddComponent<Rigidbody>()->SetKinematic(true);
        zone->AddComponent<SphereCollider>(1.0f)->SetTrigger(true);
        absorb = zone->AddComponent<ItemAbserb>();
        RegisterPalmTemplates(scene(), LoadPalmData());
        Frames(1);
    }
    // A felled trunk grown to `scale`, at a position of its own.
    PalmTree* Trunk(float scale) {
        // The scale must be above half size, or the five strokes below do nothing and the trunk is
        // never felled. Every trunk uses the same spot and key, so the last one has to be cleared
        // away first.
        PrefsStore::SetFloat("Tree" + PositionText(kSpot), scale >= 1.0f ? 1.0f : scale);
        GameObject* spot = scene().CreateObject("PalmSpot");
        spot->transform().SetPosition(kSpot);
        GameObject* t = scene().Instantiate(*scene().LoadTemplate("Prefabs/PalmTreeNew"), spot);
        t->transform().SetLocalPosition(PalmSpawner::kPlantOffset);
        Frames(1);
        PalmTree* tree = t->GetComponent<PalmTree>();
        for (int i = 0; i < 5; ++i) tree->TreeChop();
        EXPECT_TRUE(tree->felled());
        return tree;
    }
    ItemAbserb* absorb = nullptr;
};

TEST_F(TrunkPickupTest, a_collected_trunk_turns_into_logs_and_leaves_and_makes_way_for_a_sapling) {
    BuildScene();
    struct Case {
        float scale;
        uint64_t seed;
    } cases[] = {{1.0f, 1}, {1.0f, 2}, {1.0f, 9}, {0.6f, 1}, {0.6f, 2}};
    std::set<int> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " seed " + std::to_string(c.seed));
        PalmTree* trunk = Trunk(c.scale);
        Random::Seed(c.seed);
        // Predicts the pickup's own draw: the same seed is set again afterwards, so the collector
        // gets the same number. The upper bound is left out, so a full trunk gives 1 or 2 logs,
        // and one under 0.7 always gives 1 without a draw.
        const int n = c.scale < 0.7f ? 1 : Random::Range(1, 3);
        Random::Seed(c.seed);
        const int logs = PrefsStore::GetInt("BigWood"), leaves = PrefsStore::GetInt("Leaves");
        // Messages pile up across cases, so the list is emptied to compare just this pickup's two
        // lines, such as "+2" logs followed by "+4" leaves.
        MessageArray::message.clear();
        ComponentHooks::TriggerEnter(*absorb, *trunk->meshCollider);
        EXPECT_EQ(PrefsStore::GetInt("BigWood"), logs + n);
        EXPECT_EQ(PrefsStore::GetInt("Leaves"), leaves + 2 * n);
        const std::vector<std::string> posted = {"+" + std::to_string(n) + " " + Localization::GetText("Log"),
                                                 "+" + std::to_string(2 * n) + " " + Localization::GetText("Leaves")};
        EXPECT_EQ(MessageArray::message, posted);
        EXPECT_TRUE(trunk->gameObject().destroyed());
        EXPECT_EQ(PrefsStore::GetFloat("Tree" + PositionText(kSpot), -1.0f), 0.0f);
        seen.insert(n);
        Frames(1);
        // Collecting left a sapling on the spot. Destroying its position object takes it away too,
        // so the next case has only its own tree there.
        for (PalmTree* t : scene().FindObjectsOfType<PalmTree>()) scene().Destroy(t->gameObject().parent());
        Frames(1);
    }
    // The small trunks can only give 1, so the 2 shows that at least one full trunk made the
    // larger draw.
    EXPECT_EQ(seen, (std::set<int>{1, 2}));
}

}  // namespace
}  // namespace tb::testing

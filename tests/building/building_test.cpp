// Placing structures: the lattice snapping, the hit faces, the rotation, the placement test of the previews
// with their real trigger volumes over real physics, Build and its quest counters, and the elements file.

#include <gtest/gtest.h>

#include <map>

#include "building/building.h"
#include "building/building_elements.h"
#include "building/preview_object.h"
#include "core/game_module.h"
#include "core/prefs_store.h"
#include "core/random.h"
#include "core/scene.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/settings_store.h"
#include "quests/dialogue_manager.h"
#include "tests/support/fresh_state.h"
#include "tests/support/test_prefs.h"

namespace tb {
namespace {

void ExpectNear(Vec3 got, Vec3 want, const std::string& what, float tolerance = 1e-5f) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " axis " << i;
}

TEST(BuildingGrid, each_sort_snaps_to_its_offset_and_step) {
    struct Case {
        ObjectSorts sort;
        float rotationY;
        Vec3 aim, placed;
    } cases[] = {
        {ObjectSorts::foundation, 0, {3.4f, 0.2f, -1.6f}, {3, 0, -2}},
        {ObjectSorts::ladder, 0, {3.4f, 0.2f, -1.6f}, {3, 0.3f, -2}},
        {ObjectSorts::decoration, 0, {3.4f, 0.2f, -1.6f}, {3.4f, 0.2f, -1.6f}},
        {ObjectSorts::decoration, 0, {3.44f, 0.26f, -1.61f}, {3.4f, 0.3f, -1.6f}},
        // Halfway values go to the even number.
        {ObjectSorts::foundation, 0, {2.5f, 0.5f, -2.5f}, {2, 0, -2}},
        {ObjectSorts::foundation, 0, {3.5f, 1.5f, 0.5f}, {4, 2, 0}},
        // A wall's offset follows its turn: only a halfway value tells (1, 0, 0) from (0, 0, 1).
        {ObjectSorts::wall, 0, {2.5f, 0, 2.5f}, {3, 0, 2}},
        {ObjectSorts::wall, 180, {2.5f, 0, 2.5f}, {3, 0, 2}},
        {ObjectSorts::wall, 90, {2.5f, 0, 2.5f}, {2, 0, 3}},
        {ObjectSorts::wall, 270, {2.5f, 0, 2.5f}, {2, 0, 3}},
        {ObjectSorts::roof, 0, {0.4f, 2.4f, 1.5f}, {0, 2, 2}},
        {ObjectSorts::column, 0, {0.5f, 0.2f, 1.5f}, {1, 0, 1}},
    };
    for (const auto& c : cases) {
        Vec3 offset;
        float grid = 0;
        Building::GridOf(c.sort, c.rotationY, offset, grid);
        ExpectNear(Building::Snap(c.aim, offset, grid), c.placed,
                   std::string(SortName(c.sort)) + " turned " + std::to_string(c.rotationY));
    }
}

TEST(BuildingGrid, the_hit_face_is_read_in_the_tile_frame) {
    const float d = 0.70710678f;
    struct Case {
        Vec3 normal;
        Face face;
    } cases[] = {
        {{0, 1, 0}, Face::Up},      {{0, -1, 0}, Face::Down},   {{d, 0, d}, Face::North},
        {{-d, 0, -d}, Face::South}, {{d, 0, -d}, Face::East},   {{-d, 0, d}, Face::West},
        {{0, 0, 1}, Face::None},    {{0.6f, 0.8f, 0}, Face::None},
    };
    for (const auto& c : cases) {
        RaycastHit h;
        h.normal = c.normal;
        EXPECT_EQ(Building::GetHitFace(h), c.face) << c.normal.x << " " << c.normal.y << " " << c.normal.z;
    }
    // The face steps lead to the four tiles that share an edge with the one hit.
    ExpectNear(Building::FaceStep(Face::North), {0.5f, 0, 0.5f}, "north");
    ExpectNear(Building::FaceStep(Face::East), {0.5f, 0, -0.5f}, "east");
    ExpectNear(Building::FaceStep(Face::Up), {0, 0, 0}, "up");
}

// A scene with physics and the sea, the real elements and their templates, and a player with the camera.
class BuildingScene : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ResetGlobalState();
        Random::Seed(11);
        files::SetAssetsDir(TB_ASSETS_DIR);
        testing::OpenTestPrefs(plain);
        ContentErrors errors;
        auto loaded = LoadBuildingElements(errors);
        ASSERT_TRUE(loaded) << errors.Text();
        elements = std::move(*loaded);
        scene = std::make_unique<Scene>();
        scene->AddSystem(CreatePhysicsWorld());
        GameObject* sea = scene->CreateObject("Sea");
        sea->SetLayer(kWaterLayer);
        sea->AddComponent<BoxCollider>(Vec3{4000, 6, 4000}, Vec3{0, -3, 0})->SetTrigger(true);  // as the game's
        RegisterPreviewMaterials();
        list = BuildElementTemplates(*scene, elements);
        for (int i = 0; i < static_cast<int>(list.size()); ++i) index[list[static_cast<size_t>(i)].name] = i;
        player = scene->CreateObject("Player");
        player->SetTag("Player");
        GameObject* cam = scene->CreateObject("Main Camera", player);
        cam->SetTag("MainCamera");
        cam->transform().SetLocalPosition({0, 1.6f, 0});
        building = player->AddConfigured<Building>([&](Building& b) { b.buildingElements = list; });
    }
    void TearDown() override {
        scene->Quit();
        scene.reset();
        PrefsStore::Close();
        testing::ResetGlobalState();
    }
    const buildingObjects& Element(const std::string& name) { return list[static_cast<size_t>(index.at(name))]; }
    GameObject* Place(const std::string& name, Vec3 at, float turn = 0) {
        return scene->Instantiate(*Element(name).structure, at, math::Euler(0, turn, 0));
    }
    std::vector<GameObject*> Placed() {
        std::vector<GameObject*> out;
        for (GameObject* o : scene->objects())
            if (o && !o->destroyed() && o->name() == "Floor(Clone)") out.push_back(o);
        return out;
    }
    // The starting raft's four tiles.
    void Raft() {
        for (Vec3 p : {Vec3{-1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 0, -1}, Vec3{1, 0, 0}}) Place("Floor", p);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Frame(1 / 30.0f);
    }
    struct Verdict {
        int n, c;
        bool buildable;
        bool operator==(const Verdict&) const = default;
    };
    Verdict Judge(const std::string& name, Vec3 at, float turn = 0) {
        GameObject* p = scene->Instantiate(*Element(name).preview, at, math::Euler(0, turn, 0));
        Frames(3);
        auto* po = p->GetComponent<PreviewObject>();
        Verdict v{static_cast<int>(po->col.size()), static_cast<int>(po->childCollider->col.size()), po->isBuildable};
        scene->Destroy(p);
        Frames(1);
        return v;
    }

    MemoryStore plain;
    BuildingElements elements;
    std::unique_ptr<Scene> scene;
    std::vector<buildingObjects> list;
    std::map<std::string, int> index;
    GameObject* player = nullptr;
    Building* building = nullptr;
};

TEST(PreviewRule, each_sort_needs_its_own_counts) {
    using S = ObjectSorts;
    struct Case {
        S sort;
        int n, c;
        bool water, buildable;
    } cases[] = {
        {S::foundation, 0, 1, false, true}, {S::foundation, 0, 0, false, false}, {S::foundation, 1, 3, false, false},
        {S::decoration, 0, 2, false, true}, {S::defense, 1, 1, true, true},      {S::defense, 1, 1, false, false},
        {S::defense, 1, 2, true, false},    {S::defense, 2, 1, true, false},     {S::hoist, 1, 3, false, true},
        {S::hoist, 1, 2, false, false},     {S::hoist, 0, 3, false, false},      {S::fence, 1, 0, false, true},
        {S::fence, 1, 1, false, false},     {S::fence, 0, 0, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewObject::Buildable(static_cast<int>(c.sort), c.n, c.c, c.water), c.buildable)
            << SortName(c.sort) << " n " << c.n << " c " << c.c;
}

// The trigger volumes are kinematic followers: they see static structures, the sea trigger and the raft.
TEST_F(BuildingScene, previews_judge_their_place_from_what_their_volumes_touch) {
    Raft();
    Place("Pillar", {2, 0, 0});  // on the east tile's far corner
    struct Case {
        const char* element;
        Vec3 at;
        float turn;
        Verdict want;
    } cases[] = {
        {"Floor", {2, 0, 1}, 0, {0, 1, true}},     // beside a raft tile
        {"Floor", {5, 0, 6}, 0, {0, 0, false}},    // open water: no support
        {"Floor", {1, 0, 0}, 0, {1, 3, false}},    // on a tile
        {"Floor", {0, 0, 2}, 0, {1, 1, false}},    // on a corner, half over a tile
        {"Defense", {2, 0, 1}, 0, {1, 1, true}},   // in the water beside one tile
        {"Defense", {1, 0, 0}, 0, {2, 3, false}},  // on the raft: the sea and the tile
        {"Defense", {5, 0, 6}, 0, {1, 0, false}},  // nothing to stand by
        {"Fence", {1, 0, -1}, 270, {1, 0, true}},  // the raft's border: the tile on one side, the sea on the other
        {"Fence", {0, 0, 0}, 270, {1, 1, false}},  // between two tiles
        {"Wall", {0, 0, 0}, 270, {0, 2, true}},    // along the edge of two tiles
        {"Wall", {1, 0, -1}, 270, {0, 2, true}},   // along the raft's border, and the pillar at its end
        {"Hoist", {1, 0, 0}, 0, {1, 3, true}},     // its own tile and two neighbours
        {"Hoist", {2, 0, 1}, 0, {0, 1, false}},    // beside the raft
        {"WaterFilter", {0, 0, 1}, 0, {0, 1, true}},
        {"Pillar", {0, 0, 0}, 0, {0, 4, true}},    // where four tiles meet
        {"Pillar", {2, 0, 0}, 0, {1, 2, false}},   // where a pillar stands already
    };
    for (const auto& c : cases) {
        Verdict v = Judge(c.element, c.at, c.turn);
        EXPECT_EQ(v, c.want) << c.element << " at " << c.at.x << " " << c.at.y << " " << c.at.z << ": n " << v.n
                             << " c " << v.c << " buildable " << v.buildable;
    }
}

TEST_F(BuildingScene, a_collider_on_another_layer_in_the_way_does_not_count) {
    Raft();
    GameObject* body = scene->CreateObject("Someone");
    body->transform().SetPosition({2, 0, 1});
    body->AddComponent<BoxCollider>(Vec3{0.5f, 2, 0.5f}, Vec3{0, 1, 0});
    EXPECT_EQ(Judge("Floor", {2, 0, 1}), (Verdict{0, 1, true}));
    body->SetLayer(kStructureLayer);
    Frames(1);
    EXPECT_EQ(Judge("Floor", {2, 0, 1}), (Verdict{1, 2, false})) << "in the way, and a support";
}

// Jumping straight across what it touched (along the contact's normal) still ends the touch: a player who
// turned from beside the raft to the open water behind it saw a green preview there.
TEST_F(BuildingScene, a_preview_that_jumps_across_its_support_forgets_it) {
    Raft();
    // Floating things all touching the sea, as in the game: the physics has many pairs to look after.
    for (int i = 0; i < 200; ++i) {
        GameObject* d = scene->CreateObject("Debris");
        d->transform().SetPosition({30.0f + (i % 20), -0.1f, 30.0f + i / 20});
        d->AddComponent<SphereCollider>(0.2f)->SetTrigger(true);
        d->AddComponent<Rigidbody>()->SetKinematic(true);
    }
    GameObject* p = scene->Instantiate(*Element("Floor").preview, {2, 0, 1}, Quat{1, 0, 0, 0});
    auto* po = p->GetComponent<PreviewObject>();
    Frames(3);
    ASSERT_EQ(po->childCollider->col.size(), 1u);
    ASSERT_TRUE(po->isBuildable);
    p->transform().SetPosition({-6, 0, -7});  // across the tile at (1, 0, 0), along the normal of their edge
    Frames(3);
    EXPECT_TRUE(po->childCollider->col.empty()) << po->childCollider->col.size() << " left";
    EXPECT_FALSE(po->isBuildable);
}

TEST_F(BuildingScene, the_preview_follows_the_view_and_is_tinted_by_its_verdict) {
    Raft();
    Building::isBuilding = true;
    building->ChangeCurrentBuilding(index.at("Floor"));
    GameObject* cam = scene->FindWithTag("MainCamera");
    // From above the raft's east tile, looking down at the water just past it.
    player->transform().SetPosition({1, 0.2f, 0});
    cam->transform().LookAt({2.1f, 0, 1.1f});
    Frames(4);
    ASSERT_TRUE(building->currentPreview);
    ExpectNear(building->currentPreview->transform().position(), {2, 0, 1}, "preview");
    PreviewObject* p = building->previewObject();
    EXPECT_TRUE(p->isBuildable);
    auto* r = building->currentPreview->GetComponentInChildren<MeshRenderer>(true);
    EXPECT_EQ(r->sharedMaterial(), LoadMaterial("Materials/PreviewGreen"));
    cam->transform().LookAt({6.2f, 0, 5.9f});
    Frames(4);
    ExpectNear(building->currentPreview->transform().position(), {6, 0, 6}, "preview in open water");
    EXPECT_FALSE(p->isBuildable);
    EXPECT_EQ(r->sharedMaterial(), LoadMaterial("Materials/PreviewRed"));
    // Off: the preview goes.
    Building::isBuilding = false;
    Frames(1);
    EXPECT_FALSE(building->currentPreview);
}

// The sea is one huge box: a ray's hit on it must still be where the ray meets its surface, or a foundation
// aimed at the water lands a level up.
TEST_F(BuildingScene, the_placement_ray_meets_the_sea_where_the_view_does) {
    const Vec3 eye{-6, 1.88f, 5};
    for (Vec3 aim : {Vec3{-8.1f, 0, 4.1f}, Vec3{-3.9f, 0, 6.1f}, Vec3{2, 0, -4}, Vec3{-14, 0, 5.5f}}) {
        RaycastHit h;
        ASSERT_TRUE(Physics::Raycast(*scene, eye, aim - eye, &h, kPlacementReach, kPlacementLayers));
        ExpectNear(h.point, aim, "aim", 0.01f);  // a centimetre is plenty for the snapping
    }
}

TEST_F(BuildingScene, a_roof_aimed_at_a_side_face_moves_to_the_neighbouring_tile) {
    Place("Roof", {0, 2, 1});
    building->ChangeCurrentBuilding(index.at("Roof"));
    // The roof tile's north face (tile +z) faces (1, 0, 1) in the world; aim at its middle from outside.
    Vec3 face = Vec3{0, 2.1f, 1} + 0.5f * Vec3{1, 0, 1};
    RaycastHit h;
    ASSERT_TRUE(Physics::Raycast(*scene, face + Vec3{2, 0, 2}, Vec3{-1, 0, -1}, &h, 10, kPlacementLayers));
    building->ShowPreview(h);
    EXPECT_EQ(building->direction, Face::North);
    ExpectNear(building->currentPosition, {1, 2, 2}, "beside the north face");
    ASSERT_TRUE(Physics::Raycast(*scene, {0.1f, 5, 1.1f}, {0, -1, 0}, &h, 10, kPlacementLayers));
    building->ShowPreview(h);
    EXPECT_EQ(building->direction, Face::Up);
    ExpectNear(building->currentPosition, {0, 2, 1}, "on top");
}

TEST_F(BuildingScene, four_turns_come_back_to_the_start) {
    float seen[4];
    for (float& s : seen) {
        building->ChangeRotation();
        s = building->currentRotation.y;
    }
    EXPECT_EQ(seen[0], 90);
    EXPECT_EQ(seen[1], 180);
    EXPECT_EQ(seen[2], 270);
    EXPECT_EQ(seen[3], 0);
}

TEST_F(BuildingScene, build_places_only_from_a_green_preview_and_the_last_piece_ends_the_mode) {
    Raft();
    Building::isBuilding = true;
    PrefsStore::SetInt("Floor", 1);
    building->ChangeCurrentBuilding(index.at("Floor"));
    building->currentPosition = {5, 0, 6};  // open water: red
    building->currentPreview->transform().SetPosition(building->currentPosition);
    Frames(3);
    building->Build();
    Frames(1);
    EXPECT_EQ(PrefsStore::GetInt("Floor"), 1);
    EXPECT_TRUE(Building::isBuilding);
    EXPECT_EQ(Placed().size(), 4u) << "only the raft";

    // Frames move the preview to the view; keep the view on the spot beside the raft.
    GameObject* cam = scene->FindWithTag("MainCamera");
    player->transform().SetPosition({1, 0.2f, 0});
    cam->transform().LookAt({2.1f, 0, 1.1f});
    Frames(4);
    ASSERT_TRUE(building->previewObject()->isBuildable);
    building->Build();
    EXPECT_EQ(PrefsStore::GetInt("Floor"), 0);
    EXPECT_FALSE(Building::isBuilding);
    Frames(1);
    ASSERT_EQ(Placed().size(), 5u);
    GameObject* placed = Placed().back();
    ExpectNear(placed->transform().position(), {2, 0, 1}, "placed");
    EXPECT_EQ(placed->layer(), kStructureLayer);
    EXPECT_FALSE(building->currentPreview) << "the mode ended, so the preview went";
}

TEST_F(BuildingScene, quest_three_counts_foundations_up_to_five) {
    PrefsStore::SetInt("Quest", 3);
    PrefsStore::SetInt("QuestProgress", 3);
    auto* dm = scene->CreateObject("Dialogue")->AddConfigured<DialogueManager>([](DialogueManager& d) {
        d.questsList.resize(28);
    });
    Frames(1);
    ASSERT_EQ(dm->CurrentQuest(), 3);
    PrefsStore::SetInt("Floor", 7);
    Building::isBuilding = true;
    building->ChangeCurrentBuilding(index.at("Floor"));
    std::vector<int> counts, progress;
    for (int i = 0; i < 7; ++i) {
        building->currentPosition = {10.0f + 2 * i, 0, 1};
        building->previewObject()->isBuildable = true;  // the counter is what is checked here, not the place
        building->Build();
        counts.push_back(PrefsStore::GetInt("CV"));
        progress.push_back(dm->QuestProgress());
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 5, 5, 5}));
    EXPECT_EQ(progress, (std::vector<int>{3, 3, 3, 4, 4, 4, 4}));
    EXPECT_EQ(building->foundationCount, 5);
    // Another element leaves the counter alone.
    PrefsStore::SetInt("Wall", 1);
    building->ChangeCurrentBuilding(index.at("Wall"));
    building->previewObject()->isBuildable = true;
    building->Build();
    EXPECT_EQ(PrefsStore::GetInt("CV"), 5);
}

TEST(BuildingElementsFile, the_shipped_file_lists_every_element_in_index_order) {
    files::SetAssetsDir(TB_ASSETS_DIR);
    ContentErrors errors;
    auto e = LoadBuildingElements(errors);
    ASSERT_TRUE(e) << errors.Text();
    ASSERT_EQ(e->list.size(), 71u);
    // The indices the game's rules name.
    const std::pair<int, const char*> named[] = {{0, "Floor"},   {55, "FloorMetal"}, {2, "Pillar"},  {34, "PillarLog"},
                                                 {56, "PillarMetal"}, {12, "FishTrap"}, {15, "Generator"}, {23, "Portal"},
                                                 {24, "Lamp"},    {26, "Mill"},       {38, "Boat"},   {70, "Totem"}};
    for (auto [i, name] : named) EXPECT_EQ(e->list[static_cast<size_t>(i)].name, name) << i;
    std::map<ObjectSorts, int> perSort;
    for (const auto& el : e->list) ++perSort[el.sort];
    EXPECT_EQ(perSort[ObjectSorts::wall], 9);
    EXPECT_EQ(perSort[ObjectSorts::decoration], 19);
    EXPECT_EQ(perSort[ObjectSorts::normal], 25);
}

TEST(BuildingElementsFile, each_fault_names_the_file_and_the_element) {
    files::SetAssetsDir(TB_ASSETS_DIR);
    const std::string good =
        R"({"index": 0, "name": "Floor", "model": "structure_floor", "sort": "foundation", "layer": 9,
            "colliders": [{"size": [1, 1, 1], "center": [0, 0, 0]}],
            "main": {"size": [1, 1, 1], "center": [0, 0, 0]}, "support": {"size": [1, 1, 1], "center": [0, 0, 0]}})";
    auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return "{\"elements\": [" + s + "]}";
    };
    struct Case {
        std::string text, message;
    } cases[] = {
        {"{ nope", "building/elements.json: does not parse"},
        {R"({"elements": []})", "non-empty \"elements\""},
        {with("\"sort\": \"foundation\"", "\"sort\": \"floor\""), "elements[0] Floor: \"sort\" must be one of"},
        {with("structure_floor", "structure_nothing"), "elements[0] Floor: model \"structure_nothing\" does not load"},
        {with("\"index\": 0", "\"index\": 3"), "elements[0] Floor: \"index\" is 3 but the element stands at 0"},
        {with("\"layer\": 9", "\"layer\": 40"), "\"layer\" must be a layer number"},
        {with("\"colliders\": [{\"size\": [1, 1, 1], \"center\": [0, 0, 0]}]", "\"colliders\": []"), "at least one box"},
        {with("\"main\": {\"size\": [1, 1, 1]", "\"main\": {\"size\": [1, -1, 1]"), "main: \"size\" must be above 0"},
        {with("\"support\": {\"size\": [1, 1, 1], \"center\": [0, 0, 0]}", "\"support\": {\"size\": [1, 1, 1]}"),
         "support: missing \"center\""},
        {with("\"layer\": 9", "\"layer\": 9, \"colour\": 1"), "unknown field \"colour\""},
        {"{\"elements\": [" + good + ", " + good.substr(0, good.size()) + "]}", "elements[1] Floor: \"index\" is 0"},
    };
    for (const auto& c : cases) {
        ContentErrors errors;
        EXPECT_FALSE(ParseBuildingElements(c.text, "building/elements.json", errors)) << c.text;
        EXPECT_NE(errors.Text().find(c.message), std::string::npos) << errors.Text();
    }
    ContentErrors errors;
    EXPECT_TRUE(ParseBuildingElements("{\"elements\": [" + good + "]}", "building/elements.json", errors)) << errors.Text();
}

}  // namespace
}  // namespace tb

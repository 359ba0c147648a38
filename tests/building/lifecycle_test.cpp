// The end of a placed structure: broken by the shark, torn down by the player, or released and caught.

#include <gtest/gtest.h>

#include <string>

#include "building/destroy_craft.h"
#include "building/destroy_objects.h"
#include "building/foundation_hp.h"
#include "building/save_manager.h"
#include "core/position_text.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "creatures/shark_ai.h"
#include "creatures/shark_head_trigger.h"
#include "items/inventory.h"
#include "items/message_array.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "quests/localization.h"
#include "tests/support/fresh_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_prefs.h"

namespace tb {
namespace {

// A scene with physics, an inventory and the structure save, on a temporary data directory. Tests
// place structures that exist twice, as a scene object and as a saved entry, and check what
// becomes of each.
class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        files::SetAssetsDir(TB_ASSETS_DIR);
        Localization::ResetForTests();
        ASSERT_TRUE(files::SetDataDir(dir.path().string()));
        testing::ResetGlobalState();
        testing::OpenTestPrefs(plain);
        // Added before any object, so the colliders and bodies made later have a physics world to
        // join.
        scene.AddSystem(CreatePhysicsWorld());
        GameObject* gc = scene.CreateObject("GameController");
        gc->SetTag("GameController");
        inventory = gc->AddComponent<Inventory>();
        StructureSaveConfig config;
        config.connectUrl = "https://example.test/raft/connect";
        config.passPhrase = "IvTestPhrase16b!";
        config.salt = "NaClTest#42";
        BuildStructureSave(scene, config);
        // `BuildStructureSave` creates the manager inside the scene, so it can only be fetched
        // afterwards; the frame that follows lets the new components start before a test acts.
        sm = SaveManager::OfScene(scene);
        Frame();
    }
    void TearDown() override {
        // The scene quits while the store is still open, so whatever its components write on the
        // way out has somewhere to go.
        scene.Quit();
        PrefsStore::Close();
        testing::ResetGlobalState();
    }
    // A frame is 1/30 s, so `Frame(45)` is 1.5 s of play.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) scene.Frame(1.0f / 30.0f);
    }
    // A placed structure as the save file knows it: a solid box on the raft layer.
    GameObject* Structure(const std::string& element, Vec3 at, Vec3 size = {1, 1, 1}) {
        // The object carries the `(Clone)` suffix while its entry holds the bare element name.
        // What ties them together is the position, so both must be given the same `at`.
        GameObject* o = scene.CreateObject(element + "(Clone)");
        o->SetLayer(9);
        o->transform().SetPosition(at);
        o->AddComponent<BoxCollider>(size);
        sm->CreateNew(element, at, {0, 0, 0});
        return o;
    }
    // Name and position must both match, so the same element standing elsewhere does not count.
    bool Recorded(const std::string& element, Vec3 at) const {
        for (const Info& i : sm->sv.savedObjects)
            if (i.name == element && SamePosition({i.pos[0], i.pos[1], i.pos[2]}, at)) return true;
        return false;
    }

    testing::TempDir dir{"tb-lifecycle"};
    // Declared before the scene and therefore destroyed after it, so the store outlives everything
    // that uses it.
    MemoryStore plain;
    Scene scene;
    Inventory* inventory = nullptr;
    SaveManager* sm = nullptr;
};

TEST_F(LifecycleTest, a_broken_foundation_goes_at_once_and_releases_what_stood_on_it_under_its_recorded_name) {
    GameObject* floor = Structure("Floor", {4, 0, -2}, {1.4f, 0.4f, 1.4f});
    floor->SetTag("Foundation");
    auto* hp = floor->AddComponent<FoundationHP>();
    // Placed to rest exactly on the floor: the floor's top is 0 + 0.2 and the grill's underside is
    // 0.5 - 0.3, both 0.2, with the grill well inside the floor's width.
    GameObject* grill = Structure("Grill", {4, 0.5f, -2}, {0.8f, 0.6f, 0.8f});
    auto* body = grill->AddComponent<Rigidbody>();
    body->SetKinematic(true);
    Frame();
    // Both flags are raised as if the shark were mid-attack; losing the foundation must lower them
    // again.
    SharkHeadTrigger::canAttack = true;
    SharkAI::isAttack = true;
    auto* look = floor->AddComponent<MeshRenderer>(std::make_shared<Mesh>(), std::make_shared<Material>(shaders::kLit));
    hp->SetHP(40);
    Frame();
    EXPECT_LT(look->sharedMaterial()->color().g, 0.8f);  // bitten wood darkens
    MessageArray::ClearArray();
    // A bite can overshoot zero, so a negative value has to count as broken too.
    hp->SetHP(-3);
    Frame();
    bool told = false;
    for (const auto& m : MessageArray::message) told |= m == Localization::GetText("RaftBroken");
    EXPECT_TRUE(told);
    EXPECT_FALSE(scene.Find("Floor(Clone)"));
    EXPECT_FALSE(Recorded("Floor", {4, 0, -2}));
    EXPECT_TRUE(Recorded("Grill", {4, 0.5f, -2}));  // released, not forgotten: it comes back unless caught
    // The name now carries the element and its recorded position, which is what still identifies
    // the saved entry once the piece has moved.
    EXPECT_EQ(grill->name(), "Grill|4|0.5|-2");
    EXPECT_FALSE(body->isKinematic());
    EXPECT_FALSE(SharkHeadTrigger::canAttack);
    EXPECT_FALSE(SharkAI::isAttack);
}

TEST_F(LifecycleTest, released_names_keep_a_point_in_any_locale) {
    // The name is read back later, so numbers take a point and no padding zeros. 1234567 must also
    // stay in full, without an exponent.
    EXPECT_EQ(FoundationHP::ReleasedName("Wall", {4, 1.5f, -2.25f}), "Wall|4|1.5|-2.25");
    EXPECT_EQ(FoundationHP::ReleasedName("Lamp", {0.1f, -0.5f, 1234567.0f}), "Lamp|0.1|-0.5|1234567");
}

TEST_F(LifecycleTest, a_caught_station_loses_its_entry_and_its_stored_progress) {
    GameObject* catcher = scene.CreateObject("Catcher");
    catcher->transform().SetPosition({0, -6, 0});
    // The trigger's top is at -5.5. A station starts at -3 with its underside at -3.25, so it
    // falls 2.25 units, well within the 1.5 s each row allows.
    catcher->AddComponent<BoxCollider>(Vec3{100, 1, 100})->SetTrigger(true);
    catcher->AddComponent<DestroyObjects>();
    struct Case {
        // The tag, not the element name, goes with the kind of stored progress: a cannon is tagged
        // `Gun` and keeps its state under `Cannan`.
        const char* tag;
        const char* element;
        const char* keys[2];
    } cases[] = {{"Cooking", "Grill", {"CookState", "CurrentItem"}},
                 {"WaterFilter", "WaterFilter", {"WaterFilt", nullptr}},
                 {"PalmStand", "PalmStand", {"Tree", nullptr}},
                 {"Gun", "Cannon", {"Cannan", nullptr}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        const Vec3 recorded{4, 1.5f, -2};
        GameObject* o = Structure(c.element, recorded, {0.5f, 0.5f, 0.5f});
        o->SetTag(c.tag);
        const std::string released = FoundationHP::ReleasedName(c.element, recorded);
        // By the time it is caught, the station is far from (4, 1.5, -2), so its entry and keys
        // can only be found through the position in this name.
        o->SetName(released);
        o->transform().SetPosition({10, -3, 10});  // it has fallen since
        o->AddComponent<Rigidbody>();
        for (const char* k : c.keys)
            if (k) PrefsStore::SetInt(std::string(k) + PositionText(recorded), 1);
        // A key at the same position with another prefix, which must survive: only the station's
        // own progress is dropped.
        PrefsStore::SetInt("Other" + PositionText(recorded), 1);
        Frame(45);
        EXPECT_FALSE(Recorded(c.element, recorded));
        for (const char* k : c.keys)
            if (k) {
                // The position is spelled out here rather than built with `PositionText`, so the
                // stored key format is checked as well.
                EXPECT_FALSE(PrefsStore::HasKey(std::string(k) + "(4.0, 1.5, -2.0)"));
            }
        EXPECT_TRUE(PrefsStore::HasKey("Other(4.0, 1.5, -2.0)"));
        EXPECT_FALSE(scene.Find(released));  // `o` itself is gone
    }
}

TEST_F(LifecycleTest, tearing_down_refunds_what_fits_says_what_did_not_and_forgets_the_entry) {
    GameObject* cam = scene.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 1, 0});  // looking along +z
    // The box is 1 deep, so its near face is 2.0 from the camera, within reach of the ray.
    GameObject* near = Structure("Table", {0, 1, 2.5f});
    auto* refund = near->AddComponent<DestroyCraft>();
    refund->leaves = 2;
    refund->ropes = 1;  // held none, and this inventory has no slot to put it in
    refund->SetEnabled(false);
    Frame();  // the starting kit comes first
    // Set after that frame so the kit cannot overwrite it: 3 held plus 2 refunded gives 5. Leaves
    // already held need no new slot, while ropes, with their counter deleted, do.
    PrefsStore::SetInt("Leaves", 3);
    PrefsStore::DeleteKey("Ropes");
    MessageArray::ClearArray();
    EXPECT_TRUE(sm->DeleteBlockButton());
    Frame(2);
    EXPECT_EQ(PrefsStore::GetInt("Leaves"), 5);
    EXPECT_FALSE(PrefsStore::HasKey("Ropes"));
    EXPECT_FALSE(Recorded("Table", {0, 1, 2.5f}));
    EXPECT_FALSE(scene.Find("Table(Clone)"));
    // The posts are joined into one text because their order does not matter, only that both the
    // gain and the missing place are told.
    std::string feed;
    for (const auto& m : MessageArray::message) feed += m + "\n";
    EXPECT_NE(feed.find("+2 " + Localization::GetText("Leaves")), std::string::npos) << feed;
    EXPECT_NE(feed.find(Localization::GetText("SLOTS")), std::string::npos) << feed;

    // One without a refund goes at once too, instead of standing until the next start.
    Structure("Bench", {0, 1, 2.0f});
    Frame();
    EXPECT_TRUE(sm->DeleteBlockButton());
    Frame();
    EXPECT_FALSE(scene.Find("Bench(Clone)"));
    EXPECT_FALSE(Recorded("Bench", {0, 1, 2.0f}));

    // Out of reach, or not a raft structure: nothing is torn down.
    Structure("Chair", {0, 1, 3.6f});
    GameObject* crate = scene.CreateObject("Crate");
    crate->transform().SetPosition({0, 1, 1.5f});
    crate->AddComponent<BoxCollider>(Vec3{0.3f, 0.3f, 0.3f});  // layer 0: the ray passes it
    Frame();
    // The crate is the nearest thing ahead, yet it neither gets torn down nor makes the call
    // report success.
    EXPECT_FALSE(sm->DeleteBlockButton());
    EXPECT_TRUE(Recorded("Chair", {0, 1, 3.6f}));
}

}  // namespace
}  // namespace tb

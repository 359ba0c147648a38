// The structure file and the settings store agree after the game dies between their two writes: a piece paid
// for from the inventory is never standing with its cost back, and a torn-down piece's refund is never lost.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "building/database_manager.h"
#include "building/destroy_craft.h"
#include "building/save_manager.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "items/message_array.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "quests/localization.h"
#include "tests/support/fresh_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_prefs.h"

namespace tb::testing {
namespace {

namespace fs = std::filesystem;

class StructureStoreAgreement : public ::testing::Test {
protected:
    void SetUp() override {
        files::SetAssetsDir(TB_ASSETS_DIR);
        Localization::ResetForTests();
        ASSERT_TRUE(files::SetDataDir(dir.path().string()));
        auto config = files::ReadFile(std::string(TB_ASSETS_DIR) + "/config.json");
        ASSERT_TRUE(config);
        saveConfig = StructureSaveConfigFromJson(*config);
        Restart();
    }
    void TearDown() override {
        EndRun();
        ResetGlobalState();
    }
    void EndRun() {
        if (scene) scene->Quit();
        scene.reset();
        PrefsStore::Close();
        store.reset();
    }
    // A new run over what is on the device, as after a crash: nothing the last run held in memory survives.
    void Restart() {
        EndRun();
        ResetGlobalState();
        store = std::make_unique<JsonFileStore>(dir / "prefs.json");
        OpenTestPrefs(*store);
        scene = std::make_unique<Scene>();
        scene->CreateTemplate("Prefabs/Floor");
        GameObject* controller = scene->CreateObject("GameController");
        controller->SetTag("GameController");
        BuildStructureSave(*scene, saveConfig);
        manager = SaveManager::OfScene(*scene);
        scene->Frame(1.0f / 30.0f);
    }
    std::string StructureFile() const { return dir / "services_version.txt"; }
    std::optional<std::string> Snapshot() const { return files::ReadFile(StructureFile()); }
    // The structure file as it was before the last write: the game died after the store's save.
    void PutBack(const std::optional<std::string>& bytes) {
        if (bytes) {
            ASSERT_TRUE(files::WriteFileAtomic(StructureFile(), *bytes));
        } else {
            fs::remove(StructureFile());
        }
    }
    int Floors() const {
        int n = 0;
        for (const Info& e : manager->sv.savedObjects) n += e.name == "Floor";
        return n;
    }
    int Standing() const {
        int n = 0;
        for (GameObject* o : scene->objects()) n += o && !o->destroyed() && o->name() == "Floor(Clone)";
        return n;
    }

    TempDir dir{"tb-agree"};
    StructureSaveConfig saveConfig;
    std::unique_ptr<JsonFileStore> store;
    std::unique_ptr<Scene> scene;
    SaveManager* manager = nullptr;
};

TEST_F(StructureStoreAgreement, a_paid_change_cut_off_before_the_structure_file_is_made_at_the_next_start) {
    // A placement: the store on the device has paid; the structure file never heard of the piece.
    PrefsStore::SetInt("Floor", 0);
    auto before = Snapshot();
    manager->CreateNewPaid("Floor", {-4, 0, 6}, {0, 45, 0});
    PutBack(before);
    Restart();
    EXPECT_EQ(PrefsStore::GetInt("Floor", -1), 0);
    EXPECT_EQ(Floors(), 1);
    EXPECT_EQ(Standing(), 1);
    ASSERT_EQ(manager->sv.savedObjects.size(), 1u);
    EXPECT_EQ(manager->sv.savedObjects[0].rot[1], 45.0f);
    Restart();  // made once, and written: the next start changes nothing
    EXPECT_EQ(Floors(), 1);

    // A tear-down: the refund reached the device, the structure file still lists the piece.
    PrefsStore::SetInt("Wood", 2);
    before = Snapshot();
    manager->RemoveElementRefunded("Floor(Clone)", {-4, 0, 6});
    PutBack(before);
    Restart();
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 2);
    EXPECT_EQ(Floors(), 0);
    EXPECT_EQ(Standing(), 0);
}

TEST_F(StructureStoreAgreement, a_completed_change_or_one_of_no_cost_after_it_is_never_made_again) {
    manager->CreateNewPaid("Floor", {-4, 0, 6}, {0, 45, 0});
    Restart();
    EXPECT_EQ(Floors(), 1);
    EXPECT_EQ(DatabaseManager::instance->writeCount, 0);

    // The shark bites the piece away: the last paid change's note must not bring it back at the next start.
    manager->RemoveElement("Floor(Clone)", {-4, 0, 6});
    Restart();
    EXPECT_EQ(Floors(), 0);
    EXPECT_EQ(Standing(), 0);

    // A file that differs from the note by more than its one change is left as it is.
    manager->CreateNewPaid("Floor", {-4, 0, 6}, {0, 45, 0});
    manager->sv.savedObjects = {Info{"Floor", {9, 0, 9}, {0, 0, 0}}};
    manager->SaveNow();
    Restart();
    ASSERT_EQ(Floors(), 1);
    EXPECT_EQ(manager->sv.savedObjects[0].pos[0], 9.0f);
}

TEST_F(StructureStoreAgreement, tearing_down_writes_the_refund_and_the_forgotten_entry_together) {
    GameObject* cam = scene->CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 1, 0});
    manager->CreateNewPaid("Floor", {0, 1, 2.5f}, {0, 0, 0});
    GameObject* floor = manager->InstantiateBuilds("Floor", {0, 1, 2.5f}, {0, 0, 0});
    ASSERT_NE(floor, nullptr);
    auto* refund = floor->AddComponent<DestroyCraft>();  // this scene has no inventory to grant into
    refund->SetEnabled(false);
    scene->Frame(1.0f / 30.0f);
    // Stand-in for the delete button's ray, which needs physics: the same steps on the piece it found.
    refund->forgetEntry = true;
    refund->entryName = floor->name();
    refund->entryAt = floor->transform().position();
    refund->SetEnabled(true);
    PrefsStore::SetInt("Wood", 9);  // as the refund's grant leaves the store
    scene->Frame(1.0f / 30.0f);
    // No pause, no quit: what is on the device now is what a crash would leave.
    Restart();
    EXPECT_EQ(Floors(), 0);
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 9) << "the refund reached the device with the removal";
}

}  // namespace
}  // namespace tb::testing

#pragma once
// A small interface scene with the real item catalogue: a hotbar of `hotbar` positions, a grid of `grid`
// slots, the inventory on "GameController", the feed and the authored sound cues on a recording audio system.

#include <gtest/gtest.h>

#include "tests/support/fresh_state.h"
#include "tests/support/test_prefs.h"

#include "building/crafting.h"
#include "core/prefs_store.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "feedback/audios_manager.h"
#include "items/drag_handler.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "items/item_templates.h"
#include "items/message_array.h"
#include "items/slot.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "player/player_stats.h"
#include "quests/localization.h"

namespace tb::testing {

class InventoryScene : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Random::Seed(7);
        files::SetAssetsDir(TB_ASSETS_DIR);
        OpenTestPrefs(plain);
        Localization::ResetForTests();
        tb::testing::ResetGlobalState();
        catalogue = ItemCatalogue::LoadDefault();
        NewScene();
    }
    void TearDown() override {
        scene_->Quit();
        scene_.reset();
        PrefsStore::Close();
        tb::testing::ResetGlobalState();
    }
    /// A fresh scene over the same store, as when the game starts again.
    void NewScene() {
        if (scene_) scene_->Quit();
        scene_.reset();
        tb::testing::ResetGlobalState();
        scene_ = std::make_unique<Scene>();
        ui = scene_->AddSystem(CreateUiSystem());
        audio = scene_->AddSystem(CreateAudioSystem(AudioBackendKind::Recording));
        audio->SetScene(*scene_);
    }

    /// Builds the scene; call after seeding the store so that the start-up sees it.
    void Build(int hotbar = 6, int grid = 4) {
        templates = BuildItemTemplates(scene(), catalogue, ui);
        scene().CreateObject("Audio")->AddConfigured<AudiosManager>([&](AudiosManager& m) {
            m.musicClips = AudiosManager::LoadCues(files::AssetPath("feedback/sound_cues.json"), *audio);
        });
        GameObject* player = scene().CreateObject("Player");
        player->SetTag("Player");
        stats = player->AddComponent<PlayerStats>();
        GameObject* canvas = ui::CreateCanvas(scene(), "Canvas");
        GameObject* bar = ui::CreateObject(scene(), "Hotbar", canvas);
        bar->AddComponent<RowLayout>();
        ui::Rect(*bar).Place({0.5f, 0}, {0, 60}, {100.0f * hotbar, 100});
        GameObject* gridObj = ui::CreateObject(scene(), "Grid", canvas);
        gridObj->AddComponent<GridLayout>()->cellSize = {100, 100};
        ui::Rect(*gridObj).Place({0.5f, 0.5f}, {0, 0}, {400, 400});
        for (int i = 0; i < hotbar; ++i) MakeSlot(bar, "Hotbar" + std::to_string(i));
        for (int i = 0; i < grid; ++i) MakeSlot(gridObj, "Grid" + std::to_string(i));
        GameObject* gc = scene().CreateObject("GameController", nullptr, false);
        crafting = gc->AddComponent<Crafting>();
        for (auto* s : gridObj->GetComponentsInChildren<Slot>(true)) crafting->slots.emplace_back(s);
        inventory = gc->AddComponent<Inventory>();
        inventory->itemPanel = bar;
        inventory->slotsPanel = gridObj;
        inventory->itemTemplates = templates;
        gc->SetActive(true);
        // The hammer has its own place at position 0.
        GameObject* hammer = scene().Instantiate(*templates[1].get(), bar->GetChild(0), false);
        (void)hammer;
        scene().Frame(1.0f / 30);
    }

    Slot* MakeSlot(GameObject* parent, const std::string& name) {
        GameObject* o = ui::CreateObject(scene(), name, parent);
        ui::Rect(*o).SetSizeDelta({96, 96});
        o->AddComponent<Image>();
        return o->AddComponent<Slot>();
    }

    int IdAt(GameObject* panel, int i) { return panel->GetChild(i)->GetComponent<Slot>()->ID(); }
    std::string CountAt(GameObject* panel, int i) {
        GameObject* item = panel->GetChild(i)->GetComponent<Slot>()->item();
        if (!item) return "";
        return item->GetComponent<DragHandler>()->itemCount->text;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene().Frame(1.0f / 30);
    }
    /// The cues played since the last call, in order (cue and clip names are the same).
    std::vector<std::string> Sounds() {
        std::vector<std::string> out;
        for (const auto& r : audio->played()) out.push_back(r.clip);
        audio->ClearPlayed();
        return out;
    }

    MemoryStore plain;
    std::unique_ptr<Scene> scene_;
    Scene& scene() { return *scene_; }
    UiSystem* ui = nullptr;
    AudioSystem* audio = nullptr;
    ItemCatalogue catalogue;
    std::vector<Ref<GameObject>> templates;
    PlayerStats* stats = nullptr;
    Crafting* crafting = nullptr;
    Inventory* inventory = nullptr;
};

}  // namespace tb::testing

// The module contract: registration and order, one load phase that lists every fault in authored content,
// class-wide state that resets itself, and script commands of several words.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <future>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "building/crafting.h"
#include "core/class_wide.h"
#include "core/game_module.h"
#include "core/prefs_store.h"
#include "core/ref.h"
#include "core/scene.h"
#include "quests/dialogue_manager.h"
#include "quests/localization.h"
#include "game/app.h"
#include "game/scene_assembly.h"
#include "game/systems.h"
#include "creatures/shark_ai.h"
#include "items/inventory.h"
#include "items/item_abserb.h"
#include "items/message_array.h"
#include "ocean/float.h"
#include "items/slot.h"
#include "ocean/hook.h"
#include "platform/render.h"
#include "player/animation_manager.h"
#include "player/binocular.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "player/hands_rig.h"
#include "player/mouse_look.h"
#include "tests/support/run_command.h"
#include "tests/support/test_prefs.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

GameModule Named(std::string name, std::vector<std::string> after = {}) {
    GameModule m{std::move(name)};
    m.after = std::move(after);
    return m;
}

std::string Names(const ModuleRegistry& r) {
    std::string s;
    for (const auto& m : r.modules()) s += (s.empty() ? "" : " ") + m.name;
    return s;
}

TEST(ModuleRegistry, orders_by_dependency_and_keeps_registration_order_otherwise) {
    ModuleRegistry r;
    r.Add(Named("player", {"items", "ocean"}));
    r.Add(Named("ocean"));
    r.Add(Named("items", {"feedback"}));
    r.Add(Named("feedback", {"ocean"}));
    r.Add(Named("sky", {"ocean"}));
    std::string error;
    ASSERT_TRUE(r.Order(error)) << error;
    EXPECT_EQ(Names(r), "ocean feedback items player sky");
}

TEST(ModuleRegistry, refuses_unknown_duplicate_and_circular_dependencies) {
    struct Case {
        std::vector<GameModule> modules;
        std::string message;
    } cases[] = {
        {{Named("a", {"b"})}, "\"a\" comes after \"b\", which does not exist"},
        {{Named("a"), Named("a")}, "\"a\" is registered twice"},
        {{Named("a", {"b"}), Named("b", {"c"}), Named("c", {"a"})}, "circle: a -> b -> c -> a"},
    };
    for (auto& c : cases) {
        ModuleRegistry r;
        for (auto& m : c.modules) r.Add(m);
        std::string error;
        EXPECT_FALSE(r.Order(error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(ModuleRegistry, every_gameplay_folder_registers_a_module_named_after_it_and_every_module_has_its_file) {
    ModuleRegistry r;
    RegisterGameplayModules(r);
    std::string error;
    ASSERT_TRUE(r.Order(error)) << error;
    const std::vector<std::string> folders{"items", "player", "building", "stations", "ocean", "creatures", "sky", "quests", "services", "feedback"};
    for (const auto& folder : folders) EXPECT_TRUE(r.Find(folder)) << folder;
    // A folder may hold a second module (ocean/fishing_module.cpp) for the part of it that builds later.
    for (const auto& m : r.modules()) {
        bool found = false;
        for (const auto& folder : folders) found = found || fs::exists(fs::path(TB_SOURCE_DIR) / folder / (m.name + "_module.cpp"));
        EXPECT_TRUE(found) << m.name;
    }
}

TEST(ContentErrors, a_throwing_loader_becomes_one_error_and_the_phase_goes_on) {
    ContentErrors errors;
    int a = errors.Load("a.json", []() -> int { throw std::runtime_error("a.json: items[3]: bad id"); });
    int b = errors.Load("b.json", [] { return 7; });
    int c = errors.Load("c.json", []() -> int { throw std::runtime_error("not an object"); });
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(c, 0);
    // A message that names its file already is not prefixed twice.
    EXPECT_EQ(errors.Text(), "a.json: items[3]: bad id\nc.json: not an object\n");
}

struct Widget {
    static inline ClassWide<bool> busy{false};
    static inline ClassWide<int> count{3};
    static inline ClassWide<std::vector<std::string>> queue;
};

TEST(ClassWide, every_field_returns_to_its_first_value_on_reset) {
    Widget::busy = true;
    Widget::count = 9;
    ++Widget::count;
    Widget::queue.push_back("x");
    EXPECT_TRUE(Widget::busy);
    EXPECT_EQ(Widget::count, 10);
    ClassWideBase::ResetAll();
    EXPECT_FALSE(Widget::busy);
    EXPECT_EQ(Widget::count, 3);
    EXPECT_TRUE(Widget::queue.empty());
}

TEST(ScriptCommands, the_longest_matching_words_win) {
    ScriptCommands cmds;
    std::string hit;
    auto note = [&hit](std::string name) {
        return [&hit, name](Scene&, const std::vector<std::string>& args, std::ostream&, std::string&) {
            hit = name + ":" + std::to_string(args.size());
            return true;
        };
    };
    cmds.Add("place", "place", note("place"));
    cmds.Add("place player", "place player X Y Z", note("place player"));
    struct Case {
        std::vector<std::string> line;
        const char* match;  // null: none
        size_t used;
    } cases[] = {
        {{"place", "player", "1", "2", "3"}, "place player X Y Z", 2},
        {{"place", "raft"}, "place", 1},
        {{"placed"}, nullptr, 0},
    };
    for (const auto& c : cases) {
        size_t used = 0;
        const auto* e = cmds.Match(c.line, used);
        if (!c.match) {
            EXPECT_FALSE(e);
            continue;
        }
        ASSERT_TRUE(e);
        EXPECT_EQ(e->usage, c.match);
        EXPECT_EQ(used, c.used);
    }
}

// Scene 0 as the game builds it, in this process: every module loaded, built and linked over headless systems.
class SceneZero : public ::testing::Test {
protected:
    void SetUp() override {
        testing::OpenTestPrefs(plain);
        RegisterGameplayModules(modules);
        std::string error;
        ASSERT_TRUE(modules.Order(error)) << error;
        GameOptions options;
        options.headless = true;
        ASSERT_TRUE(AddSystems(scene, options, error)) << error;
        ContentContext context{content, errors, scene};
        modules.LoadContent(context);
        ASSERT_TRUE(errors.empty()) << errors.Text();
        RegisterScenes(scene, modules, content);
        scene.LoadSceneNow(0);
        scene.Frame(1 / 30.0f);
    }
    void TearDown() override {
        scene.Quit();
        PrefsStore::Close();
    }
    Inventory* inventory() {
        GameObject* gc = scene.Find("GameController");
        return gc ? gc->GetComponent<Inventory>() : nullptr;
    }

    MemoryStore plain;
    ModuleRegistry modules;
    Content content;
    ContentErrors errors;
    Scene scene;
};

TEST_F(SceneZero, crafting_counts_every_hotbar_position_but_the_hammers_as_room) {
    Inventory* inv = inventory();
    ASSERT_TRUE(inv);
    auto* crafting = inv->GetComponent<Crafting>();
    ASSERT_TRUE(crafting);
    std::vector<Slot*> hotbar = inv->HotbarSlots();
    ASSERT_EQ(hotbar.size(), 8u);
    auto holds = [&](Slot* s) {
        for (auto& r : crafting->slots)
            if (r.get() == s) return true;
        return false;
    };
    EXPECT_FALSE(holds(hotbar[0]));
    for (size_t i = 1; i < hotbar.size(); ++i) EXPECT_TRUE(holds(hotbar[i])) << "hotbar " << i;
    for (Slot* s : inv->GridSlots()) EXPECT_TRUE(holds(s));
}

TEST_F(SceneZero, a_reload_starts_class_wide_state_afresh) {
    Inventory::isBuilding = true;
    SharkAI::isAttackPlayer = true;
    Float::hookSpeed = 7;
    ItemAbserb::barrelCount = 2;
    MessageArray::Post("left over");
    scene.LoadScene(0);
    scene.Frame(1 / 30.0f);
    EXPECT_FALSE(Inventory::isBuilding);
    EXPECT_FALSE(SharkAI::isAttackPlayer);
    EXPECT_EQ(Float::hookSpeed, 0);
    EXPECT_EQ(ItemAbserb::barrelCount, 0);
    for (const auto& m : MessageArray::message) EXPECT_NE(m, "left over");
    EXPECT_TRUE(inventory());
}

// Later siblings draw over earlier ones: the modules build their panels so that the hurt overlay lies under
// the HUD, the windows over it and the language button over everything; the HUD's groups sit at the places the
// dialogue, the boat and sleep put away (1 to 4).
TEST_F(SceneZero, the_interface_keeps_its_drawing_order) {
    auto names = [](const GameObject* o) {
        std::string out;
        for (const GameObject* c : o->children()) out += (out.empty() ? "" : ",") + c->name();
        return out;
    };
    GameObject* canvas = scene.Find("Canvas");
    ASSERT_TRUE(canvas);
    // The pause button, the pause menu and the settings go over everything once the first frame has run.
    EXPECT_EQ(names(canvas), "BloodSplat,ButtonsPanel,StatsPanel,Hotbar,Crosshair,BinocularMask,ToolHint,MessageFeed,Panels,QuestMarker,TalkButton,LanguageButton,OffersBar,GiftOffline,PauseButton,PauseMenu,Settings");
    EXPECT_EQ(names(canvas->FindChild("Panels")), "DialoguePanel,InventoryPanel,CraftsPanel,GiftPanel,CaseMenu,CasesPanel,DropPanel,RatePanel,BarrelPanel,GameOverPanel,BonusPanel");
    EXPECT_EQ(names(canvas->FindChild("Panels/InventoryPanel")),
              "Title,InventoryGrid,Trash,CloseInventory");
}

// The hands under the camera: what the hotbar puts in hand, and the hook in hand.
class SceneZeroHands : public SceneZero {
protected:
    // Gives one of `id` and chooses it from the hotbar.
    void Choose(int id) {
        Inventory* inv = inventory();
        PrefsStore::SetInt(inv->KeyOf(id), 1);
        if (!inv->ItemAvaliable(id)) inv->AddNewToItemsPanel(id, 1);
        auto hotbar = inv->HotbarSlots();
        for (size_t i = 1; i < hotbar.size(); ++i)
            if (!hotbar[i]->IsEmpty() && hotbar[i]->ID() == id) inv->ItemPanelSelect(static_cast<int>(i));
        scene.Frame(1 / 30.0f);
    }
    GameObject* Fist(const char* name) {
        GameObject* hand = scene.FindWithTag("Hand");
        return hand ? hand->FindChild(name) : nullptr;
    }
    // The names of the things the fists show.
    std::string InHand() {
        std::string out;
        for (const char* fist : {"ArmR/FistR", "ArmL/FistL"})
            if (GameObject* f = Fist(fist))
                for (GameObject* c : f->children())
                    if (c->activeSelf()) out += (out.empty() ? "" : ",") + c->name();
        return out;
    }
    std::string Action() {
        GameObject* player = scene.FindWithTag("Player");
        auto* am = player ? player->GetComponent<AnimationManager>() : nullptr;
        return am ? am->ActionName() : "no hands";
    }
};

TEST_F(SceneZeroHands, the_hint_says_how_the_tool_in_hand_is_used_and_keeps_out_of_windows) {
    GameObject* hint = scene.Find("Canvas/ToolHint");
    ASSERT_TRUE(hint);
    Text* text = hint->GetComponent<Text>();
    EXPECT_EQ(text->text, "");  // empty hands
    Choose(0);
    EXPECT_EQ(text->text, Localization::GetText("HookHint"));
    Localization::SetLanguage("DE");
    scene.Frame(1 / 30.0f);
    EXPECT_EQ(text->text, Localization::GetText("HookHint"));
    EXPECT_NE(text->text, "Hold to charge, release to throw, hold again to reel in");
    Localization::SetLanguage("EN");
    inventory()->OpenInventory();
    scene.Frame(1 / 30.0f);
    EXPECT_EQ(text->text, "");
    inventory()->CloseInventory();
    inventory()->ResetButtons();
    scene.Frame(1 / 30.0f);
    EXPECT_EQ(text->text, "");
}

TEST_F(SceneZeroHands, each_tool_chosen_in_the_hotbar_shows_exactly_its_model_in_hand) {
    ASSERT_TRUE(inventory());
    int structure = -1;
    for (int id = 0; id <= 112 && structure < 0; ++id)
        if (Inventory::BuildingIndexOf(id) >= 0) structure = id;
    ASSERT_GE(structure, 0);
    struct Case {
        int id;
        const char* shown;
        const char* action;  // null: depends on where the camera looks or on hunger
        const char* button;  // the action button that shows with it, with the tool's picture
        const char* hint;
    } cases[] = {
        {2, "axeObject", "Idle", "AxeButton", "AxeHint"},
        {62, "crowbarObject", "Idle", "CrowbarButton", "CrowbarHint"},
        {63, "rifleObject", "PistolTake", "RifleButton", "RifleHint"},
        {11, "spearObject", "Idle", "SpearButton", "SpearHint"},
        {42, "spearBooObject", "Idle", "SpearButton", "SpearHint"},
        {81, "tool_binoculars", "Idle", "BinocularButton", "BinocularHint"},
        {32, "torchObject", "Torch", nullptr, nullptr},
        {10, "glassObject", nullptr, nullptr, nullptr},
        {28, "fishObject", nullptr, nullptr, nullptr},
        {structure, "hammerObject", "Idle", "HammerButton", "BuildHint"},
    };
    ASSERT_TRUE(inventory()->spearDefault && inventory()->spearHalloween);
    const Sprite spears[] = {*inventory()->spearDefault, *inventory()->spearHalloween};
    EXPECT_TRUE(spears[0].image && spears[1].image && !(spears[0] == spears[1]));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Choose(c.id);
        EXPECT_EQ(InHand(), c.shown);
        std::string shownButtons;
        if (GameObject* panel = scene.Find("Canvas/ButtonsPanel"))
            for (GameObject* b : panel->children())
                // Building mode's build and rotate buttons come with the hammer's.
                if (b->activeSelf() && b->name() != "InventoryButton" && b->name() != "BuildButton" &&
                    b->name() != "RotateButton")
                    shownButtons += b->name();
        EXPECT_EQ(shownButtons, c.button ? c.button : "");
        if (c.button) {
            GameObject* icon = scene.Find(std::string("Canvas/ButtonsPanel/") + c.button + "/Icon");
            ASSERT_TRUE(icon);
            const Sprite& pic = icon->GetComponent<Image>()->sprite;
            EXPECT_TRUE(pic.image);
            if (c.id == 11 || c.id == 42) {
                EXPECT_EQ(pic, spears[c.id == 42 ? 1 : 0]);
            }
            EXPECT_EQ(scene.Find("Canvas/ToolHint")->GetComponent<Text>()->text, Localization::GetText(c.hint));
        }
        if (GameObject* o = Fist("ArmR/FistR") ? Fist("ArmR/FistR")->FindChild(c.shown) : nullptr) {
            EXPECT_TRUE(o->activeInHierarchy());
            EXPECT_TRUE(o->GetComponent<MeshRenderer>() || o->FindChild("Flame"));
        } else {
            ADD_FAILURE() << "no " << c.shown << " in the right fist";
        }
        if (c.action) {
            EXPECT_EQ(Action(), c.action);
        }
        PrefsStore::DeleteKey(inventory()->KeyOf(c.id));  // units with no object would get one back
        inventory()->RemoveItem(c.id);
    }
    inventory()->ResetButtons();
    scene.Frame(1 / 30.0f);
    EXPECT_EQ(InHand(), "");
    EXPECT_EQ(Action(), "Idle");
}

TEST_F(SceneZeroHands, the_hook_in_hand_shows_while_it_can_be_thrown_and_hides_while_a_hook_is_out) {
    ASSERT_TRUE(inventory());
    Hook* hook = inventory()->hookController.get();
    ASSERT_TRUE(hook);
    for (int id : {0, 44}) {
        SCOPED_TRACE(id);
        Choose(id);
        EXPECT_EQ(InHand(), "HookInHand");
        GameObject* inHand = Fist("ArmR/FistR")->FindChild("HookInHand");
        ASSERT_TRUE(inHand);
        EXPECT_EQ(inHand->GetComponent<MeshRenderer>()->mesh, LoadMesh(id == 0 ? "tool_hook" : "tool_hook_devil"));
        // Charge and throw: the hands throw and the hook leaves the hand.
        Hook::hooking = true;
        for (int i = 0; i < 10; ++i) scene.Frame(1 / 30.0f);
        Hook::hooking = false;
        scene.Frame(1 / 30.0f);
        ASSERT_TRUE(hook->hookInstance);
        EXPECT_EQ(Action(), "HookDrop");
        scene.Frame(1 / 30.0f);
        EXPECT_EQ(InHand(), "");
        Choose(2);  // another tool puts the hook away, the one out with it
        EXPECT_EQ(InHand(), "axeObject");
        EXPECT_FALSE(hook->hookInstance);
        PrefsStore::DeleteKey(inventory()->KeyOf(id));
        inventory()->RemoveItem(id);
        scene.Frame(1 / 30.0f);
    }
}

TEST_F(SceneZeroHands, the_hands_swim_with_both_arms_in_the_sea_and_come_back_to_idle_on_the_raft) {
    GameObject* player = scene.FindWithTag("Player");
    ASSERT_TRUE(player);
    const Vec3 onRaft = player->transform().position();
    player->transform().SetPosition({onRaft.x + 25.0f, -0.6f, onRaft.z + 25.0f});
    for (int i = 0; i < 20; ++i) scene.Frame(1 / 30.0f);
    EXPECT_EQ(Action(), "Swimming");
    EXPECT_TRUE(Fist("ArmL")->activeSelf());
    player->transform().SetPosition({onRaft.x, onRaft.y + 0.3f, onRaft.z});
    for (int i = 0; i < 20; ++i) scene.Frame(1 / 30.0f);
    EXPECT_EQ(Action(), "Idle");
    EXPECT_FALSE(Fist("ArmL")->activeSelf());
}

// The binoculars' view: the zoom steps, the interface put away and given back as it was, and the view ending
// when the binoculars leave the hand.
TEST_F(SceneZeroHands, the_binoculars_zoom_in_steps_and_give_the_interface_back_as_it_was) {
    auto* cam = scene.FindWithTag("MainCamera")->GetComponent<Camera>();
    auto* binocular = scene.FindWithTag("MainCamera")->GetComponent<Binocular>();
    ASSERT_TRUE(binocular);
    GameObject* stats = scene.Find("Canvas/StatsPanel");
    GameObject* hotbar = scene.Find("Canvas/Hotbar");
    GameObject* mask = binocular->binocularMask.get();
    ASSERT_TRUE(stats && hotbar && mask);
    stats->SetActive(false);  // something already hidden stays hidden
    Choose(81);
    scene.Find("Canvas/ButtonsPanel/BinocularButton")->GetComponent<Button>()->onClick.Invoke();
    scene.Frame(1 / 30.0f);
    EXPECT_TRUE(mask->activeSelf());
    EXPECT_FALSE(hotbar->activeSelf());
    EXPECT_FALSE(Fist("ArmR")->activeSelf());  // the hands are out of the lens
    EXPECT_FLOAT_EQ(cam->fieldOfView, 20.0f);
    const float far0 = cam->farClipPlane;
    for (float fov : {17.0f, 14.0f, 11.0f, 8.0f, 8.0f}) {
        binocular->BinocularZoomMax();
        EXPECT_FLOAT_EQ(cam->fieldOfView, fov);
    }
    EXPECT_FLOAT_EQ(cam->farClipPlane, far0 + 800.0f);
    binocular->BinocularZoomMin();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 11.0f);
    EXPECT_FLOAT_EQ(cam->farClipPlane, far0 + 600.0f);
    mask->FindChild("Controls/Close")->GetComponent<Button>()->onClick.Invoke();
    EXPECT_FALSE(mask->activeSelf());
    EXPECT_TRUE(hotbar->activeSelf());
    EXPECT_FALSE(stats->activeSelf());
    EXPECT_FLOAT_EQ(cam->fieldOfView, 65.0f);
    scene.Frame(1 / 30.0f);
    EXPECT_TRUE(Fist("ArmR")->activeSelf());
    stats->SetActive(true);

    // Put away while looking (the player jumps into the sea, or chooses another thing): the view ends.
    binocular->BinocularOn();
    Choose(2);
    scene.Frame(1 / 30.0f);
    EXPECT_FALSE(mask->activeSelf());
    EXPECT_TRUE(hotbar->activeSelf());
    EXPECT_FLOAT_EQ(cam->fieldOfView, 65.0f);
}

// A torch burns 100 s of being held; time burnt carries over, and the last one spent leaves the hotbar.
TEST_F(SceneZeroHands, a_torch_burns_a_hundred_seconds_of_holding_across_put_aways) {
    Choose(32);
    GameObject* torch = inventory()->torchObject.get();
    ASSERT_TRUE(torch && torch->activeSelf());
    for (int i = 0; i < 60 * 30; ++i) scene.Frame(1 / 30.0f);
    inventory()->ResetButtons();
    scene.Frame(1 / 30.0f);
    EXPECT_NEAR(PrefsStore::GetFloat("TorchLifeTime"), 60.0f, 0.2f);
    Choose(32);
    for (int i = 0; i < 39 * 30; ++i) scene.Frame(1 / 30.0f);
    EXPECT_TRUE(torch->activeSelf());
    EXPECT_EQ(PrefsStore::GetInt("Torch"), 1);
    for (int i = 0; i < 2 * 30; ++i) scene.Frame(1 / 30.0f);
    EXPECT_FALSE(torch->activeSelf());
    EXPECT_EQ(PrefsStore::GetInt("Torch"), 0);
    EXPECT_EQ(Action(), "TorchHide");
    EXPECT_FALSE(inventory()->ItemAvaliable(32));
    EXPECT_LT(PrefsStore::GetFloat("TorchLifeTime"), 1.0f);
}

// A clip track whose path names no object is skipped without a word: every hand clip must move the rig's arms.
TEST_F(SceneZeroHands, every_hand_clip_moves_objects_of_the_rig) {
    GameObject* hand = scene.FindWithTag("Hand");
    ASSERT_TRUE(hand);
    const auto* clips = content.Get<HandClips>();
    ASSERT_TRUE(clips);
    EXPECT_EQ(clips->clips.size(), 16u);
    for (const auto& [action, clip] : clips->clips)
        for (const auto& t : clip.tracks()) {
            EXPECT_TRUE(t.path.empty() || hand->FindChild(t.path)) << action << ": " << t.path;
        }
}

// Damaged authored content, each in its own copy of the assets: the game lists the fault (file named) and exits
// 1 before any scene is built; no loader ends the game with an uncaught exception.
class BrokenAssets : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tb_assets_XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        root = tmpl;
        fs::copy(TB_ASSETS_DIR, root / "assets", fs::copy_options::recursive);
        fs::create_directories(root / "data");
    }
    void TearDown() override { fs::remove_all(root); }

    void Write(const std::string& rel, const std::string& text) { std::ofstream(root / "assets" / rel) << text; }

    std::pair<int, std::string> Run() {
        return Game("--frames 3 --assets " + (root / "assets").string());
    }
    /// The headless game over this fixture's data folder; `script` (if any) is written to script.txt first.
    std::pair<int, std::string> Game(const std::string& args, const std::string& script = {}) {
        std::string cmd = std::string(TB_GAME_EXE) + " --headless --device-id test-dev --data-dir " +
                          (root / "data").string() + " " + args;
        if (!script.empty()) {
            std::ofstream(root / "script.txt") << script;
            cmd += " --script " + (root / "script.txt").string();
        }
        cmd += " 2>&1";
        return testing::RunCommand(cmd);
    }

    fs::path root;
};

TEST_F(BrokenAssets, each_damaged_file_is_named_and_the_game_exits_1) {
    const std::pair<const char*, const char*> cases[] = {
        {"items/items.json", "{ not json"},
        {"player/controller.json", "{\"walkSpeed\": \"fast\"}"},
        {"player/vitals.json", "{\"time\": 0}"},
        {"sky/sky.json", "[1, 2"},
        {"sounds/ui.json", "{"},
        {"quests/quests.json", "{\"quests\": 5}"},
        {"building/recipes.json", "nope"},
        {"ocean/debris.json", "{}"},
        {"feedback/sound_cues.json", "{\"cues\": [{\"soundName\": 3}]}"},
        {"localization/Localization.xml", "<root><unclosed>"},
        {"items/icons.json", "{\"icons\": {\"Hook\": [{\"circle\": [1, 2, 3]}]}}"},
        {"ui/hook.json", "{\"objects\": [{\"name\": \"HookButton\", \"onClick\": \"Nothing\"}]}"},
        // The interface layouts, each with a fault of another kind. Component and action names belong to the
        // module that builds the file: another module's action is a fault there.
        {"ui/hud.json", "{ not json"},
        {"ui/feed.json", R"({"objects": [{"name": "MessageBlock", "parent": "Canvas/MessageFeed",
                                          "components": [{"type": "MessageBlock", "speed": 2}]}]})"},
        {"ui/quests.json", R"({"objects": [{"name": "QuestMarker", "parent": "Canvas", "colour": "#FFD933FF"}]})"},
        {"ui/inventory.json", R"({"objects": [{"name": "InventoryButton", "parent": "Canvas/ButtonsPanel",
                                               "button": {}, "onClick": "OpenInventry"}]})"},
        {"ui/crafting.json", R"({"templates": [{"path": "UI/CostIcon", "name": "Cost", "components": ["ResourceUpdte"]}]})"},
        {"ui/language.json", R"({"objects": [{"name": "LanguageButton", "parent": "Canvas", "button": {},
                                              "onClick": "OpenInventory"}]})"},
        {"ui/barrel.json", R"({"objects": [{"name": "BarrelPanel", "parent": "Canvas/Panels", "anchor": "middle",
                                            "size": [1, 1]}]})"},
        {"ui/vitals.json", R"({"objects": []})"},
        {"player/hands.json", R"({"right": {"model": "hand_right"}, "left": {"model": "hand_left"},
                                  "holds": [{"model": "tool_axe", "field": "axeObjet"}]})"},
        {"animations/hands.json", R"({"clips": {"Idle": {"tracks": [{"path": "ArmR", "property": "spin", "keys": []}]}}})"},
    };
    for (const auto& [file, text] : cases) {
        SCOPED_TRACE(file);
        fs::remove_all(root / "assets");
        fs::copy(TB_ASSETS_DIR, root / "assets", fs::copy_options::recursive);
        Write(file, text);
        auto [status, out] = Run();
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find(file), std::string::npos) << out;
        EXPECT_EQ(out.find("terminate called"), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(root / "data" / "prefs.json")) << "nothing is saved from a game that did not start";
    }
}

TEST_F(BrokenAssets, a_hand_action_without_its_clip_names_the_file_and_the_clip) {
    Write("animations/hands.json", R"({"clips": {"Idle": {"length": 1, "wrap": "loop",
                                                   "tracks": [{"path": "ArmR", "property": "position", "keys": [[0, [0, 0, 0]]]}]}}})");
    auto [status, out] = Run();
    EXPECT_EQ(status, 1) << out;
    for (const char* clip : {"HammerBuild", "Swimming", "HookHide"}) {
        EXPECT_NE(out.find(std::string("animations/hands.json: ") + clip), std::string::npos) << out;
    }
    EXPECT_EQ(out.find("animations/hands.json: Idle"), std::string::npos) << out;
}

TEST_F(BrokenAssets, every_fault_is_listed_in_one_run) {
    Write("sky/sky.json", "[");
    Write("building/recipes.json", "[");
    Write("quests/quests.json", "[");
    auto [status, out] = Run();
    EXPECT_EQ(status, 1) << out;
    for (const char* f : {"sky/sky.json", "building/recipes.json", "quests/quests.json"})
        EXPECT_NE(out.find(f), std::string::npos) << f << "\n" << out;
    EXPECT_NE(out.find("3 faults"), std::string::npos) << out;
}

// A save file that cannot be read is never written over: the player is told in the feed, saves on pause say
// they failed, and a headless run ends with status 3 instead of passing for a good one.
TEST_F(BrokenAssets, an_unreadable_save_is_kept_and_the_run_says_it_was_not_saved) {
    fs::create_directories(root / "data" / "prefs.json" / "keep");
    auto [status, out] = Game("", "frames 2\npause\nresume\nframes 2\ndump feed\nquit\n");
    EXPECT_EQ(status, 3) << out;
    EXPECT_NE(out.find("Your save can't be read; it is kept as it is"), std::string::npos) << out;
    EXPECT_NE(out.find("The game could not be saved"), std::string::npos) << out;
    EXPECT_TRUE(fs::is_directory(root / "data" / "prefs.json" / "keep"));
}

// The first minute of the game, played as a player plays it: the free hook from the crafting window, a turn
// towards the debris coming down the current, then throws and reels until wood or leaves come home.
TEST_F(BrokenAssets, a_seeded_player_hooks_debris_in_with_the_hook_button) {
    std::string script =
        "frames 3\n"
        "tap \"Canvas/Hotbar/Slot 0\"\nframes 2\n"  // the hammer opens the crafting window
        "tap \"Canvas/Panels/CraftsPanel/HookCraft\"\nframes 2\n"
        "tap \"Canvas/Panels/CraftsPanel/CloseCrafts\"\nframes 2\n"
        "axis Touchpad 1 0\nframes 24\naxis Touchpad 0 0\n"  // face upstream
        "dump player\n"
        "tap \"Canvas/Hotbar/Slot 6\"\nframes 2\n"
        "dump hook\n";
    // The shark is kept far off: this is about the hook, and a raft tile bitten away under the player would end
    // the throwing in the sea.
    for (int i = 0; i < 45; ++i)
        script +=
            "place shark -300 0 -300\n"
            "press HookButton\nwait 0.5\nrelease HookButton\nwait 15\n"
            "press HookButton\nwait 6\nrelease HookButton\nframes 2\ndump feed\n";
    script += "dump items\nquit\n";
    std::ofstream(root / "script.txt") << script;
    // The three seeds play at once, each in a data folder of its own: a long game is long enough once.
    std::vector<std::future<std::pair<int, std::string>>> games;
    for (int seed : {1, 2, 3})
        games.push_back(std::async(std::launch::async, [this, seed] {
            const fs::path data = root / ("data-" + std::to_string(seed));
            std::string cmd = std::string(TB_GAME_EXE) + " --headless --device-id test-dev --data-dir " +
                              data.string() + " --seed " + std::to_string(seed) + " --script " +
                              (root / "script.txt").string() + " 2>&1";
            return testing::RunCommand(cmd);
        }));
    for (int seed : {1, 2, 3}) {
        SCOPED_TRACE(seed);
        auto [status, out] = games[static_cast<size_t>(seed - 1)].get();
        ASSERT_EQ(status, 0) << out;
        EXPECT_NE(out.find("yaw 192.0"), std::string::npos) << out;
        EXPECT_NE(out.find("hook state Ready power 0.00 level 8"), std::string::npos) << out;
        // The starting kit holds 20 planks and 15 leaves; what the hook brought is on top, with its feed line.
        int wood = 0, leaves = 0;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream w(line);
            std::string where, name;
            int pos = 0, count = 0;
            if (w >> where >> pos >> name >> count && where == "hotbar") {
                if (name == "Wood") wood = count;
                if (name == "Leaves") leaves = count;
            }
        }
        EXPECT_TRUE(wood > 20 || leaves > 15) << "wood " << wood << " leaves " << leaves;
        bool fed = out.find("feed +") != std::string::npos &&
                   (out.find("Planks") != std::string::npos || out.find("Leaves") != std::string::npos);
        EXPECT_TRUE(fed) << out.substr(0, 2000);
    }
}

// Scripts as a bot writes them: commands of several words, CRLF line ends, and lines refused at load.
TEST_F(BrokenAssets, scripts_dispatch_every_command_and_refuse_bad_lines_at_load) {
    struct Case {
        const char* script;
        int status;
        const char* output;  // expected in the output
    } cases[] = {
        {"frames 2\nplace player -6 5 5\ndump player\nquit\n", 0, "player position -6.00 5.00 5.00"},
        {"frames 1\r\necho crlf ok\r\nquit\r\n", 0, "crlf ok"},
        {"dump sky\nquit\n", 0, "sky hour"},
        {"hour 21\nframes 2\ndump sky\nquit\n", 0, "sky hour 21.00"},  // given before the sky has started
        {"wait inf\n", 1, "script.txt:1: bad number in \"wait inf\""},
        {"wait 1e30\n", 1, "script.txt:1: bad number"},
        {"dump nothing\n", 1, "nothing to dump called \"nothing\""},
        {"place raft 1 2 3\n", 1, "unknown command \"place\""},
        {"tap NoSuchButton if shown\necho passed over\nquit\n", 0, "passed over"},
        {"frames 2\nchoose Ropes\nframes 2\necho chosen\nquit\n", 0, "chosen"},
        {"frames 2\nchoose Spear\n", 1, "no Spear in the hotbar"},
        {"tap NoSuchButton\n", 1, "no active object \"NoSuchButton\""},
        {"tap LanguageButton if seen\n", 1, "script.txt:1: expected tap OBJECT or tap OBJECT if shown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto [status, out] = Game("--frames 60", c.script);
        EXPECT_EQ(status, c.status) << out;
        EXPECT_NE(out.find(c.output), std::string::npos) << out;
    }
}

TEST_F(BrokenAssets, without_a_display_a_window_run_says_so_in_one_line_and_names_headless) {
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(TB_GAME_EXE) + " --device-id test-dev --data-dir " +
                            (root / "data").string() + " 2>&1";
    auto [status, out] = testing::RunCommand(cmd);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("--headless"), std::string::npos) << out;
    EXPECT_EQ(out.find("data has"), std::string::npos) << out;
    int lines = 0;
    for (char ch : out) lines += ch == '\n';
    EXPECT_EQ(lines, 1) << out;
}

TEST_F(BrokenAssets, a_headless_script_that_ends_in_a_wait_runs_until_the_wait_is_over) {
    // Without --seconds or --frames the run lasts as long as its script, its last wait included.
    auto [status, out] = Game("", "echo start\nwait 4\n");
    ASSERT_EQ(status, 0) << out;
    auto [status2, prefs] = Game("--frames 1", "dump prefs Playtime\n");
    ASSERT_EQ(status2, 0) << prefs;
    const auto at = prefs.find("prefs Playtime=");
    ASSERT_NE(at, std::string::npos) << prefs;
    EXPECT_GE(std::stof(prefs.substr(at + 15)), 0.19f) << prefs;  // game hours: 4 s at 0.05 an hour a second
}

}  // namespace
}  // namespace tb
namespace tb {
namespace {

// The dialogue puts the tool buttons and the vitals away while it is open and gives them back, not the
// binoculars' lens and the crosshair, which had taken their places under the interface root.
TEST_F(SceneZero, a_dialogue_puts_the_buttons_and_the_vitals_away_and_gives_them_back_without_the_lens) {
    DialogueManager* dm = DialogueManager::instance.get();
    GameObject* ui = scene.FindWithTag("UI");
    ASSERT_TRUE(dm && ui);
    GameObject *buttons = ui->FindChild("ButtonsPanel"), *stats = ui->FindChild("StatsPanel"),
               *lens = ui->FindChild("BinocularMask"), *crosshair = ui->FindChild("Crosshair");
    ASSERT_TRUE(buttons && stats && lens && crosshair);
    dm->StartDialogue(Dialogue{});
    scene.Frame(1 / 30.0f);
    EXPECT_FALSE(buttons->activeSelf());
    EXPECT_FALSE(stats->activeSelf());
    EXPECT_TRUE(crosshair->activeSelf());
    dm->EndDialogue();
    scene.Frame(1 / 30.0f);
    EXPECT_TRUE(buttons->activeSelf());
    EXPECT_TRUE(stats->activeSelf());
    EXPECT_TRUE(crosshair->activeSelf());
    EXPECT_FALSE(lens->activeSelf());
}

}  // namespace
}  // namespace tb

// Interface layouts as data: the shipped files build the objects the game's scripts and components look up,
// damaged files are reported by file and node, and bindings made by name fire on a tap.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/scene.h"
#include "core/time.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "platform/ui/layout.h"
#include "platform/ui_scroll.h"

namespace tb::test {
namespace {

// Stands in for a gameplay component built by name: remembers which name built it and the colours it was given.
class NamedPart : public Component {
    TB_COMPONENT(NamedPart)
public:
    // The name the component was registered under, copied in by the adder in SetUp.
    std::string type;
    // Read from the layout for "Slot" alone; the other types keep what a default Color holds.
    Color empty, full;
};

// The files in the order the game builds them: later files fill objects the earlier ones made.
const char* const kShippedFiles[] = {"ui/hud.json",      "ui/feed.json",     "ui/quests.json", "ui/inventory.json",
                                     "ui/crafting.json", "ui/language.json", "ui/barrel.json", "ui/vitals.json",
                                     "ui/hook.json",     "ui/menus.json",    "ui/menu_settings.json"};

// The action names the shipped files bind.
const char* const kActions[] = {"ChangeLanguage", "ItemPanelSelect", "CloseInventory", "OpenInventory",
                                "CloseCrafts",    "ShowComponents",  "ShowTools",      "ShowUpgrades",
                                "Respawn",        "NewGame",         "Reload",         "DropBarrel",
                                "ShowVideoAd",    "HookCraft",       "HookVideoUp"};

// Holds a scene with the interface system and a set of hooks whose components, actions and text
// keys only record what reaches them. Tests build layouts through the hooks and then compare the
// objects in the scene, the fired list and the key map with what the files should give.
class LayoutDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock and the input are shared by the whole process, so they are put back before the
        // interface system is made; otherwise a test could start with the time or the touches of
        // the one before it.
        Time::Reset();
        Input::Reset();
        ui = scene.AddSystem(CreateUiSystem());
        ui->SetScreenSize(1280, 720);
        // Each name is registered with a function in two stages: the outer one reads the
        // parameters and returns the inner one, which adds the component to an object. The split
        // lets a check find bad parameters without making any object. Capturing the type as a bare
        // pointer is fine because it points at a string literal.
        for (const char* type : {"Slot", "Trash", "ResourceUpdate", "MessageBlock"})
            components.Add(type, [type](ui::ComponentParams& p) -> ui::ComponentAdder {
                // Just "Slot" reads these two fields. A colour missing from the file falls back to
                // white, while a misspelt one such as "emtpy" must come back as an unknown field,
                // as the damaged cases further down expect.
                Color empty, full;
                if (std::string_view(type) == "Slot") {
                    empty = p.ColorValue("empty", Color::White());
                    full = p.ColorValue("full", Color::White());
                }
                // Captures by copy, because the adder is called after this function has returned
                // and references to the local colours would dangle.
                return [=](GameObject& o) {
                    auto* part = o.AddComponent<NamedPart>();
                    part->type = type;
                    part->empty = empty;
                    part->full = full;
                };
            });
        // Every action the shipped files bind has to be in kActions, or BuildShipped fails with an
        // unknown action.
        for (const char* name : kActions)
            actions.AddIndexed(name, [this, name](int i) {
                // A negative index means the node is not a repeated one, so the bare name is
                // recorded. A tap on the hotbar's fourth slot gives "ItemPanelSelect 3"; the
                // single inventory button gives "OpenInventory".
                fired.push_back(i < 0 ? std::string(name) : std::string(name) + " " + std::to_string(i));
            });
        // The hooks keep plain pointers to these members, which therefore have to live as long as
        // any build or bind that uses them. A test may set one to null before building to see what
        // happens without it.
        hooks.components = &components;
        hooks.actions = &actions;
        // Keeps the key by object instead of looking up a translation, so tests can compare keys
        // without any language data.
        hooks.textKey = [this](Text& t, const std::string& key) { textKeys[&t.gameObject()] = key; };
    }
    // Taps go through the shared input state, so it is cleared for whatever test runs next in this
    // process.
    void TearDown() override { Input::Reset(); }

    // Builds every shipped file; the results stay alive for lookups by path.
    void BuildShipped() {
        // The order matters: a file whose parent object is not in the scene yet reports an error.
        // The check on each file is an EXPECT, so one broken file does not hide the errors of
        // those after it.
        for (const char* file : kShippedFiles) {
            built.push_back(ui::LoadAndBuildLayout(scene, file, hooks));
            EXPECT_TRUE(built.back().ok()) << built.back().ErrorText();
        }
        // Sizes and positions are read after this pass, which covers the objects of all the files
        // together.
        ui->UpdateLayout();
    }
    // Asks each file's result in build order and returns the first match, or null when no file
    // built the path. Many callers use the result at once, so they must pass a path that exists.
    GameObject* Find(std::string_view path) const {
        for (const auto& b : built)
            if (GameObject* o = b.Find(path)) return o;
        return nullptr;
    }
    // Joins the direct children's names with commas in sibling order, so one string comparison
    // covers the names, their number and their order. No children gives an empty string.
    static std::string ChildNames(const GameObject* o) {
        std::string out;
        for (const GameObject* c : o->children()) out += (out.empty() ? "" : ",") + c->name();
        return out;
    }

    Scene scene;
    UiSystem* ui = nullptr;
    ui::LayoutComponents components;
    ui::LayoutActions actions;
    // Points at the two members above once SetUp has run.
    ui::LayoutHooks hooks;
    // One result per entry of kShippedFiles, at the same index. Tests rely on that when they take
    // built[3] for ui/inventory.json.
    std::vector<ui::BuiltLayout> built;
    std::vector<std::string> fired;
    // Holds an entry just for the objects whose key reached the hook; a missing entry means no key
    // was handed over.
    std::map<const GameObject*, std::string> textKeys;
};

// What a built object must carry.
enum Part : unsigned {
    // Each value is a bit of its own, so a set of parts is their sum: an image with a button and a
    // named component is 1 + 4 + 256 = 261.
    kImage = 1, kText = 2, kButton = 4, kRow = 8, kGrid = 16, kMask = 32, kScroll = 64, kSlider = 128,
    kNamed = 256, kCanvas = 512
};

// One row of the table below. The parts are a complete list as far as the kinds in Part go: a
// component that is there but not listed fails the test just as a missing one does.
struct Expected {
    const char* path;
    Vec2 size;        // canvas units at 1280x720
    unsigned parts;
    const char* key;  // the text key handed to the hook, or null
};

// The paths today's code builds and that scripts, tests and components look up.
const Expected kPaths[] = {
    {"Canvas", {1280, 720}, kCanvas, nullptr},
    {"Canvas/Hotbar", {730, 100}, kImage | kRow, nullptr},  // eight 84-unit slots, 6 apart, 8 of padding
    {"Canvas/Hotbar/Slot 0", {84, 84}, kImage | kButton | kNamed, nullptr},
    {"Canvas/Hotbar/Slot 1", {84, 84}, kImage | kButton | kNamed, nullptr},
    {"Canvas/Hotbar/Slot 7", {84, 84}, kImage | kButton | kNamed, nullptr},
    {"Canvas/ButtonsPanel", {252, 500}, kGrid, nullptr},
    {"Canvas/ButtonsPanel/InventoryButton", {120, 120}, kImage | kButton, nullptr},
    {"Canvas/StatsPanel", {280, 94}, kRow, nullptr},
    {"Canvas/StatsPanel/HealthBar", {280, 26}, kImage, nullptr},
    {"Canvas/StatsPanel/HealthBar/Fill", {274, 20}, kImage, nullptr},
    {"Canvas/StatsPanel/HungerBar/Fill", {274, 20}, kImage, nullptr},
    {"Canvas/StatsPanel/ThirstBar/Fill", {274, 20}, kImage, nullptr},
    {"Canvas/MessageFeed", {560, 240}, 0, nullptr},
    {"Canvas/MessageFeed/MessageBlock", {560, 36}, kNamed, nullptr},
    {"Canvas/MessageFeed/MessageBlock/Text", {560, 36}, kText, nullptr},
    {"Canvas/Panels", {1280, 720}, 0, nullptr},
    {"Canvas/QuestMarker", {22, 22}, kImage, nullptr},
    {"Canvas/LanguageButton", {72, 48}, kImage | kButton, nullptr},
    {"Canvas/BloodSplat", {1280, 720}, 0, nullptr},
    {"Canvas/BloodSplat/Overlay", {1280, 720}, kImage, nullptr},
    {"Canvas/Panels/InventoryPanel", {612, 532}, kImage, nullptr},
    {"Canvas/Panels/InventoryPanel/Title", {400, 50}, kText, "Inventory"},
    {"Canvas/Panels/InventoryPanel/InventoryGrid", {564, 372}, kGrid, nullptr},
    {"Canvas/Panels/InventoryPanel/InventoryGrid/Cell 0", {84, 84}, kImage | kNamed, nullptr},
    {"Canvas/Panels/InventoryPanel/InventoryGrid/Cell 23", {84, 84}, kImage | kNamed, nullptr},
    {"Canvas/Panels/InventoryPanel/Trash", {64, 64}, kImage | kButton | kNamed, nullptr},
    {"Canvas/Panels/InventoryPanel/Trash/Lid", {36, 7}, kImage, nullptr},
    {"Canvas/Panels/InventoryPanel/CloseInventory", {56, 56}, kImage | kButton, nullptr},
    {"Canvas/Settings/Window/GameColumn/SensitivityRow/Label", {224, 46}, kText, "SensCamera"},
    {"Canvas/Settings/Window/GameColumn/SensitivityRow/SensitivitySlider", {84, 18}, kImage | kSlider, nullptr},
    {"Canvas/Settings/Window/GameColumn/SensitivityRow/SensitivitySlider/Handle", {20, 32}, kImage, nullptr},
    {"Canvas/Panels/CraftsPanel", {860, 540}, kImage, nullptr},
    {"Canvas/Panels/CraftsPanel/Title", {400, 50}, kText, "Crafts"},
    {"Canvas/Panels/CraftsPanel/CloseCrafts", {56, 56}, kImage | kButton, nullptr},
    {"Canvas/Panels/CraftsPanel/ComponentsList", {800, 380}, kImage | kMask | kScroll, nullptr},
    {"Canvas/Panels/CraftsPanel/ComponentsList/Content", {800, 10}, kRow, nullptr},
    {"Canvas/Panels/CraftsPanel/ToolsList/Content", {800, 10}, kRow, nullptr},
    {"Canvas/Panels/CraftsPanel/UpgradesList/Content", {800, 10}, kRow, nullptr},
    {"Canvas/Panels/CraftsPanel/TabDetails", {240, 52}, kImage | kButton, nullptr},
    {"Canvas/Panels/CraftsPanel/TabDetails/Caption", {240, 52}, kText, "Details"},
    {"Canvas/Panels/CraftsPanel/TabTools/Caption", {240, 52}, kText, "Tools"},
    {"Canvas/Panels/CraftsPanel/TabRaftUp/Caption", {240, 52}, kText, "RaftUp"},
    {"Canvas/Panels/GameOverPanel", {760, 480}, kImage, nullptr},
    {"Canvas/Panels/GameOverPanel/Title", {700, 70}, kText, "DEATHDIALOG"},
    {"Canvas/Panels/GameOverPanel/RespawnButton", {220, 80}, kImage | kButton, nullptr},
    {"Canvas/Panels/GameOverPanel/RespawnButton/Text", {204, 72}, kText, "DL1"},
    {"Canvas/Panels/GameOverPanel/RespawnButtonText", {455, 80}, kText, "DI1"},
    {"Canvas/Panels/GameOverPanel/NewGameButton/Text", {204, 72}, kText, "DL2"},
    {"Canvas/Panels/GameOverPanel/NewGameButtonText", {455, 80}, kText, "DI2"},
    {"Canvas/Panels/GameOverPanel/ReloadButton/Text", {204, 72}, kText, "DL3"},
    {"Canvas/Panels/GameOverPanel/ReloadButtonText", {455, 80}, kText, "DI3"},
    {"Canvas/Panels/BarrelPanel", {520, 220}, kImage, nullptr},
    {"Canvas/Panels/BarrelPanel/BarrelNo", {200, 80}, kImage | kButton, nullptr},
    {"Canvas/Panels/BarrelPanel/BarrelNo/Text", {184, 72}, kText, "No"},
    {"Canvas/Panels/BarrelPanel/BarrelYes/Text", {184, 72}, kText, "Yes"},
    {"Canvas/Panels/BarrelPanel/Hint", {480, 80}, kText, "Barrel"},
    {"UI/CraftEntryComponent", {780, 92}, kImage, nullptr},
    {"UI/CraftEntryComponent/Picture", {72, 72}, kImage, nullptr},
    {"UI/CraftEntryComponent/Name", {300, 40}, kText, nullptr},
    {"UI/CraftEntryComponent/Costs", {420, 40}, kRow, nullptr},
    {"UI/CraftEntryComponent/Create", {170, 60}, kImage | kButton, nullptr},
    {"UI/CraftEntryComponent/Create/Caption", {170, 60}, kText, nullptr},
    {"UI/CraftEntryComponent/Video", {60, 60}, kImage | kButton, nullptr},
    {"UI/CraftEntryComponent/Video/Play", {60, 60}, kText, nullptr},
    {"UI/CraftEntryTool/Video/Play", {60, 60}, kText, nullptr},
    {"UI/CostIcon", {34, 34}, kImage, nullptr},
    {"UI/CostIcon/Count", {72, 30}, kText | kNamed, nullptr},
};

// Goes through kPaths and compares size, components and text key of each object. The windows are
// still hidden here, so the sizes hold for inactive objects as well.
TEST_F(LayoutDataTest, shipped_layouts_build_the_objects_the_game_looks_up) {
    BuildShipped();
    for (const Expected& e : kPaths) {
        SCOPED_TRACE(e.path);
        GameObject* o = Find(e.path);
        // This has to be an ASSERT, since the lines below use the pointer. The first missing path
        // therefore ends the test, and later rows are not looked at.
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetComponent<RectTransform>()->size(), e.size);
        const std::pair<unsigned, bool> has[] = {
            {kImage, o->GetComponent<Image>() != nullptr},         {kText, o->GetComponent<Text>() != nullptr},
            {kButton, o->GetComponent<Button>() != nullptr},       {kRow, o->GetComponent<RowLayout>() != nullptr},
            {kGrid, o->GetComponent<GridLayout>() != nullptr},     {kMask, o->GetComponent<Mask>() != nullptr},
            {kScroll, o->GetComponent<ScrollRect>() != nullptr},   {kSlider, o->GetComponent<Slider>() != nullptr},
            {kNamed, o->GetComponent<NamedPart>() != nullptr},     {kCanvas, o->GetComponent<Canvas>() != nullptr}};
        // Checks both ways. For "Canvas/Hotbar" the parts are 1 | 8 = 9, so the image and the row
        // must be present, and 9 & 4 = 0 demands that there be no button.
        for (auto [part, present] : has) EXPECT_EQ(present, (e.parts & part) != 0) << "part " << part;
        auto key = textKeys.find(o);
        // No recorded key and a null in the table both become an empty string, so a row without a
        // key also fails if the file hands one over.
        EXPECT_EQ(key == textKeys.end() ? std::string() : key->second, e.key ? e.key : "");
    }
}

// Opens the windows, lays everything out again and compares centres on screen. The canvas is 1280
// x 720 units in a window of the same size, so a canvas unit is one pixel and the expected numbers
// can be worked out by hand.
TEST_F(LayoutDataTest, shipped_layouts_put_objects_where_todays_code_puts_them) {
    BuildShipped();
    for (const char* window : {"Canvas/Panels/InventoryPanel", "Canvas/Panels/CraftsPanel", "Canvas/Panels/GameOverPanel",
                               "Canvas/Panels/BarrelPanel"})
        Find(window)->SetActive(true);
    // Centres in window pixels (y down) at 1280x720, worked out from today's placements.
    const std::pair<const char*, Vec2> centres[] = {
        {"Canvas/Hotbar", {640, 660}},
        {"Canvas/Hotbar/Slot 3", {595, 660}},
        {"Canvas/LanguageButton", {1144, 58}},
        {"Canvas/ButtonsPanel/InventoryButton", {1204, 190}},
        {"Canvas/StatsPanel/ThirstBar/Fill", {156, 97}},
        {"Canvas/MessageFeed/MessageBlock", {296, 168}},
        {"Canvas/Panels/InventoryPanel/CloseInventory", {904, 126.6f}},
        {"Canvas/Panels/InventoryPanel/Trash", {890, 572.6f}},
        {"Canvas/Panels/CraftsPanel/TabTools", {640, 185}},
        {"Canvas/Panels/CraftsPanel/CloseCrafts", {1028, 123}},
        {"Canvas/Panels/BarrelPanel/BarrelYes", {760, 400}},
        {"Canvas/Panels/GameOverPanel/RespawnButton", {400, 280}},
        {"Canvas/Panels/GameOverPanel/ReloadButtonText", {762.5f, 530}},
    };
    // BuildShipped ran its layout pass while the windows were hidden, so another one is needed now
    // that they are active.
    ui->UpdateLayout();
    for (auto [path, want] : centres) {
        // For "Slot 3": the hotbar is 730 wide around x = 640, so it starts at 275. Add 8 of
        // padding, three steps of 84 + 6 and half a slot: 275 + 8 + 270 + 42 = 595.
        Vec2 got = ui->WorldToScreen(Find(path)->GetComponent<RectTransform>()->worldCenter());
        // The small tolerance allows for float rounding in values such as 126.6; a shift of a
        // single pixel still fails.
        EXPECT_NEAR(got.x, want.x, 0.01f) << path;
        EXPECT_NEAR(got.y, want.y, 0.01f) << path;
    }
}

// Covers what sizes and centres do not show: sibling order, which objects start hidden, tags,
// templates, sprites and the references between components.
TEST_F(LayoutDataTest, shipped_layouts_keep_todays_order_flags_and_references) {
    BuildShipped();
    // Siblings in build order; the hurt overlay goes under the HUD.
    EXPECT_EQ(ChildNames(Find("Canvas")),
              "Crosshair,ToolHint,BloodSplat,Hotbar,ButtonsPanel,StatsPanel,MessageFeed,Panels,QuestMarker,LanguageButton,"
              "PauseButton,PauseMenu,Settings");
    // Later siblings draw over earlier ones, so the order is part of the look: GameOverPanel comes
    // last and covers the other windows.
    EXPECT_EQ(ChildNames(Find("Canvas/Panels")), "InventoryPanel,CraftsPanel,BarrelPanel,GameOverPanel");
    EXPECT_EQ(ChildNames(Find("Canvas/Panels/InventoryPanel")),
              "Title,InventoryGrid,Trash,CloseInventory");
    EXPECT_EQ(ChildNames(Find("Canvas/Panels/CraftsPanel")),
              "Title,CloseCrafts,HookCraft,ComponentsList,ToolsList,UpgradesList,TabDetails,TabTools,TabRaftUp");
    EXPECT_EQ(ChildNames(Find("UI/CraftEntryTool")), "Picture,Name,Costs,Create,Video");
    // The counts catch a copy too many, which a lookup by path would miss: the slots run from 0 to
    // 7 and the cells from 0 to 23.
    EXPECT_EQ(Find("Canvas/Hotbar")->childCount(), 8);
    EXPECT_EQ(Find("Canvas/Panels/InventoryPanel/InventoryGrid")->childCount(), 24);

    // Windows start hidden, and so do the lists of the tabs not shown.
    for (const char* hidden : {"Canvas/Panels/InventoryPanel", "Canvas/Panels/CraftsPanel", "Canvas/Panels/GameOverPanel",
                               "Canvas/Panels/BarrelPanel", "Canvas/QuestMarker", "Canvas/Panels/CraftsPanel/ToolsList",
                               "Canvas/Panels/CraftsPanel/UpgradesList"})
        EXPECT_FALSE(Find(hidden)->activeSelf()) << hidden;
    // activeSelf is the object's own flag and ignores its parents. The list is marked active
    // although CraftsPanel above it is hidden, so it shows as soon as the panel opens.
    EXPECT_TRUE(Find("Canvas/Panels/CraftsPanel/ComponentsList")->activeSelf());
    EXPECT_EQ(scene.FindWithTag("UI"), Find("Canvas"));
    EXPECT_EQ(scene.FindWithTag("BloodSplat"), Find("Canvas/BloodSplat"));
    // The same template must be reachable by its resource path through the scene and by its path
    // in the built layout.
    EXPECT_EQ(scene.LoadTemplate("UI/CostIcon"), Find("UI/CostIcon"));
    EXPECT_TRUE(Find("UI/CraftEntryComponent")->isTemplate());

    // Pictures, fills and the parameters handed to named components.
    auto* fill = Find("Canvas/StatsPanel/ThirstBar/Fill")->GetComponent<Image>();
    // fillAmount is what shortens a bar, and it needs the Filled type; a Simple image would stay
    // at full length.
    EXPECT_EQ(fill->type, Image::Type::Filled);
    EXPECT_FALSE(fill->raycastTarget);
    EXPECT_EQ(fill->sprite, ui->RoundedSprite());
    EXPECT_EQ(Find("Canvas/LanguageButton")->GetComponent<Image>()->sprite, ui->Flag("EN"));
    IconDesc close{IconDesc::Shape::Circle, Color::White(), {}, "X"};
    ParseHexColor("#404C5CFF", close.bg);
    // The comparison relies on the interface system giving an equal sprite for an equal
    // description, so shape, colours and letter all have to match what the file asks for.
    EXPECT_EQ(Find("Canvas/Panels/CraftsPanel/CloseCrafts")->GetComponent<Image>()->sprite, ui->Icon(close));
    EXPECT_EQ(Find("UI/CraftEntryComponent")->GetComponent<Image>()->type, Image::Type::Simple);
    auto* slot = Find("Canvas/Hotbar/Slot 2")->GetComponent<NamedPart>();
    EXPECT_EQ(slot->type, "Slot");
    Color empty;
    ParseHexColor("#BFD9F238", empty);
    // The expected colour goes through ParseHexColor, so the test needs no rounded fractions: the
    // alpha 38 in hex is 56 of 255.
    EXPECT_EQ(slot->empty, empty);
    EXPECT_EQ(Find("UI/CraftEntryComponent/Video/Play")->GetComponent<Text>()->text, "\u25B6");

    // References below a node point at the built children.
    const std::string track = "Canvas/Settings/Window/GameColumn/SensitivityRow/SensitivitySlider";
    auto* slider = Find(track.c_str())->GetComponent<Slider>();
    EXPECT_EQ(slider->minValue, 0.05f);
    // Other nodes are called "Fill" too, such as those of the stat bars. Comparing with the full
    // path under this track shows that the name was resolved below the slider itself.
    EXPECT_EQ(slider->fillRect.get(), Find((track + "/Fill").c_str())->GetComponent<RectTransform>());
    EXPECT_EQ(slider->handleRect.get(), Find((track + "/Handle").c_str())->GetComponent<RectTransform>());
    auto* scroll = Find("Canvas/Panels/CraftsPanel/ToolsList")->GetComponent<ScrollRect>();
    // Each of the three craft lists has its own "Content"; the scroll area must hold the one
    // directly under it, or dragging one list would move another.
    EXPECT_EQ(scroll->content.get(), Find("Canvas/Panels/CraftsPanel/ToolsList/Content")->GetComponent<RectTransform>());
}

// Taps buttons through the interface system and reads the names that arrive, first for bindings
// written in the files and then for one added in code after the build.
TEST_F(LayoutDataTest, bindings_by_name_and_by_path_fire_on_a_tap) {
    BuildShipped();
    std::string error;
    // A repeated node's binding gets the copy's index.
    ASSERT_TRUE(ui->Tap(*Find("Canvas/Hotbar/Slot 3"), error)) << error;
    ASSERT_TRUE(ui->Tap(*Find("Canvas/ButtonsPanel/InventoryButton"), error)) << error;
    // The test's actions just record their names, so tapping the inventory button opened nothing.
    // The panel is shown by hand before the buttons inside it are tapped.
    Find("Canvas/Panels/InventoryPanel")->SetActive(true);
    ASSERT_TRUE(ui->Tap(*Find("Canvas/Panels/InventoryPanel/CloseInventory"), error)) << error;
    // Compares the whole list, so a binding that fires twice or out of turn fails as well.
    EXPECT_EQ(fired, (std::vector<std::string>{"ItemPanelSelect 3", "OpenInventory", "CloseInventory"}));

    // Bound after the build, by path.
    int emptied = 0;
    // Index 3 is ui/inventory.json in kShippedFiles; a change to that list has to be followed
    // here. The reference is taken after the last file was added, because a growing vector would
    // move its elements.
    const ui::BuiltLayout& inventory = built[3];
    // OnClick answers whether it found a button at the path. The handler refers to a local
    // counter, so Trash must not be tapped once this test body has ended.
    EXPECT_TRUE(inventory.OnClick("Canvas/Panels/InventoryPanel/Trash", [&] { ++emptied; }));
    EXPECT_FALSE(inventory.OnClick("Canvas/Panels/InventoryPanel/Title", [] {}));  // no button there
    EXPECT_FALSE(inventory.OnClick("Canvas/Panels/InventoryPanel/Nothing", [] {}));
    ASSERT_TRUE(ui->Tap(*Find("Canvas/Panels/InventoryPanel/Trash"), error)) << error;
    EXPECT_EQ(emptied, 1);
}

// With no actions at build time the bindings stay pending in each file's result until Bind is
// called on it. The test shows that a tap before that does nothing, and that Bind connects the
// names it knows and reports the others.
TEST_F(LayoutDataTest, bindings_wait_for_the_actions_when_the_build_has_none) {
    // Has to come before BuildShipped, which hands the hooks to every build.
    hooks.actions = nullptr;  // the partners the buttons act on come after the panels
    BuildShipped();
    std::string error;
    // The tap itself succeeds, since the button is there; it just has nothing to call yet.
    ASSERT_TRUE(ui->Tap(*Find("Canvas/Hotbar/Slot 3"), error)) << error;
    EXPECT_TRUE(fired.empty());

    ui::LayoutActions some;
    // Knows one of the names the inventory file uses, and records "select" in place of the usual
    // text, so the list shows which set of actions a tap reached.
    some.AddIndexed("ItemPanelSelect", [this](int i) { fired.push_back("select " + std::to_string(i)); });
    ui::BuiltLayout& inventory = built[3];
    // False because two names are unknown, yet the slot binding is made all the same: the tap
    // further down gives "select 3".
    EXPECT_FALSE(inventory.Bind(some));
    EXPECT_EQ(inventory.ErrorText(), "ui/inventory.json: InventoryPanel/CloseInventory: unknown action \"CloseInventory\"\n"
                                     "ui/inventory.json: InventoryButton: unknown action \"OpenInventory\"\n");
    // Bound once: a second Bind adds nothing.
    EXPECT_TRUE(inventory.Bind(actions));
    ASSERT_TRUE(ui->Tap(*Find("Canvas/Hotbar/Slot 3"), error)) << error;
    ASSERT_TRUE(ui->Tap(*Find("Canvas/ButtonsPanel/InventoryButton"), error)) << error;
    // Had the second Bind connected anything, "ItemPanelSelect 3" or "OpenInventory" would be in
    // the list as well. A name that was unknown the first time is not tried again.
    EXPECT_EQ(fired, (std::vector<std::string>{"select 3"}));
}

// Runs CheckLayout on parsed documents with no scene involved. It has to find the faults that
// depend on the registered names and parameters, and word them by file and node.
TEST_F(LayoutDataTest, a_check_before_any_build_finds_unknown_names_and_bad_parameters) {
    // Added to the names from SetUp. "Open" is in neither set, which is what makes it the unknown
    // action in these cases.
    actions.Add("Close", [] {});
    const std::pair<const char*, const char*> cases[] = {
        {R"({"objects": [{"name": "Grid", "parent": "Root", "button": {}, "onClick": "Close",
                          "components": [{"type": "Slot", "empty": "#FFFFFF00"}]}]})",
         ""},
        {R"({"objects": [{"name": "Grid", "parent": "Root", "button": {}, "onDown": "Open"}]})",
         "ui/bad.json: Grid: unknown action \"Open\""},
        {R"({"objects": [{"name": "Grid", "parent": "Root", "components": ["Slto"]}]})",
         "ui/bad.json: Grid: unknown component \"Slto\""},
        {R"({"objects": [{"name": "Grid", "parent": "Root", "components": [{"type": "Slot", "empty": 3}]}]})",
         "ui/bad.json: Grid: component \"Slot\": \"empty\" must be a colour (\"#RRGGBBAA\")"},
        // Once for a repeated node; a template's nodes are named by its resource path.
        {R"({"objects": [{"name": "Slot {i}", "count": 3, "parent": "Root",
                          "components": [{"type": "Slot", "emtpy": "#FFFFFF00"}]}]})",
         "ui/bad.json: Slot {i}: component \"Slot\": unknown field \"emtpy\""},
        {R"({"templates": [{"path": "UI/Entry", "name": "Entry",
                            "children": [{"name": "Go", "button": {}, "onClick": "Open"}]}]})",
         "ui/bad.json: UI/Entry/Go: unknown action \"Open\""},
    };
    for (auto [json, error] : cases) {
        SCOPED_TRACE(json);
        std::vector<ui::LayoutError> errors;
        ui::LayoutDocument doc;
        // Parsing must succeed for each case: unknown actions, components and parameters are left
        // for the check, because the parser is not given the hooks.
        ASSERT_TRUE(ui::ParseLayout(json, "ui/bad.json", doc, errors));
        // The check returns true exactly when the case expects no error text.
        EXPECT_EQ(ui::CheckLayout(doc, hooks, errors), !*error);
        std::string all;
        // All errors are joined before the comparison, so an extra one fails the case. This is how
        // the repeated "Slot {i}" with a count of 3 is shown to be reported once.
        for (const auto& e : errors) all += (all.empty() ? "" : "\n") + e.text();
        EXPECT_EQ(all, error);
    }
    // Nothing was made; and without actions the bindings are left for later.
    EXPECT_TRUE(scene.FindObjectsOfType<NamedPart>(true).empty());
    // The cases name a parent "Root" that was never created, and the clean one still passes:
    // whether a parent exists is looked at when building, not here.
    EXPECT_TRUE(scene.objects().empty());
    std::vector<ui::LayoutError> errors;
    ui::LayoutDocument doc;
    // Takes the second case again, the unknown action "Open". With actions known it was an error;
    // with none it has to pass.
    ASSERT_TRUE(ui::ParseLayout(cases[1].first, "ui/bad.json", doc, errors));
    hooks.actions = nullptr;
    EXPECT_TRUE(ui::CheckLayout(doc, hooks, errors));
}

// A panel under an existing canvas, with one fault per case. Built with the game's component "Slot" and action
// "Close" known.
struct Damaged {
    // Shown when a case fails, and also compared with "not JSON" in the test to choose a looser
    // check, so that text must stay the same in both places.
    const char* what;
    // With null here the test loads a fixed file name that does not exist, and the json field is
    // not used.
    const char* file;  // null: the file is not there
    const char* json;
    const char* error;  // the one error's text (a prefix for "not JSON"), or "" for none
};

// The first row is a clean layout, which shows that the surroundings shared by the other rows
// cause no error themselves. Some faults lie in the text alone; others, such as the missing parent
// and the taken name, need the scene the test prepares.
const Damaged kDamaged[] = {
    {"clean", "ui/bad.json",
     R"({"objects": [{"name": "Panel", "parent": "Root", "children": [
          {"name": "Grid", "anchor": "center", "size": [10, 10], "image": {"color": "#11223344"}, "button": {},
           "onClick": "Close", "components": [{"type": "Slot", "empty": "#FFFFFF00"}]},
          {"name": "Slot {i}", "count": 3}]}]})",
     ""},
    {"unknown field", "ui/bad.json",
     R"({"objects": [{"name": "Panel", "parent": "Root", "children": [{"name": "Grid", "colour": "#11223344"}]}]})",
     "ui/bad.json: Panel/Grid: unknown field \"colour\""},
    {"unknown field in a part", "ui/bad.json",
     R"({"objects": [{"name": "Panel", "parent": "Root", "children": [{"name": "Grid", "image": {"colour": "#11223344"}}]}]})",
     "ui/bad.json: Panel/Grid: unknown field \"colour\" in image"},
    {"bad anchor", "ui/bad.json",
     R"({"objects": [{"name": "Panel", "parent": "Root", "children": [{"name": "Grid", "anchor": "middle", "size": [1, 1]}]}]})",
     "ui/bad.json: Panel/Grid: unknown anchor \"middle\""},
    {"bad colour", "ui/bad.json",
     R"({"objects": [{"name": "Panel", "parent": "Root", "children": [{"name": "Grid", "image": {"color": "#1234"}}]}]})",
     "ui/bad.json: Panel/Grid: bad colour \"#1234\" in image (\"#RRGGBBAA\" expected)"},
    {"unknown action", "ui/bad.json",
     R"({"objects": [{"name": "Panel", "parent": "Root", "children": [{"name": "Grid", "button": {}, "onClick": "Open"}]}]})",
     "ui/bad.json: Panel/Grid: unknown action \"Open\""},
    {"unknown action on a repeated node, once", "ui/bad.json",
     R"({"objects": [{"name": "Panel", "parent": "Root", "children": [
          {"name": "Slot {i}", "count": 4, "button": {}, "onClick": "Open"}]}]})",
     "ui/bad.json: Panel/Slot {i}: unknown action \"Open\""},
    {"unknown component", "ui/bad.json",
     R"({"objects": [{"name": "Panel", "parent": "Root", "children": [{"name": "Grid", "components": ["Slto"]}]}]})",
     "ui/bad.json: Panel/Grid: unknown component \"Slto\""},
    {"unknown component parameter", "ui/bad.json",
     R"({"objects": [{"name": "Panel", "parent": "Root", "children": [
          {"name": "Grid", "components": [{"type": "Slot", "emtpy": "#FFFFFF00"}]}]}]})",
     "ui/bad.json: Panel/Grid: component \"Slot\": unknown field \"emtpy\""},
    {"duplicate name among siblings", "ui/bad.json",
     R"({"objects": [{"name": "Panel", "parent": "Root", "children": [{"name": "Grid"}, {"name": "Grid"}]}]})",
     "ui/bad.json: Panel: two children named \"Grid\""},
    {"a repeated name meets a single one", "ui/bad.json",
     R"({"objects": [{"name": "Panel", "parent": "Root", "children": [{"name": "Slot {i}", "count": 3}, {"name": "Slot 2"}]}]})",
     "ui/bad.json: Panel: two children named \"Slot 2\""},
    {"a slider's fill that is not below it", "ui/bad.json",
     R"({"objects": [{"name": "Panel", "parent": "Root", "children": [
          {"name": "Grid", "slider": {"fill": "Fil"}, "children": [{"name": "Fill"}]}]}]})",
     "ui/bad.json: Panel/Grid: slider fill \"Fil\" is not a node below this one"},
    {"a parent that is not in the scene", "ui/bad.json",
     R"({"objects": [{"name": "Panel", "parent": "Root/Windows"}]})",
     "ui/bad.json: Panel: parent \"Root/Windows\" is not in the scene"},
    {"a name taken under the parent", "ui/bad.json", R"({"objects": [{"name": "Taken", "parent": "Root"}]})",
     "ui/bad.json: Taken: \"Root\" already has a child \"Taken\""},
    {"a template without its path", "ui/bad.json", R"({"templates": [{"name": "Entry"}]})",
     "ui/bad.json: Entry: a template needs a \"path\" (a resource path, or a list of them)"},
    {"missing file", nullptr, "", "ui/no_such_layout.json: cannot be read"},
    {"not JSON", "ui/bad.json", R"({"objects": [)", "ui/bad.json: is not JSON"},
};

// Puts each case through the parser and, if that succeeds, through a build, then demands exactly
// the one expected error. All cases share a scene, so each has to clear away what it built.
TEST_F(LayoutDataTest, each_damaged_layout_yields_one_error_naming_file_and_node) {
    // The parent most rows name. Without it a row would fail for its missing parent and not for
    // the fault it is about.
    GameObject* root = ui::CreateCanvas(scene, "Root");
    // Occupies the name that "a name taken under the parent" tries to use again.
    ui::CreateObject(scene, "Taken", root);
    actions.Add("Close", [] {});
    for (const Damaged& c : kDamaged) {
        SCOPED_TRACE(c.what);
        std::vector<ui::LayoutError> errors;
        ui::LayoutDocument doc;
        bool parsed = c.file ? ui::ParseLayout(c.json, c.file, doc, errors) : ui::LoadLayout("ui/no_such_layout.json", doc, errors);
        if (parsed) {
            ui::BuiltLayout b = ui::BuildLayout(scene, doc, hooks);
            // Copies the build's errors out, since the result they belong to ends with this block.
            // When parsing fails, the list filled by the parser is the one compared.
            errors = b.errors();
            // A "Panel" left under "Root" would give the next case a second error, that the name
            // is already taken. Roots are removed even when the build reported errors.
            for (GameObject* r : b.roots()) scene.Destroy(r);
            scene.Frame(1.0f / 30.0f);  // the next case may use the same names
        }
        std::string all;
        for (const auto& e : errors) all += e.text() + "\n";
        if (!*c.error) {
            // Leaves before the checks below, which expect one error and would read errors[0] from
            // an empty list.
            EXPECT_TRUE(errors.empty()) << all;
            continue;
        }
        // Guards the access to errors[0]. Two messages for one fault fail here too, and a failure
        // ends the loop, so the rows after it are not tried.
        ASSERT_EQ(errors.size(), 1u) << all;
        // For broken JSON just the beginning is compared, so further detail after it is allowed;
        // rfind with position 0 tests whether the text starts with the expected words.
        if (std::string_view(c.what) == "not JSON")
            EXPECT_EQ(errors[0].text().rfind(c.error, 0), 0u) << all;
        else
            EXPECT_EQ(errors[0].text(), c.error);
    }
}

}  // namespace
}  // namespace tb::test

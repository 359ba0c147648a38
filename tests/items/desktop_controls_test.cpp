/*
 * Runs the desktop controls in a small scene and checks what keys and the left mouse button do to
 * the inventory window, the pointer lock, the hook and the action buttons. The fixture links a
 * DesktopControls to an Inventory on the same object. A test sets the pointer lock and keys in the
 * static Input state, runs a scene frame so the controls can react, then reads the window, the
 * static hook values or its own click counters. A press goes in between Input::BeginFrame and
 * scene.Frame.
 */
#include <gtest/gtest.h>

#include "tests/support/test_prefs.h"

#include "core/prefs_store.h"
#include "core/scene.h"
#include "items/desktop_controls.h"
#include "items/inventory.h"
#include "ocean/float.h"
#include "ocean/hook.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/settings_store.h"
#include "platform/ui.h"

namespace tb {
namespace {

class DesktopControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        testing::OpenTestPrefs(plain);
        PrefsStore::SetInt("Hammer", 1);  // no kit: there are no templates here
        window = scene.CreateObject("InventoryPanel", nullptr, false);
        GameObject* gc = scene.CreateObject("GameController");
        inv = gc->AddComponent<Inventory>();
        inv->inventoryPanel = window;
        gc->AddConfigured<DesktopControls>([&](DesktopControls& d) { d.inventory = inv; });
        // One frame without a key, so that a test sends its input to a scene that has already run
        // once.
        Frame();
    }
    void TearDown() override {
        // The scene quits before the store closes, so anything it does with the store on quitting
        // still finds it open.
        scene.Quit();
        PrefsStore::Close();
        Input::Reset();
    }
    // A tap: the key goes down and up before the scene runs, and the controls must still see the
    // press. To hold a button, a test calls BeginFrame, SetKey and scene.Frame itself.
    void Frame(Key press = Key::None) {
        Input::BeginFrame();
        if (press != Key::None) {
            Input::SetKey(press, true);
            Input::SetKey(press, false);
        }
        scene.Frame(1.0f / 30);
    }
    MemoryStore plain;
    Scene scene;
    GameObject* window = nullptr;
    Inventory* inv = nullptr;
};

TEST_F(DesktopControlsTest, tab_toggles_the_inventory_and_the_pointer_and_escape_frees_it) {
    Input::SetPointerLock(true);
    Frame(Key::Tab);
    EXPECT_TRUE(window->activeSelf());
    EXPECT_FALSE(Input::pointerLocked());
    Frame(Key::I);
    EXPECT_FALSE(window->activeSelf());
    EXPECT_TRUE(Input::pointerLocked());
    Frame(Key::Tab);
    Frame(Key::Escape);
    EXPECT_FALSE(window->activeSelf());
    EXPECT_FALSE(Input::pointerLocked());
}

TEST_F(DesktopControlsTest, a_window_opened_by_its_button_frees_the_pointer) {
    Input::SetPointerLock(true);
    // No key is involved here, so the controls have to notice the open window itself during the
    // next frame.
    inv->OpenInventory();
    Frame();
    EXPECT_FALSE(Input::pointerLocked());
}

TEST_F(DesktopControlsTest, the_left_button_held_in_mouse_look_is_the_hook_button) {
    GameObject* hookButton = scene.CreateObject("HookButton");
    inv->hookButton = hookButton;
    Input::SetPointerLock(true);
    // Pressed by hand because Frame(Key::MouseLeft) would also release the button, and hooking has
    // to last while it is held.
    Input::BeginFrame();
    Input::SetKey(Key::MouseLeft, true);
    scene.Frame(1.0f / 30);
    EXPECT_TRUE(Hook::hooking);
    Frame();  // held
    EXPECT_TRUE(Hook::hooking);
    // A non-zero speed is planted so that the 0 checked after the release proves a reset.
    Float::hookSpeed = 7;
    Input::BeginFrame();
    Input::SetKey(Key::MouseLeft, false);
    scene.Frame(1.0f / 30);
    EXPECT_FALSE(Hook::hooking);
    EXPECT_EQ(Float::hookSpeed, 0);

    // Not with the hook put away, nor with the pointer free for the interface.
    hookButton->SetActive(false);
    Frame(Key::MouseLeft);
    EXPECT_FALSE(Hook::hooking);
    hookButton->SetActive(true);
    Input::SetPointerLock(false);
    Input::BeginFrame();
    Input::SetKey(Key::MouseLeft, true);
    scene.Frame(1.0f / 30);
    EXPECT_FALSE(Hook::hooking);
    Input::SetKey(Key::MouseLeft, false);
}

// Any other tool: a click in mouse look presses the first shown action button, once per click.
TEST_F(DesktopControlsTest, a_click_in_mouse_look_presses_the_shown_tools_button) {
    int axe = 0, binoculars = 0;
    GameObject* axeButton = scene.CreateObject("AxeButton", nullptr, false);
    axeButton->AddComponent<Button>()->onClick.AddListener([&] { ++axe; });
    GameObject* binocularButton = scene.CreateObject("BinocularButton", nullptr, false);
    binocularButton->AddComponent<Button>()->onClick.AddListener([&] { ++binoculars; });
    inv->axeButton = axeButton;
    inv->binocularButton = binocularButton;
    Input::SetPointerLock(true);
    Frame(Key::MouseLeft);  // empty hands
    EXPECT_EQ(axe + binoculars, 0);
    axeButton->SetActive(true);
    Input::BeginFrame();
    Input::SetKey(Key::MouseLeft, true);
    scene.Frame(1.0f / 30);
    Frame();  // still held: no second strike
    EXPECT_EQ(axe, 1);
    // Released before the next tap, which then counts as a new press.
    Input::SetKey(Key::MouseLeft, false);
    axeButton->SetActive(false);
    binocularButton->SetActive(true);
    Frame(Key::MouseLeft);
    EXPECT_EQ(binoculars, 1);
    Input::SetPointerLock(false);  // the pointer is the interface's
    Frame(Key::MouseLeft);
    EXPECT_EQ(binoculars, 1);
    EXPECT_EQ(axe, 1);
}

// Building mode on desktop: a click places, R turns; neither with the pointer free.
TEST_F(DesktopControlsTest, in_building_mode_a_click_builds_and_r_rotates) {
    int built = 0, turned = 0;
    GameObject* canvas = scene.CreateObject("Canvas");
    GameObject* panel = scene.CreateObject("ButtonsPanel", canvas);
    scene.CreateObject("BuildButton", panel)->AddComponent<Button>()->onClick.AddListener([&] { ++built; });
    scene.CreateObject("RotateButton", panel)->AddComponent<Button>()->onClick.AddListener([&] { ++turned; });
    // Only the hammer button is handed to the inventory. The build and rotate buttons beside it
    // have to be found through the scene.
    GameObject* hammer = scene.CreateObject("HammerButton", panel, false);
    inv->hammerButton = hammer;
    Input::SetPointerLock(true);
    Frame(Key::MouseLeft);
    Frame(Key::R);
    EXPECT_EQ(built + turned, 0);  // not building
    Inventory::isBuilding = true;  // the inventory shows the hammer only in building mode
    hammer->SetActive(true);
    Frame(Key::MouseLeft);
    Frame(Key::R);
    // Two taps in two frames give two turns, while the single click before them still counts as
    // one build.
    Frame(Key::R);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(turned, 2);
    Input::SetPointerLock(false);
    Frame(Key::R);
    EXPECT_EQ(turned, 2);
}

}  // namespace
}  // namespace tb

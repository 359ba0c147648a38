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
        Frame();
    }
    void TearDown() override {
        scene.Quit();
        PrefsStore::Close();
        Input::Reset();
    }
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
    inv->OpenInventory();
    Frame();
    EXPECT_FALSE(Input::pointerLocked());
}

TEST_F(DesktopControlsTest, the_left_button_held_in_mouse_look_is_the_hook_button) {
    GameObject* hookButton = scene.CreateObject("HookButton");
    inv->hookButton = hookButton;
    Input::SetPointerLock(true);
    Input::BeginFrame();
    Input::SetKey(Key::MouseLeft, true);
    scene.Frame(1.0f / 30);
    EXPECT_TRUE(Hook::hooking);
    Frame();  // held
    EXPECT_TRUE(Hook::hooking);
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

}  // namespace
}  // namespace tb

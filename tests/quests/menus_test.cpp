// The menus on the real scenes: settings that take effect and come back after a restart, a damaged settings
// file, pausing that stops the game, and moving through a menu with the keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/game_module.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/time.h"
#include "items/message_array.h"
#include "quests/game_menu.h"
#include "quests/game_settings.h"
#include "quests/main_menu.h"
#include "quests/menu_focus.h"
#include "quests/settings_menu.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "player/first_person_controller.h"
#include "player/mouse_look.h"
#include "player/player_stats.h"
#include "sky/sky_manager.h"
#include "quests/localization.h"
#include "tests/support/fresh_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_prefs.h"

namespace tb {
namespace {

// The game's two scenes, built as the game builds them, with the settings file in a folder of the test's own.
class Menus : public ::testing::Test {
public:
    // The path is set before Start, so the first scene already works with the test's own folder.
    // The preferences are opened only here, not in Start, which lets them live through a Restart.
    void SetUp() override {
        testing::ResetGlobalState();
        Settings::Reset();
        Settings::SetPath(dir + "/settings.json");
        testing::OpenTestPrefs(plain);
        Start();
    }
    void TearDown() override {
        scene->Quit();
        scene.reset();
        PrefsStore::Close();
        Settings::Reset();
        // The display request is static state, and one settings case leaves it at full screen, so
        // it is put back for the tests that follow.
        DisplayMode::Request(0, 0, false);
    }
    // A new process: the same data, everything else from nothing.
    void Start(int sceneIndex = 0) {
        // Builds scene, modules and content in dependency order: modules are registered and
        // ordered, the systems are added, the content is loaded, and only then are the scene
        // builders set and a scene loaded. A failed ASSERT leaves only this function, so the
        // calling test still runs on.
        scene = std::make_unique<Scene>();
        modules = ModuleRegistry{};
        content = Content{};
        RegisterGameplayModules(modules);
        std::string error;
        ASSERT_TRUE(modules.Order(error)) << error;
        scene->AddSystem(CreateUiSystem());
        scene->AddSystem(CreatePhysicsWorld());
        scene->AddSystem(CreateAnimationSystem());
        scene->AddSystem(CreateNavigationSystem());
        scene->AddSystem(CreateAudioSystem(AudioBackendKind::Recording))->SetScene(*scene);
        ContentErrors errors;
        ContentContext context{content, errors, *scene};
        modules.LoadContent(context);
        ASSERT_TRUE(errors.empty()) << errors.Text();
        // This hook and the builders capture the fixture and use its modules and content, so these
        // must live as long as the scene.
        scene->OnSceneLoad([this] { modules.ResetAll(); });
        scene->SetSceneBuilder(0, [this](Scene& s) { modules.BuildScene(s, content); });
        scene->SetSceneBuilder(GameMenu::kMainMenuScene, [this](Scene& s) { BuildMainMenuScene(s, content); });
        scene->LoadSceneNow(sceneIndex);
        // Lets the new scene run a little before a test looks at it.
        Frames(2);
    }
    // Settings::Reset drops the values in memory, so whatever a test sees afterwards came from the
    // settings file or from the preferences, whose memory store is kept. The old scene quits
    // first, while the old settings are still in place.
    void Restart(int sceneIndex = 0) {
        scene->Quit();
        scene.reset();
        Settings::Reset();
        Settings::SetPath(dir + "/settings.json");
        testing::ResetGlobalState();
        Start(sceneIndex);
    }
    // A frame is 1/30 s, so Frames(90) is three seconds of play. Input::BeginFrame comes before
    // each scene frame.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Input::BeginFrame();
            scene->Frame(1 / 30.0f);
        }
    }
    // Accepts a bare name or a path, and runs one frame so that the effect of the tap can be
    // checked on return.
    void Tap(const std::string& name) {
        GameObject* o = scene->Find(name);
        ASSERT_TRUE(o) << name;
        std::string error;
        ASSERT_TRUE(scene->GetSystem<UiSystem>()->Tap(*o, error)) << error;
        Frames(1);
    }
    // Press and release get a frame each, so the scene sees the key both down and up. The
    // parameter is written tb::Key because inside the class the plain name means this method;
    // Key::Escape still works, since a name before :: is never looked up as a function.
    void Key(tb::Key k) {
        Input::BeginFrame();
        Input::SetKey(k, true);
        scene->Frame(1 / 30.0f);
        Input::BeginFrame();
        Input::SetKey(k, false);
        scene->Frame(1 / 30.0f);
    }
    GameMenu* Menu() { return scene->FindObjectOfType<GameMenu>(true); }
    // Gives null in a scene without a GameMenu.
    SettingsMenu* SettingsWindow() { return Menu() ? Menu()->settings.get() : nullptr; }
    // Names the object focused by the first enabled MenuFocus that has one. Disabled ones are
    // passed over, so a menu left behind an open window does not answer for it.
    std::string Focused() {
        for (MenuFocus* f : scene->FindObjectsOfType<MenuFocus>())
            if (f->enabled() && f->focusedObject()) return f->focusedObject()->name();
        return "none";
    }
    Camera* MainCamera() {
        GameObject* o = scene->FindWithTag("MainCamera");
        return o ? o->GetComponent<Camera>() : nullptr;
    }

    // Members are built in this order: dir needs temp, and the scene comes last, so it is
    // destroyed before the modules and content its builders use.
    testing::TempDir temp{"tb-menus"};
    std::string dir = temp.path().string();
    MemoryStore plain;
    ModuleRegistry modules;
    Content content;
    std::unique_ptr<Scene> scene;
};

// Each setting changed in the window is in effect at once and again after a restart.
TEST_F(Menus, each_setting_is_applied_and_comes_back_after_a_restart) {
    struct Case {
        const char* what;
        std::function<void(Menus&)> change;
        // Called three times for each case: before the change, when it must be false, then after
        // it, and again after the restart.
        std::function<bool(Menus&)> inEffect;
    };
    const Case cases[] = {
        {"invert look", [](Menus& t) { t.Tap("InvertLookToggle"); }, [](Menus&) { return MouseLook::invertY; }},
        {"field of view", [](Menus& t) { t.SettingsWindow()->fieldOfView->SetValue(80); },
         [](Menus& t) { return t.MainCamera() && t.MainCamera()->fieldOfView == 80.0f; }},
        {"volumes",
         [](Menus& t) {
             t.SettingsWindow()->master->SetValue(0.3f);
             t.SettingsWindow()->effects->SetValue(0.4f);
             t.SettingsWindow()->music->SetValue(0.2f);
         },
         [](Menus& t) {
             auto* a = t.scene->GetSystem<AudioSystem>();
             // These are exact comparisons, so the settings file must give back the very same
             // floats.
             return a->masterVolume() == 0.3f && a->effectsVolume() == 0.4f && a->musicVolume() == 0.2f;
         }},
        {"window size and full screen",
         [](Menus& t) {
             t.Tap("ResolutionNext");
             t.Tap("FullscreenToggle");
         },
         [](Menus&) { return DisplayMode::width == 1366 && DisplayMode::height == 768 && DisplayMode::fullscreen; }},
        {"quality", [](Menus& t) { t.Tap("QualityPrev"); }, [](Menus&) { return QualitySettings::GetQualityLevel() == 2; }},
        {"a key",
         [](Menus& t) {
             // The tap starts the rebinding and the next key pressed is taken for it.
             t.Tap("KeyJump");
             t.Key(Key::J);
         },
         [](Menus&) {
             Input::SetKey(Key::J, true);
             // Code goes on asking for Space, and the binding makes J answer for it. J is let go
             // afterwards so it does not stay held for later checks.
             bool jumps = Input::GetKey(Key::Space);
             Input::SetKey(Key::J, false);
             return jumps;
         }},
        {"sensitivity", [](Menus& t) { t.SettingsWindow()->sensitivity->SetValue(0.8f); },
         [](Menus&) { return std::abs(MouseLook::Sensitivity - 0.8f) < 1e-4f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without its file the next start uses the defaults, so an earlier case cannot make a
        // later one pass.
        std::filesystem::remove(dir + "/settings.json");
        Restart();
        EXPECT_FALSE(c.inEffect(*this)) << "already in effect before the change";
        Key(Key::Escape);
        Tap("Canvas/PauseMenu/Settings");
        c.change(*this);
        EXPECT_TRUE(c.inEffect(*this)) << "not in effect at once";
        Tap("SettingsBack");
        // The sensitivity reaches the device with the rest of the store, on pause.
        scene->Pause(true);
        Restart();
        EXPECT_TRUE(c.inEffect(*this)) << "lost in the restart";
    }
}

// The menu's music is heard at the music volume and the interface's clicks at the effects volume.
TEST_F(Menus, music_and_effects_sound_at_their_own_volumes) {
    GameSettings s = GameSettings::Defaults();
    s.musicVolume = 0.25f;
    s.effectsVolume = 0.5f;
    std::string error;
    ASSERT_TRUE(SaveSettingsFile(dir + "/settings.json", s, error)) << error;
    Restart(GameMenu::kMainMenuScene);
    Tap("MainMenu/Buttons/Settings");
    // A clip that was not played leaves its -1 and fails the comparison below.
    float music = -1, click = -1;
    for (const PlayRecord& r : scene->GetSystem<AudioSystem>()->played()) {
        if (r.clip == "MenuBar1") music = r.volume;
        if (r.clip == "UIOpen") click = r.volume;
    }
    EXPECT_FLOAT_EQ(music, 0.8f * 0.25f);  // the source's own 0.8 times the music volume
    EXPECT_FLOAT_EQ(click, 0.5f);
}

TEST_F(Menus, a_damaged_settings_file_is_kept_aside_and_the_defaults_used) {
    {
        GameSettings s = GameSettings::Defaults();
        s.invertLook = true;
        std::string error;
        ASSERT_TRUE(SaveSettingsFile(dir + "/settings.json", s, error)) << error;
    }
    Restart();
    // Shows that the good file was read, so the false after the damage comes from falling back to
    // the defaults.
    ASSERT_TRUE(MouseLook::invertY);
    std::ofstream(dir + "/settings.json") << "{\"invertLook\": tru";
    Restart();
    EXPECT_FALSE(MouseLook::invertY);
    EXPECT_EQ(Settings::current(), GameSettings::Defaults());
    ASSERT_TRUE(std::filesystem::exists(dir + "/settings.json.bad"));
    std::ifstream bad(dir + "/settings.json.bad");
    // The file kept aside must hold the damaged text unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(bad), {}), "{\"invertLook\": tru");
    // The feed takes the line in from its queue and shows it.
    const std::string line = Localization::GetText("SettingsDamaged");
    // The message may still be queued or already be on screen, depending on the frames run, so
    // both places are searched.
    bool told = false;
    for (const auto& m : MessageArray::message) told |= m.find(line) != std::string::npos;
    for (Text* t : scene->FindObjectsOfType<Text>()) told |= t->text.find(line) != std::string::npos;
    EXPECT_TRUE(told) << "the player is not told";
    // The next save writes a good file beside the one kept.
    Key(Key::Escape);
    Tap("Canvas/PauseMenu/Settings");
    Tap("InvertLookToggle");
    Tap("SettingsBack");
    // Reads the file itself, not the settings in memory.
    EXPECT_TRUE(LoadSettingsFile(dir + "/settings.json").settings.invertLook);
}

TEST_F(Menus, pausing_stops_the_game_and_resuming_starts_it_again) {
    GameObject* player = scene->FindWithTag("Player");
    auto* controller = player->GetComponent<FirstPersonController>();
    auto* sky = scene->FindWithTag("SkyManager")->GetComponent<SkyManager>();
    ASSERT_TRUE(controller && sky);
    // Two seconds of play first, so the hour and the clock are taken from a running game.
    Frames(60);
    float hour = sky->Timeline;
    double clock = Time::time;
    Tap("Canvas/PauseButton");
    ASSERT_TRUE(Menu()->paused());
    Frames(90);
    // Exact equality: ninety paused frames may not move the time at all.
    EXPECT_EQ(sky->Timeline, hour);
    EXPECT_EQ(Time::time, clock);
    EXPECT_FALSE(controller->enabled());
    Tap("Canvas/PauseMenu/Resume");
    EXPECT_FALSE(Menu()->paused());
    EXPECT_TRUE(controller->enabled());
    Frames(90);
    EXPECT_GT(sky->Timeline, hour);
    EXPECT_GT(Time::time, clock);
    // The gamepad's start button both ways.
    Key(Key::GamepadStart);
    EXPECT_TRUE(Menu()->paused());
    Key(Key::GamepadStart);
    EXPECT_FALSE(Menu()->paused());
}

// Escape closes an open window first; only with none does it pause.
TEST_F(Menus, escape_with_a_window_open_closes_it_and_does_not_pause) {
    Tap("Canvas/ButtonsPanel/InventoryButton");
    ASSERT_TRUE(scene->Find("Canvas/Panels/InventoryPanel"));
    Key(Key::Escape);
    // Find returns nothing for a panel that is closed, which is how the test sees it go.
    EXPECT_FALSE(scene->Find("Canvas/Panels/InventoryPanel"));
    EXPECT_FALSE(Menu()->paused());
    Key(Key::Escape);
    EXPECT_TRUE(Menu()->paused());
    Key(Key::Escape);
    EXPECT_FALSE(Menu()->paused());
}

TEST_F(Menus, the_arrow_keys_move_the_focus_and_enter_activates) {
    Key(Key::Escape);
    EXPECT_EQ(Focused(), "Resume");
    Key(Key::Down);
    EXPECT_EQ(Focused(), "Settings");
    Key(Key::Up);
    Key(Key::Up);
    EXPECT_EQ(Focused(), "Quit");  // wraps
    // From Quit, the first Down wraps to Resume and the second reaches Settings, which Enter then
    // opens.
    Key(Key::Down);
    Key(Key::Down);
    Key(Key::Enter);
    ASSERT_TRUE(SettingsWindow()->gameObject().activeSelf());
    EXPECT_EQ(Focused(), "SensitivitySlider");
    float before = SettingsWindow()->sensitivity->value();
    Key(Key::Right);
    EXPECT_GT(SettingsWindow()->sensitivity->value(), before);
    // One step below the slider is the invert look toggle, and Enter flips it.
    Key(Key::Down);
    Key(Key::Enter);
    EXPECT_TRUE(MouseLook::invertY);
    Key(Key::Escape);  // back to the pause menu, still paused
    EXPECT_FALSE(SettingsWindow()->gameObject().activeSelf());
    EXPECT_TRUE(Menu()->paused());
    // Focus starts again at the first button and does not return to Settings.
    EXPECT_EQ(Focused(), "Resume");
}

// The slider the vitals keep: a first start's value, and a move that the look follows at once and the store on
// pause (it lived in the inventory window before the settings).
TEST_F(Menus, the_sensitivity_slider_shows_and_moves_the_stored_sensitivity) {
    Key(Key::Escape);
    Tap("Canvas/PauseMenu/Settings");
    GameObject* track = scene->Find("SensitivitySlider");
    ASSERT_TRUE(track);
    auto* slider = track->GetComponent<Slider>();
    // Nothing is stored yet, so this is the starting value.
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    Tap("SensitivitySlider");  // the middle of 0.05 .. 1
    // (0.05 + 1) / 2 = 0.525, far enough from the starting 0.5 to show that the tap moved it.
    EXPECT_NEAR(slider->value(), 0.525f, 1e-3f);
    EXPECT_NEAR(MouseLook::Sensitivity, 0.525f, 1e-3f);
    scene->Pause(true);
    EXPECT_NEAR(PrefsStore::GetFloat("SensetivityValue"), 0.525f, 1e-3f);
    EXPECT_EQ(scene->FindWithTag("Player")->GetComponent<PlayerStats>()->sensetiveSlider.get(), slider);
    // The next game saves what the slider shows, with the settings never opened: the stored value.
    Restart();
    scene->Pause(true);
    // If the slider were not loaded from the store at the start, this pause would write the
    // default 0.5 over 0.525.
    EXPECT_NEAR(PrefsStore::GetFloat("SensetivityValue"), 0.525f, 1e-3f);
}

TEST_F(Menus, a_new_game_from_the_main_menu_asks_first_and_keeps_the_players_choices) {
    // Wood marks the old game: it must be gone after a new one starts, while the sensitivity, a
    // choice of the player, must stay.
    PrefsStore::SetInt("Wood", 7);
    SettingsWindow()->sensitivity->SetValue(0.7f);
    // Pausing writes the sensitivity to the store before the restart.
    scene->Pause(true);
    Restart(GameMenu::kMainMenuScene);
    ASSERT_TRUE(MainMenu::GameExists());
    EXPECT_EQ(Focused(), "Continue");
    Tap("MainMenu/Buttons/NewGame");
    // The focus begins on the refusal, so pressing Enter at once does not erase the game.
    EXPECT_EQ(Focused(), "ConfirmNo");
    Key(Key::Escape);
    EXPECT_EQ(std::string(scene->FindObjectOfType<MainMenu>()->Showing()), "main");
    EXPECT_EQ(scene->sceneIndex(), GameMenu::kMainMenuScene);
    Tap("MainMenu/Buttons/NewGame");
    Tap("MainMenu/Confirm/ConfirmYes");
    // One more frame after the tap's own, for the change of scene.
    Frames(1);
    EXPECT_EQ(scene->sceneIndex(), 0);
    EXPECT_NE(PrefsStore::GetInt("Wood"), 7);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("SensetivityValue"), 0.7f);
}

}  // namespace
}  // namespace tb

// The menus: the pause menu and the settings in play, and the main menu before it (scene 1).

#include <cstdio>
#include <ostream>

#include "core/game_module.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/text.h"
#include "core/time.h"
#include "quests/game_menu.h"
#include "quests/game_settings.h"
#include "quests/main_menu.h"
#include "quests/menu_focus.h"
#include "quests/menu_layouts.h"
#include "quests/settings_menu.h"
#include "player/player_stats.h"
#include "quests/game_layouts.h"

namespace tb {

// Each file is tried even after an earlier one has failed, so one start can report the faults of
// all three. A document that loads is moved into `out` at once, so after a false result `out` may
// be partly filled and must not be used.
bool LoadMenuLayouts(ContentErrors& errors, MenuLayouts& out) {
    bool ok = true;
    for (auto [file, doc] : {std::pair{"ui/menus.json", &out.pause}, std::pair{"ui/menu_settings.json", &out.settings},
                             std::pair{"ui/menu_main.json", &out.main}}) {
        auto d = LoadGameLayout(file, {}, {}, errors);
        if (d)
            *doc = std::move(*d);
        else
            ok = false;
    }
    return ok;
}

namespace {

// The settings window is built before GameMenu, which keeps a pointer to it. That pointer is null
// when the window lacks a widget it needs, so code that goes through `settings` has to check it.
void BuildPauseMenu(Scene& scene, const MenuLayouts& layouts) {
    GameObject* canvas = scene.Find("Canvas");
    if (!canvas) return;
    ui::BuiltLayout built = BuildGameLayout(scene, layouts.pause, {});
    SettingsMenu* settings = BuildSettingsMenu(scene, layouts.settings, "Canvas");
    GameObject* panel = built.Find("Canvas/PauseMenu");
    auto* menu = canvas->AddConfigured<GameMenu>([&](GameMenu& m) {
        m.pausePanel = panel;
        m.pauseButton = built.Find("Canvas/PauseButton");
        m.settings = settings;
    });
    auto on = [&](const char* path, std::function<void()> fn) {
        // A path without a button is reported on stderr and the other buttons are still wired, so
        // a renamed object costs one button and not the whole menu.
        if (!built.OnClick(path, std::move(fn))) std::fprintf(stderr, "menus: no button %s\n", path);
    };
    // The pause button, Resume and the panel's back key all call PauseGame, so opening and leaving
    // the menu share one path.
    on("Canvas/PauseButton", [menu] { menu->PauseGame(); });
    on("Canvas/PauseMenu/Resume", [menu] { menu->PauseGame(); });
    on("Canvas/PauseMenu/Settings", [menu] { menu->OpenSettings(); });
    on("Canvas/PauseMenu/MainMenu", [menu] { menu->ToMainMenu(); });
    on("Canvas/PauseMenu/Quit", [] { GameMenu::Exit(); });
    if (panel) {
        // The panel is off while its MenuFocus is added and filled, then gets back the state it
        // had. A panel laid out as hidden therefore stays hidden.
        bool shown = panel->activeSelf();
        panel->SetActive(false);
        panel->AddConfigured<MenuFocus>([&](MenuFocus& f) {
            // The order of the names is the order in which the focus moves: one step down from
            // Resume is Settings, and one step past Quit wraps to Resume.
            for (const char* n : {"Resume", "Settings", "MainMenu", "Quit"}) f.items.push_back({panel->FindChild(n), {}});
            f.onBack = [menu] { menu->PauseGame(); };
        });
        panel->SetActive(shown);
    }
}

GameMenu* FindGameMenu(Scene& scene) { return scene.FindObjectOfType<GameMenu>(true); }

void AddCommands(ScriptCommands& cmds) {
    cmds.Add("dump settings", "dump settings", [](Scene&, const std::vector<std::string>&, std::ostream& out, std::string&) {
        // Two values do not come from GameSettings: the sensitivity and the auto hook live in
        // PrefsStore. With the store closed they print as 0.50 and off.
        const GameSettings& s = Settings::current();
        out << "settings master " << FormatFixed(s.masterVolume, 2) << " effects " << FormatFixed(s.effectsVolume, 2)
            << " music " << FormatFixed(s.musicVolume, 2) << " invert " << (s.invertLook ? "yes" : "no") << " fov "
            << FormatFixed(s.fieldOfView, 0) << " window " << s.width << "x" << s.height << " fullscreen "
            << (s.fullscreen ? "yes" : "no") << " quality " << s.quality << " sensitivity "
            << FormatFixed(PrefsStore::IsOpen() ? PrefsStore::GetFloat("SensetivityValue", 0.5f) : 0.5f, 2)
            << " autohook " << (PrefsStore::IsOpen() && PrefsStore::GetInt("AutoHook") > 0 ? "on" : "off") << "\n";
        out << "keys";
        for (const auto& a : KeyActions()) {
            // An action with no stored key prints its default one, so the line names every action.
            auto it = s.keys.find(a.name);
            out << " " << a.name << "=" << KeyName(it != s.keys.end() ? it->second : a.defaultKey);
        }
        out << "\n";
        return true;
    });
    cmds.Add("dump menu", "dump menu", [](Scene& scene, const std::vector<std::string>&, std::ostream& out, std::string&) {
        // Later checks override earlier ones: a paused game replaces what the main menu reports,
        // and an open settings window replaces "pause". If several focus components are enabled,
        // the last one found is reported.
        std::string open = "none";
        MenuFocus* focus = nullptr;
        for (MenuFocus* f : scene.FindObjectsOfType<MenuFocus>())
            if (f->enabled()) focus = f;
        if (auto* m = scene.FindObjectOfType<MainMenu>()) open = m->Showing();
        if (GameMenu* g = FindGameMenu(scene); g && g->paused())
            open = g->settings.get() && g->settings->gameObject().activeSelf() ? "settings" : "pause";
        GameObject* f = focus ? focus->focusedObject() : nullptr;
        out << "menu " << open << " focus " << (f ? f->name() : std::string("none")) << " time "
            << (Time::timeScale == 0.0f ? "stopped" : "running") << " scene " << scene.sceneIndex() << "\n";
        return true;
    });
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(menus) {
    GameModule m{"menus"};
    m.after = {"feedback", "ocean", "sky", "items", "quests", "player"};
    m.load = [](ContentContext& c) {
        MenuLayouts layouts;
        // Stored only when all three documents loaded, so the build step gets a full set or none
        // at all.
        if (LoadMenuLayouts(c.errors, layouts)) c.content.Put(std::move(layouts));
    };
    m.build = [](Scene& s, const Content& c) {
        if (const auto* l = c.Get<MenuLayouts>()) BuildPauseMenu(s, *l);
    };
    // The vitals keep the sensitivity with the rest of the player (a new game after death reads it there).
    m.link = [](Scene& s, const Content&) {
        // Player, vitals, menu and settings window may each be absent; the slider is handed over
        // only when all of them are found.
        GameObject* player = s.FindWithTag("Player");
        auto* stats = player ? player->GetComponent<PlayerStats>() : nullptr;
        GameMenu* menu = FindGameMenu(s);
        if (stats && menu && menu->settings) stats->sensetiveSlider = menu->settings->sensitivity;
    };
    m.commands = AddCommands;
    return m;
}

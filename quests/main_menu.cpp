/*
 * Builds the menu scene and handles its buttons. BuildMainMenuScene loads the settings, sets up
 * world, sky, music and layout, then adds the components and wires each button to a MainMenu
 * method. At run time one of three parts takes the keys: the button column, the new-game question
 * or the settings; opening one of the other two switches off the column's MenuFocus, and closing
 * it switches that on again. Starting and continuing a game both end in loading scene 0. A
 * language switch goes through LanguageMenu to Localization, whose subscribers then redraw.
 */
#include "quests/main_menu.h"

#include <cstdio>

#include "core/application.h"
#include "core/game_module.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/time.h"
#include "quests/game_menu.h"
#include "quests/game_settings.h"
#include "quests/menu_focus.h"
#include "quests/menu_layouts.h"
#include "quests/settings_menu.h"
#include "ocean/world.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/system.h"
#include "player/player_stats.h"
#include "quests/game_layouts.h"
#include "quests/language_menu.h"
#include "quests/localization.h"
#include "sky/sky_assembly.h"
#include "sky/sky_manager.h"
#include "sky/sky_settings.h"

namespace tb {
namespace {

MenuFocus* FocusOn(GameObject* o) { return o ? o->GetComponent<MenuFocus>() : nullptr; }

}  // namespace

// The menu's tune: its bars one after the other, each starting as the one before fades.
class MenuMusic : public Component {
    TB_COMPONENT(MenuMusic)
public:
    std::vector<AudioClip> bars;
    float barSeconds = 4.0f;

protected:
    void Start() override { source_ = GetComponent<AudioSource>(); }
    void Update() override {
        AudioSource* s = source_.get();
        if (!s || bars.empty()) return;
        wait_ -= Time::unscaledDeltaTime;
        if (wait_ > 0.0f) return;
        // Adding to the remainder instead of resetting keeps the beat: a bar that starts 0.02 s
        // late leaves wait_ at -0.02, so the next one comes after 3.98 s.
        wait_ += barSeconds;
        s->PlayOneShot(bars[next_]);
        next_ = (next_ + 1) % bars.size();
    }

private:
    Ref<AudioSource> source_;
    float wait_ = 0.0f;
    size_t next_ = 0;
};

// The main menu's flag shows the current language, whoever switches it.
class FlagFollower : public Component {
    TB_COMPONENT(FlagFollower)
public:
    Ref<Image> image;

protected:
    void Awake() override {
        // LanguageMenu may have chosen the language before this subscription exists, so the flag
        // is drawn once here without waiting for a switch.
        Show();
        ticket_ = Localization::Subscribe([this] { Show(); });
    }
    void OnDestroy() override { Localization::Unsubscribe(ticket_); }

private:
    void Show() {
        auto* ui = scene().GetSystem<UiSystem>();
        if (Image* i = image.get(); i && ui) i->sprite = ui->Flag(Localization::GetLanguage());
    }
    int ticket_ = 0;
};

// One of the two keys is enough. A closed store counts as no game, which makes Continue do nothing
// and NewGame skip its question.
bool MainMenu::GameExists() {
    return PrefsStore::IsOpen() && (PrefsStore::HasKey("Health") || PrefsStore::HasKey("Playtime"));
}

void MainMenu::Start() {
    // After the sky's own start, which takes the game's stored hour.
    if (GameObject* o = scene().FindWithTag("SkyManager"))
        if (auto* m = o->GetComponent<SkyManager>()) m->Timeline = kMenuHour;
}

const char* MainMenu::Showing() const {
    if (SettingsMenu* s = settings.get(); s && s->gameObject().activeSelf()) return "settings";
    if (GameObject* c = confirm.get(); c && c->activeSelf()) return "confirm";
    return "main";
}

void MainMenu::Continue() {
    // The button is greyed only once, when the scene is built, so the store is asked again here.
    if (!GameExists()) return;
    PlayUiSound(scene(), "UIClick");
    scene().LoadScene(0);
}

void MainMenu::NewGame() {
    PlayUiSound(scene(), "UIClick");
    if (!GameExists()) {
        StartNewGame();
        return;
    }
    // Both MenuFocus components read the same keys; with the column's left on, one Enter would act
    // in both.
    if (MenuFocus* f = FocusOn(buttons.get())) f->SetEnabled(false);
    if (GameObject* c = confirm.get()) c->SetActive(true);
}

void MainMenu::StartNewGame() {
    // Read before the wipe and handed through it, since the sensitivity lives in the store being
    // wiped. Zero or less becomes 0.5.
    float sensitivity = PrefsStore::GetFloat("SensetivityValue");
    PlayerStats::WipeForNewGame(sensitivity > 0.0f ? sensitivity : 0.5f);
    PrefsStore::Save();
    scene().LoadScene(0);
}

void MainMenu::CancelNewGame() {
    if (GameObject* c = confirm.get()) c->SetActive(false);
    if (MenuFocus* f = FocusOn(buttons.get())) f->SetEnabled(true);
}

void MainMenu::OpenSettings() {
    SettingsMenu* s = settings.get();
    // Leaves before anything is hidden, so a missing settings menu cannot strand the player
    // without the column.
    if (!s) return;
    MenuFocus* f = FocusOn(buttons.get());
    if (f) f->SetEnabled(false);
    if (GameObject* b = buttons.get()) b->SetActive(false);
    // The callback outlives this call, so it holds a Ref and checks it rather than capturing the
    // bare pointer.
    Ref<MainMenu> self(this);
    s->onClose = [self] {
        if (MainMenu* m = self.get())
            if (GameObject* b = m->buttons.get()) {
                b->SetActive(true);
                if (MenuFocus* f = FocusOn(b)) f->SetEnabled(true);
            }
    };
    s->Open();
}

void MainMenu::NextLanguage() {
    PlayUiSound(scene(), "UIClick");
    if (auto* menu = scene().FindObjectOfType<LanguageMenu>(true)) menu->ChangeLanguage();
}

void MainMenu::Quit() {
    PrefsStore::Save();
    Application::Quit();
}

void BuildMainMenuScene(Scene& scene, const Content& content) {
    // Must come before the notice further down: reading the file is what fills damagedNote.
    Settings::EnsureLoaded();
    BuildWorld(scene);
    // The raft off to the right, seen from the water at sundown.
    if (GameObject* player = scene.FindWithTag("Player")) {
        player->transform().SetPosition(kRaftPosition + Vec3{2.6f, 1.0f, -5.0f});
        player->transform().SetRotation(math::Euler(0.0f, -40.0f, 0.0f));
        if (GameObject* cam = scene.FindWithTag("MainCamera")) cam->transform().SetLocalRotation(math::Euler(4.0f, 0.0f, 0.0f));
    }
    if (const auto* sky = content.Get<SkySettings>()) {
        BuildSky(scene, *sky);
        if (GameObject* o = scene.FindWithTag("SkyManager"))
            if (auto* m = o->GetComponent<SkyManager>()) {
                m->isMenu = true;
                m->daySpeed = 0.004f;  // the sun sinks, slowly
            }
    }
    // LanguageMenu only switches the language; this component stores the index on destruction or
    // pause, so the next LanguageMenu to start finds it.
    scene.CreateObject("Localization")->AddComponent<Localization>();
    if (auto* audio = scene.GetSystem<AudioSystem>()) {
        GameObject* music = scene.CreateObject("MenuMusic");
        music->AddConfigured<AudioSource>([&](AudioSource& a) {
            a.SetSpatial(false);
            a.SetVolume(0.8f);
            a.music = true;
        });
        music->AddConfigured<MenuMusic>([&](MenuMusic& m) {
            for (const char* bar : {"MenuBar1", "MenuBar2", "MenuBar3", "MenuBar4"}) m.bars.push_back(audio->Clip(bar));
        });
    }

    const auto* layouts = content.Get<MenuLayouts>();
    if (!layouts) return;
    ui::BuiltLayout built = BuildGameLayout(scene, layouts->main, {});
    GameObject* root = built.Find("MainMenu");
    if (!root) {
        std::fprintf(stderr, "menus: the main menu layout has no root \"MainMenu\"\n");
        return;
    }
    SettingsMenu* settings = BuildSettingsMenu(scene, layouts->settings, "MainMenu");
    // The flag follows the language; the language menu itself picks it (stored, or the system's).
    root->AddConfigured<LanguageMenu>([&](LanguageMenu& m) { m.systemLanguage = sys::DeviceLocale(); });
    // LanguageMenu gets no langButton here, so its own ShowFlag paints nothing and this follower
    // does the work.
    if (GameObject* flag = built.Find("MainMenu/Buttons/Language/Flag"))
        flag->AddConfigured<FlagFollower>([&](FlagFollower& f) { f.image = flag->GetComponent<Image>(); });

    GameObject* column = built.Find("MainMenu/Buttons");
    GameObject* confirm = built.Find("MainMenu/Confirm");
    // The click handlers below keep this bare pointer; they rely on the component sitting on the
    // same root that holds the buttons.
    auto* menu = root->AddConfigured<MainMenu>([&](MainMenu& m) {
        m.buttons = column;
        m.confirm = confirm;
        m.continueButton = built.Find("MainMenu/Buttons/Continue");
        m.settings = settings;
    });
    // Nothing to continue: the way is there but greyed.
    bool exists = MainMenu::GameExists();
    if (GameObject* c = built.Find("MainMenu/Buttons/Continue")) {
        // MenuFocus passes over a button that is not interactable, so without a game the focus
        // starts on NewGame.
        if (auto* b = c->GetComponent<Button>()) b->interactable = exists;
        if (auto* t = c->GetComponentInChildren<Text>(true)) t->color.a = exists ? 1.0f : 0.4f;
    }
    auto on = [&](const char* path, std::function<void()> fn) {
        if (!built.OnClick(path, std::move(fn))) std::fprintf(stderr, "menus: no button %s\n", path);
    };
    on("MainMenu/Buttons/Continue", [menu] { menu->Continue(); });
    on("MainMenu/Buttons/NewGame", [menu] { menu->NewGame(); });
    on("MainMenu/Buttons/Settings", [menu] { menu->OpenSettings(); });
    on("MainMenu/Buttons/Language", [menu] { menu->NextLanguage(); });
    on("MainMenu/Buttons/Quit", [menu] { menu->Quit(); });
    on("MainMenu/Confirm/ConfirmYes", [menu] { menu->StartNewGame(); });
    on("MainMenu/Confirm/ConfirmNo", [menu] { menu->CancelNewGame(); });
    if (column)
        column->AddConfigured<MenuFocus>([&](MenuFocus& f) {
            for (const char* n : {"Continue", "NewGame", "Settings", "Language", "Quit"}) f.items.push_back({column->FindChild(n), {}});
        });
    if (confirm) {
        confirm->AddConfigured<MenuFocus>([&](MenuFocus& f) {
            // The first usable item gets the first focus, so Enter pressed at once answers no and
            // keeps the game.
            f.items.push_back({confirm->FindChild("ConfirmNo"), {}});
            f.items.push_back({confirm->FindChild("ConfirmYes"), {}});
            f.onBack = [menu] { menu->CancelNewGame(); };
        });
        confirm->SetActive(false);
    }
    if (GameObject* notice = built.Find("MainMenu/Notice"))
        if (auto* t = notice->GetComponent<Text>()) {
            // The note is used as a key of the text table, not as the text itself. Clearing it
            // afterwards keeps it from showing again when this scene is rebuilt.
            t->text = Settings::damagedNote.empty() ? "" : Localization::GetText(Settings::damagedNote);
            Settings::damagedNote.clear();
        }
    Settings::Apply(scene);
}

// A clone must point at its own buttons and windows; a new Ref field needs a line here too.
void MainMenu::RemapReferences(const CloneMap& m) {
        m.Remap(buttons);
        m.Remap(confirm);
        m.Remap(continueButton);
        m.Remap(settings);
}

}  // namespace tb

/*
 * Keeps the settings window and the game's settings in step. Widget listeners call handlers that
 * write into Settings::current() or PrefsStore; those for GameSettings values end in Changed,
 * which applies them and redraws the window through Refresh. Saving waits until the window closes
 * or is destroyed. Choosing a key is a mode of its own: StartCapture enters it, Update waits for a
 * press and EndCapture leaves it. BuildSettingsMenu makes and checks the widgets, wires them and
 * returns the window hidden.
 */
#include "quests/settings_menu.h"

#include <cmath>
#include <cstdio>

#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/text.h"
#include "core/time.h"
#include "quests/game_menu.h"
#include "quests/game_settings.h"
#include "quests/menu_focus.h"
#include "player/mouse_look.h"
#include "quests/game_layouts.h"
#include "quests/language_menu.h"
#include "quests/localization.h"

namespace tb {
namespace {

// Rounds to the nearest whole percent, so 0.756 becomes "76%" where a plain cast would give 75.
std::string Percent(float v) { return std::to_string(static_cast<int>(std::lround(v * 100.0f))) + "%"; }

// Indexed by Localization::IndexOf, so the order and the number of names have to match
// Localization::Codes().
const char* kLanguageNames[] = {"English", "Deutsch", "中文", "Português", "Français",
                                "Українська", "Русский", "Español", "Türkçe", "ไทย"};

}  // namespace

std::string KeyLabel(Key k) {
    switch (k) {
        case Key::LeftShift: return "L SHIFT";
        case Key::RightShift: return "R SHIFT";
        case Key::LeftCtrl: return "L CTRL";
        case Key::RightCtrl: return "R CTRL";
        case Key::LeftAlt: return "ALT";
        case Key::Escape: return "ESC";
        default: break;
    }
    std::string s(KeyName(k));
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Searches depth first: a child and everything below it come before the next sibling, and the
// first match wins when a name occurs twice. The root's own name is not compared.
GameObject* FindNamed(GameObject* root, std::string_view name) {
    if (!root) return nullptr;
    for (GameObject* c : root->children()) {
        if (c->name() == name) return c;
        if (GameObject* f = FindNamed(c, name)) return f;
    }
    return nullptr;
}

void SettingsMenu::Awake() {
    // Names of languages are written in their own language; the rest follows the switch.
    ticket_ = Localization::Subscribe([this] { Refresh(); });
    Refresh();
}

// Unsubscribes first, because the language callback holds `this`. A capture still open is ended so
// that the focus is unlocked and the settings are applied again, and unsaved changes are written
// last.
void SettingsMenu::OnDestroy() {
    Localization::Unsubscribe(ticket_);
    if (!capturing_.empty()) EndCapture();
    SaveIfChanged();
}

// Covers the widget references, the key texts and the focus. A Ref field added to the class has to
// be added here as well.
void SettingsMenu::RemapReferences(const CloneMap& m) {
    for (auto* r : {&sensitivity, &fieldOfView, &master, &effects, &music}) m.Remap(*r);
    for (auto* r : {&sensitivityValue, &fieldOfViewValue, &masterValue, &effectsValue, &musicValue, &invertMark,
                    &autoHookMark, &fullscreenMark, &resolutionText, &qualityText, &languageName})
        m.Remap(*r);
    m.Remap(languageFlag);
    for (auto& [a, t] : keyTexts) m.Remap(t);
    m.Remap(focus);
}

void SettingsMenu::Open() {
    // Brought up to date before it is shown, since values may have changed elsewhere while the
    // window was hidden.
    Refresh();
    gameObject().SetActive(true);
    PlayUiSound(scene(), "UIOpen");
}

void SettingsMenu::Close() {
    // Closing in the middle of a capture has to end it first, or the focus would stay locked the
    // next time the window opens.
    if (!capturing_.empty()) EndCapture();
    SaveIfChanged();
    gameObject().SetActive(false);
    PlayUiSound(scene(), "UIClose");
    if (onClose) onClose();
}

void SettingsMenu::Refresh() {
    const GameSettings& s = Settings::current();
    // The slider handlers return at once while this is set, so filling in the widgets is not taken
    // for a change by the player.
    refreshing_ = true;
    auto slide = [](const Ref<Slider>& sl, float v) {
        if (auto* p = sl.get()) p->SetValueWithoutNotify(v);
    };
    auto say = [](const Ref<Text>& t, std::string v) {
        if (auto* p = t.get()) p->text = std::move(v);
    };
    // A sensitivity that is missing, zero or negative counts as not set and shows as 0.5, or
    // "50%".
    float sens = PrefsStore::IsOpen() ? PrefsStore::GetFloat("SensetivityValue") : 0.0f;
    if (sens <= 0.0f) sens = 0.5f;
    slide(sensitivity, sens);
    slide(fieldOfView, s.fieldOfView);
    slide(master, s.masterVolume);
    slide(effects, s.effectsVolume);
    slide(music, s.musicVolume);
    say(sensitivityValue, Percent(sens));
    say(fieldOfViewValue, std::to_string(static_cast<int>(std::lround(s.fieldOfView))) + "°");
    say(masterValue, Percent(s.masterVolume));
    say(effectsValue, Percent(s.effectsVolume));
    say(musicValue, Percent(s.musicVolume));
    // A switch: the knob to the right on a lit track, or to the left on a dark one.
    auto flip = [](const Ref<Text>& mark, bool on) {
        Text* t = mark.get();
        if (!t) return;
        t->text = "●";
        t->alignment = on ? TextAnchor::MiddleRight : TextAnchor::MiddleLeft;
        t->color = on ? Color{0.886f, 0.784f, 0.565f, 1.0f} : Color{0.55f, 0.62f, 0.66f, 1.0f};
        if (GameObject* p = t->gameObject().parent())
            if (auto* img = p->GetComponent<Image>())
                img->color = on ? Color{0.118f, 0.42f, 0.55f, 1.0f} : Color{0.02f, 0.09f, 0.14f, 1.0f};
    };
    flip(invertMark, s.invertLook);
    flip(autoHookMark, PrefsStore::IsOpen() && PrefsStore::GetInt("AutoHook") > 0);
    flip(fullscreenMark, s.fullscreen);
    say(resolutionText, std::to_string(s.width) + " × " + std::to_string(s.height));
    say(qualityText, Localization::GetText("Quality" + std::to_string(s.quality)));
    // An unknown language gives a negative index; it is raised to 0, so the first name is shown
    // instead of reading before the array.
    int lang = std::max(0, Localization::IndexOf(Localization::GetLanguage()));
    say(languageName, kLanguageNames[lang]);
    if (auto* f = languageFlag.get())
        if (auto* ui = scene().GetSystem<UiSystem>()) f->sprite = ui->Flag(Localization::GetLanguage());
    for (auto& [action, text] : keyTexts) {
        auto it = s.keys.find(action);
        // The row being captured shows a mark in place of its key, and an action with no stored
        // key shows nothing.
        say(text, action == capturing_ ? "…" : it != s.keys.end() ? KeyLabel(it->second) : "");
    }
    refreshing_ = false;
}

void SettingsMenu::Changed() {
    // Only marks the settings as unsaved. A dragged slider comes through here for every step, and
    // writing the file each time would be wasteful.
    dirty_ = true;
    Settings::Apply(scene());
    Refresh();
}

void SettingsMenu::SaveIfChanged() {
    if (!dirty_) return;
    // When saving fails the mark stays set, so the next close or the destruction of the menu tries
    // again.
    if (Settings::Save()) dirty_ = false;
}

// Does not go through Changed: the value is kept in PrefsStore and not in GameSettings, so
// `dirty_` stays as it is and the label is the one thing to redraw.
void SettingsMenu::SensitivityChanged(float v) {
    if (refreshing_) return;
    // The vitals' key: a new game keeps it, and the look takes it at once.
    if (PrefsStore::IsOpen()) PrefsStore::SetFloat("SensetivityValue", v);
    MouseLook::Sensitivity = v;
    if (auto* t = sensitivityValue.get()) t->text = Percent(v);
}

void SettingsMenu::FieldOfViewChanged(float v) {
    if (refreshing_) return;
    // Kept in whole degrees: 72.4 is stored as 72, and the Refresh inside Changed moves the slider
    // there too.
    Settings::current().fieldOfView = std::round(v);
    Changed();
}

// Serves all three volume sliders and reads each of them, whichever moved. A slider that is not
// set leaves its volume unchanged.
void SettingsMenu::VolumeChanged() {
    if (refreshing_) return;
    GameSettings& s = Settings::current();
    if (auto* p = master.get()) s.masterVolume = p->value();
    if (auto* p = effects.get()) s.effectsVolume = p->value();
    if (auto* p = music.get()) s.musicVolume = p->value();
    Changed();
}

void SettingsMenu::ToggleInvert() {
    Settings::current().invertLook = !Settings::current().invertLook;
    Changed();
}

void SettingsMenu::ToggleAutoHook() {
    // GameMenu does the switching, and Refresh reads the result back from PrefsStore; GameSettings
    // is not touched, so nothing is marked as unsaved.
    GameMenu::HookSwitch();
    Refresh();
}

void SettingsMenu::ToggleFullscreen() {
    Settings::current().fullscreen = !Settings::current().fullscreen;
    // The window is changed by a call of its own, made just for fullscreen and resolution, so the
    // other settings do not touch the display.
    Settings::ApplyDisplay();
    Changed();
}

void SettingsMenu::StepResolution(int direction) {
    GameSettings& s = Settings::current();
    const auto& all = Resolutions();
    int n = static_cast<int>(all.size()), at = -1;
    for (int i = 0; i < n; ++i)
        if (all[static_cast<size_t>(i)].first == s.width && all[static_cast<size_t>(i)].second == s.height) at = i;
    // A size from elsewhere (an edited file) steps to the nearest offered one.
    at = at < 0 ? 0 : ((at + direction) % n + n) % n;
    s.width = all[static_cast<size_t>(at)].first;
    s.height = all[static_cast<size_t>(at)].second;
    Settings::ApplyDisplay();
    Changed();
}

void SettingsMenu::StepQuality(int direction) {
    GameSettings& s = Settings::current();
    // Wraps both ways over 0 to 5. The extra + 6 is for stepping down, as % keeps the sign: from 0
    // by -1 it gives -1, then 5, then 5.
    s.quality = ((s.quality + direction) % 6 + 6) % 6;
    Changed();
}

void SettingsMenu::NextLanguage() {
    // Goes through the language menu when there is one, so its flag button follows the same
    // switch; otherwise the next code is set directly, wrapping after the last. The window redraws
    // through the subscription made in Awake.
    if (auto* menu = scene().FindObjectOfType<LanguageMenu>(true))
        menu->ChangeLanguage();
    else
        Localization::SetLanguage(Localization::Codes()[static_cast<size_t>(
            (std::max(0, Localization::IndexOf(Localization::GetLanguage())) + 1) % Localization::Codes().size())]);
}

void SettingsMenu::StartCapture(const std::string& action) {
    // An unknown action, or one that may not be rebound, is ignored before any state changes.
    bool known = false;
    for (const auto& a : KeyActions()) known |= a.name == action && a.rebindable;
    if (!known) return;
    capturing_ = action;
    // Remembered so that Update skips this frame; otherwise the Enter or click that started the
    // capture could be taken as the chosen key.
    captureFrame_ = static_cast<int>(Time::frameCount);
    // Keys read as themselves while one is chosen, so the key pressed is the key stored.
    Input::ClearRemaps();
    // The menu must ignore its keys now, or pressing an arrow or Enter would move the focus or
    // activate a row while being captured.
    if (auto* f = focus.get()) f->locked = true;
    Refresh();
}

void SettingsMenu::EndCapture() {
    // Cleared before Refresh, so the row shows its key again. Settings are applied after a cancel
    // as well, because StartCapture has cleared the key remaps.
    capturing_.clear();
    if (auto* f = focus.get()) f->locked = false;
    Settings::Apply(scene());
    Refresh();
}

void SettingsMenu::Update() {
    if (capturing_.empty() || static_cast<int>(Time::frameCount) == captureFrame_) return;
    // Tested before the loop, so these two cancel the capture and cannot be chosen as a key here.
    if (Input::GetKeyDown(Key::Escape) || Input::GetKeyDown(Key::GamepadEast)) {
        EndCapture();
        return;
    }
    // Starts at 1 to skip the key value 0. If two keys go down in the same frame, the one with the
    // lower number is taken.
    for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
        Key key = static_cast<Key>(k);
        if (!IsBindableKey(key) || !Input::GetKeyDown(key)) continue;
        Settings::current().Bind(capturing_, key);
        dirty_ = true;
        EndCapture();
        return;
    }
}

namespace {

// Looks up widgets by name and remembers whether one was missing. It carries on after a failure,
// so a single run lists all the missing names.
struct Wiring {
    GameObject* root;
    bool ok = true;
    GameObject* Need(std::string_view name) {
        GameObject* o = FindNamed(root, name);
        if (!o) {
            std::fprintf(stderr, "menus: the settings window has no \"%.*s\"\n", static_cast<int>(name.size()), name.data());
            ok = false;
        }
        return o;
    }
    template <class T>
    T* Part(std::string_view name) {
        GameObject* o = Need(name);
        T* t = o ? (std::is_same_v<T, Text> ? o->GetComponentInChildren<T>(true) : o->GetComponent<T>()) : nullptr;
        if (o && !t) {
            std::fprintf(stderr, "menus: \"%.*s\" in the settings window lacks its part\n", static_cast<int>(name.size()), name.data());
            ok = false;
        }
        return t;
    }
};

}  // namespace

SettingsMenu* BuildSettingsMenu(Scene& scene, ui::LayoutDocument doc, const std::string& parentPath) {
    // The document is taken by value because the parents are rewritten here; the caller's copy
    // stays as loaded and can be built again under another parent.
    for (auto& root : doc.objects) root.parent = parentPath;
    ui::BuiltLayout built = BuildGameLayout(scene, doc, {});
    std::vector<GameObject*> roots = built.roots();
    if (roots.empty()) return nullptr;
    // The first root is the window; the searches below look only inside it.
    GameObject* root = roots.front();
    Wiring w{root};

    Slider* sens = w.Part<Slider>("SensitivitySlider");
    Slider* fov = w.Part<Slider>("FieldOfViewSlider");
    Slider* master = w.Part<Slider>("MasterVolumeSlider");
    Slider* effects = w.Part<Slider>("EffectsVolumeSlider");
    Slider* music = w.Part<Slider>("MusicVolumeSlider");
    struct Toggle {
        const char* name;
        void (SettingsMenu::*fn)();
    };
    std::vector<std::pair<std::string, GameObject*>> keyButtons;
    // Each action needs a button named "Key" plus the action's name, so a new action also needs a
    // row in the layout file.
    for (const auto& a : KeyActions()) keyButtons.emplace_back(a.name, w.Need("Key" + a.name));
    // The loop uses &= and not &&, so Need runs for every name and reports each missing one before
    // the function gives up.
    bool wired = w.ok;
    // Every widget named below must be there; checked before the component is made.
    for (const char* n : {"SensitivityValue", "FieldOfViewValue", "MasterVolumeValue", "EffectsVolumeValue",
                          "MusicVolumeValue", "InvertLookToggle", "AutoHookToggle", "FullscreenToggle",
                          "ResolutionChoice", "QualityChoice", "LanguageChoice", "LanguageFlag", "SettingsBack"})
        wired &= w.Need(n) != nullptr;
    if (!wired) return nullptr;

    // Uses the result of FindNamed unchecked, which holds because the names were tested above. A
    // name newly passed to `text`, `click` or `item` has to join that test.
    auto text = [&](const char* n) { return FindNamed(root, n)->GetComponentInChildren<Text>(true); };
    auto* menu = root->AddConfigured<SettingsMenu>([&](SettingsMenu& m) {
        m.sensitivity = sens;
        m.fieldOfView = fov;
        m.master = master;
        m.effects = effects;
        m.music = music;
        m.sensitivityValue = text("SensitivityValue");
        m.fieldOfViewValue = text("FieldOfViewValue");
        m.masterValue = text("MasterVolumeValue");
        m.effectsValue = text("EffectsVolumeValue");
        m.musicValue = text("MusicVolumeValue");
        m.invertMark = text("InvertLookToggle");
        m.autoHookMark = text("AutoHookToggle");
        m.fullscreenMark = text("FullscreenToggle");
        m.resolutionText = text("ResolutionChoice");
        m.qualityText = text("QualityChoice");
        m.languageName = text("LanguageChoice");
        m.languageFlag = FindNamed(root, "LanguageFlag")->GetComponent<Image>();
        for (auto& [action, b] : keyButtons) m.keyTexts.emplace_back(action, b->GetComponentInChildren<Text>(true));
    });

    // Wired after the component exists, since the listeners hold its pointer.
    sens->onValueChanged.AddListener([menu](float v) { menu->SensitivityChanged(v); });
    fov->onValueChanged.AddListener([menu](float v) { menu->FieldOfViewChanged(v); });
    for (Slider* s : {master, effects, music}) s->onValueChanged.AddListener([menu](float) { menu->VolumeChanged(); });

    auto click = [&](const char* n, std::function<void()> fn) {
        // The back button is left out because Close plays a sound of its own. The listener keeps
        // the bare pointer `n`, so callers must pass string literals.
        if (auto* b = FindNamed(root, n)->GetComponent<Button>()) b->onClick.AddListener([fn, n, sc = &scene] {
            if (std::string_view(n) != "SettingsBack") PlayUiSound(*sc, "UIClick");
            fn();
        });
    };
    click("InvertLookToggle", [menu] { menu->ToggleInvert(); });
    click("AutoHookToggle", [menu] { menu->ToggleAutoHook(); });
    click("FullscreenToggle", [menu] { menu->ToggleFullscreen(); });
    click("ResolutionChoice", [menu] { menu->StepResolution(1); });
    click("QualityChoice", [menu] { menu->StepQuality(1); });
    click("LanguageChoice", [menu] { menu->NextLanguage(); });
    click("SettingsBack", [menu] { menu->Close(); });
    // The arrows beside a choice are optional: a missing one is skipped without a message. The
    // first letter tells the two apart, R for the resolution and otherwise the quality.
    for (const char* n : {"ResolutionPrev", "QualityPrev"})
        if (GameObject* o = FindNamed(root, n))
            if (auto* b = o->GetComponent<Button>())
                b->onClick.AddListener([menu, res = n[0] == 'R'] { res ? menu->StepResolution(-1) : menu->StepQuality(-1); });
    for (const char* n : {"ResolutionNext", "QualityNext"})
        if (GameObject* o = FindNamed(root, n))
            if (auto* b = o->GetComponent<Button>())
                b->onClick.AddListener([menu, res = n[0] == 'R'] { res ? menu->StepResolution(1) : menu->StepQuality(1); });
    // The action's name is copied into the listener, because `keyButtons` is gone once this
    // function returns.
    for (auto& [action, b] : keyButtons)
        if (auto* button = b->GetComponent<Button>()) button->onClick.AddListener([menu, a = action] { menu->StartCapture(a); });

    // The focus runs down the first column, then the second, then the keys.
    auto* focus = root->AddConfigured<MenuFocus>([&](MenuFocus& f) {
        // A row lights up as a whole: its label says what the focused control does.
        auto item = [&](const char* n, std::function<void(int)> adjust = {}) {
            GameObject* o = FindNamed(root, n);
            // The parent, which is the row, is what lights up. With no `adjust`, a slider moves by
            // a twentieth of its range, so one running from 0 to 1 steps by 0.05.
            f.items.push_back({o, std::move(adjust), o->parent()});
        };
        item("SensitivitySlider");
        // A switch has two states, so left and right both flip it and the direction is dropped.
        item("InvertLookToggle", [menu](int) { menu->ToggleInvert(); });
        item("FieldOfViewSlider");
        item("AutoHookToggle", [menu](int) { menu->ToggleAutoHook(); });
        item("LanguageChoice", [menu](int) { menu->NextLanguage(); });
        item("MasterVolumeSlider");
        item("EffectsVolumeSlider");
        item("MusicVolumeSlider");
        item("ResolutionChoice", [menu](int d) { menu->StepResolution(d); });
        item("FullscreenToggle", [menu](int) { menu->ToggleFullscreen(); });
        item("QualityChoice", [menu](int d) { menu->StepQuality(d); });
        // Left and right do nothing on a key row; activating it starts the capture.
        for (auto& [action, b] : keyButtons) f.items.push_back({b, {}, b->parent()});
        // No row around this one: with the highlight unset, the button itself lights up.
        f.items.push_back({FindNamed(root, "SettingsBack"), {}, {}});
        f.onBack = [menu] { menu->Close(); };
        // Rows hold sand knobs and handles: they light up in the sea's own blue.
        f.focusColor = Color{0.17f, 0.5f, 0.59f, 1.0f};
        f.focusTextColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
    });
    // Set here because the focus is made after the menu, whose close action it holds; captures
    // lock it through this reference.
    menu->focus = focus;
    // Built hidden, it wakes when first opened; the vitals read its slider before that.
    menu->Refresh();
    root->SetActive(false);
    return menu;
}

}  // namespace tb

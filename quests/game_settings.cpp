/*
 * Holds the player's settings as one process-wide value, reads and writes them as JSON, and hands
 * them to the audio, the look controls, the camera, the quality level, the key remaps and the
 * window. EnsureLoaded has to come before Apply, or the defaults are what gets applied. Changing
 * the current settings takes effect at the next Apply and reaches the file at the next Save.
 */
#include "quests/game_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/scene.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/render.h"
#include "player/binocular.h"
#include "player/mouse_look.h"

namespace tb {

const std::vector<KeyAction>& KeyActions() {
    static const std::vector<KeyAction> actions = {
        {"Forward", "KeyForward", Key::W},        {"Back", "KeyBack", Key::S},
        {"Left", "KeyLeft", Key::A},              {"Right", "KeyRight", Key::D},
        {"Jump", "KeyJump", Key::Space},          {"Run", "KeyRun", Key::LeftShift},
        {"Inventory", "KeyInventory", Key::Tab},  {"Use", "KeyUse", Key::E},
        {"Pause", "KeyPause", Key::Escape, false},
    };
    return actions;
}

bool IsBindableKey(Key k) {
    int i = static_cast<int>(k);
    // Both range tests rely on the order of the Key enumerators: one inserted between the ends
    // would become bindable.
    if (i >= static_cast<int>(Key::A) && i <= static_cast<int>(Key::Num9)) return true;
    if (i >= static_cast<int>(Key::F1) && i <= static_cast<int>(Key::F12)) return true;
    switch (k) {
        case Key::Space: case Key::Tab: case Key::Backspace: case Key::LeftShift: case Key::RightShift:
        case Key::LeftCtrl: case Key::RightCtrl: case Key::LeftAlt: return true;
        default: return false;
    }
}

GameSettings GameSettings::Defaults() {
    GameSettings s;
    for (const auto& a : KeyActions()) s.keys[a.name] = a.defaultKey;
    return s;
}

const std::vector<std::pair<int, int>>& Resolutions() {
    static const std::vector<std::pair<int, int>> r = {{1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}, {2560, 1440}};
    return r;
}

nlohmann::json GameSettings::ToJson() const {
    nlohmann::json k = nlohmann::json::object();
    // Keys are stored by name, so a file does not depend on the numbers of the enumerators.
    for (const auto& [action, key] : keys) k[action] = std::string(KeyName(key));
    return {{"masterVolume", masterVolume}, {"effectsVolume", effectsVolume}, {"musicVolume", musicVolume},
            {"invertLook", invertLook},     {"fieldOfView", fieldOfView},     {"width", width},
            {"height", height},             {"fullscreen", fullscreen},       {"quality", quality},
            {"keys", k}};
}

// Starts from the defaults and takes over each field separately, so a missing, mistyped or
// out-of-range value costs that field alone.
GameSettings GameSettings::FromJson(const nlohmann::json& j) {
    GameSettings s = Defaults();
    auto number = [&](const char* name, float& out, float lo, float hi) {
        auto it = j.find(name);
        if (it == j.end() || !it->is_number()) return;
        double v = it->get<double>();
        // Out-of-range values are dropped, not clamped: a fieldOfView of 120 leaves the default,
        // not 90.
        if (std::isfinite(v) && v >= lo && v <= hi) out = static_cast<float>(v);
    };
    auto flag = [&](const char* name, bool& out) {
        auto it = j.find(name);
        if (it != j.end() && it->is_boolean()) out = it->get<bool>();
    };
    number("masterVolume", s.masterVolume, 0, 1);
    number("effectsVolume", s.effectsVolume, 0, 1);
    number("musicVolume", s.musicVolume, 0, 1);
    number("fieldOfView", s.fieldOfView, 50, 90);
    flag("invertLook", s.invertLook);
    flag("fullscreen", s.fullscreen);
    // Whole numbers pass through the same check as floats and are then cut off, so a quality of
    // 4.9 becomes 4.
    float w = static_cast<float>(s.width), h = static_cast<float>(s.height), q = static_cast<float>(s.quality);
    number("width", w, 640, 7680);
    number("height", h, 360, 4320);
    number("quality", q, 0, 5);
    s.width = static_cast<int>(w);
    s.height = static_cast<int>(h);
    s.quality = static_cast<int>(q);
    if (auto it = j.find("keys"); it != j.end() && it->is_object()) {
        // Goes by the action table, not the file, so unknown names are ignored. Bind swaps keys,
        // so a duplicate is settled in table order: if the file sets just Forward and Back, both
        // to E, Forward first takes E and Use gets W, then Back takes E and Forward gets S.
        for (const auto& a : KeyActions()) {
            auto k = it->find(a.name);
            if (!a.rebindable || k == it->end() || !k->is_string()) continue;
            Key key = KeyFromName(k->get<std::string>());
            if (IsBindableKey(key)) s.Bind(a.name, key);
        }
    }
    return s;
}

// Keeps two actions from sharing a key by swapping: with the defaults, binding Forward to E gives
// W to Use. An unknown or fixed action or an unbindable key returns false and changes nothing.
bool GameSettings::Bind(const std::string& action, Key key) {
    auto it = keys.find(action);
    if (it == keys.end() || !IsBindableKey(key)) return false;
    for (const auto& a : KeyActions())
        if (a.name == action && !a.rebindable) return false;
    Key old = it->second;
    for (auto& [other, k] : keys)
        if (other != action && k == key) k = old;
    it->second = key;
    return true;
}

SettingsLoad LoadSettingsFile(const std::string& path) {
    SettingsLoad out;
    out.settings = GameSettings::Defaults();
    std::error_code ec;
    auto text = files::ReadFile(path, &ec);
    if (!text) {
        // A file that does not exist is normal and gives no note; other read failures are noted
        // but do not count as damage, so the file stays where it is.
        if (ec != std::errc::no_such_file_or_directory)
            out.note = path + ": cannot be read (" + ec.message() + "); the default settings are used";
        return out;
    }
    // With exceptions off, a parse error yields a discarded value. Valid JSON whose root is not an
    // object is treated as damage too.
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_discarded() && j.is_object()) {
        out.settings = GameSettings::FromJson(j);
        return out;
    }
    out.damaged = true;
    // The damaged file is moved away so that the next save does not write over it.
    std::error_code moveError;
    if (auto aside = files::MoveAside(path, &moveError))
        out.note = path + " is damaged; kept as " + *aside + ", the default settings are used";
    else
        out.note = path + " is damaged and could not be moved aside (" + moveError.message() +
                   "); the default settings are used";
    return out;
}

bool SaveSettingsFile(const std::string& path, const GameSettings& s, std::string& error) {
    std::error_code ec;
    if (path.empty()) {
        error = "no data folder";
        return false;
    }
    if (files::WriteFileAtomic(path, s.ToJson().dump(2) + "\n", &ec)) return true;
    error = ec.message();
    return false;
}

void PlayUiSound(Scene& scene, const char* clip) {
    // Played at the listener's own position, so distance does not weaken it.
    if (auto* audio = scene.GetSystem<AudioSystem>()) audio->PlayClipAtPoint(audio->Clip(clip), audio->listenerPosition());
}

namespace {
struct RunState {
    GameSettings settings = GameSettings::Defaults();
    std::string path;
    bool loaded = false;
    bool displayApplied = false;
};
// Built on first use, so callers do not depend on the order in which static objects are
// constructed.
RunState& R() {
    static RunState r;
    return r;
}
}  // namespace

GameSettings& Settings::current() { return R().settings; }

std::string Settings::path() { return R().path.empty() ? files::DataPath("settings.json") : R().path; }

void Settings::SetPath(std::string p) {
    R().path = std::move(p);
    // The settings in memory stay as they are until the next EnsureLoaded reads the new path.
    R().loaded = false;
}

void Settings::EnsureLoaded() {
    if (R().loaded) return;
    // Set before reading, so a failed read is not repeated at every call; SetPath or Reset allows
    // another.
    R().loaded = true;
    SettingsLoad l = LoadSettingsFile(path());
    R().settings = l.settings;
    if (!l.note.empty()) std::fprintf(stderr, "tideborne: %s\n", l.note.c_str());
    // This is a text key, not the text; GameMenu::Awake posts it to the player and clears it.
    if (l.damaged) damagedNote = "SettingsDamaged";
}

bool Settings::Save() {
    std::string error;
    if (SaveSettingsFile(path(), current(), error)) return true;
    std::fprintf(stderr, "tideborne: the settings were not saved: %s\n", error.c_str());
    return false;
}

void Settings::ApplyDisplay() {
    const GameSettings& s = current();
    DisplayMode::Request(s.width, s.height, s.fullscreen);
    R().displayApplied = true;
}

// Can be called again for each scene, which is needed because the audio system and the camera are
// looked up in the scene given.
void Settings::Apply(Scene& scene) {
    const GameSettings& s = current();
    if (auto* audio = scene.GetSystem<AudioSystem>()) {
        audio->SetMasterVolume(s.masterVolume);
        audio->SetEffectsVolume(s.effectsVolume);
        audio->SetMusicVolume(s.musicVolume);
    }
    MouseLook::invertY = s.invertLook;
    Binocular::normalFieldOfView = s.fieldOfView;
    if (GameObject* cam = scene.FindWithTag("MainCamera"))
        if (auto* c = cam->GetComponent<Camera>()) c->fieldOfView = s.fieldOfView;
    QualitySettings::SetQualityLevel(s.quality);
    // Remaps of an earlier Apply are dropped first, or keys since changed back would keep their
    // old effect. With Forward on E and Use on W, the loop then registers E for W and W for E.
    Input::ClearRemaps();
    for (const auto& a : KeyActions()) {
        auto it = s.keys.find(a.name);
        if (it != s.keys.end() && it->second != a.defaultKey) Input::RemapKey(it->second, a.defaultKey);
    }
    // The window is set once a run from the file; later only when the player changes it.
    if (!R().displayApplied && !keepWindow) ApplyDisplay();
    // Set even when keepWindow held the request back, so clearing keepWindow later does not make a
    // following Apply change the window.
    R().displayApplied = true;
}

void Settings::Reset() {
    // Also forgets the path and the window flag, so the next EnsureLoaded reads the default
    // location and the next Apply requests the window again.
    R() = RunState{};
    damagedNote.clear();
    keepWindow = false;
}

}  // namespace tb

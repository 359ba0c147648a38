#pragma once
// The player's own settings, apart from any game: sound, look, display and keys. They live in settings.json in
// the data folder, so a new game (which wipes the settings store) keeps them. The look sensitivity and the
// automatic hook stay in the settings store under "SensetivityValue" and "AutoHook": the vitals and the debris
// read them there.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/input.h"

namespace tb {

class Scene;

/// One rebindable action of the keyboard.
struct KeyAction {
    std::string name;     // "Jump": the key in the file and in scripts
    std::string textKey;  // its label
    Key defaultKey;       // the key game code reads for it
    bool rebindable = true;
};

/// The actions shown under Keys, in order.
const std::vector<KeyAction>& KeyActions();
/// Keys an action may be bound to: letters, digits, space, tab, shifts, controls, alt, backspace, F1..F12.
/// Escape, Enter and the arrows stay the menus' own.
bool IsBindableKey(Key k);

struct GameSettings {
    float masterVolume = 1.0f, effectsVolume = 1.0f, musicVolume = 0.6f;  // 0..1
    bool invertLook = false;
    float fieldOfView = 65.0f;  // degrees, 50..90
    int width = 1280, height = 720;
    bool fullscreen = false;
    int quality = 3;  // 0..5
    std::map<std::string, Key> keys;  // every action of KeyActions()

    static GameSettings Defaults();
    nlohmann::json ToJson() const;
    /// What a file's object holds; a value that is missing, of the wrong kind or out of range keeps its default.
    static GameSettings FromJson(const nlohmann::json& j);
    /// Binds `action` to `key`; an action that had the key takes this one's old key, so none is left without.
    bool Bind(const std::string& action, Key key);
    bool operator==(const GameSettings&) const = default;
};

/// The window sizes offered.
const std::vector<std::pair<int, int>>& Resolutions();

struct SettingsLoad {
    GameSettings settings;
    /// The file did not read as settings and was moved aside; `note` says where (one line).
    bool damaged = false;
    std::string note;
};
/// Reads a settings file. Missing: the defaults. Damaged (unreadable text, not a JSON object): moved aside with
/// files::MoveAside and the defaults.
SettingsLoad LoadSettingsFile(const std::string& path);
/// Writes atomically; false with the reason.
bool SaveSettingsFile(const std::string& path, const GameSettings& s, std::string& error);

/// Plays an interface clip ("UIClick", "UIOpen", "UIClose") at the listener, at the effects volume.
void PlayUiSound(Scene& scene, const char* clip);

/// The settings of this run.
class Settings {
public:
    static GameSettings& current();
    /// The file: settings.json in the data folder unless set (tests).
    static std::string path();
    static void SetPath(std::string path);
    /// Reads the file once per run (again after SetPath). A damaged file is logged once on stderr and leaves
    /// `damagedNote` for the interface to tell the player.
    static void EnsureLoaded();
    static bool Save();
    /// Puts every setting into effect: volumes, look, field of view, quality, keys, and the window mode
    /// (unless `keepWindow`: the command line chose the window for this run).
    static void Apply(Scene& scene);
    static void ApplyDisplay();
    /// The command line gave a window size or full screen: the stored mode waits until the player changes it.
    static inline bool keepWindow = false;
    /// A line for the player about a damaged file, shown once by the first interface that can.
    static inline std::string damagedNote;
    /// Forgets what was read (tests).
    static void Reset();
};

}  // namespace tb

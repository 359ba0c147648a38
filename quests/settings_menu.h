#pragma once
// The settings window, the same in the pause menu and the main menu: look (sensitivity, invert, field of
// view), the automatic hook, the language, sound (master, effects, music), display (window size, full screen,
// quality) and the keys, each rebindable on a keyboard. Every change is in effect at once; the file is written
// when the window closes (and when the game is paused, quits or leaves the scene with changes unsaved).

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/component.h"
#include "core/ref.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "platform/ui/layout.h"

namespace tb {

class MenuFocus;

class SettingsMenu : public Component {
    TB_COMPONENT(SettingsMenu)
public:
    Ref<Slider> sensitivity, fieldOfView, master, effects, music;
    Ref<Text> sensitivityValue, fieldOfViewValue, masterValue, effectsValue, musicValue;
    Ref<Text> invertMark, autoHookMark, fullscreenMark, resolutionText, qualityText, languageName;
    Ref<Image> languageFlag;
    /// The key button of each action of KeyActions(), and its text.
    std::vector<std::pair<std::string, Ref<Text>>> keyTexts;
    Ref<MenuFocus> focus;
    /// Called once the window has closed (the menu it came from shows again).
    std::function<void()> onClose;

    void Open();
    void Close();
    /// Puts the current values on every widget.
    void Refresh();

    void ToggleInvert();
    void ToggleAutoHook();
    void ToggleFullscreen();
    void StepResolution(int direction);
    void StepQuality(int direction);
    void NextLanguage();
    /// The next bindable key pressed becomes the action's; Escape cancels.
    void StartCapture(const std::string& action);
    const std::string& capturing() const { return capturing_; }
    /// Writes the file if anything changed since it was last written.
    void SaveIfChanged();

    /// Slider handlers (also what a script's taps reach).
    void SensitivityChanged(float v);
    void FieldOfViewChanged(float v);
    void VolumeChanged();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override {
        if (paused) SaveIfChanged();
    }
    void OnApplicationQuit() override { SaveIfChanged(); }
    void RemapReferences(const CloneMap& m) override;

private:
    void Changed();
    void EndCapture();
    bool dirty_ = false;
    bool refreshing_ = false;
    std::string capturing_;
    int captureFrame_ = -1;
    int ticket_ = 0;
};

/// The label of a key as a keyboard shows it ("W", "SPACE", "L SHIFT").
std::string KeyLabel(Key k);

/// Builds the settings window of `doc` under `parentPath` ("Canvas", "MainMenu"), hidden, and wires its
/// widgets, its focus and its buttons. Null when the layout lacks a widget (named on stderr).
SettingsMenu* BuildSettingsMenu(Scene& scene, ui::LayoutDocument doc, const std::string& parentPath);

/// A descendant of `root` by name, hidden ones included.
GameObject* FindNamed(GameObject* root, std::string_view name);

}  // namespace tb

#pragma once
// The game menu on the interface root (tagged "UI"): the display settings at start, the pause menu (Escape,
// the pause button or the gamepad's start button), the automatic-hook switch and the way out.
//
// Pausing stops the simulation: scaled time stands still (physics, the clock, the vitals, timed routines), the
// player's controls are switched off and the pointer is free for the menu; resuming puts all of it back.

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class SettingsMenu;

class GameMenu : public Component {
    TB_COMPONENT(GameMenu)
public:
    /// Scene index of the main menu.
    static constexpr int kMainMenuScene = 1;

    Ref<GameObject> pausePanel;
    Ref<GameObject> pauseButton;
    Ref<SettingsMenu> settings;

    /// Shows the pause menu if hidden, hides it (and the settings) if shown.
    void PauseGame();
    bool paused() const { return paused_; }
    void OpenSettings();
    /// Toggles automatic hooking in "AutoHook" and says so in the feed.
    static void HookSwitch();
    /// Saves the settings store, then quits.
    static void Exit();
    /// Saves everything as a pause of the application does, then loads the main menu.
    void ToMainMenu();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void RemapReferences(const CloneMap& m) override;

private:
    void SetPaused(bool on);
    bool OtherWindowOpen() const;
    bool paused_ = false;
    float scaleBefore_ = 1.0f;
    bool windowWasOpen_ = false;
    std::vector<Ref<Component>> switchedOff_;
};

}  // namespace tb

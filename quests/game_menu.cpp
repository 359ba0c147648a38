#include "quests/game_menu.h"

#include <initializer_list>

#include "core/application.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/time.h"
#include "items/desktop_controls.h"
#include "items/message_array.h"
#include "quests/game_settings.h"
#include "quests/settings_menu.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/system.h"
#include "player/binocular.h"
#include "player/first_person_controller.h"
#include "quests/localization.h"

namespace tb {

void GameMenu::Awake() {
    if (auto* p = pausePanel.get()) p->SetActive(false);
    Application::targetFrameRate = 30;
    QualitySettings::vSyncCount = 0;
    QualitySettings::antiAliasing = 0;
    Settings::EnsureLoaded();
    Settings::Apply(scene());  // the quality level among them (3 unless the player chose another)
    if (!Settings::damagedNote.empty()) {
        MessageArray::Post(Localization::GetText(Settings::damagedNote));
        Settings::damagedNote.clear();
    }
}

void GameMenu::Start() {
    // Over everything other modules put on the canvas, whatever order they were built in.
    for (auto* r : {&pauseButton, &pausePanel})
        if (GameObject* o = r->get()) o->SetSiblingIndex(static_cast<int>(o->parent() ? o->parent()->children().size() : 0) - 1);
    if (SettingsMenu* s = settings.get()) {
        GameObject& o = s->gameObject();
        if (o.parent()) o.SetSiblingIndex(static_cast<int>(o.parent()->children().size()) - 1);
    }
}

void GameMenu::OnDestroy() {
    // A scene load while paused must not leave the next scene frozen.
    if (paused_) Time::timeScale = scaleBefore_;
}

bool GameMenu::OtherWindowOpen() const {
    if (GameObject* panels = scene().Find("Canvas/Panels"))
        for (auto* w : panels->children())
            if (w->activeSelf()) return true;
    return scene().Find("Canvas/BinocularMask") != nullptr;
}

void GameMenu::Update() {
    if (Input::GetKeyDown(Key::GamepadStart)) {
        PauseGame();
        return;
    }
    // Escape first closes whatever window was open; only with none does it pause. Once paused the menu's own
    // focus handles Escape (back, or resume).
    if (!paused_ && !windowWasOpen_ && Input::GetKeyDown(Key::Escape)) PauseGame();
    if (paused_ && Input::pointerLocked()) Input::SetPointerLock(false);
}

void GameMenu::LateUpdate() { windowWasOpen_ = OtherWindowOpen(); }

void GameMenu::PauseGame() { SetPaused(!paused_); }

void GameMenu::SetPaused(bool on) {
    if (on == paused_) return;
    paused_ = on;
    if (on) {
        scaleBefore_ = Time::timeScale;
        Time::timeScale = 0.0f;
        // The controls would still turn the view and open windows under the menu.
        switchedOff_.clear();
        for (Component* c : std::initializer_list<Component*>{scene().FindObjectOfType<FirstPersonController>(),
                                                             scene().FindObjectOfType<DesktopControls>()})
            if (c && c->enabled()) {
                c->SetEnabled(false);
                switchedOff_.emplace_back(c);
            }
        Input::SetPointerLock(false);
        if (GameObject* p = pausePanel.get()) p->SetActive(true);
        PlayUiSound(scene(), "UIOpen");
    } else {
        Time::timeScale = scaleBefore_;
        for (auto& c : switchedOff_)
            if (Component* p = c.get()) p->SetEnabled(true);
        switchedOff_.clear();
        if (SettingsMenu* s = settings.get(); s && s->gameObject().activeSelf()) {
            s->onClose = nullptr;
            s->Close();
        }
        if (GameObject* p = pausePanel.get()) p->SetActive(false);
        if (!Application::isHeadless) Input::SetPointerLock(true);  // back to mouse look
        PlayUiSound(scene(), "UIClose");
    }
}

void GameMenu::OpenSettings() {
    SettingsMenu* s = settings.get();
    if (!s) return;
    if (GameObject* p = pausePanel.get()) p->SetActive(false);
    Ref<GameMenu> self(this);
    s->onClose = [self] {
        if (GameMenu* m = self.get(); m && m->paused_)
            if (GameObject* p = m->pausePanel.get()) p->SetActive(true);
    };
    s->Open();
}

void GameMenu::HookSwitch() {
    std::string key;
    if (PrefsStore::GetInt("AutoHook") != 0) {
        PrefsStore::SetInt("AutoHook", 0);
        key = "HOOKFALSE";
    } else {
        PrefsStore::SetInt("AutoHook", 1);
        key = "HOOKTRUE";
    }
    // Nine line feeds put the line lower in its block.
    MessageArray::Post(std::string(9, '\n') + Localization::GetText(key));
}

void GameMenu::Exit() {
    PrefsStore::Save();
    Application::Quit();
}

void GameMenu::ToMainMenu() {
    SetPaused(false);
    // Everything that a pause of the application writes (the clock, the stations, the player) is written now.
    sys::SetApplicationPaused(scene(), true);
    sys::SetApplicationPaused(scene(), false);
    Input::SetPointerLock(false);
    scene().LoadScene(kMainMenuScene);
}

void GameMenu::RemapReferences(const CloneMap& m) {
        m.Remap(pausePanel);
        m.Remap(pauseButton);
        m.Remap(settings);
}

}  // namespace tb

#pragma once
// The main menu, scene 1: the raft at sea under the menu's sky, the title and the ways in: continue the game,
// a new one (asked first when a game exists), the settings, the language and quitting.

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class Content;
class Scene;
class SettingsMenu;
class MenuFocus;

class MainMenu : public Component {
    TB_COMPONENT(MainMenu)
public:
    Ref<GameObject> buttons;   // the column of ways in
    Ref<GameObject> confirm;   // "start a new game?"
    Ref<GameObject> continueButton;
    Ref<SettingsMenu> settings;

    /// A game to continue: the vitals or the clock have been stored.
    static bool GameExists();
    void Continue();
    /// Straight into a new game when none exists; otherwise asks first.
    void NewGame();
    /// The confirmation's yes: the game-over window's new game (the store wiped but for the player's choices).
    void StartNewGame();
    void CancelNewGame();
    void OpenSettings();
    void NextLanguage();
    void Quit();
    /// Which part is showing: "main", "confirm" or "settings".
    const char* Showing() const;

    /// The hour the menu's sky shows: the sun low over the sea.
    static constexpr float kMenuHour = 17.6f;

protected:
    void Start() override;
    void RemapReferences(const CloneMap& m) override;
};

/// Builds scene 1 from the loaded content (the layouts the menus module read, the sky's settings).
void BuildMainMenuScene(Scene& scene, const Content& content);

}  // namespace tb

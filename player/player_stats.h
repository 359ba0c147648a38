#pragma once
// The player's vitals: health, hunger and thirst, drawn as three fill bars. Hunger and thirst run down over
// time, health heals while both are high and falls while either is nearly empty, and the game ends when health
// reaches zero. From the game-over panel the player respawns for a video (keeping half of the basic
// resources), starts a new game, or reloads. Other components change the vitals by writing them directly.

#include "core/class_wide.h"
#include "core/component.h"
#include "core/ref.h"
#include "core/routine.h"
#include "platform/ui.h"

namespace tb {

class Inventory;

class PlayerStats : public Component {
    TB_COMPONENT(PlayerStats)
public:
    float currentHealth = 100.0f, currentHungry = 100.0f, currentThirst = 100.0f;
    float powerHealth = 3.5f;
    float powerHungry = 1.5f;
    float powerThirst = 1.8f;
    /// Tick length in seconds for hunger and thirst; hurt steps come every time * 0.5 s.
    float time = 1.0f;
    Ref<Image> healthImage, hungryImage, thirstImage;
    float minValue = 0.0f, maxValue = 100.0f;
    float timerH = 0.0f, timerT = 0.0f, timerL = 0.0f;
    /// Set after death until the game is reloaded; while set, components do not save their state.
    bool gameOver = false;
    /// Set when a game-over choice that must leave the store as it stands (a new game, a plain reload) reloads
    /// the scene, until the next player wakes: the unload writes nothing, so a new game keeps nothing but what it
    /// chose to keep and a reload finds the state last saved alive.
    static inline ClassWide<bool> leavingGame{false};
    /// Whether state that belongs to the running game may be written now: not while the game is being left, and
    /// not after death unless `evenIfDead`.
    static bool MayStore(const PlayerStats* ps, bool evenIfDead = false) {
        return !leavingGame && (evenIfDead || !ps || !ps->gameOver);
    }
    Ref<GameObject> goPanel;
    int hookState = 0;
    Ref<Slider> sensetiveSlider;
    Ref<GameObject> bloodSplatGo;
    Ref<Image> bloodSplat;
    Ref<Inventory> inventoryManager;

    /// 0: a new game; 1: a respawn paid for with a rewarded video.
    void GameOver(int i);
    /// What a new game keeps: wipes the store but for the sensitivity, the automatic hook and the language
    /// (the game-over window's new game and the main menu's).
    static void WipeForNewGame(float sensitivity);
    /// A plain reload: the living player as last saved (death itself is never stored).
    void GameOver();
    /// Respawn keeping half of the basic resources.
    void RespawnVideo();
    /// The slider moved: the look sensitivity follows it.
    void SensetiveChange();
    /// Clears the red overlay.
    void ClearSplat();
    /// The hurt flash.
    Routine Attacked();

protected:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override { SaveVitals(true); }
    void OnDestroy() override { SaveVitals(false); }
    void RemapReferences(const CloneMap& m) override;

private:
    void SaveVitals(bool toDevice);
    void StoreVitals() const;
    void SetAlpha(float a);
    void Fill(const Ref<Image>& bar, float value);
};

}  // namespace tb

#pragma once
// The fish trap, a raft structure: it fills over 225 s and then holds one fish that the player takes out with
// its button; before it is full, the same button offers two fish at once for a rewarded video. Its progress is
// kept under "TrapFish" + its position, so a trap goes on filling across restarts.
//
//   Trap [FoundationHP, FishTrap] / Model / Fish, Swimmers
//                                 / Zone ("FishTrap" trigger) / Anchor, TrapUi / TrapPanel (the action card)

#include <string>
#include <vector>

#include "core/component.h"
#include "core/ref.h"
#include "platform/ui.h"

namespace tb {

class FoundationHP;
class Inventory;

class FishTrap : public Component {
    TB_COMPONENT(FishTrap)
public:
    static constexpr float kFillSeconds = 225.0f;
    /// Progress at which the fish is in.
    static constexpr float kFull = 0.98f;

    /// Filling, 0 to 1.
    float progressValue = 0.0f;
    /// The fish shown in the cage while one waits.
    Ref<GameObject> fish;
    /// The action card (title, gauge, button); the zone shows it while the player is near.
    Ref<GameObject> buttonObject;
    Ref<Image> progressUi;
    /// Caption of the action button, and the card's title.
    Ref<Text> getButton;
    Ref<Text> nameTrap;
    /// A video's fish have just been given: the filling starts again.
    bool isCompleted = false;
    Ref<FoundationHP> foundationHealth;
    Ref<Inventory> inventory;

    /// The card each trap copies when it comes to life; without it the fields above are set by whoever builds it.
    Ref<GameObject> panelTemplate;
    /// Small fish gathering at the cage while it fills, shown one by one (looks only).
    std::vector<Ref<GameObject>> swimmers;

    /// "TrapFish" + the position text.
    std::string Key() const;
    /// The action button: takes the waiting fish out, or asks for a video while filling.
    void PickFish();
    /// The video's reward: two fish, and the filling starts again.
    void HandleResult();
    /// "filling" or "full".
    const char* StateName() const;
    bool FishShown() const;
    /// A video asked for by this trap is showing.
    bool waitingForVideo() const { return videoAsked_; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void RemapReferences(const CloneMap& map) override;

private:
    void BuildUi();
    void SetProgress(float v);
    void Caption(const char* key);
    void ShowButton(bool on);
    bool ButtonShown() const;
    void Store() const;
    void Swim(float dt);
    bool videoAsked_ = false;
    float swim_ = 0.0f;
    /// Hit points as last seen: the hit points may go first when the trap breaks.
    int lastHp_ = 100;
};

}  // namespace tb

#pragma once
// The player's hands: one clip per hand action and the action running now. Other components start a hand
// animation by setting `animationState`; one-shot actions go back to idle (or swimming) when their clip is far
// enough through. Pickups are allowed only while the hands are free.

#include <functional>
#include <string>
#include <string_view>

#include "core/component.h"
#include "core/ref.h"
#include "platform/animation.h"

namespace tb {

class Inventory;
class Water;

class AnimationManager : public Component {
    TB_COMPONENT(AnimationManager)
public:
    struct AnimationSet {
        AnimationClip animation;
        float speedAnimation = 1.0f;
    };
    /// An action: one of the operations below.
    using AnimationHandle = void (AnimationManager::*)();

    AnimationSet idleAnimation, hammerAnimation, swimmAnimation, spearAnimation, fishingAnimation, getfishAnimation,
        fishAnimation, takeitemAnimation, getwaterAnimation, torchAnimation, boatAnimation, knifeAnimation,
        pistolTakeAnimation, shootingAnimation, hookdropAnimation, hookhideAnimation;

    /// The action run every frame; null: none (the hands hold their last pose).
    AnimationHandle animationState = nullptr;
    /// The clip player of the object tagged "Hand".
    Ref<Animation> animationComponent;
    Ref<Inventory> inventoryManager;
    Ref<Water> waterScript;

    void Idle();
    void HammerBuild();
    void Swimming();
    void Spear();
    void Knife();
    void FishGet();
    void Fishing();
    void TakeFish();
    void TakeItem();
    void GetWater();
    void HookDrop();
    void HookHide();
    void Torch();
    void TorchHide();
    void PistolTake();
    void Shoot();
    void Boat();

    /// The name of the current action ("Idle", "HookDrop", ... or "None"), for scripts and tests.
    std::string ActionName() const;
    /// Every set with its action name, in declaration order (the module gives each its clip).
    AnimationSet* SetOf(std::string_view action);
    /// Makes the action of that name current ("Idle", "Swimming", ...); false, changing nothing, for an unknown
    /// name.
    bool Play(std::string_view action);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    /// Plays the set's clip at its speed (a clip already playing goes on); the clip's state, or null.
    AnimationState* Run(AnimationSet& set);
    /// Whether the set's clip is past `fraction` of its length.
    bool Past(AnimationSet& set, float fraction);
    void Block();
};

}  // namespace tb

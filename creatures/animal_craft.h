#pragma once
// The player's two timed hand actions: cutting a dead animal with the knife for meat and skin, and forcing a
// locked chest with an unlocker for the old key (or nothing). While one runs the player stands still, the hands
// make the knife move and the button's gauge fills; a cut or an opening takes 3.8 s.

#include <string>

#include "core/component.h"
#include "core/ref.h"
#include "core/routine.h"
#include "platform/ui.h"

namespace tb {

class AnimationManager;
class FirstPersonController;
class Inventory;

class AnimalCraft : public Component {
    TB_COMPONENT(AnimalCraft)
public:
    Ref<GameObject> buttonKnife, buttonUnlocker;
    /// The gauges on the two buttons (fill 0..1).
    Ref<Image> progressKnife, progressUnlocker;
    /// The knives shown in both hands while cutting.
    Ref<GameObject> leftKnife, rightKnife;
    bool useKnife = false, useUnlocker = false;
    /// Yield of the cut running now: 1, 2 for a bear.
    int meatCount = 1;
    Ref<GameObject> animal, chest;
    Ref<AnimationManager> animationManager;
    Ref<Inventory> inventory;
    Ref<FirstPersonController> controller;
    /// The camera the cut and the opening look along (the main camera when unset).
    Ref<GameObject> cameraObject;

    static constexpr float kReach = 10.0f;
    static constexpr float kStep = 0.05f;
    static constexpr float kStepSeconds = 0.2f;
    static constexpr int kMeatId = 72, kSkinId = 74;

    /// The cut button: starts a cut of the dead animal straight ahead.
    void UseKnife();
    /// The unlock button: spends an unlocker on the chest straight ahead.
    void UseUnlocker();

protected:
    void Awake() override;

private:
    GameObject* LookedAt(bool (*wanted)(const GameObject&)) const;
    void Freeze(bool frozen);
    void Hands(bool knife);
    void Grant(const char* key, int id, const char* text, int n);
    Routine Cutting();
    Routine Unlocking(std::string tag);
};

}  // namespace tb

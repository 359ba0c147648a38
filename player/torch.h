#pragma once
// A lit torch in hand burns for 100 seconds of being held, then one torch is spent and the hand lowers it.
// Time burnt carries over to the next torch and across restarts ("TorchLifeTime").

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"

namespace tb {

class AnimationManager;
class Inventory;
class Light;

class Torch : public Component {
    TB_COMPONENT(Torch)
public:
    static constexpr float kBurnSeconds = 100.0f;
    /// Seconds burnt so far on the current torch.
    float lifetime = 0.0f;
    Ref<AnimationManager> animationManager;
    Ref<Inventory> inventoryManager;
    /// The flame's light, flickering while the torch burns; made at the flame when missing.
    Ref<Light> flame;
    /// Where the flame burns on the torch model (it points along +z), metres.
    static constexpr Vec3 kFlameAt{0.0f, 0.0f, 0.56f};
    /// The flame's light at its steadiest; it flickers a quarter either way.
    static constexpr float kFlameIntensity = 1.5f, kFlameRange = 7.0f, kFlicker = 0.25f;

protected:
    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;
    void RemapReferences(const CloneMap& m) override;

private:
    bool burntOut_ = false;
};

}  // namespace tb

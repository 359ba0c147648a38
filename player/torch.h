#pragma once
// A lit torch in hand burns for 100 seconds of being held, then one torch is spent and the hand lowers it.
// Time burnt carries over to the next torch and across restarts ("TorchLifeTime").

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class AnimationManager;
class Inventory;

class Torch : public Component {
    TB_COMPONENT(Torch)
public:
    static constexpr float kBurnSeconds = 100.0f;
    /// Seconds burnt so far on the current torch.
    float lifetime = 0.0f;
    Ref<AnimationManager> animationManager;
    Ref<Inventory> inventoryManager;

protected:
    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    bool burntOut_ = false;
};

}  // namespace tb

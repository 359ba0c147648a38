#pragma once
// Keeps the rain effect above the player, trailing it smoothly.

#include "core/component.h"
#include "core/math.h"

namespace tb {

class RainFollow : public Component {
    TB_COMPONENT(RainFollow)
public:
    /// The object tagged "Player".
    Ref<GameObject> player;
    /// Own position minus the player's, taken before the first frame.
    Vec3 offset{0.0f};

protected:
    void Start() override;
    void LateUpdate() override;
};

class SkyManager;

/// The look of a rain spell while its object is active: a duller sky (lower exposure, which dims the sun,
/// the ambient and the clouds with it), thicker fog and dimmer ambient light, all given back when it stops.
class RainWeather : public Component {
    TB_COMPONENT(RainWeather)
public:
    Ref<SkyManager> sky;
    /// The sky's exposure is multiplied by this while it rains.
    float exposureFactor = 0.55f;
    /// Fog density is multiplied by this while it rains.
    float fogFactor = 3.0f;
    /// Ambient intensity is multiplied by this while it rains.
    float ambientFactor = 0.6f;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool applied_ = false;
    float fogBefore_ = 0.0f;
    float ambientBefore_ = 1.0f;
    float exposureBefore_ = 1.0f;
};

}  // namespace tb

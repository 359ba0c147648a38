#pragma once
// Jolts the camera for a short time with a decaying random offset. One shake at a time for the whole game.

#include "core/class_wide.h"
#include "core/component.h"
#include "core/math.h"

namespace tb {

enum class ShakeMode { ONLY_X = 0, ONLY_Y = 1, ONLY_Z = 2, XY = 3, XZ = 4, XYZ = 5 };

class CameraShake : public Component {
    TB_COMPONENT(CameraShake)
public:
    static void Shake(float time, float power) { Shake(time, power, ShakeMode::XYZ); }
    /// Starts or restarts a shake; a restart keeps the position from before the first one.
    static void Shake(float time, float power, ShakeMode mode);

    static float percentComplete() { return percentComplete_; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    static inline ClassWide<Transform*> _transform{nullptr};
    static inline ClassWide<float> _elapsed{0.0f}, _time{0.0f}, _power{0.0f};
    static inline ClassWide<float> percentComplete_{1.0f};
    static inline ClassWide<ShakeMode> _mode{ShakeMode::XYZ};
    static inline ClassWide<Vec3> originalPosition{0.0f};
};

}  // namespace tb

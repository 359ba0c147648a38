#pragma once
// The crown of a standing palm rocks a little in the wind; each tree on its own phase.

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"

namespace tb {

class Rigidbody;

class PalmSway : public Component {
    TB_COMPONENT(PalmSway)
public:
    /// Degrees of the slow rock and of the quicker flutter on top of it.
    float amplitude = 2.5f;
    float flutter = 0.6f;
    /// Rocks per second.
    float frequency = 0.22f;
    /// Stops when this body stops being kinematic (a felled trunk lies still).
    bool stopWhenFelled = true;

protected:
    void Start() override;
    void Update() override;

private:
    Ref<Rigidbody> body_;
    Quat rest_{1, 0, 0, 0};
    float phase_ = 0.0f;
    float t_ = 0.0f;
};

}  // namespace tb

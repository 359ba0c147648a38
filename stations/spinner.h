#pragma once
// Turns its object about a local axis while on: the mill's sails, the saw's blade.

#include "core/component.h"
#include "core/math.h"

namespace tb {

class Spinner : public Component {
    TB_COMPONENT(Spinner)
public:
    Vec3 axis{0, 0, 1};
    /// Degrees a second of game time.
    float speed = 90.0f;
    bool on = false;

protected:
    void Update() override;
};

}  // namespace tb

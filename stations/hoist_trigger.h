#pragma once
// On the hoist's platform: a trigger volume that moves a stop it passes between the stops' two layers, so
// that the ray down no longer takes a stop the platform has gone up through for the next one below.

#include "core/component.h"

namespace tb {

class HoistTrigger : public Component {
    TB_COMPONENT(HoistTrigger)
protected:
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace tb

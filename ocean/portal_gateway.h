#pragma once
// The trigger volume of a portal's ring, on a child object of the portal: hands whoever walks into it to the
// Portal on the nearest object above (a trigger's events reach only the components of its own object).

#include "core/component.h"

namespace tb {

class PortalGateway : public Component {
    TB_COMPONENT(PortalGateway)
protected:
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace tb

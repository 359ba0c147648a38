/*
 * Passes a trigger entry up to the owning portal.
 */
#include "ocean/portal_gateway.h"

#include "core/game_object.h"
#include "ocean/portal.h"

namespace tb {

void PortalGateway::OnTriggerEnter(Collider& other) {
    for (GameObject* o = gameObject().parent(); o; o = o->parent())
        if (auto* p = o->GetComponent<Portal>()) {
            // A disabled portal still ends the search here.
            if (p->enabled()) p->Enter(other);
            return;
        }
}

}  // namespace tb

/*
 * Switches a stop plate's layer at each entry, so passing it upward and later downward brings back
 * the layer it started with.
 */
#include "stations/hoist_trigger.h"

#include "core/game_object.h"
#include "platform/physics.h"
#include "stations/hoist.h"

namespace tb {

void HoistTrigger::OnTriggerEnter(Collider& other) {
    GameObject& o = other.gameObject();
    if (o.tag() != "HoistTrigger") return;
    if (o.layer() == Hoist::kStopLayer)
        o.SetLayer(Hoist::kPassedStopLayer);
    else if (o.layer() == Hoist::kPassedStopLayer)
        o.SetLayer(Hoist::kStopLayer);
}

}  // namespace tb

/*
 * Runs one routine from Start that times the object's life.
 */
#include "ocean/wood_impact_script.h"

#include "core/game_object.h"
#include "core/scene.h"

namespace tb {

void WoodImpactScript::Start() { StartRoutine(Despawn()); }

Routine WoodImpactScript::Despawn() {
    co_await WaitForSeconds(despawnTime);
    // The whole object goes, not just this component.
    scene().Destroy(&gameObject());
}

}  // namespace tb

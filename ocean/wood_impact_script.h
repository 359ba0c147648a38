#pragma once
// The splinters an axe stroke knocks out of a trunk: the effect object removes itself after `despawnTime`.

#include "core/component.h"
#include "core/routine.h"

namespace tb {

class WoodImpactScript : public Component {
    TB_COMPONENT(WoodImpactScript)
public:
    /// Seconds the effect lives.
    float despawnTime = 1.0f;

protected:
    void Start() override;

private:
    Routine Despawn();
};

}  // namespace tb

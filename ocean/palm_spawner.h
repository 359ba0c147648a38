#pragma once
// A palm position: plants a sapling (as its child) when no growth is recorded for its position.

#include "core/component.h"
#include "core/math.h"

namespace tb {

class PalmSpawner : public Component {
    TB_COMPONENT(PalmSpawner)
public:
    /// The tree stands this far above the position object, on its soil.
    static constexpr Vec3 kPlantOffset{0.0f, 0.55f, 0.0f};

protected:
    void Start() override;
};

}  // namespace tb

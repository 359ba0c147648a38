#pragma once
// Splinters that fly off where the shark gnaws: each child chip hops out on an arc and starts again.

#include <vector>

#include "core/component.h"
#include "core/math.h"

namespace tb {

class WoodChips : public Component {
    TB_COMPONENT(WoodChips)
public:
    /// Seconds a chip flies before it starts again.
    float lifeTime = 0.6f;

protected:
    void OnEnable() override;
    void Update() override;

private:
    struct Chip {
        Vec3 velocity{0.0f};
        Vec3 spin{0.0f};
        float age = 0.0f;
    };
    void Launch(int i, float age);
    std::vector<Chip> chips_;
};

}  // namespace tb

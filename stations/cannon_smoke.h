#pragma once
// The muzzle smoke of a shot: a few grey puffs thrown out along the barrel, swelling, rising and thinning away
// within two seconds. Built as a template and copied at the muzzle at each shot, facing the way the ball flies.

#include <vector>

#include "core/component.h"
#include "core/math.h"

namespace tb {

class Scene;

class CannonSmoke : public Component {
    TB_COMPONENT(CannonSmoke)
public:
    /// Seconds until the smoke is gone.
    float lifetime = 1.8f;

    /// Registers the template "Effects/CannonSmoke".
    static GameObject* CreateTemplate(Scene& scene);

protected:
    void Start() override;
    void Update() override;

private:
    struct Puff {
        Vec3 velocity{0.0f};
        float size = 1.0f;
    };
    std::vector<Puff> puffs_;
    float age_ = 0.0f;
};

}  // namespace tb

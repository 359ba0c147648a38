#pragma once
// The puff where a structure lands: a few wood chips and dust motes thrown up and out, falling and shrinking
// away within a second. Built as a template and copied at each placement.

#include <vector>

#include "core/component.h"
#include "core/math.h"

namespace tb {

class Scene;

class BuildPuff : public Component {
    TB_COMPONENT(BuildPuff)
public:
    /// Seconds until the puff is gone.
    float lifetime = 0.7f;
    /// Metres per second the chips leave with.
    float speed = 1.6f;

    /// Registers the template "Effects/BuildPuff".
    static GameObject* CreateTemplate(Scene& scene);

protected:
    void Start() override;
    void Update() override;

private:
    struct Chip {
        Vec3 velocity{0.0f};
        Vec3 spin{0.0f};
        float size = 1.0f;
    };
    std::vector<Chip> chips_;
    float age_ = 0.0f;
};

}  // namespace tb

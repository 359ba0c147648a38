#pragma once
// A short burst made of the object's children (wood chips, blood drops): each flies out along the object's up
// axis, falls and shrinks away over `lifeTime`. The engine has no particles; a handful of small meshes does.

#include <vector>

#include "core/component.h"
#include "core/math.h"

namespace tb {

class PalmChipBurst : public Component {
    TB_COMPONENT(PalmChipBurst)
public:
    /// Seconds until the pieces have shrunk to nothing.
    float lifeTime = 0.7f;
    /// Launch speed range out of the surface, m/s, and the upward kick every piece gets on top of it.
    float minSpeed = 0.7f, maxSpeed = 1.6f;
    float lift = 1.2f;
    /// Spread about the object's up axis (0: straight out; larger fans the pieces sideways).
    float spread = 1.4f;
    float gravity = 9.8f;

protected:
    void Start() override;
    void Update() override;

private:
    struct Piece {
        Vec3 velocity{0.0f};
        Vec3 spin{0.0f};
        Vec3 scale{1.0f};
    };
    std::vector<Piece> pieces_;
    float age_ = 0.0f;
};

}  // namespace tb

#pragma once
// The boat's wake: a trail of foam on the sea behind the stern, laid while the boat is under way, widening and
// fading as it ages. The trail is one mesh in world space, rebuilt each frame from the stern's recent places.

#include <deque>
#include <memory>

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"

namespace tb {

class Boat;
class Mesh;

class BoatWake : public Component {
    TB_COMPONENT(BoatWake)
public:
    Ref<Boat> boat;
    /// The stern, in the boat's frame (metres).
    Vec3 stern{0.0f, 0.0f, -1.35f};
    /// Seconds a patch of foam lasts.
    float lifeTime = 3.0f;
    /// Metres the stern travels between two samples.
    float spacing = 0.3f;
    /// Half widths of the trail at the stern and at its faded end, metres.
    float startHalfWidth = 0.45f, endHalfWidth = 2.6f;

    /// Samples in the trail now.
    int sampleCount() const { return static_cast<int>(samples_.size()); }

protected:
    void Awake() override;
    void LateUpdate() override;
    void RemapReferences(const CloneMap& map) override;

private:
    struct Sample {
        Vec3 at, side;
        float age;
    };
    void Rebuild();

    std::deque<Sample> samples_;
    std::shared_ptr<Mesh> mesh_;
};

}  // namespace tb

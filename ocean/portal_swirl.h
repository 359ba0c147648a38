#pragma once
// The lit portal's swirl: spiral arms of light turning inside the ring round its axis, and a glowing disc that
// breathes. Runs only while the portal is on (its object active).

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class PortalSwirl : public Component {
    TB_COMPONENT(PortalSwirl)
public:
    /// Degrees a second the arms turn (about the object's own z, the ring's axis).
    float speed = 140.0f;
    /// The disc that breathes; may be missing.
    Ref<GameObject> disc;
    /// Turns made so far (degrees), for checks and pictures.
    float angle() const { return angle_; }

protected:
    void Update() override;
    void RemapReferences(const CloneMap& m) override;

private:
    float angle_ = 0.0f;
    float time_ = 0.0f;
};

}  // namespace tb

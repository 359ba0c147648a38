/*
 * Rocks the object about the local rotation it had at Start, recomputing the angles from elapsed
 * time each frame so that no error builds up.
 */
#include "ocean/palm_sway.h"

#include <cmath>

#include "core/game_object.h"
#include "core/random.h"
#include "core/time.h"
#include "platform/physics.h"

namespace tb {

void PalmSway::Start() {
    rest_ = transform().localRotation();
    phase_ = Random::Range(0.0f, 6.2832f);
    body_ = gameObject().GetComponentInParent<Rigidbody>();
}

void PalmSway::Update() {
    if (stopWhenFelled)
        if (const Rigidbody* rb = body_.get(); rb && !rb->isKinematic()) return;
    t_ += Time::deltaTime;
    const float w = 6.2832f * frequency;
    // The rates 1, 4.7 and 0.73 line up again only after 100 slow rocks, about 455 s at 0.22.
    const float x = amplitude * std::sin(w * t_ + phase_) + flutter * std::sin(4.7f * w * t_ + 2.0f * phase_);
    const float z = 0.6f * amplitude * std::sin(0.73f * w * t_ + 1.3f * phase_);
    transform().SetLocalRotation(rest_ * math::Euler(x, 0.0f, z));
}

}  // namespace tb

/*
 * Each frame turns the arms and pulses the disc's scale between 0.94 and 1.06, about every 2.4
 * seconds.
 */
#include "ocean/portal_swirl.h"

#include <cmath>

#include "core/game_object.h"
#include "core/math.h"
#include "core/time.h"

namespace tb {

void PortalSwirl::Update() {
    const float dt = Time::deltaTime;
    time_ += dt;
    // Wrapped at 360, so angle() starts again after a full turn.
    angle_ = std::fmod(angle_ + speed * dt, 360.0f);
    transform().SetLocalRotation(math::Euler(0.0f, 0.0f, -angle_));
    if (GameObject* d = disc.get()) {
        const float s = 1.0f + 0.06f * std::sin(time_ * 2.6f);
        d->transform().SetLocalScale(Vec3{s, s, 1.0f});
    }
}

void PortalSwirl::RemapReferences(const CloneMap& m) { m.Remap(disc); }

}  // namespace tb

/*
 * Shakes the camera by adding a random offset to a stored local position. Start registers the
 * transform in class-wide state, Shake sets timing and strength, and Update applies them until
 * time runs out.
 */
#include "feedback/camera_shake.h"

#include "core/random.h"
#include "core/time.h"

namespace tb {

void CameraShake::Start() {
    _transform = &transform();
    percentComplete_ = 1.0f;
}

void CameraShake::OnDestroy() {
    if (_transform == &transform()) _transform = nullptr;
}

void CameraShake::Shake(float time, float power, ShakeMode mode) {
    // Mid-shake the current position already carries an offset, so it must not become the base.
    if (percentComplete_ == 1.0f && _transform) originalPosition = _transform->localPosition();
    _mode = mode;
    _elapsed = 0.0f;
    _time = time;
    _power = power;
}

void CameraShake::Update() {
    if (&transform() != _transform || _elapsed >= _time) return;
    _elapsed += Time::deltaTime;
    percentComplete_ = _time > 0.0f ? math::Clamp01(_elapsed / _time) : 1.0f;
    // With power 0.4, the offset halfway through is at most 0.2 long; at the end it is zero, which
    // restores the stored position.
    Vec3 offset = Random::InsideUnitSphere() * (_power * (1.0f - percentComplete_));
    switch (_mode) {
        case ShakeMode::ONLY_X: offset.y = offset.z = 0; break;
        case ShakeMode::ONLY_Y: offset.x = offset.z = 0; break;
        case ShakeMode::ONLY_Z: offset.x = offset.y = 0; break;
        case ShakeMode::XY: offset.z = 0; break;
        case ShakeMode::XZ: offset.y = 0; break;
        case ShakeMode::XYZ: break;
    }
    _transform->SetLocalPosition(originalPosition + offset);
}

}  // namespace tb

/*
 * Turns look input into yaw on the walker and pitch on its head, then steps along the new heading
 * and clamps the position to a turned square. Start has to read the scene's angles first, because
 * Update overwrites both rotations from the stored values.
 */
#include "game/camera_walk.h"

#include <cmath>

#include "core/game_object.h"
#include "core/time.h"
#include "platform/input.h"

namespace tb {

void RaftWalker::Start() {
    yaw_ = transform().eulerAngles().y;
    if (auto* h = head.get()) {
        float x = h->transform().localEulerAngles().x;
        // A downward or upward tilt read as 0 to 360 is made signed: 350 becomes -10, which the
        // minPitch and maxPitch clamp can handle.
        pitch_ = x > 180.0f ? x - 360.0f : x;
    }
}

void RaftWalker::Update() {
    Vec2 look = Input::GetAxis2("Touchpad");
    yaw_ += look.x * sensitivity * 15.0f;
    // Positive look.y raises the view; a positive x angle pitches it down.
    pitch_ = math::Clamp(pitch_ - look.y * sensitivity * 15.0f, minPitch, maxPitch);
    transform().SetRotation(math::Euler(0.0f, yaw_, 0.0f));
    if (auto* h = head.get()) h->transform().SetLocalRotation(math::Euler(pitch_, 0.0f, 0.0f));

    Vec2 in = Input::GetAxis2("Joystick");
    // Only input longer than 1 is shortened: a diagonal (1, 1) walks no faster than straight
    // ahead, while half a push still gives half speed.
    if (glm::length(in) > 1.0f) in = glm::normalize(in);
    Vec3 move = (transform().forward() * in.y + transform().right() * in.x) * walkSpeed * Time::deltaTime;
    move.y = 0.0f;

    // Clamp inside the square in its own frame.
    Quat areaRot = math::Euler(0.0f, areaYaw, 0.0f);
    Vec3 local = glm::inverse(areaRot) * (transform().position() + move - areaCentre);
    local.x = math::Clamp(local.x, -areaHalfSize, areaHalfSize);
    local.z = math::Clamp(local.z, -areaHalfSize, areaHalfSize);
    Vec3 p = areaCentre + areaRot * local;
    p.y = floorHeight;
    transform().SetPosition(p);
}

void RaftWalker::RemapReferences(const CloneMap& map) { map.Remap(head); }

}  // namespace tb

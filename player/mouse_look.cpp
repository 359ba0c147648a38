/*
 * Adds look input to two target rotations, one for the body's yaw and one for the camera's pitch,
 * then sets or eases the transforms towards them. Init must run first, or the view starts from the
 * identity targets.
 */
#include "player/mouse_look.h"

#include <cmath>

#include "core/game_object.h"
#include "platform/input.h"

namespace tb {

void MouseLook::Init(const Transform& character, const Transform& camera) {
    m_CharacterTargetRot = character.localRotation();
    m_CameraTargetRot = camera.localRotation();
}

void MouseLook::LookRotation(Transform& character, Transform& camera, Vec2 look, float dt) {
    float yRot = look.x * Sensitivity * 15.0f;
    float xRot = look.y * Sensitivity * 15.0f * (invertY ? -1.0f : 1.0f);
    m_CharacterTargetRot = m_CharacterTargetRot * math::Euler(0.0f, yRot, 0.0f);
    // Positive x pitches the view down, so looking up is a negative turn.
    m_CameraTargetRot = m_CameraTargetRot * math::Euler(-xRot, 0.0f, 0.0f);
    if (clampVerticalRotation) m_CameraTargetRot = ClampRotationAroundXAxis(m_CameraTargetRot);
    if (slerp) {
        // The product is the share of the remaining turn: 5 * 0.02 s gives a tenth this frame.
        character.SetLocalRotation(math::Slerp(character.localRotation(), m_CharacterTargetRot, slerpTime * dt));
        camera.SetLocalRotation(math::Slerp(camera.localRotation(), m_CameraTargetRot, slerpTime * dt));
    } else {
        character.SetLocalRotation(m_CharacterTargetRot);
        camera.SetLocalRotation(m_CameraTargetRot);
    }
    if (lockCursor) UpdateCursorLock();
}

void MouseLook::UpdateCursorLock() {
    if (!lockCursor) return;
    if (Input::GetKeyUp(Key::Escape)) m_cursorIsLocked = false;
    else if (Input::GetKeyUp(Key::MouseLeft)) m_cursorIsLocked = true;
}

// For a pure x turn, x / w is the tangent of half the angle. With a limit of 90, a pitch of 120
// gives tan 60, is clamped to 90 and returns as tan 45 = 1 before normalizing.
Quat MouseLook::ClampRotationAroundXAxis(Quat q) const {
    q.x /= q.w;
    q.y /= q.w;
    q.z /= q.w;
    q.w = 1.0f;
    float angleX = 2.0f * math::kRad2Deg * std::atan(q.x);
    angleX = math::Clamp(angleX, MinimumX, MaximumX);
    q.x = std::tan(0.5f * math::kDeg2Rad * angleX);
    return glm::normalize(q);
}

}  // namespace tb

/*
 * Turns a target point into a yaw for the body and a pitch for the camera, and gives both to the
 * mouse look and the transforms.
 */
#include "player/look_at.h"

#include <cmath>

#include "core/scene.h"
#include "player/first_person_controller.h"

namespace tb {

bool LookAtPoint(Scene& scene, const Vec3& target, std::string& error) {
    GameObject* player = scene.FindWithTag("Player");
    GameObject* cam = scene.FindWithTag("MainCamera");
    if (!player || !cam) {
        error = "no player with a camera in this scene";
        return false;
    }
    Vec3 d = target - cam->transform().position();
    float flat = std::sqrt(d.x * d.x + d.z * d.z);
    if (flat < 1e-4f && std::abs(d.y) < 1e-4f) {
        error = "the point is where the camera is";
        return false;
    }
    // Yaw runs from +z towards +x: an offset of (1, 0, 0) gives 90 degrees and pitch 0. Straight
    // up or down it is 0.
    float yaw = math::kRad2Deg * std::atan2(d.x, d.z);
    float pitch = -math::kRad2Deg * std::atan2(d.y, flat);  // positive pitches the view down
    Quat body = math::Euler(0.0f, yaw, 0.0f), head = math::Euler(pitch, 0.0f, 0.0f);
    if (auto* fpc = player->GetComponent<FirstPersonController>()) {
        // Clamped before both writes, so target and camera agree.
        head = fpc->m_MouseLook.ClampRotationAroundXAxis(head);
        fpc->m_MouseLook.m_CharacterTargetRot = body;
        fpc->m_MouseLook.m_CameraTargetRot = head;
    }
    player->transform().SetLocalRotation(body);
    cam->transform().SetLocalRotation(head);
    return true;
}

}  // namespace tb

#pragma once
// Touch-pad (and mouse) look: the player's body turns about the vertical axis, the camera pitches about its own
// horizontal axis, the pitch held between MinimumX and MaximumX.

#include "core/class_wide.h"
#include "core/math.h"

namespace tb {

class Transform;

struct MouseLook {
    /// Scales the look input (the settings slider's 0..1 value); 15 degrees per unit of input at 1.
    static inline ClassWide<float> Sensitivity{1.0f};
    /// The settings' invert-look choice: pushing up looks down. A setting of the player, not of a game, so it
    /// outlives scene loads.
    static inline bool invertY = false;

    bool clampVerticalRotation = true;
    float MinimumX = -90.0f, MaximumX = 90.0f;  // degrees
    bool slerp = false;
    float slerpTime = 5.0f;
    bool lockCursor = true;

    Quat m_CharacterTargetRot{1, 0, 0, 0};
    Quat m_CameraTargetRot{1, 0, 0, 0};
    bool m_cursorIsLocked = true;

    /// Starts the targets at the body's and the camera's local rotations.
    void Init(const Transform& character, const Transform& camera);
    /// Turns by this frame's look input ("Touchpad": x turns, y looks up) and applies the targets.
    void LookRotation(Transform& character, Transform& camera, Vec2 look, float dt);
    /// Escape released frees the cursor, the left button released takes it back. Only the state is kept here:
    /// the desktop controls own the pointer itself and read it from the window's state.
    void UpdateCursorLock();

    /// Holds a rotation's pitch (about x) within [MinimumX, MaximumX].
    Quat ClampRotationAroundXAxis(Quat q) const;
};

}  // namespace tb

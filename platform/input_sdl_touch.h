#pragma once
// The on-screen touch controls the window drives: a stick ("Joystick") that appears where a finger (or a
// mouse drag with the pointer free) goes down in the stick zone, and a pad ("Touchpad") that turns finger
// movement anywhere else into look movement. The interface may draw the stick from StickState().

#include "core/math.h"

namespace tb {

struct OnScreenControls {
    /// Stick zone in normalised window coordinates from the top left: x < stickZoneRight and y > stickZoneTop.
    static inline float stickZoneRight = 0.4f;
    static inline float stickZoneTop = 0.35f;
    /// Stick travel for a full deflection, in pixels.
    static inline float stickRadius = 90.0f;
    /// Touchpad units per pixel of finger movement (1 unit turns the view 15 degrees at sensitivity 1).
    static inline float padUnitsPerPixel = 0.012f;
    /// Touchpad units per pixel of locked-mouse movement.
    static inline float mouseUnitsPerPixel = 0.0075f;
    /// Touchpad units per second of a gamepad's right stick held fully over.
    static inline float gamepadLookRate = 8.0f;
    /// A mouse drag with the pointer free works the controls (off when the interface owns the mouse).
    static inline bool mouseDrivesControls = true;

    struct Stick {
        bool active;
        Vec2 centre, knob;  // window pixels
    };
    static const Stick& StickState() { return stick_; }

private:
    friend class SdlInput;
    static inline Stick stick_{false, Vec2{0.0f}, Vec2{0.0f}};
};

}  // namespace tb

#pragma once
// Input state for one frame: keys, pointer, touches, and the on-screen touch controls read by name.
//
// Backends (the SDL window, the script runner) write it; game code reads it. Edges (down/up) last one frame:
// the frame loop calls Input::BeginFrame first, then backends feed the frame's events, then components run.

#include <string>
#include <string_view>

#include "core/math.h"

namespace tb {

enum class Key : int {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Space, Escape, Enter, Tab, Backspace, LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt,
    Up, Down, Left, Right, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    MouseLeft, MouseRight, MouseMiddle,
    GamepadSouth, GamepadEast, GamepadWest, GamepadNorth, GamepadStart, GamepadBack,
    GamepadLeftShoulder, GamepadRightShoulder,
    Count
};

/// Lower-case key name ("w", "space", "escape", "f1", "mouseleft"); "" for None.
std::string_view KeyName(Key k);
/// The key with that name, or Key::None.
Key KeyFromName(std::string_view name);

class Input {
public:
    // Reading (game code).
    static bool GetKey(Key k);
    static bool GetKeyDown(Key k);
    static bool GetKeyUp(Key k);
    /// The device's back key (Escape, a gamepad's back button) went down this frame.
    static bool BackKeyDown() { return GetKeyDown(Key::Escape) || GetKeyDown(Key::GamepadBack); }
    /// Pointer position in window pixels, origin top left.
    static Vec2 mousePosition();
    /// Pointer movement this frame in pixels (relative motion while the pointer is locked).
    static Vec2 mouseDelta();
    static int touchCount();

    /// A two-axis on-screen control ("Joystick", "Touchpad"), each axis in -1..1 ("Touchpad" may exceed it:
    /// it reports look movement this frame).
    static Vec2 GetAxis2(std::string_view control);
    /// An on-screen button ("Jump"): held, went down or went up this frame; a click is a down and up.
    static bool GetButton(std::string_view control);
    static bool GetButtonDown(std::string_view control);
    static bool GetButtonUp(std::string_view control);

    static bool pointerLocked();
    static bool pointerVisible();
    /// Asks the window to lock (and hide) the pointer for mouse look, or to free it.
    static void SetPointerLock(bool locked);
    static void SetPointerVisible(bool visible);

    // Writing (backends and the script runner).
    /// A key event from a device; a rebound key reaches game code as the key it stands for.
    static void SetKey(Key k, bool down);
    /// Rebinding: events of `physical` reach game code as `logical` (Key::None: as themselves). Held keys are
    /// let go, so that no key stays down under its old meaning.
    static void RemapKey(Key physical, Key logical);
    /// The key game code sees for `physical`.
    static Key Remapped(Key physical);
    static void ClearRemaps();
    static void SetMousePosition(Vec2 p);
    static void AddMouseDelta(Vec2 d);
    static void SetTouchCount(int n);
    /// Axis set by a backend source; sources are summed and clamped (keyboard plus stick plus on-screen pad).
    static void SetAxis2(std::string_view control, Vec2 v, int source = 0);
    static void SetButton(std::string_view control, bool down, int source = 0);
    /// Ends last frame's edges and motion. Called by the frame loop before this frame's events are fed.
    static void BeginFrame();
    /// Forgets everything (scene tests).
    static void Reset();

    // Axis and button sources, so that one does not overwrite another.
    static constexpr int kSourceScript = 0, kSourceKeyboard = 1, kSourceGamepad = 2, kSourceTouch = 3,
                         kSourceCount = 4;
};

}  // namespace tb

/*
 * Turns SDL events into keys, buttons and axes on Input, and lets a mouse or a finger work the
 * on-screen stick and look pad. Handle runs for each event and either reports at once or adds to
 * look_, which Finish then publishes and clears once per frame together with the polled keys and
 * gamepad sticks. ApplyPointer carries the lock and visibility wishes back to SDL. The stick's
 * state lives in OnScreenControls::stick_, shared by mouse and touch, so one of them holding it
 * keeps a new finger from taking it. SDL's y grows downward, and directions are flipped so that up
 * is positive on the axes.
 */
#include "platform/sdl_gl/input_sdl.h"

#include <cmath>

#include "platform/input.h"
#include "platform/input_sdl_touch.h"

namespace tb {
namespace {

// Scancodes name places on the keyboard, not letters, so W, A, S and D stay together on other
// layouts. The three ranges rely on Key listing its letters, digits and function keys in SDL's
// order without gaps: C is 2 past A in both.
Key FromScancode(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return static_cast<Key>(static_cast<int>(Key::Num1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (s - SDL_SCANCODE_F1));
    switch (s) {
        // SDL places 0 after 9, so it falls outside the range that starts at 1.
        case SDL_SCANCODE_0: return Key::Num0;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_AC_BACK: return Key::Escape;  // a phone's back key
        case SDL_SCANCODE_RETURN: return Key::Enter;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
        case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        default: return Key::None;
    }
}

// Buttons without a counterpart give Key::None, which Handle skips.
Key FromPadButton(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return Key::GamepadSouth;
        case SDL_CONTROLLER_BUTTON_B: return Key::GamepadEast;
        case SDL_CONTROLLER_BUTTON_X: return Key::GamepadWest;
        case SDL_CONTROLLER_BUTTON_Y: return Key::GamepadNorth;
        case SDL_CONTROLLER_BUTTON_START: return Key::GamepadStart;
        case SDL_CONTROLLER_BUTTON_BACK: return Key::GamepadBack;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return Key::GamepadLeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return Key::GamepadRightShoulder;
        default: return Key::None;
    }
}

// Stretches what lies beyond the dead zone over the full range, so movement starts from 0 without
// a jump. An input of 0.18 gives 0, 0.59 gives (0.59 - 0.18) / 0.82 = 0.5, and 1 gives 1. The
// lowest raw value, -32768, lands a hair beyond -1.
float Deadzone(Sint16 raw) {
    float v = raw / 32767.0f;
    const float dz = 0.18f;
    if (std::fabs(v) < dz) return 0.0f;
    return (v - std::copysign(dz, v)) / (1.0f - dz);
}

// The zone is the lower left part of the window: y grows downward, so a larger y than the top edge
// means below it.
bool InStickZone(Vec2 p, int w, int h) {
    return p.x < OnScreenControls::stickZoneRight * w && p.y > OnScreenControls::stickZoneTop * h;
}

}  // namespace

SdlInput::SdlInput() = default;
// The opened pads are owned by pads_. They must be closed while SDL's controller subsystem is
// still running, so this object has to go before the subsystem does.
SdlInput::~SdlInput() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

// Moves the knob towards p but not past the radius, keeping the direction. With a radius of 50 and
// p 100 to the right of the centre, the knob stops 50 to the right and the axis reads (1, 0).
// Dragging with the mouse also reports as the touch source.
void SdlInput::StickTo(Vec2 p) {
    auto& s = OnScreenControls::stick_;
    Vec2 d = p - s.centre;
    float len = glm::length(d);
    if (len > OnScreenControls::stickRadius) d *= OnScreenControls::stickRadius / len;
    s.knob = s.centre + d;
    Input::SetAxis2("Joystick", Vec2{d.x, -d.y} / OnScreenControls::stickRadius, Input::kSourceTouch);
}

void SdlInput::Handle(const SDL_Event& e, int winW, int winH) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Holding a key makes the system repeat the key-down; only the first is a press.
            if (e.key.repeat) break;
            Key k = FromScancode(e.key.keysym.scancode);
            bool down = e.type == SDL_KEYDOWN;
            if (k != Key::None) Input::SetKey(k, down);
            if (k == Key::Space) Input::SetButton("Jump", down, Input::kSourceKeyboard);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers are handled as fingers
            Vec2 p{static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
            Input::SetMousePosition(p);
            Vec2 rel{static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)};
            Input::AddMouseDelta(rel);
            // A locked pointer always looks around and takes precedence over a drag. It uses the
            // relative motion, since the position need not change in that mode; an unlocked drag
            // uses the distance from mouseLast_.
            if (Input::pointerLocked()) look_ += Vec2{rel.x, -rel.y} * OnScreenControls::mouseUnitsPerPixel;
            else if (mouseStick_) StickTo(p);
            else if (mousePad_) look_ += Vec2{p.x - mouseLast_.x, mouseLast_.y - p.y} * OnScreenControls::padUnitsPerPixel;
            mouseLast_ = p;
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL can make up mouse events from touches; handling these too would count one touch
            // twice.
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            Key k = e.button.button == SDL_BUTTON_LEFT    ? Key::MouseLeft
                    : e.button.button == SDL_BUTTON_RIGHT ? Key::MouseRight
                    : e.button.button == SDL_BUTTON_MIDDLE ? Key::MouseMiddle
                                                            : Key::None;
            Vec2 p{static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
            Input::SetMousePosition(p);
            if (k != Key::None) Input::SetKey(k, down);
            if (k == Key::MouseLeft) {
                // Only a press depends on the lock and on mouseDrivesControls. A release is
                // handled in any case, so a drag cannot stay stuck when the pointer gets locked
                // midway.
                if (down && !Input::pointerLocked() && OnScreenControls::mouseDrivesControls) {
                    mouseLast_ = p;
                    if (InStickZone(p, winW, winH)) {
                        mouseStick_ = true;
                        // Centre and knob both start where the press landed, so there is no
                        // deflection until the pointer moves.
                        OnScreenControls::stick_ = {true, p, p};
                    } else {
                        mousePad_ = true;
                    }
                } else if (!down) {
                    if (mouseStick_) {
                        OnScreenControls::stick_.active = false;
                        Input::SetAxis2("Joystick", Vec2{0.0f}, Input::kSourceTouch);
                    }
                    mouseStick_ = mousePad_ = false;
                }
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window: 0.25 in a window 800 wide is
            // 200.
            Vec2 p{e.tfinger.x * winW, e.tfinger.y * winH};
            if (e.type == SDL_FINGERDOWN) {
                // One holder at a time: while the stick is taken, another finger in its zone
                // becomes a look finger. The choice is made on touching down and stays with the
                // finger wherever it slides.
                bool stick = InStickZone(p, winW, winH) && !OnScreenControls::stick_.active;
                fingers_[e.tfinger.fingerId] = {stick, p};
                if (stick) {
                    OnScreenControls::stick_ = {true, p, p};
                    Input::SetAxis2("Joystick", Vec2{0.0f}, Input::kSourceTouch);
                }
            } else {
                auto it = fingers_.find(e.tfinger.fingerId);
                // ReleaseAll forgets the fingers still on the glass; their later movement and
                // lifting are ignored until they touch down again.
                if (it == fingers_.end()) break;
                Finger& f = it->second;
                if (e.type == SDL_FINGERMOTION) {
                    // Every finger keeps its own last position, so the movements of two look
                    // fingers add up rather than jump between them.
                    if (f.stick) StickTo(p);
                    else look_ += Vec2{p.x - f.last.x, f.last.y - p.y} * OnScreenControls::padUnitsPerPixel;
                    f.last = p;
                } else {
                    if (f.stick) {
                        OnScreenControls::stick_.active = false;
                        Input::SetAxis2("Joystick", Vec2{0.0f}, Input::kSourceTouch);
                    }
                    fingers_.erase(it);
                }
            }
            Input::SetTouchCount(static_cast<int>(fingers_.size()));
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // For this event, which is a device index, while the removal event carries an instance
            // ID. The map is therefore keyed by the instance ID, or the pad would not be found
            // again.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
                pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
                SDL_GameControllerClose(it->second);
                pads_.erase(it);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            Key k = FromPadButton(e.cbutton.button);
            if (k != Key::None) Input::SetKey(k, down);
            if (k == Key::GamepadSouth) Input::SetButton("Jump", down, Input::kSourceGamepad);
            break;
        }
        default: break;
    }
}

// Call it once per frame, after the last Handle. Every axis is written even when it is zero, which
// clears the value of the frame before.
void SdlInput::Finish(float dt) {
    auto held = [](Key k) { return Input::GetKey(k) ? 1.0f : 0.0f; };
    // Opposite keys cancel out: A held with D gives 0.
    Vec2 keys{held(Key::D) + held(Key::Right) - held(Key::A) - held(Key::Left),
              held(Key::W) + held(Key::Up) - held(Key::S) - held(Key::Down)};
    Input::SetAxis2("Joystick", keys, Input::kSourceKeyboard);

    Vec2 move{0.0f}, look{0.0f};
    // All connected pads are added together, and with none left the sums are zero, so unplugging a
    // pad in mid-push does not leave its axis standing.
    for (auto& [id, pad] : pads_) {
        move += Vec2{Deadzone(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX)),
                     -Deadzone(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY))};
        look += Vec2{Deadzone(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX)),
                     -Deadzone(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY))};
    }
    Input::SetAxis2("Joystick", move, Input::kSourceGamepad);
    // A stick held over is a speed, so it is multiplied by the frame time: full deflection for
    // 0.02 seconds gives a fiftieth of gamepadLookRate. Mouse and finger movement in look_ is
    // already a distance and takes no dt.
    Input::SetAxis2("Touchpad", look * OnScreenControls::gamepadLookRate * dt, Input::kSourceGamepad);
    // Look movement lasts one frame.
    Input::SetAxis2("Touchpad", look_, Input::kSourceTouch);
    look_ = Vec2{0.0f};
}

// Calls SDL only when a wish has changed; on the first call applied_ is still false, so both
// settings go through whatever they are. A locked pointer is hidden even if Input wants it
// visible.
void SdlInput::ApplyPointer(SDL_Window* w) {
    bool lock = Input::pointerLocked();
    bool visible = Input::pointerVisible() && !lock;
    if (!applied_ || lock != appliedLock_) {
        SDL_SetRelativeMouseMode(lock ? SDL_TRUE : SDL_FALSE);
        if (!lock && w) {
            int ww = 0, hh = 0;
            SDL_GetWindowSize(w, &ww, &hh);
            // A freed pointer reappears in the middle of the window. The first call leaves it
            // where it is, as nothing was locked before.
            if (applied_) SDL_WarpMouseInWindow(w, ww / 2, hh / 2);
        }
        appliedLock_ = lock;
    }
    if (!applied_ || visible != appliedVisible_) {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
        appliedVisible_ = visible;
    }
    applied_ = true;
}

// Clears each source by itself, because keyboard, gamepad and touch are reported separately. The
// pads stay open, so Finish reads their sticks again the next time it runs.
void SdlInput::ReleaseAll() {
    for (int k = 1; k < static_cast<int>(Key::Count); ++k) Input::SetKey(static_cast<Key>(k), false);
    for (int s : {Input::kSourceKeyboard, Input::kSourceGamepad, Input::kSourceTouch}) {
        Input::SetButton("Jump", false, s);
        Input::SetAxis2("Joystick", Vec2{0.0f}, s);
    }
    fingers_.clear();
    Input::SetTouchCount(0);
    OnScreenControls::stick_.active = false;
    mouseStick_ = mousePad_ = false;
}

}  // namespace tb

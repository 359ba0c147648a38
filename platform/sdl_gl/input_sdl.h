#pragma once
// Feeds SDL's keyboard, mouse, touch and gamepad events into Input and the on-screen controls.

#include <SDL.h>

#include <map>

#include "core/math.h"

namespace tb {

class SdlInput {
public:
    SdlInput();
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    /// One event; window size in pixels for touch coordinates.
    void Handle(const SDL_Event& e, int winW, int winH);
    /// After the frame's events: axes from held keys, sticks and this frame's look movement.
    void Finish(float dt);
    /// Lock or free the pointer as Input asks.
    void ApplyPointer(SDL_Window* w);
    /// Focus lost: every held key and control lets go.
    void ReleaseAll();

private:
    struct Finger {
        bool stick = false;
        Vec2 last{0.0f};
    };
    void StickTo(Vec2 p);
    std::map<SDL_FingerID, Finger> fingers_;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    Vec2 look_{0.0f};
    bool mouseStick_ = false, mousePad_ = false;
    Vec2 mouseLast_{0.0f};
    bool appliedLock_ = false, appliedVisible_ = true, applied_ = false;
};

}  // namespace tb

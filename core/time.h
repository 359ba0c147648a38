#pragma once
// Engine time, written by the frame loop and read by every component.

#include <cstdint>

namespace tb {

struct Time {
    /// Scaled seconds of the current frame (fixedDeltaTime inside a fixed step).
    static inline float deltaTime = 0.0f;
    /// Seconds of the current frame regardless of timeScale.
    static inline float unscaledDeltaTime = 0.0f;
    /// Seconds of scaled time between two physics steps.
    static inline float fixedDeltaTime = 0.02f;
    /// 1 is real time, 0 freezes scaled time (frames still run).
    static inline float timeScale = 1.0f;
    /// Scaled seconds since the game started.
    static inline double time = 0.0;
    /// Unscaled seconds since the game started.
    static inline double unscaledTime = 0.0;
    /// Scaled seconds since scene 0 was last loaded.
    static inline double timeSinceLevelLoad = 0.0;
    /// Frames run so far.
    static inline int64_t frameCount = 0;
    /// True while a fixed step runs (deltaTime then equals fixedDeltaTime).
    static inline bool inFixedStep = false;
    /// Longest scaled frame time the loop accepts, so a stall does not run hundreds of physics steps.
    static inline float maximumDeltaTime = 0.3333f;

    static void Reset() {
        deltaTime = unscaledDeltaTime = 0.0f;
        fixedDeltaTime = 0.02f;
        timeScale = 1.0f;
        time = unscaledTime = timeSinceLevelLoad = 0.0;
        frameCount = 0;
        inFixedStep = false;
    }
};

}  // namespace tb

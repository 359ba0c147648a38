#pragma once
// Application-wide run state that the frame loop and the components share.

#include <string>

namespace tb {

struct Application {
    /// True when running without a window (tests, bots, benchmarks).
    static inline bool isHeadless = false;
    static inline bool isPaused = false;
    static inline bool quitRequested = false;
    /// Ends the run after this frame, the way a player's quit does.
    static void Quit() { quitRequested = true; }
    /// The device's unique identifier.
    static inline std::string deviceId;
    /// A save of game data other than the settings store failed this run (the structure file); a headless run
    /// then ends with status 3, as for a lost settings store.
    static inline bool saveFailed = false;
    /// Frames per second the loop aims at (display setting).
    static inline int targetFrameRate = 30;
};

}  // namespace tb

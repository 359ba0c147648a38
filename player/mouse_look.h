#pragma once
// Mouse and touch-pad look. So far the one class-wide value other components set: the look sensitivity.

namespace tb {

struct MouseLook {
    /// Degrees of turn per unit of look input, scaled by the player's setting (0..1 slider value).
    static inline float Sensitivity = 1.0f;
    static void ResetStatics() { Sensitivity = 1.0f; }
};

}  // namespace tb

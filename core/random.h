#pragma once
// The game's one random source. Integer ranges exclude the upper bound, float ranges include both bounds.

#include <cstdint>

#include "core/math.h"

namespace tb {

class Random {
public:
    /// Reseeds the whole game's source (tests, bots and `--seed`).
    static void Seed(uint64_t seed);
    /// Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    /// Uniform float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    /// Uniform float in [0, 1].
    static float Value();
    /// Uniform point inside the unit ball.
    static Vec3 InsideUnitSphere();
    /// Uniform point inside the unit disc.
    static Vec2 InsideUnitCircle();
    static Vec3 OnUnitSphere();
    static uint64_t NextU64();
};

}  // namespace tb

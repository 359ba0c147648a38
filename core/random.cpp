/*
 * Supplies the game's random numbers from one shared generator state. NextU64 advances it, and the
 * integer, float and point functions all draw from there, so after Seed the same calls in the same
 * order repeat the same results.
 */
#include "core/random.h"

#include <chrono>
#include <cmath>

namespace tb {
namespace {

// xoshiro256** seeded by splitmix64: fast, good, and the same on every platform (unlike std distributions).
struct State {
    uint64_t s[4];
};

uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

State MakeState(uint64_t seed) {
    State st{};
    // SplitMix advances the local seed, so the four words differ and cannot all be zero, a state
    // the generator would never leave.
    for (auto& v : st.s) v = SplitMix(seed);
    return st;
}

// Seeded from the clock on first use; Seed then overwrites it.
State& Source() {
    static State st = MakeState(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return st;
}

uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::Seed(uint64_t seed) { Source() = MakeState(seed); }

uint64_t Random::NextU64() {
    auto& s = Source().s;
    uint64_t result = Rotl(s[1] * 5, 7) * 9;
    uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
}

int Random::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    // Widened first, since the span may exceed int: -2000000000 to 2000000000 gives 4000000000.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    return static_cast<int>(lo + static_cast<int64_t>(NextU64() % span));
}

float Random::Value() {
    // 24 random bits over 2^24 - 1 so that both 0 and 1 can come out
    return static_cast<float>(NextU64() >> 40) / 16777215.0f;
}

float Random::Range(float lo, float hi) { return lo + (hi - lo) * Value(); }

// Draws from the enclosing cube until a point lands in the ball, so the number of draws varies.
Vec3 Random::InsideUnitSphere() {
    for (;;) {
        Vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vec2 Random::InsideUnitCircle() {
    for (;;) {
        Vec2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vec3 Random::OnUnitSphere() {
    for (;;) {
        Vec3 p = InsideUnitSphere();
        float l = glm::length(p);
        // Points near the centre are redrawn, which avoids dividing by zero.
        if (l > 1e-3f) return p / l;
    }
}

}  // namespace tb

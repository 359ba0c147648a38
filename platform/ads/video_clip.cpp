// The rewarded video's clip, drawn from a few sine waves so that nothing has to be shipped or decoded.

#include <algorithm>
#include <cmath>

#include "platform/ads.h"

namespace tb::ads {
namespace {

struct Rgb {
    float r, g, b;
};

// Callers rely on the clamp: they pass weights outside 0..1 and expect a pure colour there.
Rgb Mix(Rgb a, Rgb b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Adding 0.5 rounds to the nearest step instead of down: 0.5 becomes 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

void RenderClipFrame(float seconds, float duration, int width, int height, std::vector<uint8_t>& rgba) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    rgba.resize(static_cast<size_t>(width) * height * 4);
    // Only the sun follows k; the waves and the raft use seconds directly.
    const float k = duration > 0.0f ? std::clamp(seconds / duration, 0.0f, 1.0f) : 0.0f;
    const float pi = 3.14159265f;

    // The sun rises on the left and sets on the right over the clip.
    const float sunX = 0.1f + 0.8f * k;
    // v grows downwards, so the sun climbs from 0.5 to 0.15 at half time and returns to 0.5, just
    // above the horizon.
    const float sunY = 0.5f - 0.35f * std::sin(pi * k);
    // Scales horizontal distances to units of the height, which keeps the sun round in a wide
    // picture.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float horizon = 0.55f;
    const Rgb skyTop{0.10f, 0.25f, 0.55f}, skyLow{0.95f, 0.70f, 0.45f}, sun{1.0f, 0.92f, 0.6f};
    const Rgb seaDeep{0.02f, 0.15f, 0.30f}, seaLit{0.20f, 0.50f, 0.65f}, wood{0.45f, 0.30f, 0.15f};

    // The raft rides the swell in the middle.
    const float raftX = 0.5f, raftHalf = 0.12f;
    const float raftTop = horizon + 0.06f + 0.02f * std::sin(seconds * 2.0f);

    for (int y = 0; y < height; ++y) {
        const float v = (y + 0.5f) / height;
        for (int x = 0; x < width; ++x) {
            const float u = (x + 0.5f) / width;
            Rgb c;
            if (v < horizon) {
                c = Mix(skyTop, skyLow, v / horizon);
                float dx = (u - sunX) * aspect, dy = v - sunY;
                float d = std::sqrt(dx * dx + dy * dy);
                // Full sun up to a distance of 0.06, none from 0.09, and a soft rim between: 0.075
                // gives half.
                c = Mix(c, sun, 1.0f - (d - 0.06f) / 0.03f);
            } else {
                float depth = (v - horizon) / (1.0f - horizon);
                // Dividing by depth packs the waves near the horizon: the factor on u is about 133
                // there and 31 at the bottom. The sum stays within 0..1.
                float wave = 0.5f + 0.25f * std::sin(u * 40.0f / (0.3f + depth) + seconds * 3.0f) +
                             0.25f * std::sin(u * 17.0f - seconds * 1.7f + depth * 9.0f);
                c = Mix(seaLit, seaDeep, depth);
                c = Mix(c, seaLit, wave * 0.35f * (1.0f - depth));
                float swell = 0.012f * std::sin(u * 25.0f + seconds * 2.0f);
                // The raft's top edge never rises above 0.578, so drawing it in the sea branch
                // alone cuts nothing off.
                if (std::abs(u - raftX) < raftHalf && v > raftTop + swell && v < raftTop + 0.05f + swell) c = wood;
            }
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = Byte(c.r);
            p[1] = Byte(c.g);
            p[2] = Byte(c.b);
            p[3] = 255;
        }
    }
}

}  // namespace tb::ads

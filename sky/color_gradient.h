#pragma once
// A colour ramp over 0..1: colour keys and alpha keys, each interpolated linearly, the first key's value
// before it and the last one's after it.

#include <array>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "core/math.h"

namespace tb {

struct GradientColorKey {
    float time = 0.0f;
    Color color;
};
struct GradientAlphaKey {
    float time = 0.0f;
    float alpha = 1.0f;
};

class ColorGradient {
public:
    /// Keys sorted by time; alpha keys default to 1 at both ends.
    std::vector<GradientColorKey> colorKeys;
    std::vector<GradientAlphaKey> alphaKeys{{0.0f, 1.0f}, {1.0f, 1.0f}};

    /// Colour keys from 8-bit channels: {t, r, g, b} each.
    static ColorGradient FromBytes(std::initializer_list<std::array<float, 4>> keys);
    /// Reads [[t, r, g, b], ...] (8-bit channels); throws std::runtime_error naming `where` when malformed.
    static ColorGradient FromJson(const nlohmann::json& j, const std::string& where);

    Color Evaluate(float t) const;
};

}  // namespace tb

/*
 * Builds colour ramps from byte-valued keys and samples them at a time. Both builders scale
 * channels from 0..255 to 0..1 and fill only the colour keys, so alpha stays 1 until alpha keys
 * are added. Evaluate runs colour and alpha through the same Ramp, each with its own keys.
 */
#include "sky/color_gradient.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace tb {

ColorGradient ColorGradient::FromBytes(std::initializer_list<std::array<float, 4>> keys) {
    ColorGradient g;
    for (const auto& k : keys) g.colorKeys.push_back({k[0], Color{k[1] / 255.0f, k[2] / 255.0f, k[3] / 255.0f, 1.0f}});
    return g;
}

ColorGradient ColorGradient::FromJson(const nlohmann::json& j, const std::string& where) {
    if (!j.is_array() || j.empty()) throw std::runtime_error(where + ": expected a non-empty list of [t, r, g, b]");
    ColorGradient g;
    float last = -1.0f;
    for (size_t i = 0; i < j.size(); ++i) {
        const auto& k = j[i];
        std::string at = where + "[" + std::to_string(i) + "]";
        if (!k.is_array() || k.size() != 4 || !std::all_of(k.begin(), k.end(), [](const auto& v) { return v.is_number(); }))
            throw std::runtime_error(at + ": expected [t, r, g, b]");
        float t = k[0].get<float>();
        // Equal times pass, since only a step backwards is refused; two keys at one time make a
        // hard change of colour.
        if (t < 0.0f || t > 1.0f || t < last) throw std::runtime_error(at + ": times must rise within 0..1");
        for (int c = 1; c < 4; ++c)
            if (k[c].get<float>() < 0.0f || k[c].get<float>() > 255.0f)
                throw std::runtime_error(at + ": channels are 0..255");
        last = t;
        g.colorKeys.push_back({t, Color{k[1].get<float>() / 255.0f, k[2].get<float>() / 255.0f,
                                        k[3].get<float>() / 255.0f, 1.0f}});
    }
    return g;
}

namespace {
// Needs keys sorted by time. Outside their range the nearest end key holds; between two keys the
// value is linear: with keys at 0.2 and 0.6, t = 0.3 lies a quarter of the way.
template <class Key, class Value, class Get>
Value Ramp(const std::vector<Key>& keys, float t, Value none, Get get) {
    if (keys.empty()) return none;
    if (t <= keys.front().time) return get(keys.front());
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            float span = keys[i].time - keys[i - 1].time;
            float f = span > 0.0f ? (t - keys[i - 1].time) / span : 1.0f;
            return get(keys[i - 1]) + (get(keys[i]) - get(keys[i - 1])) * f;
        }
    return get(keys.back());
}
}  // namespace

Color ColorGradient::Evaluate(float t) const {
    // Without colour keys the result is white; the alpha stored in a colour key is ignored.
    Vec3 rgb = Ramp(colorKeys, t, Vec3{1.0f}, [](const GradientColorKey& k) { return Vec3{k.color.r, k.color.g, k.color.b}; });
    float a = Ramp(alphaKeys, t, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; });
    return {rgb.x, rgb.y, rgb.z, a};
}

}  // namespace tb

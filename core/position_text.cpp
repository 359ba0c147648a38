/*
 * Converts a world position to one-decimal text for store keys and reads such text back, with
 * tolerance for comma decimals and spacing.
 */
#include "core/position_text.h"

#include "core/text.h"

namespace tb {

std::string PositionText(const Vec3& p) {
    std::string s = "(";
    s.append(FormatFixed(p.x, 1)).append(", ").append(FormatFixed(p.y, 1)).append(", ").append(FormatFixed(p.z, 1));
    s.push_back(')');
    return s;
}

std::optional<Vec3> ParsePositionText(std::string_view text) {
    text = Trim(text);
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') return std::nullopt;
    std::string_view inner = text.substr(1, text.size() - 2);
    // With ", " between the numbers a lone comma can only be a decimal separator.
    std::string_view sep = inner.find(", ") != std::string_view::npos ? ", " : ",";
    float v[3];
    for (int i = 0; i < 3; ++i) {
        // The third piece takes the whole rest, so surplus text reaches ParseFloat. For "4,0, 1,5,
        // -2,0" the pieces are "4,0", "1,5" and "-2,0".
        size_t end = i < 2 ? inner.find(sep) : inner.size();
        if (end == std::string_view::npos) return std::nullopt;
        std::string part(Trim(inner.substr(0, end)));
        for (char& c : part)
            if (c == ',') c = '.';
        if (!ParseFloat(part, v[i])) return std::nullopt;
        inner = i < 2 ? inner.substr(end + sep.size()) : std::string_view{};
    }
    return Vec3{v[0], v[1], v[2]};
}

// The limit is a distance of 0.00001, finer than PositionText: 4.04 against 4.0 gives 0.0016, so
// they differ.
bool SamePosition(const Vec3& a, const Vec3& b) { return math::SqrMagnitude(a - b) < 1e-10f; }

}  // namespace tb

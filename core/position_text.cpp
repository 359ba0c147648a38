#include "core/position_text.h"

#include "core/text.h"

namespace tb {

std::string PositionText(const Vec3& p) {
    std::string s = "(";
    s.append(FormatFixed(p.x, 1)).append(", ").append(FormatFixed(p.y, 1)).append(", ").append(FormatFixed(p.z, 1));
    s.push_back(')');
    return s;
}

bool SamePosition(const Vec3& a, const Vec3& b) { return math::SqrMagnitude(a - b) < 1e-10f; }

}  // namespace tb

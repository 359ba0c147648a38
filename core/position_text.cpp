#include "core/position_text.h"

#include "core/text.h"

namespace tb {

std::string PositionText(const Vec3& p) {
    return "(" + FormatFixed(p.x, 1) + ", " + FormatFixed(p.y, 1) + ", " + FormatFixed(p.z, 1) + ")";
}

bool SamePosition(const Vec3& a, const Vec3& b) { return math::SqrMagnitude(a - b) < 1e-10f; }

}  // namespace tb

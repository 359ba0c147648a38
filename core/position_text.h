#pragma once
// Per-object store keys append the object's world position: "(4.0, 1.5, -2.0)".

#include <string>

#include "core/math.h"

namespace tb {

/// "(" x ", " y ", " z ")" with one decimal each, point as decimal separator.
std::string PositionText(const Vec3& p);
/// Positions are the same when their squared distance is below 1e-10.
bool SamePosition(const Vec3& a, const Vec3& b);

}  // namespace tb

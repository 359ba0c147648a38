#pragma once
// Per-object store keys append the object's world position: "(4.0, 1.5, -2.0)".

#include <optional>
#include <string>
#include <string_view>

#include "core/math.h"

namespace tb {

/// "(" x ", " y ", " z ")" with one decimal each, point as decimal separator.
std::string PositionText(const Vec3& p);
/// Reads "(x, y, z)" back; a comma as decimal separator is read too ("(4,0, 1,5, -2,0)"), as is "(x,y,z)".
std::optional<Vec3> ParsePositionText(std::string_view text);
/// Positions are the same when their squared distance is below 1e-10.
bool SamePosition(const Vec3& a, const Vec3& b);

}  // namespace tb

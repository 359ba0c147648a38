/*
 * Interpolation, angle, rotation and vector helpers on top of glm, with angles in degrees at the
 * interface. Euler and EulerAngles are a pair and must keep the same turning order. Much of the
 * remaining code handles degenerate input, such as zero lengths, parallel directions and rounding
 * past the range of acos, by returning a fixed fallback instead of dividing by almost nothing.
 */
#include "core/math.h"

#include <cmath>

namespace tb::math {

Color Lerp(const Color& a, const Color& b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float InverseLerp(float a, float b, float v) {
    if (a == b) return 0.0f;
    // Works for a falling range too: from 10 to 0, the value 7 gives 0.3.
    return Clamp01((v - a) / (b - a));
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float len = glm::length(d);
    // The zero test matters when maxDelta is negative, as the first test then lets a zero length
    // through to the division.
    if (len <= maxDelta || len == 0.0f) return target;
    return current + d / len * maxDelta;
}

float Repeat(float t, float length) {
    if (length == 0.0f) return 0.0f;
    // floor rounds down, so negative values wrap upward: -30 with length 360 gives 330. The clamp
    // below catches rounding just outside the range.
    float r = t - std::floor(t / length) * length;
    return Clamp(r, 0.0f, length);
}

float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    // With length 3, an input of 4 has passed the top by 1 and comes back as 2.
    return length - std::fabs(t - length);
}

float DeltaAngle(float current, float target) {
    // The short way round: from 350 to 10 gives 20, and from 10 to 350 gives 340, which becomes
    // -20.
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    float d = DeltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta) return target;
    // The result is not wrapped: from 350 towards 10 with a step of 15 it is 365.
    return MoveTowards(current, current + d, maxDelta);
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
    t = Clamp01(t);
    // q and -q are the same rotation; this picks the one nearer to a.
    Quat bb = glm::dot(a, b) < 0.0f ? -b : b;
    return glm::normalize(glm::slerp(a, bb, t));
}

float Angle(const Quat& a, const Quat& b) {
    float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    d = Clamp(d, 0.0f, 1.0f);
    // Angles below about 0.16 degrees count as 0, which makes RotateTowards finish on its target.
    return d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

float Angle(const Vec3& a, const Vec3& b) {
    float den = std::sqrt(SqrMagnitude(a) * SqrMagnitude(b));
    if (den < 1e-15f) return 0.0f;
    return std::acos(Clamp(glm::dot(a, b) / den, -1.0f, 1.0f)) * kRad2Deg;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Quat AngleAxis(float degrees, const Vec3& axis) {
    return glm::angleAxis(degrees * kDeg2Rad, Normalized(axis));
}

Quat Euler(const Vec3& deg) {
    Quat qx = glm::angleAxis(deg.x * kDeg2Rad, kRight);
    Quat qy = glm::angleAxis(deg.y * kDeg2Rad, kUp);
    Quat qz = glm::angleAxis(deg.z * kDeg2Rad, kForward);
    return qy * qx * qz;  // z first, then x, then y
}

static float Wrap360(float a) {
    // fmod keeps the sign, so -30 stays -30 and then becomes 330. Values a hair under 360 are
    // returned as 0.
    a = std::fmod(a, 360.0f);
    if (a < 0.0f) a += 360.0f;
    if (a >= 360.0f - 1e-4f) a = 0.0f;
    return a;
}

Vec3 EulerAngles(const Quat& qIn) {
    Quat q = glm::normalize(qIn);
    Vec3 f = q * kForward;
    Vec3 r = q * kRight;
    Vec3 u = q * kUp;
    // The z turn comes first and is about the forward axis, so f depends on x and y alone; z is
    // then read from the heights of r and u.
    float sx = Clamp(-f.y, -1.0f, 1.0f);
    float x, y, z;
    if (std::fabs(sx) > 0.99999f) {
        // Looking straight up or down: the y and z turns share an axis, so put it all in y.
        x = sx > 0 ? 90.0f : -90.0f;
        z = 0.0f;
        y = std::atan2(-r.z, r.x) * kRad2Deg;
    } else {
        x = std::asin(sx) * kRad2Deg;
        y = std::atan2(f.x, f.z) * kRad2Deg;
        z = std::atan2(r.y, u.y) * kRad2Deg;
    }
    return {Wrap360(x), Wrap360(y), Wrap360(z)};
}

Vec3 Normalized(const Vec3& v) {
    float l = glm::length(v);
    return l > 1e-5f ? v / l : Vec3{0.0f};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    Vec3 f = Normalized(forward);
    if (SqrMagnitude(f) == 0.0f) return Quat{1, 0, 0, 0};
    Vec3 r = glm::cross(up, f);
    if (SqrMagnitude(r) < 1e-12f) {
        // forward is parallel to up: pick any right axis
        r = glm::cross(std::fabs(f.x) < 0.9f ? kRight : kForward, f);
        // This second cross product leaves the part of the chosen axis that is perpendicular to f.
        // Looking along kUp, right is therefore kRight.
        r = glm::cross(f, r);
    }
    r = Normalized(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
    Vec3 a = Normalized(from), b = Normalized(to);
    float d = glm::dot(a, b);
    if (d > 0.999999f) return Quat{1, 0, 0, 0};
    // For opposite directions the formula below shrinks to zero, so it takes a half turn about
    // some axis perpendicular to a.
    if (d < -0.999999f) {
        Vec3 axis = glm::cross(kRight, a);
        if (SqrMagnitude(axis) < 1e-6f) axis = glm::cross(kUp, a);
        return glm::angleAxis(kPi, Normalized(axis));
    }
    Vec3 axis = glm::cross(a, b);
    // 1 + cos and sin times the axis are the half-angle quaternion up to length, so normalizing is
    // enough and no trigonometry is needed. A zero vector as input ends up here as no rotation.
    return glm::normalize(Quat{1.0f + d, axis.x, axis.y, axis.z});
}

Vec3 ClampMagnitude(const Vec3& v, float maxLength) {
    float l2 = SqrMagnitude(v);
    if (l2 > maxLength * maxLength && l2 > 0.0f) return v / std::sqrt(l2) * maxLength;
    return v;
}

Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal) {
    float n2 = SqrMagnitude(normal);
    if (n2 < 1e-15f) return v;
    // Dividing by n2 means the normal need not have unit length: (1, 2, 0) with normal (0, 2, 0)
    // gives (1, 0, 0).
    return v - normal * (glm::dot(v, normal) / n2);
}

}  // namespace tb::math

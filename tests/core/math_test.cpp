/*
 * Checks the rotation and scalar helpers in math against values worked out by hand and against
 * each other. Angles are in degrees and forward is +z. Rotations are compared by the angle between
 * them or by where they send a vector, because one rotation can be written with different numbers.
 */
#include <gtest/gtest.h>

#include "core/math.h"

namespace tb {
namespace {

constexpr float kEps = 1e-4f;

void ExpectNear(const Vec3& a, const Vec3& b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Rotations, a_positive_y_turn_moves_forward_towards_plus_x) {
    ExpectNear(math::Euler(0, 90, 0) * math::kForward, {1, 0, 0});
    // A 30 degree turn gives x = sin 30 = 0.5 and z = cos 30 = 0.866; a turn the wrong way would
    // make x negative.
    ExpectNear(math::Euler(0, 30, 0) * math::kForward, {0.5f, 0, 0.8660254f});
}

TEST(Rotations, a_positive_x_pitch_looks_down) {
    Vec3 f = math::Euler(30, 0, 0) * math::kForward;
    EXPECT_LT(f.y, 0.0f);
    ExpectNear(f, {0, -0.5f, 0.8660254f});
}

TEST(Rotations, euler_applies_z_then_x_then_y) {
    Vec3 e{20, 40, 60};
    // The rightmost factor acts first on a vector: 60 about forward, then 20 about right, then 40
    // about up.
    Quat expected = math::AngleAxis(40, math::kUp) * math::AngleAxis(20, math::kRight) * math::AngleAxis(60, math::kForward);
    EXPECT_NEAR(math::Angle(math::Euler(e), expected), 0.0f, 1e-2f);
}

TEST(Rotations, euler_angles_round_trip_into_0_to_360) {
    const Vec3 cases[] = {{10, 20, 30}, {350, 181, 5}, {80, 270, 0}, {0, 0, 0}, {45, 359, 90}};
    for (const auto& e : cases) {
        Vec3 back = math::EulerAngles(math::Euler(e));
        // Different angle triples can mean the same turn, so the rebuilt rotations are compared,
        // not the numbers.
        EXPECT_NEAR(math::Angle(math::Euler(back), math::Euler(e)), 0.0f, 0.05f) << e.x << "," << e.y << "," << e.z;
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
    }
    ExpectNear(math::EulerAngles(math::Euler(10, 20, 30)), {10, 20, 30}, 1e-2f);
    ExpectNear(math::EulerAngles(math::Euler(-10, -20, 0)), {350, 340, 0}, 1e-2f);
}

TEST(Rotations, look_rotation_points_forward_at_the_target) {
    // The last direction lies along up, where up cannot settle the roll; forward must still reach
    // it.
    Vec3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {0, -1, 0.001f}, {0, 1, 0}};
    for (auto d : dirs) ExpectNear(math::LookRotation(d) * math::kForward, math::Normalized(d), 1e-3f);
    ExpectNear(math::LookRotation({1, 0, 0}) * math::kUp, {0, 1, 0});
}

TEST(Rotations, rotate_towards_steps_by_at_most_the_given_degrees) {
    Quat a = math::Euler(0, 0, 0), b = math::Euler(0, 90, 0);
    EXPECT_NEAR(math::Angle(math::RotateTowards(a, b, 30), a), 30.0f, 0.05f);
    EXPECT_NEAR(math::Angle(math::RotateTowards(a, b, 200), b), 0.0f, 0.05f);
    EXPECT_NEAR(math::Angle(math::Slerp(a, b, 2.0f), b), 0.0f, 0.05f);  // factor clamps
    EXPECT_NEAR(math::Angle(math::Slerp(a, b, 0.5f), a), 45.0f, 0.05f);
}

TEST(Scalars, move_towards_lerp_and_angles) {
    EXPECT_FLOAT_EQ(math::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_FLOAT_EQ(math::MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
    EXPECT_FLOAT_EQ(math::MoveTowards(0.0f, -10.0f, 3.0f), -3.0f);
    ExpectNear(math::MoveTowards(Vec3{0}, Vec3{0, 0, 10}, 4.0f), {0, 0, 4});
    ExpectNear(math::MoveTowards(Vec3{0}, Vec3{0, 0, 1}, 4.0f), {0, 0, 1});
    EXPECT_FLOAT_EQ(math::Lerp(0.0f, 10.0f, 1.5f), 10.0f);
    EXPECT_FLOAT_EQ(math::Lerp(0.0f, 10.0f, -1.0f), 0.0f);
    // The short way from 350 to 10 crosses 0: 20 degrees, not -340.
    EXPECT_FLOAT_EQ(math::DeltaAngle(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(math::DeltaAngle(10.0f, 350.0f), -20.0f);
    // 1.5 runs 0.5 past the length 1 and turns back, giving 1 - 0.5 = 0.5.
    EXPECT_FLOAT_EQ(math::PingPong(1.5f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(math::PingPong(0.25f, 1.0f), 0.25f);
}

}  // namespace
}  // namespace tb

#include <gtest/gtest.h>

#include "ocean/boat_course.h"

namespace tb::testing {
namespace {

TEST(BoatCourse, the_turn_is_signed_right_positive_and_takes_the_short_way_round) {
    struct Case {
        Vec3 heading, from, target;
        float turn;
    };
    const Vec3 north{0, 0, 1}, northEast = glm::normalize(Vec3{1, 0, 1});
    const Case cases[] = {
        {north, {0, 0, 0}, {0, 0, 10}, 0.0f},
        {north, {0, 0, 0}, {10, 0, 0}, 90.0f},     // east lies to the right of north
        {north, {0, 0, 0}, {-10, 0, 0}, -90.0f},
        {north, {5, 0, 5}, {5, 0, -5}, 180.0f},     // dead astern: either way, but never beyond half a turn
        {northEast, {0, 0, 0}, {0, 0, 10}, -45.0f},
        {Vec3{-0.01f, 0, -1}, {0, 0, 0}, {0.01f, 0, -1}, -1.15f},  // south by west to south by east, across the seam
        {north, {3, 2, 3}, {3, 9, 3}, 0.0f},        // already there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.target.x << "," << c.target.z);
        EXPECT_NEAR(TurnTowards(c.heading, c.from, c.target), c.turn, 0.05f);
    }
}

}  // namespace
}  // namespace tb::testing

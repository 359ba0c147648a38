#include <gtest/gtest.h>

#include <cmath>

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

// The board button shows only the nearest station's: the spot beside the hull is the one where nothing else with a
// button of its own is nearer, and the nearest to the player where the sea round the boat is open.
TEST(BoatCourse, the_side_to_board_from_is_away_from_other_stations_and_else_the_nearest) {
    const Vec3 boat{0, 0, 0}, north{0, 0, 1};
    auto flat = [](const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); };
    // Open sea: the side facing the player.
    Vec3 s = BoatSide(boat, north, {}, {5, 0, 0});
    EXPECT_NEAR(s.x, 1.2f, 0.01f);
    EXPECT_NEAR(s.z, 0.0f, 0.01f);
    // A fish trap right of the bow, the player coming from that side: the spot is clear of the trap, where the boat
    // is the nearer by the widest margin, not the one the player reaches first.
    const Vec3 trap{1.5f, 0, 1.5f};
    s = BoatSide(boat, north, {trap}, {5, 0, 2});
    EXPECT_GT(flat(s, trap) - flat(s, boat), 1.0f) << s.x << "," << s.z;
    EXPECT_LT(s.x, 0.0f);
    // Turned with the boat: heading east, its sides are north and south.
    s = BoatSide(boat, Vec3{1, 0, 0}, {}, {0, 0, 9});
    EXPECT_NEAR(s.x, 0.0f, 0.01f);
    EXPECT_NEAR(s.z, 1.2f, 0.01f);
}

}  // namespace
}  // namespace tb::testing

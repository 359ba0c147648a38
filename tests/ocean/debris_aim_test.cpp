#include "ocean/debris_aim.h"

#include <cmath>

#include "tests/ocean/debris_fixture.h"

namespace tb {
namespace {

using DebrisAimTest = testing::DebrisScene;

// The current runs along +x/+z: "upstream by d" is (-d, -d) / sqrt 2, "across by s" is (s, -s) / sqrt 2.
Vec3 Course(float upstream, float across) {
    const float r = std::sqrt(0.5f);
    return {(-upstream + across) * r, 0.0f, (-upstream - across) * r};
}

TEST_F(DebrisAimTest, the_soonest_barrel_still_on_its_way_is_met_where_its_course_comes_within_reach) {
    Spawn("Box", Course(20.0f, 0.0f));  // on the way too, but later
    GameObject* soon = Spawn("Box", Course(14.0f, 5.0f));
    Spawn("Box", Course(8.0f, 0.0f));   // already inside the reach: past its meeting point
    Spawn("Box", Course(12.0f, 9.5f));  // never comes within 9 m
    Spawn("Wood", Course(10.0f, 1.0f)); // not a barrel
    const Vec3 from{0.0f};
    auto course = NextDebrisCourse(*scene, "Box", from, 9.0f);
    ASSERT_TRUE(course);
    const float speed = soon->GetComponent<Float>()->speed;
    // 5 m across, 9 m away: sqrt(81 - 25) upstream of the closest approach.
    const float meet = std::sqrt(56.0f);
    EXPECT_NEAR(course->seconds, (14.0f - meet) / speed, 0.01f);
    EXPECT_NEAR(course->meeting.x, Course(meet, 5.0f).x, 0.01f);
    EXPECT_NEAR(course->meeting.z, Course(meet, 5.0f).z, 0.01f);
    EXPECT_NEAR(std::hypot(course->meeting.x, course->meeting.z), 9.0f, 0.01f);

    // The barrel gets there when it was said to.
    Run(course->seconds);
    const Vec3 at = soon->transform().position();
    EXPECT_NEAR(at.x, course->meeting.x, 0.3f);
    EXPECT_NEAR(at.z, course->meeting.z, 0.3f);
    EXPECT_FALSE(NextDebrisCourse(*scene, "Rom", from, 9.0f));
}

}  // namespace
}  // namespace tb

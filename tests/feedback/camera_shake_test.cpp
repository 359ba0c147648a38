/*
 * Checks that a camera shake moves the camera only along the chosen axes, stays within its
 * strength and puts the camera back. The camera hangs under a rig at a local height of 1.6, and
 * the tests read its local position after each frame to measure the offset from there.
 */
#include <gtest/gtest.h>

#include "feedback/camera_shake.h"
#include "tests/support/fresh_state.h"
#include "tests/core/scene_fixture.h"

namespace tb::testing {
namespace {

class CameraShakeTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        tb::testing::ResetGlobalState();
        rig = scene.CreateObject("Rig");
        cam = scene.CreateObject("Camera", rig);
        cam->transform().SetLocalPosition({0, 1.6f, 0});
        cam->AddComponent<CameraShake>();
        Frames(1);
    }
    GameObject* rig;
    GameObject* cam;
};

TEST_F(CameraShakeTest, an_xy_shake_never_moves_along_z_and_ends_exactly_where_it_began) {
    CameraShake::Shake(0.5f, 0.03f, ShakeMode::XY);
    bool moved = false;
    for (int i = 0; i < 14; ++i) {
        Frames(1);
        Vec3 p = cam->transform().localPosition();
        EXPECT_FLOAT_EQ(p.z, 0.0f);
        // The strength bounds the length of the whole offset, not each axis; 1e-6 allows for float
        // rounding.
        EXPECT_LE(glm::length(p - Vec3{0, 1.6f, 0}), 0.03f + 1e-6f);
        moved |= p != Vec3{0, 1.6f, 0};
    }
    EXPECT_TRUE(moved);
    Frames(2);  // past 0.5 s
    EXPECT_EQ(cam->transform().localPosition(), (Vec3{0, 1.6f, 0}));
    EXPECT_FLOAT_EQ(CameraShake::percentComplete(), 1.0f);
}

TEST_F(CameraShakeTest, shakes_requested_every_frame_stay_around_the_first_origin) {
    for (int i = 0; i < 60; ++i) {
        // Asked for anew each frame: if a shake took the already shaken position as its origin,
        // the offsets would add up and drift past 0.06.
        CameraShake::Shake(0.06f, 0.06f, ShakeMode::XY);
        Frames(1);
        EXPECT_LE(glm::length(cam->transform().localPosition() - Vec3{0, 1.6f, 0}), 0.06f + 1e-6f);
    }
    Frames(3);
    EXPECT_EQ(cam->transform().localPosition(), (Vec3{0, 1.6f, 0}));
}

TEST_F(CameraShakeTest, modes_keep_only_their_axes) {
    struct Case {
        ShakeMode mode;
        bool x, y, z;
    };
    const Case cases[] = {{ShakeMode::ONLY_X, 1, 0, 0}, {ShakeMode::ONLY_Y, 0, 1, 0}, {ShakeMode::ONLY_Z, 0, 0, 1},
                          {ShakeMode::XZ, 1, 0, 1},     {ShakeMode::XYZ, 1, 1, 1}};
    for (const auto& c : cases) {
        CameraShake::Shake(1.0f, 1.0f, c.mode);
        // Keeps the largest offset per axis, so one frame near rest can't hide a moving axis,
        // while an excluded axis must stay at exactly 0.
        Vec3 seen{0};
        for (int i = 0; i < 10; ++i) {
            Frames(1);
            seen = glm::max(seen, glm::abs(cam->transform().localPosition() - Vec3{0, 1.6f, 0}));
        }
        EXPECT_EQ(seen.x > 0, c.x);
        EXPECT_EQ(seen.y > 0, c.y);
        EXPECT_EQ(seen.z > 0, c.z);
        // Lets the one-second shake run out, so the next mode starts from rest.
        Frames(40);
    }
}

}  // namespace
}  // namespace tb::testing

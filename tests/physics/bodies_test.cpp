#include "tests/physics/physics_fixture.h"

namespace tb::testing {
namespace {

TEST_F(PhysicsTest, a_box_falls_and_rests_on_the_floor) {
    Floor();
    GameObject* box = DynamicBox("Box", {0.0f, 5.0f, 0.0f});
    Frames(90);
    Vec3 p = box->transform().position();
    EXPECT_NEAR(p.y, 0.5f, 0.03f);
    EXPECT_NEAR(p.x, 0.0f, 0.01f);
    EXPECT_LT(glm::length(box->GetComponent<Rigidbody>()->velocity()), 0.05f);
}

}  // namespace
}  // namespace tb::testing

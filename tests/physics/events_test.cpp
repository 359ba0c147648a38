#include "tests/physics/physics_fixture.h"

namespace tb::testing {
namespace {

// A kinematic probe moved by its transform through a static trigger.
class TriggerTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        zone = Trigger("Zone", {0.0f, 0.0f, 0.0f}, Vec3{2.0f});
        zoneLog = zone->AddComponent<EventLog>();
        probe = DynamicBox("Probe", {-5.0f, 0.0f, 0.0f}, Vec3{0.5f});
        probe->GetComponent<Rigidbody>()->SetKinematic(true);
        probeLog = probe->AddComponent<EventLog>();
    }
    void MoveProbe(float x) {
        probe->transform().SetPosition({x, 0.0f, 0.0f});
        Frames(1);
    }
    GameObject* zone = nullptr;
    GameObject* probe = nullptr;
    EventLog* zoneLog = nullptr;
    EventLog* probeLog = nullptr;
};

TEST_F(TriggerTest, enter_and_leave_are_reported_once_each_to_both_objects) {
    for (float x = -5.0f; x <= 5.0f; x += 0.25f) MoveProbe(x);
    EXPECT_EQ(zoneLog->events, (std::vector<std::string>{"enter Probe", "exit Probe"}));
    EXPECT_EQ(probeLog->events, (std::vector<std::string>{"enter Zone", "exit Zone"}));
}

TEST_F(TriggerTest, two_static_colliders_never_trigger_each_other) {
    GameObject* wall = StaticBox("Wall", {-5.0f, 0.0f, 0.0f}, Vec3{0.5f});
    for (float x = -5.0f; x <= 0.0f; x += 0.25f) {
        wall->transform().SetPosition({x, 3.0f, 0.0f});
        wall->transform().SetPosition({x, 0.0f, 0.0f});
        Frames(1);
    }
    EXPECT_EQ(zoneLog->Count("enter Wall"), 0);
}

TEST_F(TriggerTest, disabling_a_collider_inside_ends_the_pair_for_the_other_side_only) {
    MoveProbe(0.0f);
    ASSERT_EQ(zoneLog->Count("enter Probe"), 1);
    probe->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(zoneLog->Count("exit Probe"), 1);  // at once, not at the next step
    EXPECT_EQ(probeLog->Count("exit Zone"), 0);
    Frames(3);
    probe->GetComponent<BoxCollider>()->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(zoneLog->events, (std::vector<std::string>{"enter Probe", "exit Probe", "enter Probe"}));
}

TEST_F(TriggerTest, switching_trigger_and_kinematic_flags_keeps_one_enter) {
    MoveProbe(0.0f);
    probe->GetComponent<Rigidbody>()->SetKinematic(false);
    probe->GetComponent<Rigidbody>()->SetUseGravity(false);
    Frames(2);
    probe->GetComponent<Rigidbody>()->SetKinematic(true);
    Frames(2);
    EXPECT_EQ(zoneLog->events, (std::vector<std::string>{"enter Probe"}));
    // A trigger that becomes solid ends the trigger pair; the solid pair of a static and a kinematic body
    // raises nothing.
    zone->GetComponent<BoxCollider>()->SetTrigger(false);
    Frames(2);
    EXPECT_EQ(zoneLog->events, (std::vector<std::string>{"enter Probe", "exit Probe"}));
}

TEST_F(TriggerTest, destroying_an_object_inside_raises_no_stale_events) {
    // The zone destroys whatever enters it, as a pickup would.
    zoneLog->onEnter = [this](EventLog&, Collider& other) { scene.Destroy(&other.gameObject()); };
    GameObject* second = DynamicBox("Second", {0.0f, 0.0f, 0.3f}, Vec3{0.5f});
    second->GetComponent<Rigidbody>()->SetKinematic(true);
    std::vector<std::string> secondHeard;
    second->AddComponent<EventLog>()->sink = &secondHeard;
    MoveProbe(0.0f);  // both enter in the same step; each is destroyed by the zone's handler
    Frames(3);
    EXPECT_EQ(scene.Find("Probe"), nullptr);
    EXPECT_EQ(scene.Find("Second"), nullptr);
    // The zone heard each enter once and each exit once, when the object went.
    EXPECT_EQ(zoneLog->Count("enter Probe"), 1);
    EXPECT_EQ(zoneLog->Count("exit Probe"), 1);
    EXPECT_EQ(zoneLog->Count("enter Second"), 1);
    EXPECT_EQ(zoneLog->Count("exit Second"), 1);
    EXPECT_TRUE(secondHeard.empty());  // it was on its way out before its side could hear
    Frames(5);
    EXPECT_EQ(zoneLog->events.size(), 4u);
    EXPECT_EQ(world->colliderCount(), 1);
}

TEST_F(TriggerTest, objects_created_inside_a_trigger_during_a_step_enter_it_once) {
    struct Spawner : Component {
        TB_COMPONENT(Spawner)
    public:
        int left = 1;

    protected:
        void FixedUpdate() override {
            if (left-- != 1) return;
            GameObject* o = scene().CreateObject("Spawned");
            o->AddComponent<SphereCollider>(0.2f);
            o->AddComponent<Rigidbody>()->SetUseGravity(false);
        }
    };
    zone->AddComponent<Spawner>();
    Frames(4);
    EXPECT_EQ(zoneLog->Count("enter Spawned"), 1);
}

TEST_F(PhysicsTest, a_falling_box_reports_contact_start_once_to_both_objects) {
    GameObject* floor = Floor();
    auto* floorLog = floor->AddComponent<EventLog>();
    GameObject* box = DynamicBox("Box", {0.0f, 2.0f, 0.0f});
    auto* boxLog = box->AddComponent<EventLog>();
    Frames(60);
    EXPECT_EQ(boxLog->events, (std::vector<std::string>{"touch Floor"}));
    EXPECT_EQ(floorLog->events, (std::vector<std::string>{"touch Box"}));
    const Collision& c = boxLog->collisions.front();
    EXPECT_EQ(c.collider, floor->GetComponent<BoxCollider>());
    EXPECT_EQ(c.rigidbody, nullptr);
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_GT(c.contacts[0].normal.y, 0.9f);  // from the floor towards the box
    EXPECT_LT(c.relativeVelocity.y, -4.0f);   // it was falling at ~6 m/s
    EXPECT_GT(c.impulse.y, 0.0f);
    EXPECT_EQ(floorLog->collisions.front().rigidbody, box->GetComponent<Rigidbody>());
    EXPECT_LT(floorLog->collisions.front().contacts[0].normal.y, -0.9f);
}

TEST_F(PhysicsTest, destroying_a_body_mid_contact_ends_it_once_and_raises_nothing_after) {
    GameObject* floor = Floor();
    auto* floorLog = floor->AddComponent<EventLog>();
    GameObject* box = DynamicBox("Box", {0.0f, 0.5f, 0.0f});
    Frames(2);
    ASSERT_EQ(floorLog->Count("touch Box"), 1);
    scene.Destroy(box);
    // A second body lands where the first was.
    DynamicBox("Next", {0.0f, 1.5f, 0.0f});
    Frames(30);
    EXPECT_EQ(floorLog->events, (std::vector<std::string>{"touch Box", "untouch Box", "touch Next"}));
}

TEST_F(PhysicsTest, a_solid_contact_that_ends_is_reported_once_to_both_objects) {
    struct Case {
        Vec3 size;
        float mass;
    };
    // A cube, and a thin plank whose resting contact Bullet drops and remakes now and then.
    for (const Case& c : {Case{Vec3{1.0f}, 1.0f}, Case{Vec3{1.2f, 0.08f, 0.26f}, 12.5f}}) {
        SCOPED_TRACE(c.size.y);
        GameObject* floor = Floor();
        auto* floorLog = floor->AddComponent<EventLog>();
        GameObject* box = DynamicBox("Box", {0.0f, 0.6f, 0.0f}, c.size, c.mass);
        auto* boxLog = box->AddComponent<EventLog>();
        Frames(150);  // landed and resting for five seconds: the contact lasts
        ASSERT_EQ(boxLog->events, (std::vector<std::string>{"touch Floor"}));
        box->transform().SetPosition({0.0f, 3.0f, 0.0f});  // lifted clear, it falls back
        Frames(60);
        EXPECT_EQ(boxLog->events, (std::vector<std::string>{"touch Floor", "untouch Floor", "touch Floor"}));
        EXPECT_EQ(floorLog->events, (std::vector<std::string>{"touch Box", "untouch Box", "touch Box"}));
        // The other side hears at once when a collider is switched off.
        floor->GetComponent<BoxCollider>()->SetEnabled(false);
        EXPECT_EQ(boxLog->Count("untouch Floor"), 2);
        EXPECT_EQ(floorLog->Count("untouch Box"), 1);
        scene.Destroy(floor);
        scene.Destroy(box);
        Frames(1);
    }
}

TEST_F(PhysicsTest, a_child_collider_of_a_body_follows_it_and_never_touches_its_own_group) {
    GameObject* shark = DynamicBox("Shark", {0.0f, 0.0f, -5.0f});
    shark->GetComponent<Rigidbody>()->SetKinematic(true);
    GameObject* head = scene.CreateObject("Head", shark);
    head->transform().SetLocalPosition({0.0f, 0.0f, 0.8f});
    head->AddComponent<SphereCollider>(0.4f)->SetTrigger(true);
    auto* headLog = head->AddComponent<EventLog>();
    GameObject* foundation = StaticBox("Foundation", {0.0f, 0.0f, 0.0f}, Vec3{1.0f}, 9);
    for (int i = 0; i < 40; ++i) {
        shark->transform().Translate({0.0f, 0.0f, 0.1f});
        Frames(1);
    }
    EXPECT_EQ(headLog->Count("enter Shark"), 0);
    EXPECT_EQ(headLog->Count("enter Foundation"), 1);
    (void)foundation;
}

}  // namespace
}  // namespace tb::testing

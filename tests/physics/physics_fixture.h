#pragma once
// A scene with a physics world, helpers that build bodies and colliders, and a component that logs the
// physics events its object receives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "platform/physics.h"

namespace tb::testing {

/// Records every trigger and contact event of its object, with the other object's name.
class EventLog : public Component {
    TB_COMPONENT(EventLog)
public:
    std::vector<std::string> events;
    std::vector<Collision> collisions;
    std::function<void(EventLog&, Collider&)> onEnter;
    /// Also receives every event; outlives the object when the test needs that.
    std::vector<std::string>* sink = nullptr;
    int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }

protected:
    void Log(const std::string& e) {
        events.push_back(e);
        if (sink) sink->push_back(e);
    }
    void OnTriggerEnter(Collider& o) override {
        Log("enter " + o.gameObject().name());
        if (onEnter) onEnter(*this, o);
    }
    void OnTriggerExit(Collider& o) override { Log("exit " + o.gameObject().name()); }
    void OnCollisionEnter(const Collision& c) override {
        Log("touch " + c.gameObject->name());
        collisions.push_back(c);
    }
    void OnCollisionExit(const Collision& c) override { Log("untouch " + c.gameObject->name()); }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Random::Seed(1234);
        world = scene.AddSystem(CreatePhysicsWorld());
    }
    void Frames(int n, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < n; ++i) scene.Frame(dt);
    }
    GameObject* StaticBox(const std::string& name, Vec3 pos, Vec3 size, int layer = 0) {
        GameObject* o = scene.CreateObject(name);
        o->SetLayer(layer);
        o->transform().SetPosition(pos);
        o->AddComponent<BoxCollider>(size);
        return o;
    }
    GameObject* Floor(float y = 0.0f, Vec3 size = {40.0f, 1.0f, 40.0f}) {
        return StaticBox("Floor", {0.0f, y - 0.5f, 0.0f}, size);
    }
    GameObject* DynamicBox(const std::string& name, Vec3 pos, Vec3 size = Vec3{1.0f}, float mass = 1.0f) {
        GameObject* o = StaticBox(name, pos, size);
        o->AddComponent<Rigidbody>()->SetMass(mass);
        return o;
    }
    GameObject* Trigger(const std::string& name, Vec3 pos, Vec3 size) {
        GameObject* o = StaticBox(name, pos, size);
        o->GetComponent<BoxCollider>()->SetTrigger(true);
        return o;
    }
    Scene scene;
    PhysicsWorld* world = nullptr;
};

}  // namespace tb::testing

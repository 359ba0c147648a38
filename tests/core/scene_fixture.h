/*
 * Lets tests check engine behaviour by comparing text: hooks append entries such as "a.Update" to
 * one list, which a test reads back with Count and IndexOf. The list is a static inside an inline
 * function, so source files that include this header share it and it outlives a single test. SetUp
 * therefore empties it, resets the clock and seeds the random generator before each test body.
 */
#pragma once
// A small scene and a component that writes every engine moment it sees to a shared log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"

namespace tb::testing {

inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

class Recorder : public Component {
    TB_COMPONENT(Recorder)
public:
    std::string id;
    std::function<void(Recorder&)> onUpdate;
    std::function<void(Recorder&)> onStart;
    explicit Recorder(std::string i = "r") : id(std::move(i)) {}

protected:
    void Awake() override { Log().push_back(id + ".Awake"); }
    void OnEnable() override { Log().push_back(id + ".OnEnable"); }
    void Start() override {
        Log().push_back(id + ".Start");
        // The callback runs after the entry is written, so anything it logs follows "id.Start".
        if (onStart) onStart(*this);
    }
    void FixedUpdate() override { Log().push_back(id + ".FixedUpdate"); }
    void Update() override {
        Log().push_back(id + ".Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Log().push_back(id + ".LateUpdate"); }
    void OnDisable() override { Log().push_back(id + ".OnDisable"); }
    void OnDestroy() override { Log().push_back(id + ".OnDestroy"); }
    void OnApplicationPause(bool p) override { Log().push_back(id + (p ? ".Pause" : ".Resume")); }
    void OnApplicationQuit() override { Log().push_back(id + ".Quit"); }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Random::Seed(1234);
        Log().clear();
    }
    void Frames(int n, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < n; ++i) scene.Frame(dt);
    }
    size_t Count(const std::string& entry) const {
        size_t n = 0;
        for (auto& e : Log()) n += e == entry;
        return n;
    }
    // Gives the first match; the signed result leaves room for -1 when the entry was not logged.
    long IndexOf(const std::string& entry) const {
        for (size_t i = 0; i < Log().size(); ++i)
            if (Log()[i] == entry) return static_cast<long>(i);
        return -1;
    }
    Scene scene;
};

}  // namespace tb::testing

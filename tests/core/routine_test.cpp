#include "tests/core/scene_fixture.h"

namespace tb::testing {
namespace {

Routine Steps(std::vector<std::string>* out, bool* flag) {
    out->push_back("begin@" + std::to_string(Time::frameCount));
    co_await NextFrame();
    out->push_back("next@" + std::to_string(Time::frameCount));
    co_await WaitForSeconds(1.0f);
    out->push_back("second@" + std::to_string(Time::frameCount));
    co_await WaitUntil([flag] { return *flag; });
    out->push_back("flag@" + std::to_string(Time::frameCount));
    co_await WaitForEndOfFrame();
    out->push_back("eof@" + std::to_string(Time::frameCount));
}

TEST_F(SceneTest, a_routine_runs_at_once_then_resumes_after_each_wait) {
    auto* r = scene.CreateObject("A")->AddComponent<Recorder>("a");
    std::vector<std::string> out;
    bool flag = false;
    Frames(1);  // frame 1
    r->StartRoutine(Steps(&out, &flag));
    EXPECT_EQ(out, (std::vector<std::string>{"begin@1"}));
    Frames(1);
    EXPECT_EQ(out.back(), "next@2");
    Frames(29);  // 29/30 s: not yet
    EXPECT_EQ(out.size(), 2u);
    Frames(1);
    EXPECT_EQ(out.back(), "second@32");
    Frames(3);
    EXPECT_EQ(out.size(), 3u);
    flag = true;
    Frames(1);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[3], "flag@36");
    EXPECT_EQ(out[4], "eof@36");  // the end of that same frame
}

Routine Wait(float s, int* done) {
    co_await WaitForSeconds(s);
    ++*done;
}

TEST_F(SceneTest, waits_are_in_scaled_time_and_frozen_at_time_scale_0) {
    auto* r = scene.CreateObject("A")->AddComponent<Recorder>("a");
    int done = 0;
    r->StartRoutine(Wait(1.0f, &done));
    Time::timeScale = 0.0f;
    Frames(100);
    EXPECT_EQ(done, 0);
    Time::timeScale = 2.0f;
    Frames(14);  // 14/30*2 = 0.93 s
    EXPECT_EQ(done, 0);
    Frames(2);
    EXPECT_EQ(done, 1);
}

Routine Inner(std::vector<int>* out) {
    out->push_back(1);
    co_await WaitForSeconds(0.1f);
    out->push_back(2);
}
Routine Outer(std::vector<int>* out) {
    out->push_back(0);
    co_await Inner(out);
    out->push_back(3);
}

TEST_F(SceneTest, awaiting_a_routine_runs_it_to_its_end_first) {
    auto* r = scene.CreateObject("A")->AddComponent<Recorder>("a");
    std::vector<int> out;
    r->StartRoutine(Outer(&out));
    EXPECT_EQ(out, (std::vector<int>{0, 1}));
    Frames(5);
    EXPECT_EQ(out, (std::vector<int>{0, 1, 2, 3}));
}

struct Tracked {
    int* alive;
    explicit Tracked(int* a) : alive(a) { ++*alive; }
    ~Tracked() { --*alive; }
};
Routine Forever(int* alive, int* ticks) {
    Tracked t(alive);
    for (;;) {
        ++*ticks;
        co_await NextFrame();
    }
}

TEST_F(SceneTest, routines_stop_with_their_component_and_when_their_object_is_deactivated) {
    GameObject* o = scene.CreateObject("A");
    auto* r = o->AddComponent<Recorder>("a");
    int alive = 0, ticks = 0;
    r->StartRoutine(Forever(&alive, &ticks));
    Frames(3);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(ticks, 4);
    o->SetActive(false);
    EXPECT_EQ(alive, 0);  // the routine's frame was freed
    o->SetActive(true);
    r->StartRoutine(Forever(&alive, &ticks));
    scene.Destroy(o);
    Frames(1);
    EXPECT_EQ(alive, 0);
    r = scene.CreateObject("B")->AddComponent<Recorder>("b");
    r->StartRoutine(Forever(&alive, &ticks));
    r->StopAllRoutines();
    EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace tb::testing

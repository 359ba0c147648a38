/*
 * Checks when routines started on a component run, wait, stop and are freed, by stepping a scene
 * in frames of 1/30 s. A test starts a routine with StartRoutine, advances with Frames and then
 * looks at what the routine wrote through pointers to the test's locals: texts, counters or the
 * live count kept by Tracked. Because of those pointers, a routine that holds a Tracked has to be
 * ended before its test returns.
 */
#include "tests/core/scene_fixture.h"

namespace tb::testing {
namespace {

// Goes through the four kinds of wait in turn and notes the frame number after each, so the test
// can tell the exact frame of every resume.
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
    // The part before the first wait runs inside StartRoutine, without a frame having to pass.
    EXPECT_EQ(out, (std::vector<std::string>{"begin@1"}));
    Frames(1);
    EXPECT_EQ(out.back(), "next@2");
    // The wait began in frame 2, and 30 frames of 1/30 s make up its second, so it ends in frame
    // 32. After 29 frames the count is at 31.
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
    // The scale changes after the wait has begun, so the wait must follow the scaled clock as it
    // runs and not fix an end in real time.
    Time::timeScale = 0.0f;
    Frames(100);
    EXPECT_EQ(done, 0);
    Time::timeScale = 2.0f;
    Frames(14);  // 14/30*2 = 0.93 s
    EXPECT_EQ(done, 0);
    // 15/30*2 is exactly 1 s; the 16th frame leaves room for rounding.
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
    // Inner starts within the same step, which is why the test sees 0 and 1 right after
    // StartRoutine. The 3 has to wait until Inner has finished.
    co_await Inner(out);
    out->push_back(3);
}

TEST_F(SceneTest, awaiting_a_routine_runs_it_to_its_end_first) {
    auto* r = scene.CreateObject("A")->AddComponent<Recorder>("a");
    std::vector<int> out;
    r->StartRoutine(Outer(&out));
    EXPECT_EQ(out, (std::vector<int>{0, 1}));
    // 0.1 s takes 3 frames; 5 leave some to spare.
    Frames(5);
    EXPECT_EQ(out, (std::vector<int>{0, 1, 2, 3}));
}

// Counts live routine frames. As a local of a coroutine it is destroyed with the coroutine's
// frame, even when that is suspended in an endless loop, so a count of 0 proves that the frame was
// freed.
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
    // One tick in StartRoutine and one in each of the 3 frames.
    EXPECT_EQ(ticks, 4);
    o->SetActive(false);
    EXPECT_EQ(alive, 0);  // the routine's frame was freed
    o->SetActive(true);
    // Activating the object again does not bring the old routine back, so a new one is started.
    r->StartRoutine(Forever(&alive, &ticks));
    scene.Destroy(o);
    // Destroy is given a frame to take effect before the count is checked.
    Frames(1);
    EXPECT_EQ(alive, 0);
    r = scene.CreateObject("B")->AddComponent<Recorder>("b");
    r->StartRoutine(Forever(&alive, &ticks));
    r->StopAllRoutines();
    EXPECT_EQ(alive, 0);
}

// How a running routine brings about its own end (a panel hiding itself from its close routine, a routine
// restarting its component's routines).
enum class SelfStop { DeactivateObject, DeactivateParent, StopAll, StopThisOne, DestroyObject, DestroyComponent };

// `id` is filled in only when StartRoutine returns. A routine that stops itself by id must
// therefore have waited once, and the case table has no first-step case for it.
struct SelfStopProbe {
    int alive = 0;  // routine frames not yet freed
    std::vector<std::string> log;
    RoutineId id;
};

void StopFrom(Component& self, SelfStop how, RoutineId id) {
    switch (how) {
        case SelfStop::DeactivateObject: self.gameObject().SetActive(false); break;
        case SelfStop::DeactivateParent: self.gameObject().parent()->SetActive(false); break;
        case SelfStop::StopAll: self.StopAllRoutines(); break;
        case SelfStop::StopThisOne: self.StopRoutine(id); break;
        case SelfStop::DestroyObject: self.scene().Destroy(&self.gameObject()); break;
        case SelfStop::DestroyComponent: self.scene().Destroy(&self); break;
    }
}

Routine Victim(Component* self, SelfStop how, SelfStopProbe* p, bool firstStep) {
    Tracked t(&p->alive);
    if (!firstStep) co_await NextFrame();
    // The routine is still running when it is stopped. Its frame may not be freed inside this
    // call, since the next line uses `p` from it; it has to go after the step ends.
    StopFrom(*self, how, p->id);
    p->log.push_back("stopped");  // the step that stopped it still ends normally
    co_await NextFrame();
    p->log.push_back("ran after stop");
}
Routine NestingVictim(Component* self, SelfStop how, SelfStopProbe* p, bool firstStep) {
    Tracked t(&p->alive);
    // Here `p->id` belongs to this outer routine, so stopping by id from inside Victim has to end
    // both. Each holds a Tracked, and both must be freed to bring `alive` back to 0.
    co_await Victim(self, how, p, firstStep);
    p->log.push_back("outer ran after stop");
}

TEST_F(SceneTest, a_routine_that_stops_itself_while_running_ends_after_that_step_and_is_freed) {
    struct Case {
        const char* name;
        SelfStop how;
        bool nested;     // the stop comes from a routine the started one awaits
        bool firstStep;  // the stop comes before the first wait, inside StartRoutine
    };
    const Case cases[] = {
        {"deactivates its object", SelfStop::DeactivateObject, false, false},
        {"deactivates its object's parent", SelfStop::DeactivateParent, false, false},
        {"stops all routines of its component", SelfStop::StopAll, false, false},
        {"stops itself by id", SelfStop::StopThisOne, false, false},
        {"destroys its object", SelfStop::DestroyObject, false, false},
        {"destroys its component", SelfStop::DestroyComponent, false, false},
        {"nested, deactivates its object", SelfStop::DeactivateObject, true, false},
        {"nested, stops all routines", SelfStop::StopAll, true, false},
        {"nested, stops the started routine by id", SelfStop::StopThisOne, true, false},
        {"first step, deactivates its object", SelfStop::DeactivateObject, false, true},
        {"first step, stops all routines", SelfStop::StopAll, false, true},
        {"first step nested, deactivates its object", SelfStop::DeactivateObject, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = scene.CreateObject("Panel");
        GameObject* o = scene.CreateObject("Body", parent);
        auto* r = o->AddComponent<Recorder>("r");
        SelfStopProbe p;
        p.id = r->StartRoutine(c.nested ? NestingVictim(r, c.how, &p, c.firstStep)
                                        : Victim(r, c.how, &p, c.firstStep));
        Frames(4);
        // One "stopped" and nothing more: neither routine may go on after its next wait.
        EXPECT_EQ(p.log, (std::vector<std::string>{"stopped"}));
        EXPECT_EQ(p.alive, 0);
        scene.Destroy(parent);
        Frames(1);
    }
}

Routine Restarter(Component* self, int* alive, int* ticks, bool* restarted) {
    co_await NextFrame();
    self->StopAllRoutines();  // a panel closing: whatever ran before goes, a fresh routine takes over
    // The old routine is stopped but still in its step when the new one starts. Clearing up the
    // old one afterwards must not take the new one with it.
    self->StartRoutine(Forever(alive, ticks));
    *restarted = true;
    co_await NextFrame();
    *restarted = false;  // never reached
}

TEST_F(SceneTest, a_routine_that_restarts_its_components_routines_leaves_the_new_one_running) {
    auto* r = scene.CreateObject("Panel")->AddComponent<Recorder>("p");
    int alive = 0, ticks = 0;
    bool restarted = false;
    r->StartRoutine(Restarter(r, &alive, &ticks, &restarted));
    Frames(4);
    EXPECT_TRUE(restarted);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(ticks, 4);  // once when started, then once in each of the 3 frames after
    r->StopAllRoutines();
    EXPECT_EQ(alive, 0);
}

TEST_F(SceneTest, stopping_one_routine_by_id_leaves_the_others) {
    auto* r = scene.CreateObject("A")->AddComponent<Recorder>("a");
    int alive = 0, ticks = 0;
    RoutineId first = r->StartRoutine(Forever(&alive, &ticks));
    RoutineId second = r->StartRoutine(Forever(&alive, &ticks));
    EXPECT_NE(first, second);
    r->StopRoutine(first);
    EXPECT_EQ(alive, 1);
    Frames(2);
    EXPECT_EQ(ticks, 4);  // two first steps, then the second one twice
    r->StopRoutine(first);  // already gone: nothing happens
    int done = 0;
    // Even a wait of 0 seconds has finished after one frame, which leaves an id whose routine
    // ended by itself.
    RoutineId finished = r->StartRoutine(Wait(0.0f, &done));
    Frames(1);
    EXPECT_EQ(done, 1);
    r->StopRoutine(finished);  // finished: nothing happens
    // The stale ids must not hit the routine that is still running.
    EXPECT_EQ(alive, 1);
    r->StopRoutine(second);
    EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace tb::testing

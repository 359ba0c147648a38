#include "core/routine.h"

#include "core/time.h"

namespace tb {

void detail::WaitAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept {
    auto& p = h.promise();
    p.wait = kind;
    p.until = until;
    p.frame = Time::frameCount;
    p.condition = std::move(cond);
}

bool Routine::await_ready() noexcept {
    if (!h_) return true;
    h_.resume();  // a nested routine starts at once, like a started one
    return h_.done();
}

void Routine::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
    auto& p = parent.promise();
    p.wait = WaitKind::Child;
    p.frame = Time::frameCount;
    p.child = Release();
}

void Routine::Destroy() {
    if (h_) DestroyRoutine(std::exchange(h_, {}));
}

void DestroyRoutine(Routine::Handle h) {
    if (!h) return;
    if (h.promise().running) {
        // Stopped from inside its own step (directly or from a routine it awaits): freeing the frame now would
        // pull it from under the code that is running. The step reports it over and the scheduler frees it.
        h.promise().stopRequested = true;
        return;
    }
    if (h.promise().child) DestroyRoutine(std::exchange(h.promise().child, {}));
    h.destroy();
}

bool WaitsForEndOfFrame(Routine::Handle h) {
    while (h && h.promise().wait == WaitKind::Child) h = h.promise().child;
    return h && h.promise().wait == WaitKind::EndOfFrame;
}

namespace {

// Steps `h`, which is `root` or a routine nested in it. A stop of the root that comes from inside a nested
// routine ends the step there: the routines above it are not resumed again.
bool StepNested(Routine::Handle h, Routine::Handle root, bool endOfFramePhase) {
    if (!h || h.done()) return true;
    auto& p = h.promise();
    if (p.wait == WaitKind::Child) {
        if (!StepNested(p.child, root, endOfFramePhase)) return false;
        if (root.promise().stopRequested) return true;
        DestroyRoutine(std::exchange(p.child, {}));
        p.wait = WaitKind::None;
        h.resume();
        return h.done();
    }
    // Every wait but the end-of-frame one lasts at least until the next frame.
    bool laterFrame = Time::frameCount > p.frame;
    bool ready = false;
    switch (p.wait) {
        case WaitKind::None: ready = true; break;
        case WaitKind::NextFrame: ready = laterFrame && !endOfFramePhase; break;
        case WaitKind::Seconds: ready = laterFrame && !endOfFramePhase && Time::time >= p.until; break;
        case WaitKind::Realtime: ready = laterFrame && !endOfFramePhase && Time::unscaledTime >= p.until; break;
        case WaitKind::EndOfFrame: ready = endOfFramePhase; break;
        case WaitKind::Condition: ready = !endOfFramePhase && p.condition && p.condition(); break;
        case WaitKind::Child: break;
    }
    if (!ready) return false;
    p.wait = WaitKind::None;
    p.condition = nullptr;
    h.resume();
    return h.done();
}

}  // namespace

bool StepRoutine(Routine::Handle h, bool endOfFramePhase) {
    if (!h || h.done()) return true;
    auto& p = h.promise();
    if (p.stopRequested) return true;
    p.running = true;
    bool finished = StepNested(h, h, endOfFramePhase);
    p.running = false;
    return finished || p.stopRequested;
}

bool FirstStepRoutine(Routine::Handle h) {
    if (!h || h.done()) return true;
    auto& p = h.promise();
    p.running = true;
    h.resume();
    p.running = false;
    return h.done() || p.stopRequested;
}

detail::WaitAwaiter WaitForSeconds(float seconds) {
    return {WaitKind::Seconds, Time::time + seconds, {}};
}
detail::WaitAwaiter WaitForSecondsRealtime(float seconds) {
    return {WaitKind::Realtime, Time::unscaledTime + seconds, {}};
}
detail::WaitAwaiter WaitForEndOfFrame() { return {WaitKind::EndOfFrame, 0.0, {}}; }
detail::WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0.0, {}}; }
detail::WaitAwaiter WaitUntil(std::function<bool()> cond) { return {WaitKind::Condition, 0.0, std::move(cond)}; }
detail::WaitAwaiter WaitWhile(std::function<bool()> cond) {
    return {WaitKind::Condition, 0.0, [c = std::move(cond)] { return !c(); }};
}

}  // namespace tb

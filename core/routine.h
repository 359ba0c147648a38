#pragma once
// Timed routines: C++20 coroutines resumed by the frame loop.
//
//   Routine Flash() {
//       overlay->SetAlpha(1);
//       co_await WaitForSeconds(0.5f);       // scaled time: frozen while Time::timeScale is 0
//       co_await WaitUntil([&] { return done; });
//       co_await WaitForEndOfFrame();        // after the frame is drawn
//       co_await NextFrame();
//       co_await SubRoutine();               // runs it to its end first
//   }
//   StartRoutine(Flash());
//
// A routine runs at once up to its first wait. It stops when its component is destroyed, when
// StopRoutine/StopAllRoutines is called, or when its object is deactivated. A routine may stop itself (hide
// its own panel, stop its component's routines): the step that did so runs on to its next wait, then the
// routine is freed and never resumed again.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace tb {

enum class WaitKind : uint8_t { None, NextFrame, Seconds, Realtime, EndOfFrame, Condition, Child };

/// Names a started routine for Component::StopRoutine; the default names none.
struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const RoutineId&) const = default;
};

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0.0;
        int64_t frame = 0;  // frame in which the wait began
        std::function<bool()> condition;
        std::coroutine_handle<promise_type> child;  // owned while waiting on a nested routine
        std::coroutine_handle<> continuation;        // parent to resume when this finishes (nested)
        // Scheduler state of a started (outermost) routine.
        uint64_t id = 0;
        size_t slot = 0;             // its entry in the scene's routine list
        bool running = false;        // being resumed right now: it must not be freed under its own feet
        bool stopRequested = false;  // stopped while running; freed once the resume returns

        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Destroy(); }

    bool Valid() const { return static_cast<bool>(h_); }
    bool Done() const { return !h_ || h_.done(); }
    Handle Release() { return std::exchange(h_, {}); }

    // Awaiting a routine from another runs it as a nested step.
    bool await_ready() noexcept;
    void await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
    void await_resume() noexcept {}

private:
    void Destroy();
    Handle h_{};
};

/// Steps a routine once if its wait is over; returns true when it is over (finished, or stopped while it ran)
/// and the caller should free it. Used by the scheduler.
bool StepRoutine(Routine::Handle h, bool endOfFramePhase);
/// Resumes a routine for its first step (up to its first wait); returns true when it is over, as StepRoutine.
bool FirstStepRoutine(Routine::Handle h);
/// Frees a routine and any nested routine it waits on. A routine that is running is not freed but marked:
/// the step that runs it reports it over when it returns.
void DestroyRoutine(Routine::Handle h);
/// True if the routine (or its innermost nested routine) waits for the end of the frame.
bool WaitsForEndOfFrame(Routine::Handle h);

namespace detail {
struct WaitAwaiter {
    WaitKind kind;
    double until = 0.0;
    std::function<bool()> cond;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept;
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits `seconds` of scaled time.
detail::WaitAwaiter WaitForSeconds(float seconds);
/// Waits `seconds` of unscaled time.
detail::WaitAwaiter WaitForSecondsRealtime(float seconds);
/// Waits until the frame has been drawn.
detail::WaitAwaiter WaitForEndOfFrame();
/// Waits one frame.
detail::WaitAwaiter NextFrame();
/// Waits until `cond` returns true (checked once per frame, after the frame step).
detail::WaitAwaiter WaitUntil(std::function<bool()> cond);
/// Waits while `cond` returns true.
detail::WaitAwaiter WaitWhile(std::function<bool()> cond);

}  // namespace tb

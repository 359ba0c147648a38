/*
 * Carries out what a component asks for itself: switching on and off, timed routines and delayed
 * calls. Routines and calls are handed to the owner's Scene, so they need a component that already
 * sits on an object.
 */
#include "core/component.h"

#include "core/scene.h"
#include "core/time.h"

namespace tb {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
Scene& Component::scene() const { return owner_->scene(); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy() && !destroyed_;
}

void Component::SetEnabled(bool on) {
    // Setting the same value again raises no hook.
    if (enabled_ == on) return;
    enabled_ = on;
    if (!owner_ || owner_->isTemplate() || destroyed_) return;
    if (!owner_->activeInHierarchy()) return;
    if (on)
        scene().Activate(this);
    else if (enableRaised_) {
        // Cleared before the hook, so that code run from OnDisable already finds the pair closed.
        enableRaised_ = false;
        OnDisable();
    }
}

RoutineId Component::StartRoutine(Routine r) {
    if (!r.Valid() || !owner_ || destroyed_) return {};
    static uint64_t nextId = 0;  // main thread only
    RoutineId id{++nextId};
    Routine::Handle h = r.Release();
    h.promise().id = id.value;
    // Listed before its first step, so that a stop from inside that step finds it.
    Scene& s = scene();
    s.AddRoutine(this, h);
    // A routine that ends in its first step is freed at once; the returned id then matches
    // nothing, and StopRoutine ignores it.
    if (FirstStepRoutine(h)) s.FreeRoutine(h);
    return id;
}

void Component::StopRoutine(RoutineId id) {
    if (!id || !owner_) return;
    for (Routine::Handle h : routines_)
        if (h.promise().id == id.value) {
            scene().FreeRoutine(h);  // a running one is only marked, and freed when its step returns
            return;
        }
}

void Component::StopAllRoutines() {
    if (owner_) scene().StopRoutinesOf(this);
}

void Component::Invoke(const std::string& name, float delay, std::function<void()> fn) {
    // The -1 stands where InvokeRepeating passes its rate, marking a single call.
    scene().invokes_.push_back({this, LifeToken(), name, Time::time + delay, -1.0f, std::move(fn)});
}

void Component::InvokeRepeating(const std::string& name, float delay, float rate, std::function<void()> fn) {
    scene().invokes_.push_back({this, LifeToken(), name, Time::time + delay, rate, std::move(fn)});
}

void Component::CancelInvoke(const std::string& name) {
    // Entries are only marked, so cancelling from inside a delayed call does not shift the list.
    for (auto& e : scene().invokes_)
        if (e.owner == this && e.name == name) e.cancelled = true;
}

void Component::CancelInvoke() {
    for (auto& e : scene().invokes_)
        if (e.owner == this) e.cancelled = true;
}

bool Component::IsInvoking(const std::string& name) const {
    for (auto& e : scene().invokes_)
        if (e.owner == this && !e.cancelled && !e.life.expired() && e.name == name) return true;
    return false;
}

}  // namespace tb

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
    if (enabled_ == on) return;
    enabled_ = on;
    if (!owner_ || owner_->isTemplate() || destroyed_) return;
    if (!owner_->activeInHierarchy()) return;
    if (on)
        scene().Activate(this);
    else if (enableRaised_) {
        enableRaised_ = false;
        OnDisable();
    }
}

void Component::StartRoutine(Routine r) {
    if (!r.Valid() || !owner_ || destroyed_) return;
    Routine::Handle h = r.Release();
    h.resume();  // runs at once up to its first wait
    if (h.done()) {
        DestroyRoutine(h);
        return;
    }
    scene().routines_.push_back({this, LifeToken(), h});
}

void Component::StopAllRoutines() {
    if (owner_) scene().StopRoutinesOf(this);
}

void Component::Invoke(const std::string& name, float delay, std::function<void()> fn) {
    scene().invokes_.push_back({this, LifeToken(), name, Time::time + delay, -1.0f, std::move(fn)});
}

void Component::InvokeRepeating(const std::string& name, float delay, float rate, std::function<void()> fn) {
    scene().invokes_.push_back({this, LifeToken(), name, Time::time + delay, rate, std::move(fn)});
}

void Component::CancelInvoke(const std::string& name) {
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

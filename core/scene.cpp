#include "core/scene.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "core/time.h"

namespace tb {

Scene::Scene() = default;

Scene::~Scene() {
    DestroyEverything();
    templates_.clear();
}

// ------------------------------------------------------------------------------------------------ objects

void Scene::Register(GameObject* o) {
    o->inScene_ = true;
    objects_.push_back(o);
    alive_.insert(o);
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent, bool active) {
    auto obj = std::make_unique<GameObject>(this, std::move(name));
    GameObject* o = obj.get();
    o->activeSelf_ = active;
    if (parent && parent->isTemplate_) {
        // A child of a template is part of the template.
        o->isTemplate_ = true;
        o->parent_ = parent;
        parent->children_.push_back(o);
        owned_.push_back(std::move(obj));
        return o;
    }
    owned_.push_back(std::move(obj));
    Register(o);
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(o);
    }
    o->activeInHierarchy_ = active && (!parent || parent->activeInHierarchy_);
    return o;
}

GameObject* Scene::CreateTemplate(const std::string& path, std::string name) {
    if (name.empty()) {
        size_t slash = path.rfind('/');
        name = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    auto obj = std::make_unique<GameObject>(this, std::move(name));
    obj->isTemplate_ = true;
    GameObject* raw = obj.get();
    templates_[path] = std::move(obj);
    return raw;
}

GameObject* Scene::LoadTemplate(std::string_view path) const {
    auto it = templates_.find(path);
    return it == templates_.end() ? nullptr : it->second.get();
}

GameObject* Scene::CloneTree(const GameObject& src, GameObject* parent, CloneMap& map) {
    auto obj = std::make_unique<GameObject>(this, src.name_);
    GameObject* o = obj.get();
    owned_.push_back(std::move(obj));
    o->tag_ = src.tag_;
    o->layer_ = src.layer_;
    o->activeSelf_ = src.activeSelf_;
    o->transform_.localPosition_ = src.transform_.localPosition_;
    o->transform_.localRotation_ = src.transform_.localRotation_;
    o->transform_.localScale_ = src.transform_.localScale_;
    o->parent_ = parent;
    if (parent) parent->children_.push_back(o);
    Register(o);
    map.objects_[&src] = o;
    for (auto& c : src.components_) {
        if (c->destroyed_) continue;
        auto copy = c->Clone();
        copy->owner_ = o;
        map.components_[c.get()] = copy.get();
        o->components_.push_back(std::move(copy));
    }
    for (auto* ch : src.children_)
        if (!ch->destroyed_) CloneTree(*ch, o, map);
    return o;
}

GameObject* Scene::Instantiate(const GameObject& original, GameObject* parent, bool worldPositionStays) {
    CloneMap map;
    GameObject* o = CloneTree(original, nullptr, map);
    o->name_ = original.name_ + "(Clone)";
    if (parent) {
        if (worldPositionStays && !original.isTemplate_) {
            Vec3 wp = original.transform_.position();
            Quat wr = original.transform_.rotation();
            o->parent_ = parent;
            parent->children_.push_back(o);
            o->transform_.SetPosition(wp);
            o->transform_.SetRotation(wr);
        } else {
            o->parent_ = parent;
            parent->children_.push_back(o);
        }
    } else if (!original.isTemplate_) {
        // A root copy of a child keeps where the original stands in the world.
        o->transform_.localPosition_ = original.transform_.position();
        o->transform_.localRotation_ = original.transform_.rotation();
        o->transform_.localScale_ = original.transform_.lossyScale();
    }
    // Point copied references into the copy, then bring the copy to life top-down.
    std::vector<GameObject*> stack{o};
    std::vector<GameObject*> order;
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        order.push_back(g);
        for (auto it = g->children_.rbegin(); it != g->children_.rend(); ++it) stack.push_back(*it);
    }
    for (auto* g : order)
        for (auto& c : g->components_) ComponentHooks::Remap(*c, map);
    for (auto* g : order) {
        for (auto& c : g->components_) components_.push_back(c.get());
    }
    bool active = o->activeSelf_ && (!parent || parent->activeInHierarchy_);
    o->activeInHierarchy_ = false;
    for (auto* g : order) g->activeInHierarchy_ = false;
    if (active) o->SetActiveInHierarchy(true);
    return o;
}

GameObject* Scene::Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                               GameObject* parent) {
    // Place before activation so that creation hooks see the final pose.
    bool wasActive = original.activeSelf_;
    auto& orig = const_cast<GameObject&>(original);
    orig.activeSelf_ = false;
    GameObject* o = Instantiate(original, parent, false);
    orig.activeSelf_ = wasActive;
    o->activeSelf_ = wasActive;
    o->transform_.SetPosition(position);
    o->transform_.SetRotation(rotation);
    bool active = wasActive && (!parent || parent->activeInHierarchy_);
    if (active) o->SetActiveInHierarchy(true);
    return o;
}

void Scene::ComponentAttached(Component* c) {
    components_.push_back(c);
    GameObject& o = *c->owner_;
    if (o.activeInHierarchy_ && !o.destroyed_) Activate(c);
}

void Scene::Activate(Component* c) {
    if (!c->awoken_) {
        c->awoken_ = true;
        ComponentHooks::Awake(*c);
        if (c->destroyed_ || !c->owner_->activeInHierarchy_) return;
    }
    if (c->enabled_ && !c->enableRaised_) {
        c->enableRaised_ = true;
        ComponentHooks::OnEnable(*c);
        QueueStart(c);
    }
}

void Scene::Deactivate(Component* c) {
    if (c->enableRaised_) {
        c->enableRaised_ = false;
        ComponentHooks::OnDisable(*c);
    }
    // Routines stop with their object; delayed calls go on.
    StopRoutinesOf(c);
}

void Scene::QueueStart(Component* c) {
    if (c->started_ || c->startQueued_) return;
    c->startQueued_ = true;
    pendingStart_.push_back(c);
}

void Scene::RunPendingStarts() {
    // Starts may create objects whose starts are queued in turn; those run in this same pass.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c) continue;
        c->startQueued_ = false;
        if (c->destroyed_ || c->started_) continue;
        if (!c->isActiveAndEnabled()) continue;  // queued again when next enabled
        c->started_ = true;
        ComponentHooks::Start(*c);
    }
    pendingStart_.clear();
}

void Scene::Destroy(GameObject* obj, float delay) {
    if (!obj || obj->isTemplate_ || obj->destroyed_) return;
    if (delay > 0.0f) {
        delayedDestroys_.push_back({obj->LifeToken(), obj, nullptr, Time::time + delay});
        return;
    }
    MarkDestroyed(obj);
    destroyQueue_.push_back(obj);
}

void Scene::Destroy(Component* c, float delay) {
    if (!c || c->destroyed_ || !c->owner_ || c->owner_->isTemplate_) return;
    if (delay > 0.0f) {
        delayedDestroys_.push_back({c->LifeToken(), nullptr, c, Time::time + delay});
        return;
    }
    c->destroyed_ = true;
    componentDestroyQueue_.push_back({c, c->LifeToken()});
}

void Scene::MarkDestroyed(GameObject* o) {
    o->destroyed_ = true;
    for (auto* ch : o->children_) MarkDestroyed(ch);
}

void Scene::StopRoutinesOf(Component* c) {
    for (auto& r : routines_)
        if (r.owner == c && r.handle) {
            DestroyRoutine(r.handle);
            r.handle = {};
        }
}

void Scene::FreeObject(GameObject* o) {
    // Children first, then the object itself.
    std::vector<GameObject*> kids = o->children_;
    for (auto* ch : kids) FreeObject(ch);
    for (auto& c : o->components_) {
        if (c->enableRaised_) {
            c->enableRaised_ = false;
            ComponentHooks::OnDisable(*c);
        }
    }
    for (auto& c : o->components_) {
        c->destroyed_ = true;
        if (c->awoken_) ComponentHooks::OnDestroy(*c);
        StopRoutinesOf(c.get());
    }
    for (auto& s : systems_) s->ObjectFreed(*o);
    if (o->parent_) {
        auto& sib = o->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
        o->parent_ = nullptr;
    }
    for (auto& c : o->components_) {
        auto it = std::find(components_.begin(), components_.end(), c.get());
        if (it != components_.end()) *it = nullptr;
        for (auto& p : pendingStart_)
            if (p == c.get()) p = nullptr;
    }
    componentsDirty_ = true;
    o->inScene_ = false;
    alive_.erase(o);
    auto oit = std::find(objects_.begin(), objects_.end(), o);
    if (oit != objects_.end()) objects_.erase(oit);
    auto it = std::find_if(owned_.begin(), owned_.end(), [o](auto& p) { return p.get() == o; });
    if (it != owned_.end()) {
        // Keep the order cheap: swap with the last.
        std::iter_swap(it, owned_.end() - 1);
        owned_.pop_back();
    }
}

void Scene::ProcessDestruction() {
    // Components destroyed on their own.
    while (!componentDestroyQueue_.empty()) {
        auto queue = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& [c, life] : queue) {
            if (life.expired()) continue;  // went with its object already
            GameObject* o = c->owner_;
            if (!o || o->destroyed_) continue;  // goes with its object
            if (c->enableRaised_) {
                c->enableRaised_ = false;
                ComponentHooks::OnDisable(*c);
            }
            if (c->awoken_) ComponentHooks::OnDestroy(*c);
            StopRoutinesOf(c);
            auto it = std::find(components_.begin(), components_.end(), c);
            if (it != components_.end()) *it = nullptr;
            for (auto& p : pendingStart_)
                if (p == c) p = nullptr;
            componentsDirty_ = true;
            auto& list = o->components_;
            // Captured by copy: clang 14 (the fuzz build) cannot capture a structured binding.
            list.erase(std::remove_if(list.begin(), list.end(), [gone = c](auto& p) { return p.get() == gone; }),
                       list.end());
        }
    }
    // Objects: OnDestroy hooks may destroy more, so loop until nothing is left.
    while (!destroyQueue_.empty()) {
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        // Pick the roots to free before freeing any: a queued object may also sit in the queue below an ancestor
        // or twice, or have been freed already with an earlier subtree.
        std::vector<GameObject*> roots;
        for (GameObject* o : queue) {
            if (!alive_.count(o) || std::find(roots.begin(), roots.end(), o) != roots.end()) continue;
            bool ancestorQueued = false;
            for (auto* p = o->parent_; p && !ancestorQueued; p = p->parent_)
                ancestorQueued = std::find(queue.begin(), queue.end(), p) != queue.end();
            if (!ancestorQueued) roots.push_back(o);
        }
        for (GameObject* o : roots)
            if (alive_.count(o)) FreeObject(o);
    }
    if (componentsDirty_) {
        components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
        routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& r) { return !r.handle; }),
                        routines_.end());
        componentsDirty_ = false;
    }
}

void Scene::DestroyEverything() {
    for (auto* o : objects_)
        if (!o->parent_) {
            MarkDestroyed(o);
            destroyQueue_.push_back(o);
        }
    for (int guard = 0; guard < 8 && !destroyQueue_.empty(); ++guard) {
        ProcessDestruction();
        for (auto* o : objects_)
            if (!o->parent_) {
                MarkDestroyed(o);
                destroyQueue_.push_back(o);
            }
    }
    for (auto& r : routines_)
        if (r.handle) DestroyRoutine(r.handle);
    routines_.clear();
    invokes_.clear();
    delayedDestroys_.clear();
    pendingStart_.clear();
    components_.clear();
}

// ------------------------------------------------------------------------------------------------- finds

GameObject* Scene::Find(std::string_view name) const {
    // A path ("Canvas/Panel") is looked up below the root of that name.
    size_t slash = name.find('/');
    std::string_view head = name.substr(0, slash);
    for (auto* o : objects_) {
        if (o->destroyed_ || !o->activeInHierarchy_) continue;
        if (slash == std::string_view::npos) {
            if (o->name_ == name) return o;
        } else if (!o->parent_ && o->name_ == head) {
            if (auto* f = o->FindChild(name.substr(slash + 1)); f && f->activeInHierarchy_) return f;
        }
    }
    return nullptr;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
    for (auto* o : objects_)
        if (!o->destroyed_ && o->activeInHierarchy_ && o->tag_ == tag) return o;
    return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto* o : objects_)
        if (!o->destroyed_ && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o);
    return out;
}

// ------------------------------------------------------------------------------------------------ scenes

void Scene::SetSceneBuilder(int index, std::function<void(Scene&)> builder) { builders_[index] = std::move(builder); }

void Scene::LoadSceneNow(int index) {
    DestroyEverything();
    for (auto& s : systems_) s->SceneUnloaded();
    templates_.clear();
    Time::timeSinceLevelLoad = 0.0;
    fixedAccumulator_ = 0.0;
    sceneIndex_ = index;
    for (auto& h : loadHooks_) h();
    auto it = builders_.find(index);
    if (it != builders_.end()) {
        building_ = true;
        it->second(*this);
        building_ = false;
    }
}

void Scene::LoadScene(int index) { pendingLoad_ = index; }

void Scene::RemoveSystem(EngineSystem* s) {
    systems_.erase(std::remove_if(systems_.begin(), systems_.end(), [s](auto& p) { return p.get() == s; }),
                   systems_.end());
}

// -------------------------------------------------------------------------------------------- frame loop

void Scene::RunRoutines(bool endOfFrame) {
    // Routines started while stepping are appended and wait for their own next step.
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& e = routines_[i];
        if (!e.handle) continue;
        if (e.life.expired() || e.owner->destroyed_) {
            DestroyRoutine(e.handle);
            routines_[i].handle = {};
            continue;
        }
        if (endOfFrame != WaitsForEndOfFrame(e.handle)) continue;
        Routine::Handle h = e.handle;
        bool done = StepRoutine(h, endOfFrame);
        // `e` may dangle: the step may have started routines (vector grew) or stopped this one.
        if (i < routines_.size() && routines_[i].handle == h && done) {
            DestroyRoutine(h);
            routines_[i].handle = {};
        }
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& r) { return !r.handle; }),
                    routines_.end());
}

void Scene::RunInvokes() {
    size_t n = invokes_.size();
    for (size_t i = 0; i < n; ++i) {
        if (invokes_[i].cancelled || invokes_[i].life.expired()) {
            invokes_[i].cancelled = true;
            continue;
        }
        if (Time::time < invokes_[i].at) continue;
        std::function<void()> fn = invokes_[i].fn;  // the call may add invokes (and reallocate)
        if (invokes_[i].rate < 0.0f)
            invokes_[i].cancelled = true;
        else
            invokes_[i].at += std::max(invokes_[i].rate, 1e-4f);
        fn();
    }
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](auto& e) { return e.cancelled; }),
                   invokes_.end());
}

void Scene::Frame(float unscaled) {
    Time::frameCount += 1;
    Time::unscaledDeltaTime = unscaled;
    Time::unscaledTime += unscaled;
    float dt = std::min(unscaled, Time::maximumDeltaTime) * Time::timeScale;
    Time::deltaTime = dt;

    for (auto& s : systems_) s->BeginFrame();
    RunPendingStarts();

    // Fixed steps catch up with scaled time: 0 to n per frame.
    fixedAccumulator_ += dt;
    double fixedTimeBase = Time::time;
    int steps = 0;
    while (Time::fixedDeltaTime > 0.0f && fixedAccumulator_ >= Time::fixedDeltaTime - 1e-7) {
        fixedAccumulator_ -= Time::fixedDeltaTime;
        Time::inFixedStep = true;
        Time::deltaTime = Time::fixedDeltaTime;
        ++steps;
        size_t n = components_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = components_[i];
            if (c && c->started_ && c->isActiveAndEnabled() && !c->owner_->destroyed_) ComponentHooks::FixedUpdate(*c);
        }
        for (auto& s : systems_) s->FixedStep(Time::fixedDeltaTime);
        Time::inFixedStep = false;
        RunPendingStarts();
    }
    (void)fixedTimeBase;
    Time::deltaTime = dt;
    Time::time += dt;
    Time::timeSinceLevelLoad += dt;

    RunPendingStarts();
    {
        size_t n = components_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = components_[i];
            if (c && c->started_ && c->isActiveAndEnabled() && !c->owner_->destroyed_) ComponentHooks::Update(*c);
        }
    }
    RunInvokes();
    RunRoutines(false);
    for (auto& s : systems_) s->AfterUpdate();
    {
        size_t n = components_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = components_[i];
            if (c && c->started_ && c->isActiveAndEnabled() && !c->owner_->destroyed_) ComponentHooks::LateUpdate(*c);
        }
    }
    for (auto& s : systems_) s->Render();
    RunRoutines(true);

    // Delayed destruction falls due in scaled time.
    for (auto& d : delayedDestroys_) {
        if (d.life.expired() || Time::time < d.at) continue;
        if (d.obj)
            Destroy(d.obj);
        else
            Destroy(d.comp);
        d.life.reset();
    }
    delayedDestroys_.erase(
        std::remove_if(delayedDestroys_.begin(), delayedDestroys_.end(), [](auto& d) { return d.life.expired(); }),
        delayedDestroys_.end());
    ProcessDestruction();

    if (pendingLoad_ >= 0) {
        int idx = pendingLoad_;
        pendingLoad_ = -1;
        LoadSceneNow(idx);
    }
    for (auto& s : systems_) s->EndFrame();
}

void Scene::Pause(bool paused) {
    std::vector<Component*> comps = components_;
    for (auto* c : comps)
        if (c && c->isActiveAndEnabled() && c->awoken_) ComponentHooks::Pause(*c, paused);
    for (auto& s : systems_) s->ApplicationPause(paused);
}

void Scene::Quit() {
    std::vector<Component*> comps = components_;
    for (auto* c : comps)
        if (c && !c->destroyed_ && c->awoken_ && c->owner_->activeInHierarchy_) ComponentHooks::Quit(*c);
    DestroyEverything();
}

}  // namespace tb

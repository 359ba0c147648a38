#pragma once
// Component: one behaviour on a scene object, called by the engine at fixed moments.
//
// Frame order (see Scene::Frame): pending first-frame hooks, fixed steps (OnFixedUpdate, then physics and its
// trigger/contact events), OnUpdate, timed routines and delayed calls, animation and navigation, OnLateUpdate,
// drawing, end-of-frame routines, destruction.
//
// Every concrete component starts its body with TB_COMPONENT(ClassName) so that objects can be copied.
// A copy is made with the class's copy constructor; a component whose fields point into its own object's
// hierarchy overrides RemapReferences so that the copy points into the copy.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "core/routine.h"

namespace tb {

class GameObject;
class Transform;
class Scene;
class Collider;
struct Collision;
class CloneMap;

class Component : public Lifetime {
public:
    Component() = default;
    Component(const Component& o) : Lifetime(o), enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    virtual std::unique_ptr<Component> Clone() const = 0;
    virtual const char* TypeName() const = 0;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Scene& scene() const;

    bool enabled() const { return enabled_; }
    /// Enabling or disabling raises OnEnable/OnDisable while the object is active.
    void SetEnabled(bool on);
    /// Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }

    /// Starts a timed routine; it runs at once up to its first wait. The id names it for StopRoutine.
    RoutineId StartRoutine(Routine r);
    /// Stops one routine of this component (nothing happens once it has finished). A routine may stop itself.
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    /// Calls `fn` after `delay` seconds of scaled time under `name`.
    void Invoke(const std::string& name, float delay, std::function<void()> fn);
    /// Calls `fn` after `delay` seconds and then every `rate` seconds.
    void InvokeRepeating(const std::string& name, float delay, float rate, std::function<void()> fn);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

    // Convenience look-ups on the own object.
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

protected:
    // Engine moments, in the order the engine calls them.
    virtual void Awake() {}          // creation (first activation for objects created inactive)
    virtual void OnEnable() {}
    virtual void Start() {}          // once before the component's first frame
    // The frame hooks' own bodies mark the component, so that the frame loop stops calling a hook its class does
    // not have: a raft's structures have thousands of components, most of them without any.
    virtual void FixedUpdate() { idle_ |= kIdleFixedUpdate; }  // every physics step (0.02 s of scaled time)
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}  // a solid contact stopped touching
    virtual void Update() { idle_ |= kIdleUpdate; }  // every frame
    virtual void LateUpdate() { idle_ |= kIdleLateUpdate; }  // after every frame's updates
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnTransformParentChanged() {}
    /// Points references into the original's hierarchy at the copy's objects.
    virtual void RemapReferences(const CloneMap&) {}

private:
    friend class GameObject;
    friend class Scene;
    friend class ComponentHooks;

    static constexpr size_t kNoSlot = static_cast<size_t>(-1);
    GameObject* owner_ = nullptr;
    std::vector<Routine::Handle> routines_;  // its started routines that have not finished
    size_t sceneSlot_ = kNoSlot;             // index in the scene's live-component list
    size_t startSlot_ = kNoSlot;             // index in the scene's pending-start list while startQueued_
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enableRaised_ = false;  // OnEnable raised and not yet matched by OnDisable
    bool destroyed_ = false;
    static constexpr unsigned char kIdleFixedUpdate = 1, kIdleUpdate = 2, kIdleLateUpdate = 4;
    unsigned char idle_ = 0;  // frame hooks found to be the base's (nothing to do), never copied
};

/// Declares the copy and type-name hooks of a concrete component.
#define TB_COMPONENT(T)                                                                              \
public:                                                                                              \
    std::unique_ptr<::tb::Component> Clone() const override { return std::make_unique<T>(*this); }   \
    const char* TypeName() const override { return #T; }                                           \
                                                                                                     \
private:

// Engine hooks are protected in components; the engine and the physics backend call them through this door.
class ComponentHooks {
public:
    static void Awake(Component& c) { c.Awake(); }
    static void OnEnable(Component& c) { c.OnEnable(); }
    static void Start(Component& c) { c.Start(); }
    static void FixedUpdate(Component& c) { c.FixedUpdate(); }
    static void TriggerEnter(Component& c, Collider& o) { c.OnTriggerEnter(o); }
    static void TriggerExit(Component& c, Collider& o) { c.OnTriggerExit(o); }
    static void CollisionEnter(Component& c, const Collision& o) { c.OnCollisionEnter(o); }
    static void CollisionExit(Component& c, const Collision& o) { c.OnCollisionExit(o); }
    static void Update(Component& c) { c.Update(); }
    static void LateUpdate(Component& c) { c.LateUpdate(); }
    static void OnDisable(Component& c) { c.OnDisable(); }
    static void OnDestroy(Component& c) { c.OnDestroy(); }
    static void Pause(Component& c, bool p) { c.OnApplicationPause(p); }
    static void Quit(Component& c) { c.OnApplicationQuit(); }
    static void ParentChanged(Component& c) { c.OnTransformParentChanged(); }
    static void Remap(Component& c, const CloneMap& m) { c.RemapReferences(m); }
};

}  // namespace tb

#include "core/game_object.h"

namespace tb {
template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}
}  // namespace tb

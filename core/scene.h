#pragma once
// The scene: owns every object, runs the frame loop, copies templates, destroys at the end of the frame, and
// reloads scene 0. Engine services (physics, rendering, audio, interface...) plug in as EngineSystems.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/component.h"
#include "core/game_object.h"

namespace tb {

/// A backend stepped by the frame loop at its fixed moments. Systems outlive scene loads.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    /// Start of the frame, before any component runs (input is read here).
    virtual void BeginFrame() {}
    /// After the components' FixedUpdate of one physics step (physics simulates and raises its events here).
    virtual void FixedStep(float /*dt*/) {}
    /// After OnUpdate and the routines, before OnLateUpdate (animation, navigation).
    virtual void AfterUpdate() {}
    /// After OnLateUpdate: draw the frame.
    virtual void Render() {}
    /// After end-of-frame routines and destruction.
    virtual void EndFrame() {}
    /// Every object of the scene has been destroyed; the next scene is about to be built.
    virtual void SceneUnloaded() {}
    /// An object is about to be freed (its components' OnDestroy has run).
    virtual void ObjectFreed(GameObject&) {}
    virtual void ApplicationPause(bool /*paused*/) {}
};

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Objects.
    /// Creates a live object (optionally inactive); components added later get their creation hook at once.
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr, bool active = true);
    /// Creates a template under a resource path ("FloatItems/Wood"); it never runs hooks. Replaces an older one.
    GameObject* CreateTemplate(const std::string& path, std::string name = {});
    /// The template registered under `path`, or null.
    GameObject* LoadTemplate(std::string_view path) const;
    /// Copies an object or template with its children and components; named with "(Clone)".
    GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr, bool worldPositionStays = false);
    GameObject* Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                            GameObject* parent = nullptr);
    /// Destroys at the end of this frame, or once `delay` seconds of scaled time have passed.
    void Destroy(GameObject* obj, float delay = 0.0f);
    void Destroy(Component* c, float delay = 0.0f);

    /// True while the whole scene is being destroyed (a scene load or the end): an OnDestroy that would change
    /// other objects (release what stood on a broken floor) has nothing left to change.
    bool tearingDown() const { return tearingDown_; }

    // Finds (active objects only, as the game expects).
    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto* o : objects_)
            if (o && !o->destroyed_ && (includeInactive || o->activeInHierarchy_))
                if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto* o : objects_)
            if (o && !o->destroyed_ && (includeInactive || o->activeInHierarchy_))
                for (auto* t : o->GetComponents<T>()) out.push_back(t);
        return out;
    }
    /// Live objects in creation order (roots and children).
    const std::vector<GameObject*>& objects() const;

    // Scenes.
    /// The builder that assembles scene `index` from the authored data.
    void SetSceneBuilder(int index, std::function<void(Scene&)> builder);
    /// Builds scene `index` now (first load). Not inside Frame: use LoadScene there.
    void LoadSceneNow(int index);
    /// Reloads at the end of this frame: every object destroyed, the builder runs again.
    void LoadScene(int index);
    int sceneIndex() const { return sceneIndex_; }
    /// Runs `fn` on every scene load, before the builder (owners of class-wide fields reset them here).
    void OnSceneLoad(std::function<void()> fn) { loadHooks_.push_back(std::move(fn)); }

    // Frame loop. While a frame runs, the scene may not be torn down or lose a system (Debug builds assert).
    /// Runs one frame of `unscaledSeconds` real time.
    void Frame(float unscaledSeconds);
    /// Raises OnApplicationPause on every active component.
    void Pause(bool paused);
    /// Raises OnApplicationQuit on every component, then destroys every object. Not inside Frame.
    void Quit();

    // Systems.
    /// Adds a system; one added during a frame joins the rest of that frame.
    template <class S>
    S* AddSystem(std::unique_ptr<S> s) {
        S* raw = s.get();
        systems_.push_back(std::move(s));
        return raw;
    }
    /// The first system of type S (or implementing interface S), or null.
    template <class S>
    S* GetSystem() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<S*>(s.get())) return t;
        return nullptr;
    }
    /// Removes a system between scenes: not inside Frame, and only while no component is live (components
    /// keep the system they found).
    void RemoveSystem(EngineSystem* s);

private:
    friend class GameObject;
    friend class Component;

    struct RoutineEntry {
        Component* owner;
        std::weak_ptr<void> life;
        Routine::Handle handle;
    };
    struct InvokeEntry {
        Component* owner;
        std::weak_ptr<void> life;
        std::string name;
        double at;
        float rate;  // < 0: once
        std::function<void()> fn;
        bool cancelled = false;
    };
    struct DelayedDestroy {
        std::weak_ptr<void> life;
        GameObject* obj;
        Component* comp;
        double at;
    };

    void Register(GameObject* o);
    void Own(std::unique_ptr<GameObject> obj);
    void RegisterComponent(Component* c);
    void UnregisterComponent(Component* c);
    void ComponentAttached(Component* c);
    void Activate(Component* c);
    void Deactivate(Component* c);
    void QueueStart(Component* c);
    void RunPendingStarts();
    void AddRoutine(Component* owner, Routine::Handle h);
    void FreeRoutine(Routine::Handle h);
    void RunRoutines(bool endOfFrame);
    void RunInvokes();
    void MarkDestroyed(GameObject* o);
    void QueueDestroy(GameObject* o);
    void ProcessDestruction();
    void CollectDying(GameObject* root, bool runHooks);
    void RunDestroyHooks(GameObject* o, bool runHooks);
    void FreeDying(bool runHooks);
    bool CoveredByQueuedAncestor(GameObject* o, uint32_t mark);
    void DestroyEverything();
    void FreeTemplate(GameObject* root);
    void ClearTemplates();
    void StopRoutinesOf(Component* c);
    void LoadNow(int index);
    void CompactObjects() const;
    void CompactComponents();
    void CompactRoutines();
    GameObject* CloneTree(const GameObject& src, GameObject* parent, CloneMap& map);

    // Lists in creation order keep null holes where something was freed: freeing is O(1) and the holes are
    // squeezed out once at the end of a destruction pass (or when objects() is read), never one by one.
    mutable std::vector<GameObject*> objects_;           // live objects, creation order
    mutable bool objectHoles_ = false;
    std::vector<std::unique_ptr<GameObject>> owned_;     // every object, live and template, in no order
    std::map<std::string, GameObject*, std::less<>> templates_;  // roots of templates (owned in owned_)
    std::vector<Component*> components_;                 // live components, creation order
    bool componentHoles_ = false;
    std::vector<Component*> pendingStart_;
    std::vector<RoutineEntry> routines_;
    bool routineHoles_ = false;
    std::vector<InvokeEntry> invokes_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<GameObject*> destroyQueue_;              // null where a queued object was freed already
    std::vector<std::pair<Component*, std::weak_ptr<void>>> componentDestroyQueue_;
    std::vector<GameObject*> dying_;                     // objects of the destruction pass under way
    std::vector<GameObject*> scratch_;
    uint32_t destroyMark_ = 0;
    size_t liveObjects_ = 0;
    uint64_t objectsMade_ = 0;
    std::map<int, std::function<void(Scene&)>> builders_;
    std::vector<std::function<void()>> loadHooks_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    int sceneIndex_ = -1;
    int pendingLoad_ = -1;
    double fixedAccumulator_ = 0.0;
    bool building_ = false;
    bool inFrame_ = false;
    bool tearingDown_ = false;
};

}  // namespace tb

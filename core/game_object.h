#pragma once
// Scene objects: name, tag, layer, active flag, hierarchy, transform and components.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/math.h"
#include "core/ref.h"

namespace tb {

class Component;
class GameObject;
class Scene;

/// Position, rotation and scale of an object relative to its parent, with world-space views.
class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}

    GameObject& gameObject() const { return *owner_; }
    Transform* parent() const;

    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const Vec3& degrees);

    Vec3 position() const;
    Quat rotation() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    Vec3 eulerAngles() const;
    void SetEulerAngles(const Vec3& degrees);
    /// World scale ignoring skew.
    Vec3 lossyScale() const;
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    Vec3 TransformDirection(const Vec3& d) const;
    Vec3 InverseTransformDirection(const Vec3& d) const;

    /// Moves in world space (or local axes when `local`).
    void Translate(const Vec3& delta, bool local = false);
    /// Turns by Euler degrees about the local axes (or world axes when `!local`).
    void Rotate(const Vec3& degrees, bool local = true);
    void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void LookAt(const Vec3& target, const Vec3& up = math::kUp);

    /// Bumped on every change of this transform or of any ancestor; backends compare it to resync.
    uint64_t version() const;

private:
    friend class GameObject;
    friend class Scene;
    // The world pose is cached: raft structures are deep hierarchies read many times a frame. A change of the
    // local pose or of the parent marks this transform and every descendant stale; a read refreshes the chain
    // from the topmost stale ancestor down. Stale here implies stale below, so marking stops at a stale one.
    void MarkDirty();
    void Refresh() const;

    GameObject* owner_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1.0f};
    uint64_t localVersion_ = 1;
    mutable bool dirty_ = true;
    mutable bool inverseValid_ = false;
    mutable uint64_t worldVersion_ = 0;
    mutable Vec3 worldPosition_{0.0f};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Vec3 lossyScale_{1.0f};
    mutable Mat4 localToWorld_{1.0f};
    mutable Mat4 worldToLocal_{1.0f};
};

class GameObject : public Lifetime {
public:
    GameObject(Scene* scene, std::string name);
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    Scene& scene() const { return *scene_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Activating raises the creation hook (first time) and OnEnable; deactivating raises OnDisable.
    void SetActive(bool on);
    /// Marked for destruction at the end of this frame.
    bool destroyed() const { return destroyed_; }
    /// Template objects (registered under a resource path) never run hooks; copies of them do.
    bool isTemplate() const { return isTemplate_; }

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject* GetChild(int i) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int i);
    /// Re-parents; with `worldPositionStays` the world position, rotation and scale are kept.
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    /// Finds a descendant by a path of names ("Panel/Slot 3"), inactive ones included.
    GameObject* FindChild(std::string_view path) const;
    /// The topmost ancestor (this when it has no parent).
    GameObject* root();
    bool IsChildOf(const GameObject* ancestor) const;

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    /// Adds a component after `init` has set its fields, so that its creation hook sees them (as authored
    /// values are set before an object comes to life).
    template <class T, class Init>
    T* AddConfigured(Init&& init) {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        init(*raw);
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsGone(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsGone(c.get())) out.push_back(t);
        return out;
    }
    /// Depth first, this object first; inactive objects are skipped unless asked for.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    friend class Transform;
    friend class Component;

    void Attach(std::unique_ptr<Component> c);
    static bool IsGone(const Component* c);
    void SetActiveInHierarchy(bool on);
    void BumpVersion();
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return;
        for (auto* t : GetComponents<T>()) out.push_back(t);
        for (auto* ch : children_) ch->CollectInChildren<T>(out, includeInactive);
    }

    // Bookkeeping of the scene, so that freeing an object costs the same at any scene size.
    static constexpr size_t kNoSlot = static_cast<size_t>(-1);
    size_t objectSlot_ = kNoSlot;  // index in the scene's live-object list
    size_t ownedSlot_ = kNoSlot;   // index in the scene's owning list
    size_t queueSlot_ = kNoSlot;   // index in the scene's destroy queue
    uint32_t queuedMark_ = 0;      // marks of the destruction pass that handles this object
    uint32_t coverMark_ = 0;
    uint32_t rootMark_ = 0;
    bool covered_ = false;         // an ancestor is queued in the same pass
    bool freeing_ = false;         // its destroy hooks have run; freed at the end of the pass
    bool childrenStale_ = false;   // holds freed children that are yet to be taken out

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    bool isTemplate_ = false;
    bool inScene_ = false;  // registered with the scene's object list
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_;
    uint64_t hierarchyVersion_ = 0;
};

/// Maps objects and components of an original to those of its copy while an object is copied.
class CloneMap {
public:
    GameObject* Map(const GameObject* o) const;
    Component* Map(const Component* c) const;
    template <class T>
    void Remap(Ref<T>& r) const {
        if (T* p = r.get()) {
            if constexpr (std::is_base_of_v<GameObject, T>)
                r = static_cast<T*>(Map(static_cast<const GameObject*>(p)));
            else
                r = static_cast<T*>(Map(static_cast<const Component*>(p)));
        }
    }
    template <class T>
    void Remap(T*& p) const {
        if (!p) return;
        if constexpr (std::is_base_of_v<GameObject, T>)
            p = static_cast<T*>(Map(static_cast<const GameObject*>(p)));
        else
            p = static_cast<T*>(Map(static_cast<const Component*>(p)));
    }

private:
    friend class Scene;
    std::unordered_map<const GameObject*, GameObject*> objects_;
    std::unordered_map<const Component*, Component*> components_;
};

/// The name of an object's template: the part before the first "(" ("Wood(Clone)" -> "Wood").
std::string TemplateName(std::string_view objectName);

}  // namespace tb

/*
 * Keeps the object tree, the cached world poses and the active state in step. A change of local
 * pose or parent takes a fresh version number and marks the subtree stale; the next world read
 * recomputes what it needs from the topmost stale ancestor down. World setters convert to local
 * values through the parent and then use the local setters, so they get the same marking. Active
 * state is held twice, as the object's own flag and as the effective one that also counts its
 * ancestors. A change of the effective flag walks down the subtree and tells the scene which
 * components to activate or deactivate.
 */
#include "core/game_object.h"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "core/component.h"
#include "core/scene.h"

namespace tb {
namespace {
// One counter serves all objects, so versions of different objects can be compared and the largest
// is the latest change. The first value handed out is 2, above the starting versions of a new
// transform and object.
uint64_t NextVersion() {
    static uint64_t counter = 1;  // main thread only
    return ++counter;
}
}  // namespace

// ---------------------------------------------------------------------------------------------- Transform

Transform* Transform::parent() const { return owner_->parent_ ? &owner_->parent_->transform_ : nullptr; }

void Transform::MarkDirty() {
    if (dirty_) return;  // its descendants are stale already
    dirty_ = true;
    for (auto* ch : owner_->children_) ch->transform_.MarkDirty();
}

// Const because it only fills the mutable cache; the local values are not touched.
void Transform::Refresh() const {
    if (!dirty_) return;
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.0f), localScale_);
    uint64_t v = std::max(localVersion_, owner_->hierarchyVersion_);
    if (const Transform* p = parent()) {
        // The parent must be current before its matrix is used. This recursion also keeps the rule
        // that nothing below a stale transform is clean.
        p->Refresh();
        localToWorld_ = p->localToWorld_ * local;
        worldPosition_ = Vec3(p->localToWorld_ * Vec4(localPosition_, 1.0f));
        // Rotation is combined from quaternions rather than read from the matrix, which may hold
        // skew when a scaled parent has a turned child.
        worldRotation_ = glm::normalize(p->worldRotation_ * localRotation_);
        lossyScale_ = p->lossyScale_ * localScale_;
        // Taking the parent's version as well makes an ancestor's move show up here, although
        // nothing local changed.
        worldVersion_ = std::max(v, p->worldVersion_);
    } else {
        localToWorld_ = local;
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        lossyScale_ = localScale_;
        worldVersion_ = v;
    }
    // The inverse is costly and often not needed, so it is only marked invalid here and
    // worldToLocalMatrix computes it on demand.
    inverseValid_ = false;
    dirty_ = false;
}

void Transform::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    localVersion_ = NextVersion();
    MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
    // Normalizing on each set keeps rounding errors from building up over many small turns.
    localRotation_ = glm::normalize(q);
    localVersion_ = NextVersion();
    MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    localVersion_ = NextVersion();
    MarkDirty();
}
Vec3 Transform::localEulerAngles() const { return math::EulerAngles(localRotation_); }
void Transform::SetLocalEulerAngles(const Vec3& d) { SetLocalRotation(math::Euler(d)); }

Mat4 Transform::localToWorldMatrix() const {
    Refresh();
    return localToWorld_;
}
Mat4 Transform::worldToLocalMatrix() const {
    Refresh();
    if (!inverseValid_) {
        worldToLocal_ = glm::inverse(localToWorld_);
        inverseValid_ = true;
    }
    return worldToLocal_;
}

Vec3 Transform::position() const {
    Refresh();
    return worldPosition_;
}
Quat Transform::rotation() const {
    Refresh();
    return worldRotation_;
}
void Transform::SetPosition(const Vec3& w) {
    if (auto* p = parent())
        SetLocalPosition(p->InverseTransformPoint(w));
    else
        SetLocalPosition(w);
}
void Transform::SetRotation(const Quat& w) {
    // World rotation is parent * local, so the parent's inverse goes on the left.
    if (auto* p = parent())
        SetLocalRotation(glm::inverse(p->rotation()) * w);
    else
        SetLocalRotation(w);
}
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}
Vec3 Transform::eulerAngles() const { return math::EulerAngles(rotation()); }
void Transform::SetEulerAngles(const Vec3& d) { SetRotation(math::Euler(d)); }
Vec3 Transform::lossyScale() const {
    Refresh();
    return lossyScale_;
}

Vec3 Transform::forward() const { return rotation() * math::kForward; }
Vec3 Transform::right() const { return rotation() * math::kRight; }
Vec3 Transform::up() const { return rotation() * math::kUp; }

Vec3 Transform::TransformPoint(const Vec3& p) const {
    Refresh();
    return Vec3(localToWorld_ * Vec4(p, 1.0f));
}
Vec3 Transform::InverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocalMatrix() * Vec4(p, 1.0f)); }
Vec3 Transform::TransformDirection(const Vec3& d) const { return rotation() * d; }
Vec3 Transform::InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

void Transform::Translate(const Vec3& delta, bool local) {
    SetPosition(position() + (local ? rotation() * delta : delta));
}
void Transform::Rotate(const Vec3& degrees, bool local) {
    Quat q = math::Euler(degrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world
    // axes. The local case needs no parent pose.
    if (local)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}
void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    Quat q = math::AngleAxis(degrees, axis);
    // Only the offset from the point is turned: half a turn about the up axis through the origin
    // takes (2, 0, 0) to (-2, 0, 0). The object then turns by the same amount, so it keeps the
    // same side to the point.
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}
void Transform::LookAt(const Vec3& target, const Vec3& up) {
    Vec3 d = target - position();
    // A target within about 1e-6 units gives no usable direction, so the rotation is left as it
    // is.
    if (math::SqrMagnitude(d) > 1e-12f) SetRotation(math::LookRotation(d, up));
}

uint64_t Transform::version() const {
    Refresh();
    return worldVersion_;
}

// --------------------------------------------------------------------------------------------- GameObject

GameObject::GameObject(Scene* scene, std::string name)
    : scene_(scene), name_(std::move(name)), transform_(this) {}

// Defined here, where Component is a complete type, because destroying components_ needs its
// destructor.
GameObject::~GameObject() = default;

GameObject* GameObject::GetChild(int i) const {
    if (i < 0 || i >= childCount()) return nullptr;
    return children_[static_cast<size_t>(i)];
}

int GameObject::GetSiblingIndex() const {
    // An object without a parent reports 0, which does not tell it from a first child.
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void GameObject::SetSiblingIndex(int i) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    // Clamped after the removal, so the index counts the other siblings. With three children,
    // asking for 5 gives 2, the last place.
    i = std::clamp(i, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + i, this);
    BumpVersion();
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
    for (auto* o = this; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

void GameObject::BumpVersion() {
    hierarchyVersion_ = NextVersion();
    transform_.MarkDirty();
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    // Also returns before any hook or version change, so setting the same parent again costs
    // nothing.
    if (newParent == parent_) return;
    assert(!newParent || !newParent->IsChildOf(this));
    // IsChildOf counts the object itself, so this refuses both its own subtree and itself as
    // parent. Either would make a loop that the parent walks never leave.
    if (newParent && newParent->IsChildOf(this)) return;
    // The world pose has to be read before the links change. Reading it also leaves this transform
    // clean, so the MarkDirty below really reaches the descendants.
    Vec3 wp = transform_.position();
    Quat wr = transform_.rotation();
    Vec3 ws = transform_.lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), this));
    }
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    transform_.MarkDirty();
    if (worldPositionStays) {
        transform_.SetPosition(wp);
        transform_.SetRotation(wr);
        Vec3 ps = parent_ ? parent_->transform_.lossyScale() : Vec3{1.0f};
        // A world scale of 6 under a parent scale of 2 becomes a local 3. On an axis where the
        // parent's scale is 0 the world value is used as it is, to avoid dividing by zero.
        transform_.SetLocalScale(Vec3{ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                      ps.z != 0 ? ws.z / ps.z : ws.z});
    }
    // Needed even when the local pose is kept: the new parent may have an older version than the
    // old one, and the world version must still go up.
    BumpVersion();
    for (auto& c : components_) ComponentHooks::ParentChanged(*c);
    // An object may be switched on or off just by its new parent. This comes after the
    // ParentChanged hooks, which still see the old effective state.
    if (!isTemplate_) {
        bool want = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
        if (want != activeInHierarchy_) SetActiveInHierarchy(want);
    }
}

GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* cur = this;
    // For "Panel/Slot 3" the first round steps to Panel and the second to Slot 3. An empty path
    // returns this object. The first live child with a matching name is taken, with no return to
    // try a namesake if the rest of the path fails.
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto* ch : cur->children_)
            if (ch->name_ == part && !ch->destroyed_) {
                next = ch;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

// Lives here because the header only declares Component and its templates cannot read the flag.
bool GameObject::IsGone(const Component* c) { return c->destroyed_; }

void GameObject::Attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    // The owner and the list entry are set first, so the scene gets a component that can already
    // reach its object.
    if (!isTemplate_) scene_->ComponentAttached(raw);
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    if (isTemplate_) return;
    // Under an inactive parent the wish is only stored in activeSelf_; it takes effect when the
    // parent's own activation walks down to this object.
    bool want = on && (!parent_ || parent_->activeInHierarchy_);
    if (want != activeInHierarchy_) SetActiveInHierarchy(want);
}

void GameObject::SetActiveInHierarchy(bool on) {
    // Set before any hook runs, so that hooks see the new state.
    activeInHierarchy_ = on;
    // Copy: hooks may add components or children.
    std::vector<Component*> comps;
    comps.reserve(components_.size());
    for (auto& c : components_) comps.push_back(c.get());
    for (auto* c : comps) {
        // An earlier hook in this loop may have destroyed a component that is still in the copy.
        if (c->destroyed_) continue;
        if (on)
            scene_->Activate(c);
        else
            scene_->Deactivate(c);
    }
    std::vector<GameObject*> kids = children_;
    for (auto* ch : kids) {
        // A child switched off by itself stays off when its parent comes on, and its subtree is
        // then not visited.
        bool want = on && ch->activeSelf_;
        if (want != ch->activeInHierarchy_) ch->SetActiveInHierarchy(want);
    }
}

// ----------------------------------------------------------------------------------------------- CloneMap

GameObject* CloneMap::Map(const GameObject* o) const {
    auto it = objects_.find(o);
    // An object outside the copied tree has no entry and maps to itself, so the copy goes on
    // sharing it with the original.
    return it != objects_.end() ? it->second : const_cast<GameObject*>(o);
}
Component* CloneMap::Map(const Component* c) const {
    auto it = components_.find(c);
    return it != components_.end() ? it->second : const_cast<Component*>(c);
}

std::string TemplateName(std::string_view name) {
    // Only the bracket is cut: "Wood (2)" gives "Wood " with its trailing space.
    size_t p = name.find('(');
    return std::string(p == std::string_view::npos ? name : name.substr(0, p));
}

}  // namespace tb

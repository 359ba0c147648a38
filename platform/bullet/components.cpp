// The physics components: their descriptions, and the calls into the world that keeps their Bullet state.

#include <algorithm>
#include <cmath>

#include "platform/bullet/bullet_world.h"

namespace tb {

using physics_detail::FindWorld;

// ----------------------------------------------------------------------------------------- hit records

GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }
// These accessors derive everything from the stored collider, so a record without one can be asked
// safely for its object and yields null.
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* Collision::transform() const { return gameObject ? &gameObject->transform() : nullptr; }
GameObject* ControllerColliderHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }
Transform* ControllerColliderHit::transform() const { return collider ? &collider->transform() : nullptr; }
Rigidbody* ControllerColliderHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

// ------------------------------------------------------------------------------------------- Collider

void Collider::OnEnable() {
    // When the scene has no world nothing is registered, world_ keeps its null, and later change
    // reports from this collider do nothing.
    if (auto* w = FindWorld(*this)) {
        world_.set(w);
        w->AddCollider(*this);
    }
}

void Collider::OnDisable() {
    if (auto* w = world_.get()) w->RemoveCollider(*this);
    world_.set(nullptr);  // out of the world: the world may go before this comes back
}

// After OnDisable has run, world_ is already null, so this only removes a collider that is
// destroyed while still registered.
void Collider::OnDestroy() {
    if (auto* w = world_.get()) w->RemoveCollider(*this);
    world_.set(nullptr);  // out of the world: the world may go before this comes back
}

// Setters store the new value before calling this. Without a world the value simply stays in the
// component.
void Collider::ShapeChanged() {
    if (auto* w = world_.get()) w->ColliderChanged(*this);
}

void Collider::SetTrigger(bool on) {
    if (isTrigger_ == on) return;
    isTrigger_ = on;
    ShapeChanged();
}

void Collider::SetMaterial(PhysicMaterial m) {
    material_ = std::move(m);
    ShapeChanged();
}

// Searched through the hierarchy on each call instead of being cached, so there is no stored body
// to refresh when the object is moved under another parent.
Rigidbody* Collider::attachedRigidbody() const { return gameObject().GetComponentInParent<Rigidbody>(); }

bool Collider::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance) const {
    // A collider that is not registered has no world_, so its scene's world is looked up and a ray
    // can still be tested against it. With neither, the result is false.
    auto* w = world_.get() ? world_.get() : FindWorld(*this);
    return w && w->RaycastCollider(*this, origin, direction, hit, maxDistance);
}

namespace {
// World-space half size of a local box of half size `he` turned by `r`.
Vec3 RotatedExtents(const Quat& r, const Vec3& he) {
    glm::mat3 m = glm::mat3_cast(r);
    Vec3 e{0.0f};
    // Each column of the matrix is one of the box's axes in world space. Summing their absolute
    // values, weighted by the half sizes, gives the reach along each world axis: half size (2, 1,
    // 1) turned 45 degrees about z becomes about (2.12, 2.12, 1).
    for (int col = 0; col < 3; ++col) e += glm::abs(m[col]) * he[col];
    return e;
}
}  // namespace

ColliderBounds Collider::bounds() const {
    const Transform& t = transform();
    Vec3 pos = t.position();
    Quat rot = t.rotation();
    // Extents use the absolute scale so a mirrored object still gets positive sizes. The centres
    // below use the signed scale, because mirroring must also flip the offset.
    Vec3 s = glm::abs(t.lossyScale());
    float smax = std::max({s.x, s.y, s.z});
    ColliderBounds b;
    switch (kind_) {
        case Kind::Box: {
            auto& c = static_cast<const BoxCollider&>(*this);
            b.center = pos + rot * (c.center() * t.lossyScale());
            b.extents = RotatedExtents(rot, glm::abs(c.size()) * s * 0.5f);
            break;
        }
        case Kind::Sphere: {
            auto& c = static_cast<const SphereCollider&>(*this);
            b.center = pos + rot * (c.center() * t.lossyScale());
            // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at
            // scale (1, 3, 2) gives 1.5.
            b.extents = Vec3{std::abs(c.radius()) * smax};
            break;
        }
        case Kind::Capsule: {
            auto& c = static_cast<const CapsuleCollider&>(*this);
            // An out-of-range direction falls to the nearest axis, so indexing s and axisDir stays
            // within bounds.
            int axis = std::clamp(c.direction(), 0, 2);
            float radial = 0.0f;
            for (int i = 0; i < 3; ++i)
                if (i != axis) radial = std::max(radial, s[i]);
            float r = std::abs(c.radius()) * radial;
            // Half the length of the straight part, without the caps. Height 2 and radius 0.5
            // along y at scale (1, 2, 3) give r = 1.5 and half = 2 - 1.5 = 0.5. A capsule shorter
            // than its two caps gets 0 and becomes a sphere.
            float half = std::max(std::abs(c.height()) * s[axis] * 0.5f - r, 0.0f);
            Vec3 axisDir{0.0f};
            axisDir[axis] = 1.0f;
            b.center = pos + rot * (c.center() * t.lossyScale());
            b.extents = glm::abs(rot * axisDir) * half + Vec3{r};
            break;
        }
        case Kind::Mesh: {
            auto& c = static_cast<const MeshCollider&>(*this);
            // Without vertices the loop below would leave lo and hi at their starting values and
            // produce a huge inverted box.
            if (!c.mesh() || c.mesh()->vertices.empty()) {
                b.center = pos;
                break;
            }
            // Transforming every vertex gives the tight world box even for a rotated mesh, at a
            // cost that grows with the vertex count on each call.
            Mat4 m = t.localToWorldMatrix();
            Vec3 lo{1e30f}, hi{-1e30f};
            for (auto& v : c.mesh()->vertices) {
                Vec3 w = Vec3(m * Vec4(v, 1.0f));
                lo = glm::min(lo, w);
                hi = glm::max(hi, w);
            }
            b.center = (lo + hi) * 0.5f;
            b.extents = (hi - lo) * 0.5f;
            break;
        }
        case Kind::Controller: {
            auto& c = static_cast<const CharacterController&>(*this);
            // The height is never less than the two caps: height 1 with radius 0.8 counts as 1.6.
            // The object's scale is not applied here, and the extents stay upright whatever the
            // rotation; only the centre offset turns.
            float h = std::max(c.height(), 2.0f * c.radius());
            b.center = pos + rot * c.center();
            b.extents = Vec3{c.radius(), h * 0.5f, c.radius()};
            break;
        }
    }
    return b;
}

// The comma expression stores the value first, then reports it. There is no equality test, so
// setting the same value again is reported too.
void BoxCollider::SetCenter(const Vec3& c) { center_ = c, ShapeChanged(); }
void BoxCollider::SetSize(const Vec3& s) { size_ = s, ShapeChanged(); }
void SphereCollider::SetCenter(const Vec3& c) { center_ = c, ShapeChanged(); }
void SphereCollider::SetRadius(float r) { radius_ = r, ShapeChanged(); }
void CapsuleCollider::SetCenter(const Vec3& c) { center_ = c, ShapeChanged(); }
void CapsuleCollider::SetRadius(float r) { radius_ = r, ShapeChanged(); }
void CapsuleCollider::SetHeight(float h) { height_ = h, ShapeChanged(); }
void CapsuleCollider::SetDirection(int axis) { direction_ = axis, ShapeChanged(); }
void MeshCollider::SetMesh(std::shared_ptr<const CollisionMesh> m) { mesh_ = std::move(m), ShapeChanged(); }
void MeshCollider::SetConvex(bool on) {
    if (convex_ == on) return;
    convex_ = on;
    ShapeChanged();
}

// -------------------------------------------------------------------------------- CharacterController

CollisionFlags CharacterController::Move(const Vec3& motion) {
    // Unlike Raycast, this does not look for a world, so a controller that is not registered stays
    // put and reports no contacts.
    auto* w = world_.get();
    return w ? w->MoveController(*this, motion) : CollisionFlags::None;
}

void CharacterController::SetCenter(const Vec3& c) { center_ = c, ShapeChanged(); }
void CharacterController::SetRadius(float r) { radius_ = r, ShapeChanged(); }
void CharacterController::SetHeight(float h) { height_ = h, ShapeChanged(); }

void CharacterController::OnDisable() {
    // The base class takes the collider out of the world first. Clearing the rest keeps a
    // re-enabled controller from starting with an old ground pointer, grounded state or velocity.
    Collider::OnDisable();
    move_.ground = nullptr;
    grounded_ = false;
    velocity_ = Vec3{0.0f};
}

// ------------------------------------------------------------------------------------------ Rigidbody

void Rigidbody::OnEnable() {
    if (auto* w = FindWorld(*this)) {
        world_.set(w);
        w->AddBody(*this);
    }
}

void Rigidbody::OnDisable() {
    if (auto* w = world_.get()) w->RemoveBody(*this);
    world_.set(nullptr);  // out of the world: the world may go before this comes back
}

void Rigidbody::OnDestroy() {
    if (auto* w = world_.get()) w->RemoveBody(*this);
    world_.set(nullptr);  // out of the world: the world may go before this comes back
}

void Rigidbody::Changed() {
    if (auto* w = world_.get()) w->BodyChanged(*this);
}

void Rigidbody::SetMass(float kg) {
    // Bullet treats zero mass as a static body, so the mass is kept above zero.
    mass_ = std::max(kg, 1e-6f);
    Changed();
}
void Rigidbody::SetDrag(float d) {
    drag_ = std::max(d, 0.0f);
    // No real step length equals -1, so this marks the damping as out of date without reporting a
    // change to the whole body.
    if (auto* b = proxy_.get()) b->dragDt = -1.0f;
}
void Rigidbody::SetAngularDrag(float d) {
    angularDrag_ = std::max(d, 0.0f);
    if (auto* b = proxy_.get()) b->dragDt = -1.0f;
}
void Rigidbody::SetUseGravity(bool on) {
    if (useGravity_ == on) return;
    useGravity_ = on;
    Changed();
}
void Rigidbody::SetKinematic(bool on) {
    if (isKinematic_ == on) return;
    isKinematic_ = on;
    // Forces and velocities queued while dynamic are dropped, so they cannot resurface when the
    // body stops being kinematic.
    if (on) pending_ = Pending{};
    Changed();
}
void Rigidbody::SetFreezeRotation(bool on) {
    if (freezeRotation_ == on) return;
    freezeRotation_ = on;
    Changed();
}

// The pose lives in the transform, so a position that was just set reads back at once, with or
// without a Bullet body.
Vec3 Rigidbody::position() const { return transform().position(); }
Quat Rigidbody::rotation() const { return transform().rotation(); }
void Rigidbody::SetPosition(const Vec3& p) { transform().SetPosition(p); }
void Rigidbody::SetRotation(const Quat& q) { transform().SetRotation(q); }

Vec3 Rigidbody::velocity() const {
    auto* w = world_.get();
    if (auto* body = w ? w->BulletBody(*this) : nullptr) return physics_detail::ToVec(body->getLinearVelocity());
    // Before a Bullet body exists, the answer is the velocity last stored by SetVelocity.
    return isKinematic_ ? Vec3{0.0f} : pending_.velocity;
}

void Rigidbody::SetVelocity(const Vec3& v) {
    if (isKinematic_) return;
    // Stored even when no Bullet body exists yet, so the value is not lost and velocity() can
    // return it.
    pending_.velocity = v;
    auto* w = world_.get();
    if (auto* body = w ? w->BulletBody(*this) : nullptr) {
        body->setLinearVelocity(physics_detail::ToBt(v));
        // Setting a velocity does not wake a sleeping Bullet body by itself; without this it would
        // stay at rest.
        body->activate(true);
    }
}

Vec3 Rigidbody::angularVelocity() const {
    auto* w = world_.get();
    if (auto* body = w ? w->BulletBody(*this) : nullptr) return physics_detail::ToVec(body->getAngularVelocity());
    return isKinematic_ ? Vec3{0.0f} : pending_.angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vec3& av) {
    if (isKinematic_) return;
    pending_.angularVelocity = av;
    auto* w = world_.get();
    if (auto* body = w ? w->BulletBody(*this) : nullptr) {
        body->setAngularVelocity(physics_detail::ToBt(av));
        body->activate(true);
    }
}

Vec3 Rigidbody::GetPointVelocity(const Vec3& worldPoint) const {
    // The lever arm runs from the centre of mass, not the origin. Spinning at (0, 2, 0) without
    // linear motion, a point 3 units along x moves at (0, 0, -6).
    return velocity() + glm::cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
    if (isKinematic_) return;
    // The four modes fold into two sums. Those that ignore mass are multiplied by the current mass
    // here: a VelocityChange of 3 on a mass of 2 is queued as an impulse of 6.
    switch (mode) {
        case ForceMode::Force: pending_.force += f; break;
        case ForceMode::Acceleration: pending_.force += f * mass_; break;
        case ForceMode::Impulse: pending_.impulse += f; break;
        case ForceMode::VelocityChange: pending_.impulse += f * mass_; break;
    }
    pending_.any = true;
}

void Rigidbody::AddForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode) {
    if (isKinematic_) return;
    AddForce(f, mode);
    // The off-centre part becomes torque: a force (0, 10, 0) applied 2 units along x from the
    // centre of mass adds (0, 0, 20). AddForce has already queued the linear part and set the any
    // flag.
    Vec3 tq = glm::cross(worldPoint - worldCenterOfMass(), f);
    switch (mode) {
        case ForceMode::Force: pending_.torque += tq; break;
        case ForceMode::Acceleration: pending_.torque += tq * mass_; break;
        case ForceMode::Impulse: pending_.angularImpulse += tq; break;
        case ForceMode::VelocityChange: pending_.angularImpulse += tq * mass_; break;
    }
}

void Rigidbody::AddTorque(const Vec3& t, ForceMode mode) {
    if (isKinematic_) return;
    switch (mode) {
        case ForceMode::Force: pending_.torque += t; break;
        // Angular inertia depends on shape and axis, so multiplying by mass would not do. The two
        // modes that ignore inertia get sums of their own.
        case ForceMode::Acceleration: pending_.angularAcceleration += t; break;
        case ForceMode::Impulse: pending_.angularImpulse += t; break;
        case ForceMode::VelocityChange: pending_.angularVelocityChange += t; break;
    }
    pending_.any = true;
}

Vec3 Rigidbody::centerOfMass() const {
    if (comSet_) return com_;
    if (auto* b = proxy_.get()) {
        Vec3 s = transform().lossyScale();
        // comOffset already includes the scale, so it is divided out to return a local value: 1 at
        // scale 2 gives 0.5. An axis with zero scale yields 0 instead of dividing by zero.
        return Vec3{s.x != 0 ? b->comOffset.x / s.x : 0.0f, s.y != 0 ? b->comOffset.y / s.y : 0.0f,
                    s.z != 0 ? b->comOffset.z / s.z : 0.0f};
    }
    return Vec3{0.0f};
}

void Rigidbody::SetCenterOfMass(const Vec3& local) {
    com_ = local;
    comSet_ = true;
    Changed();
}

void Rigidbody::ResetCenterOfMass() {
    // com_ keeps its old value but is ignored while comSet_ is false.
    comSet_ = false;
    Changed();
}

Vec3 Rigidbody::worldCenterOfMass() const {
    const Transform& t = transform();
    // com_ is unscaled and needs the scale here, while comOffset already contains it; scaling both
    // would count it twice. Without a proxy the origin is used.
    Vec3 offset = comSet_ ? com_ * t.lossyScale() : (proxy_.get() ? proxy_.get()->comOffset : Vec3{0.0f});
    return t.position() + t.rotation() * offset;
}

bool Rigidbody::IsSleeping() const {
    auto* w = world_.get();
    auto* body = w ? w->BulletBody(*this) : nullptr;
    // A body that is kinematic or has no Bullet body never counts as sleeping.
    return body && !isKinematic_ && !body->isActive();
}

void Rigidbody::WakeUp() {
    auto* w = world_.get();
    if (auto* body = w ? w->BulletBody(*this) : nullptr) body->activate(true);
}

}  // namespace tb

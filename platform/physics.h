#pragma once
// Physics as game code sees it: rigid bodies, colliders, a character controller, scene queries and the
// trigger and contact events of each physics step. No physics-library type appears here; the backend lives in
// platform/bullet/ and is created with CreatePhysicsWorld().
//
// How it behaves:
// - Game code moves objects by their Transform. A collider without a rigid body is static; moving its
//   transform moves it. A collider on an object with a Rigidbody is part of that body. A collider below an
//   object with a Rigidbody or CharacterController (and without a body of its own) follows its transform and
//   belongs to that body's group: colliders of one group never collide with or trigger each other.
// - Colliders follow their object's scale. A shape is built anew once the scale has moved 2 % from the one it
//   was built at, so an object that grows a little every frame costs a rebuild only now and then; past four such
//   rebuilds in a step, the others wait for a later step unless they are off by 10 %.
// - Dynamic bodies are simulated and their poses written back to their transforms after each step; setting a
//   dynamic body's transform (or Rigidbody::SetPosition) teleports it and keeps its velocity. Kinematic bodies
//   follow their transforms and push dynamic bodies with the velocity of that motion.
// - A trigger reports every collider that overlaps it, provided at least one of the two belongs to a
//   Rigidbody (kinematic or not) or a CharacterController group. Solid colliders touch (contact start) when
//   at least one of them is a dynamic body. Layers decide through the layer-collision matrix.
// - Events are raised after the simulation of a step, on every enabled component of each of the two
//   objects: OnTriggerEnter/OnTriggerExit(other collider) and OnCollisionEnter(Collision). Each is raised once
//   per pair. A collider that is disabled, deactivated or destroyed while inside a trigger ends that pair: the
//   other side gets OnTriggerExit at that moment (unless its own object is being destroyed); the collider
//   that leaves gets nothing. No event names an object after it has been marked for destruction, except the
//   exit of a pair whose enter was delivered.
// - Queries see the transforms as they are when the query runs.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"
#include "core/scene.h"

namespace tb {

class Collider;
class Rigidbody;
class CharacterController;
class PhysicsWorld;

/// Number of physics layers (GameObject::layer is one of 0..31).
constexpr int kLayerCount = 32;
/// Layer 2: objects that ray casts with the default mask skip.
constexpr int kIgnoreRaycastLayer = 2;
/// "Default ray layers": every layer but layer 2.
constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
constexpr int kAllLayers = ~0;
/// Maximum distance of an unlimited query. Longer rays are cut to this many metres.
constexpr float kMaxQueryDistance = 100000.0f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// Whether a query reports trigger colliders. UseGlobal follows PhysicsWorld::queriesHitTriggers (true).
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

/// Force: newtons, continuous over the step. Acceleration: m/s², mass ignored. Impulse: N·s, at once.
/// VelocityChange: m/s, at once, mass ignored.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

/// What the last CharacterController::Move touched.
enum class CollisionFlags : int { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
/// True when `flags` holds any bit of `bits`.
constexpr bool Has(CollisionFlags flags, CollisionFlags bits) { return static_cast<int>(flags & bits) != 0; }

/// Surface properties of a collider. Friction combines as the average of the two surfaces.
struct PhysicMaterial {
    std::string name;
    float staticFriction = 0.6f;
    float dynamicFriction = 0.6f;
    float bounciness = 0.0f;
};

/// World-space axis-aligned box of a collider.
struct ColliderBounds {
    Vec3 center{0.0f};
    Vec3 extents{0.0f};
    Vec3 size() const { return extents * 2.0f; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    bool Contains(const Vec3& p) const {
        return glm::all(glm::greaterThanEqual(p, min())) && glm::all(glm::lessThanEqual(p, max()));
    }
};

/// A triangle mesh for MeshCollider. Shared (immutable once handed over); build a new one to change it.
struct CollisionMesh {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> triangles;  // three indices per triangle
};

/// One ray or sphere-cast hit. The pointers stay valid until the end of the frame.
struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
    /// Triangle of a mesh collider that was hit, else -1.
    int triangleIndex = -1;

    GameObject* gameObject() const;
    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

/// One point of a contact, as seen by the object receiving the event.
struct ContactPoint {
    Vec3 point{0.0f};
    /// Points from the other collider towards this one.
    Vec3 normal{0.0f};
    /// Negative when the surfaces overlap (metres).
    float separation = 0.0f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

/// Passed to OnCollisionEnter: what this object touched.
struct Collision {
    Collider* collider = nullptr;       // the other collider
    Rigidbody* rigidbody = nullptr;     // its body, if any
    GameObject* gameObject = nullptr;   // its object
    /// Velocity of this object relative to the other at the first contact (m/s).
    Vec3 relativeVelocity{0.0f};
    /// Total impulse the solver applied at the contact in its first step (N·s), pushing this object.
    Vec3 impulse{0.0f};
    std::vector<ContactPoint> contacts;

    Transform* transform() const;
};

/// A collider touched by CharacterController::Move.
struct ControllerColliderHit {
    CharacterController* controller = nullptr;
    Collider* collider = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    /// Unit direction of the part of the move that hit (down for the ground).
    Vec3 moveDirection{0.0f};
    float moveLength = 0.0f;

    GameObject* gameObject() const;
    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

/// Implemented by components that want to hear about what their object's CharacterController touches. Called
/// once per touched collider and Move, after the move; the controller's velocity() then still reads the
/// previous move's (the speed that walked into the collider), its flags and grounded state the new ones.
class ControllerColliderHitReceiver {
public:
    virtual void OnControllerColliderHit(const ControllerColliderHit& hit) = 0;

protected:
    ~ControllerColliderHitReceiver() = default;
};

namespace physics_detail {
struct ColliderProxy;
struct BodyProxy;
class BulletWorld;
/// A backend pointer that a copied component does not inherit.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(const Handle&) {}
    Handle& operator=(const Handle&) { return *this; }
    T* get() const { return p_; }
    void set(T* p) { p_ = p; }

private:
    T* p_ = nullptr;
};
}  // namespace physics_detail

// ------------------------------------------------------------------------------------------------ colliders

/// Base of every collider. Enabled colliders of active objects take part in the simulation and in queries.
class Collider : public Component {
public:
    enum class Kind { Box, Sphere, Capsule, Mesh, Controller };

    Collider() = default;
    Kind kind() const { return kind_; }

    bool isTrigger() const { return isTrigger_; }
    /// A trigger takes no part in contacts; it reports what overlaps it.
    void SetTrigger(bool on);
    const PhysicMaterial& material() const { return material_; }
    void SetMaterial(PhysicMaterial m);
    /// World-space bounds of the collider as it stands now.
    ColliderBounds bounds() const;
    /// The Rigidbody on this object or the nearest ancestor, or null.
    Rigidbody* attachedRigidbody() const;
    /// A ray against this collider alone (it need not be enabled). `maxDistance` in metres.
    bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance) const;

protected:
    explicit Collider(Kind k) : kind_(k) {}
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    /// Subclasses call this when their shape description changes.
    void ShapeChanged();

    physics_detail::Handle<physics_detail::BulletWorld> world_;

private:
    friend class physics_detail::BulletWorld;
    Kind kind_ = Kind::Box;
    bool isTrigger_ = false;
    PhysicMaterial material_;
    physics_detail::Handle<physics_detail::ColliderProxy> proxy_;
};

class BoxCollider : public Collider {
    TB_COMPONENT(BoxCollider)
public:
    BoxCollider() : Collider(Kind::Box) {}
    explicit BoxCollider(Vec3 size, Vec3 center = Vec3{0.0f}) : Collider(Kind::Box), center_(center), size_(size) {}
    /// Centre in the object's local space.
    const Vec3& center() const { return center_; }
    void SetCenter(const Vec3& c);
    /// Full size along the local axes, before the object's scale.
    const Vec3& size() const { return size_; }
    void SetSize(const Vec3& s);

private:
    Vec3 center_{0.0f};
    Vec3 size_{1.0f};
};

class SphereCollider : public Collider {
    TB_COMPONENT(SphereCollider)
public:
    SphereCollider() : Collider(Kind::Sphere) {}
    explicit SphereCollider(float radius, Vec3 center = Vec3{0.0f})
        : Collider(Kind::Sphere), center_(center), radius_(radius) {}
    const Vec3& center() const { return center_; }
    void SetCenter(const Vec3& c);
    /// Scaled by the largest axis of the object's scale.
    float radius() const { return radius_; }
    void SetRadius(float r);

private:
    Vec3 center_{0.0f};
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
    TB_COMPONENT(CapsuleCollider)
public:
    CapsuleCollider() : Collider(Kind::Capsule) {}
    CapsuleCollider(float radius, float height, int direction = 1, Vec3 center = Vec3{0.0f})
        : Collider(Kind::Capsule), center_(center), radius_(radius), height_(height), direction_(direction) {}
    const Vec3& center() const { return center_; }
    void SetCenter(const Vec3& c);
    float radius() const { return radius_; }
    void SetRadius(float r);
    /// Total height, caps included.
    float height() const { return height_; }
    void SetHeight(float h);
    /// Axis of the capsule: 0 x, 1 y, 2 z.
    int direction() const { return direction_; }
    void SetDirection(int axis);

private:
    Vec3 center_{0.0f};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

/// A triangle mesh, or its convex hull when `convex` is set. Only convex mesh colliders may belong to a
/// dynamic body; a concave one on a dynamic body collides with nothing but rays.
class MeshCollider : public Collider {
    TB_COMPONENT(MeshCollider)
public:
    MeshCollider() : Collider(Kind::Mesh) {}
    explicit MeshCollider(std::shared_ptr<const CollisionMesh> mesh, bool convex = false)
        : Collider(Kind::Mesh), mesh_(std::move(mesh)), convex_(convex) {}
    const std::shared_ptr<const CollisionMesh>& mesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<const CollisionMesh> m);
    bool convex() const { return convex_; }
    void SetConvex(bool on);

private:
    std::shared_ptr<const CollisionMesh> mesh_;
    bool convex_ = false;
};

// -------------------------------------------------------------------------------------------- rigid bodies

/// A simulated body. Its colliders are the (non-trigger) colliders on the same object.
class Rigidbody : public Component {
    TB_COMPONENT(Rigidbody)
public:
    Rigidbody() = default;

    /// Kilograms (> 0).
    float mass() const { return mass_; }
    void SetMass(float kg);
    /// Linear drag per second: each step the velocity is divided by (1 + drag × dt).
    float drag() const { return drag_; }
    void SetDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool on);
    /// A kinematic body follows its transform and ignores forces, impulses and gravity.
    bool isKinematic() const { return isKinematic_; }
    void SetKinematic(bool on);
    bool freezeRotation() const { return freezeRotation_; }
    void SetFreezeRotation(bool on);

    /// World pose of the body (that of its object).
    Vec3 position() const;
    Quat rotation() const;
    /// Moves the body at once (dynamic bodies keep their velocity).
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    /// Moves the body to the pose during the next step; the same as SetPosition/SetRotation here.
    void MovePosition(const Vec3& p) { SetPosition(p); }
    void MoveRotation(const Quat& q) { SetRotation(q); }

    /// m/s and rad/s in world space.
    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void SetAngularVelocity(const Vec3& w);
    /// Velocity of the body at a world point (m/s).
    Vec3 GetPointVelocity(const Vec3& worldPoint) const;

    /// Forces act in the next step (a continuous force lasts one step); nothing is lost while the body sleeps.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

    /// Centre of mass in the object's local space. Automatic (the volume-weighted centre of the colliders)
    /// until set.
    Vec3 centerOfMass() const;
    void SetCenterOfMass(const Vec3& local);
    void ResetCenterOfMass();
    Vec3 worldCenterOfMass() const;

    bool IsSleeping() const;
    void WakeUp();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class physics_detail::BulletWorld;
    void Changed();

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool freezeRotation_ = false;
    bool comSet_ = false;
    Vec3 com_{0.0f};
    // Velocity and the forces gathered between steps; copies start at rest.
    struct Pending {
        Pending() = default;
        Pending(const Pending&) {}
        Pending& operator=(const Pending&) { return *this; }
        Vec3 force{0.0f}, torque{0.0f}, impulse{0.0f}, angularImpulse{0.0f};
        Vec3 angularAcceleration{0.0f}, angularVelocityChange{0.0f};
        Vec3 velocity{0.0f}, angularVelocity{0.0f};
        bool any = false;
    } pending_;
    physics_detail::Handle<physics_detail::BodyProxy> proxy_;
    physics_detail::Handle<physics_detail::BulletWorld> world_;
};

// ------------------------------------------------------------------------------------ character controller

/// An upright capsule moved by Move(): it slides along walls, climbs slopes up to `slopeLimit` and steps up to
/// `stepOffset`, keeps `skinWidth` from what it touches, and is carried by the collider it stands on when that
/// moves. It is also a collider (its object's layer, trigger events, hit by rays); dynamic bodies bump into
/// it but it does not push them (use ControllerColliderHitReceiver for that). Scale does not apply.
class CharacterController : public Collider {
    TB_COMPONENT(CharacterController)
public:
    CharacterController() : Collider(Kind::Controller) {}

    /// Moves by `motion` metres (gravity is the caller's). Returns what was touched.
    CollisionFlags Move(const Vec3& motion);
    /// Touching ground at the end of the last move.
    bool isGrounded() const { return grounded_; }
    /// Velocity of the last move (its displacement over the frame or step time), m/s.
    const Vec3& velocity() const { return velocity_; }
    CollisionFlags collisionFlags() const { return flags_; }

    const Vec3& center() const { return center_; }
    void SetCenter(const Vec3& c);
    float radius() const { return radius_; }
    void SetRadius(float r);
    /// Total height, caps included.
    float height() const { return height_; }
    void SetHeight(float h);
    /// Degrees; steeper surfaces stop the capsule like walls.
    float slopeLimit = 45.0f;
    /// Metres; ledges up to this height are stepped onto while grounded.
    float stepOffset = 0.3f;
    /// Metres kept between the capsule and what it touches.
    float skinWidth = 0.08f;
    /// Moves shorter than this do not move at all.
    float minMoveDistance = 0.001f;

protected:
    void OnDisable() override;

private:
    friend class physics_detail::BulletWorld;
    Vec3 center_{0.0f};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    // State of the last move; copies start fresh.
    struct MoveState {
        MoveState() = default;
        MoveState(const MoveState&) {}
        MoveState& operator=(const MoveState&) { return *this; }
        Ref<Collider> ground;
        Mat4 groundPose{1.0f};
    } move_;
    bool grounded_ = false;
    Vec3 velocity_{0.0f};
    CollisionFlags flags_ = CollisionFlags::None;
};

// ------------------------------------------------------------------------------------------------ the world

/// The physics of a scene, stepped in the fixed step. Reach it with scene().GetSystem<PhysicsWorld>().
class PhysicsWorld : public EngineSystem {
public:
    /// m/s², default (0, -9.81, 0).
    virtual Vec3 gravity() const = 0;
    virtual void SetGravity(const Vec3& g) = 0;

    /// The layer-collision matrix: with `ignore`, colliders on layers a and b neither touch nor trigger.
    virtual void IgnoreLayerCollision(int a, int b, bool ignore = true) = 0;
    virtual bool GetIgnoreLayerCollision(int a, int b) const = 0;
    /// Whether queries with QueryTriggerInteraction::UseGlobal report triggers (default true).
    virtual bool queriesHitTriggers() const = 0;
    virtual void SetQueriesHitTriggers(bool on) = 0;

    /// The nearest hit along a ray. `direction` need not be unit length; `layerMask` has bit n for layer n.
    virtual bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit = nullptr,
                         float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) = 0;
    /// Every collider along a ray, nearest first, one hit each.
    virtual std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction,
                                               float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                                               QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) = 0;
    /// The nearest hit of a sphere swept along a ray. Colliders that already overlap the sphere where it
    /// starts are not reported.
    virtual bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit* hit = nullptr,
                            float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) = 0;
    /// Colliders overlapping a sphere, in no particular order.
    virtual std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, int layerMask = kAllLayers,
                                                 QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) = 0;

    /// Simulated bodies and colliders (diagnostics and tests).
    virtual int bodyCount() const = 0;
    virtual int colliderCount() const = 0;
};

/// Creates the Bullet physics world. Add it to the scene before objects with colliders are created.
std::unique_ptr<PhysicsWorld> CreatePhysicsWorld();

/// Queries on a scene's physics world, for code that holds a Scene rather than the world. Without a world,
/// nothing is hit.
struct Physics {
    static PhysicsWorld* World(const Scene& s) { return s.GetSystem<PhysicsWorld>(); }
    static bool Raycast(const Scene& s, const Vec3& origin, const Vec3& direction, RaycastHit* hit = nullptr,
                        float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        auto* w = World(s);
        return w && w->Raycast(origin, direction, hit, maxDistance, layerMask, q);
    }
    static std::vector<RaycastHit> RaycastAll(const Scene& s, const Vec3& origin, const Vec3& direction,
                                              float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        auto* w = World(s);
        return w ? w->RaycastAll(origin, direction, maxDistance, layerMask, q) : std::vector<RaycastHit>{};
    }
    static bool SphereCast(const Scene& s, const Vec3& origin, float radius, const Vec3& direction,
                           RaycastHit* hit = nullptr, float maxDistance = kInfinity,
                           int layerMask = kDefaultRaycastLayers,
                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        auto* w = World(s);
        return w && w->SphereCast(origin, radius, direction, hit, maxDistance, layerMask, q);
    }
    static Vec3 gravity(const Scene& s) {
        auto* w = World(s);
        return w ? w->gravity() : Vec3{0.0f, -9.81f, 0.0f};
    }
};

}  // namespace tb

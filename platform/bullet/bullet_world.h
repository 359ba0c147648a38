#pragma once
// The Bullet backend of platform/physics.h. Private to platform/bullet/.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics.h"

namespace tb::physics_detail {

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 ToVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// Bullet object kinds, kept in btCollisionObject::getUserIndex().
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;

enum class Mode { Unplaced, Static, Follower, BodyPart, Controller };

struct BodyProxy;

/// A shape built for one collider at one scale, with its offset from the object's origin (scaled, in the
/// object's rotated frame).
struct BuiltShape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionShape> inner;  // owned helper (the scaled mesh's base), may be null
    Vec3 offset{0.0f};
    float volume = 0.0f;
};

struct ColliderProxy {
    uint64_t id = 0;
    Collider* collider = nullptr;
    Mode mode = Mode::Unplaced;
    bool dirty = true;
    BuiltShape built;
    std::unique_ptr<btCollisionObject> object;  // standalone modes
    BodyProxy* body = nullptr;                  // BodyPart
    GameObject* group = nullptr;                // object of the owning body or controller
    uint64_t version = 0;                       // transform version last synced
    Vec3 scale{1.0f};
    int layer = 0;
    bool trigger = false;
};

struct BodyProxy {
    uint64_t id = 0;
    Rigidbody* rb = nullptr;
    bool dirty = true;
    bool inWorld = false;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> placeholder;  // shape of a body without solid colliders
    std::vector<ColliderProxy*> parts;
    Vec3 comOffset{0.0f};  // centre of mass from the origin, scaled, in the object's rotated frame
    uint64_t version = 0;
    Vec3 scale{1.0f};
    int layer = 0;
    bool kinematic = false;
    float dragDt = -1.0f;  // step length the damping was computed for
    Vec3 preVelocity{0.0f};  // linear velocity before the last step
};

/// A trigger or contact pair, keyed by the two proxy ids (a < b).
struct PairState {
    uint64_t a = 0, b = 0;
    Collider* ca = nullptr;
    Collider* cb = nullptr;
    bool trigger = false;
    bool deliveredA = false;  // A's side was told of the enter
    bool deliveredB = false;
    int missing = 0;  // steps a solid pair has gone without a contact point
};

/// What one manifold says of one pair in a step: points [firstPoint, lastPoint) of `manifold`.
struct EventSample {
    uint64_t a = 0, b = 0;
    ColliderProxy* pa = nullptr;
    ColliderProxy* pb = nullptr;
    float minDist = 1e30f;
    Vec3 impulseOnA{0.0f};
    const btPersistentManifold* manifold = nullptr;
    int firstPoint = 0, lastPoint = 0;
    bool swap = false;  // A is the manifold's second object
    uint32_t order = 0;  // position among the step's samples
};

/// A trigger or contact event waiting to be told, once the step's pairs are settled.
struct PairEvent {
    int kind;
    uint64_t a, b;
    Collider* ca;
    Collider* cb;
    bool toA, toB;
    Collision colA, colB;
};

class BulletWorld final : public PhysicsWorld {
public:
    BulletWorld();
    ~BulletWorld() override;

    // PhysicsWorld
    Vec3 gravity() const override { return gravity_; }
    void SetGravity(const Vec3& g) override;
    void IgnoreLayerCollision(int a, int b, bool ignore) override;
    bool GetIgnoreLayerCollision(int a, int b) const override;
    bool queriesHitTriggers() const override { return queriesHitTriggers_; }
    void SetQueriesHitTriggers(bool on) override { queriesHitTriggers_ = on; }
    bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance, int layerMask,
                 QueryTriggerInteraction q) override;
    std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask,
                                       QueryTriggerInteraction q) override;
    bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit* hit, float maxDistance,
                    int layerMask, QueryTriggerInteraction q) override;
    std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, int layerMask,
                                         QueryTriggerInteraction q) override;
    int bodyCount() const override { return static_cast<int>(bodies_.size()); }
    int colliderCount() const override { return static_cast<int>(colliders_.size()); }

    // EngineSystem
    void FixedStep(float dt) override;
    void ObjectFreed(GameObject& o) override;
    void SceneUnloaded() override;

    // Called by the components.
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void ColliderChanged(Collider& c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void BodyChanged(Rigidbody& rb);
    bool RaycastCollider(const Collider& c, const Vec3& origin, const Vec3& direction, RaycastHit* hit,
                         float maxDistance);
    btRigidBody* BulletBody(const Rigidbody& rb) const;
    CollisionFlags MoveController(CharacterController& cc, const Vec3& motion);

    /// Builds the shape of a collider at a scale (also used for bounds-free single-collider rays).
    BuiltShape BuildShape(const Collider& c, const Vec3& scale);

    // Filters shared by the pair callback and the queries.
    bool ShouldPair(const btCollisionObject* a, const btCollisionObject* b) const;
    bool LayersCollide(int a, int b) const { return (layerMask_[a & 31] >> (b & 31)) & 1u; }
    /// The collider behind a Bullet object and child/triangle index, or null.
    ColliderProxy* Resolve(const btCollisionObject* o, int childIndex) const;
    bool Live(uint64_t id) const { return live_.count(id) != 0; }

    /// Brings Bullet in line with the components and transforms.
    void Prepare();

private:
    struct QueryFilter {
        int layerMask = kAllLayers;
        bool hitTriggers = true;
        GameObject* skipGroup = nullptr;      // colliders of this group are skipped
        const Collider* skipCollider = nullptr;
        const Collider* skipOther = nullptr;
        bool solidOnly = false;               // skip triggers and shapeless bodies (controller sweeps)
        int ownLayer = -1;                    // >= 0: skip layers that do not collide with it
        // > 0: skip character controllers that a sphere of this radius at `start` already overlaps
        float startRadius = 0.0f;
        Vec3 start{0.0f};
    };
    struct SweepResult {
        bool hit = false;
        float fraction = 1.0f;
        Vec3 normal{0.0f};
        Vec3 point{0.0f};
        ColliderProxy* proxy = nullptr;
    };
    struct SweepCb;
    struct RayCb;
    struct OverlapCb;
    struct PairFilterCb;

    void Flush();
    void SyncTransforms();
    void PlaceCollider(ColliderProxy& p);
    void UnplaceCollider(ColliderProxy& p);
    void RebuildBody(BodyProxy& b);
    void UnplaceBody(BodyProxy& b);
    void AddStandalone(ColliderProxy& p);
    void WakeAround(const btCollisionObject& o);
    void WriteBack();
    void GatherAndDeliverEvents();
    void EndPairsOf(uint64_t id, bool notifySurvivors);
    void Deliver(GameObject& target, Collider& other, int kind, const Collision* col);
    /// A trigger exit, or the end of a solid contact (a Collision naming only the other side).
    void DeliverExit(GameObject& target, Collider& other, int kind);
    GameObject* GroupOf(const Collider& c) const;
    BodyProxy* SameObjectBody(const Collider& c) const;
    btTransform ColliderWorld(const ColliderProxy& p) const;
    btTransform BodyWorld(const BodyProxy& b) const;
    bool FilterAccepts(const QueryFilter& f, const ColliderProxy& p) const;
    bool ObjectAccepts(const QueryFilter& f, const btCollisionObject* o) const;
    QueryFilter MakeFilter(int layerMask, QueryTriggerInteraction q) const;
    void FillHit(RaycastHit& out, ColliderProxy& p, const Vec3& point, const Vec3& normal, float distance,
                 int triangle) const;
    bool RaycastInternal(const Vec3& origin, const Vec3& direction, float maxDistance, const QueryFilter& f,
                         bool all, std::vector<RaycastHit>& out);
    SweepResult Sweep(const btConvexShape& shape, const Vec3& from, const Vec3& to, const QueryFilter& f,
                      bool skipStartOverlap);
    // Character controller steps.
    void CarryController(CharacterController& cc);
    Vec3 ControllerCenter(const CharacterController& cc) const;
    Vec3 SlideMove(CharacterController& cc, const btConvexShape& shape, Vec3 pos, Vec3 motion, const QueryFilter& f,
                   CollisionFlags& flags, std::vector<ControllerColliderHit>* hits);
    QueryFilter ControllerFilter(const CharacterController& cc) const;
    Vec3 Depenetrate(const CharacterController& cc, Vec3 pos, const QueryFilter& f);
    btBvhTriangleMeshShape* MeshShape(const std::shared_ptr<const CollisionMesh>& m);
    /// The corners of a mesh's convex hull (never empty for a mesh with vertices), kept per mesh.
    const std::vector<btVector3>& HullPoints(const std::shared_ptr<const CollisionMesh>& m);
    struct BoundsEntry {
        std::shared_ptr<const CollisionMesh> keep;
        Vec3 lo{0.0f}, hi{0.0f};
    };
    /// The box round a mesh's vertices, kept per mesh (a mesh collider's shape is built anew as its object grows).
    const BoundsEntry& MeshBounds(const std::shared_ptr<const CollisionMesh>& m);
    /// Whether a shape built at scale `built` is built anew for `now` (a small change waits once a step's share of
    /// rebuilds is spent).
    bool RescaleNow(const Vec3& now, const Vec3& built);
    void MarkHierarchyDirty(GameObject& root);
    void MarkAllDirty();

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> slabTriggers_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> pairFilter_;

    std::vector<std::unique_ptr<ColliderProxy>> colliders_;  // registration order
    std::vector<std::unique_ptr<BodyProxy>> bodies_;
    std::unordered_map<uint64_t, ColliderProxy*> live_;
    std::vector<PairState> pairs_;  // sorted by (a, b)
    struct EventScratch {
        std::vector<EventSample> samples, merged;
        std::vector<std::pair<size_t, size_t>> ranges;
        std::vector<PairEvent> events, exits;
        std::vector<PairState> next;
    } scratch_;
    struct MeshEntry {
        std::shared_ptr<const CollisionMesh> keep;
        std::unique_ptr<btTriangleIndexVertexArray> array;
        std::unique_ptr<btBvhTriangleMeshShape> shape;
        std::vector<int> indices;
        std::vector<btScalar> vertices;
    };
    std::map<const CollisionMesh*, MeshEntry> meshes_;
    struct HullEntry {
        std::shared_ptr<const CollisionMesh> keep;
        std::vector<btVector3> points;
    };
    std::map<const CollisionMesh*, HullEntry> hulls_;
    std::map<const CollisionMesh*, BoundsEntry> meshBounds_;
    uint64_t nextId_ = 1;
    bool anyDirty_ = false;
    Vec3 gravity_{0.0f, -9.81f, 0.0f};
    uint32_t layerMask_[kLayerCount];
    bool queriesHitTriggers_ = true;
    float lastDt_ = 0.02f;
    int rescalesLeft_ = 4;  // rebuilds for small scale changes left in this step
};

/// Replaces the dispatcher's tests of a box against a convex shape with one that answers a trigger box holding
/// the shape within its sides by a height compare; other pairs keep Bullet's. The functions returned must outlive
/// the dispatcher's use of them.
std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> RegisterSlabTriggers(btCollisionDispatcher& dispatcher,
                                                                                  btCollisionConfiguration& config);

/// The world of a component, or null when its scene has none.
BulletWorld* FindWorld(const Component& c);

}  // namespace tb::physics_detail

// Collider shapes and the scene queries (rays, sphere casts, overlaps).

#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/bullet/bullet_world.h"

namespace tb::physics_detail {

namespace {
float MaxComponent(const Vec3& v) { return std::max({v.x, v.y, v.z}); }
// Smallest scale, extent or radius a built shape may have, so a zero scale or size still gives
// Bullet a shape with thickness. It is also the slack in SphereInController.
constexpr float kTiny = 1e-4f;
}  // namespace

// Builds the triangle tree once per mesh and returns it unscaled; BuildShape wraps it with each
// collider's own scale. The lookup goes by the mesh's address alone, so its vertices are not read
// again while the entry stays. Returns null when no triangle is usable, and that result is not
// cached.
btBvhTriangleMeshShape* BulletWorld::MeshShape(const std::shared_ptr<const CollisionMesh>& m) {
    auto it = meshes_.find(m.get());
    if (it != meshes_.end()) return it->second.shape.get();
    MeshEntry e;
    e.keep = m;
    size_t nv = m->vertices.size();
    e.vertices.reserve(nv * 3);
    for (auto& v : m->vertices) {
        e.vertices.push_back(v.x);
        e.vertices.push_back(v.y);
        e.vertices.push_back(v.z);
    }
    // The bound i + 2 ignores an incomplete last triple: 8 indices give two triangles and the last
    // two entries are skipped.
    for (size_t i = 0; i + 2 < m->triangles.size(); i += 3) {
        uint32_t a = m->triangles[i], b = m->triangles[i + 1], c = m->triangles[i + 2];
        if (a >= nv || b >= nv || c >= nv) continue;  // a bad index drops its triangle
        e.indices.insert(e.indices.end(), {static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)});
    }
    if (e.indices.empty()) return nullptr;
    // Bullet does not copy these arrays. It reads the indices and vertices through the pointers
    // for as long as the shape lives, which is why they are stored in the same entry as the shape.
    btIndexedMesh im;
    im.m_numTriangles = static_cast<int>(e.indices.size() / 3);
    im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(e.indices.data());
    im.m_triangleIndexStride = 3 * sizeof(int);
    im.m_numVertices = static_cast<int>(nv);
    im.m_vertexBase = reinterpret_cast<const unsigned char*>(e.vertices.data());
    im.m_vertexStride = 3 * sizeof(btScalar);
    e.array = std::make_unique<btTriangleIndexVertexArray>();
    e.array->addIndexedMesh(im, PHY_INTEGER);
    e.shape = std::make_unique<btBvhTriangleMeshShape>(e.array.get(), true);
    auto* raw = e.shape.get();
    // Moving the entry is harmless to the pointers set above: a moved vector keeps its heap
    // buffer, and the array and shape sit behind unique_ptr, so no address changes.
    meshes_.emplace(m.get(), std::move(e));
    return raw;
}

// The points are stored unscaled so one entry serves colliders of every scale. The mesh must have
// at least one vertex, which BuildShape checks first; the result is then never empty, and
// BuildShape relies on that when it takes the address of the first point.
const std::vector<btVector3>& BulletWorld::HullPoints(const std::shared_ptr<const CollisionMesh>& m) {
    auto it = hulls_.find(m.get());
    if (it != hulls_.end()) return it->second.points;
    // Only the hull's corners: a support search walks every point it is given, and a drawn mesh (a palm trunk's
    // 3,606 vertices) has some eighty on its hull. The hull, and so every contact, is the same.
    btConvexHullShape all;
    // The false skips recomputing the local bounds after each point. This shape is scratch, and
    // only its points are read.
    for (auto& v : m->vertices) all.addPoint(ToBt(v), false);
    HullEntry e{m, {}};
    all.optimizeConvexHull();
    e.points.assign(all.getUnscaledPoints(), all.getUnscaledPoints() + all.getNumPoints());
    if (e.points.empty())  // flat or single-point meshes: keep them as they are
        for (auto& v : m->vertices) e.points.push_back(ToBt(v));
    return hulls_.emplace(m.get(), std::move(e)).first->second.points;
}

const BulletWorld::BoundsEntry& BulletWorld::MeshBounds(const std::shared_ptr<const CollisionMesh>& m) {
    auto it = meshBounds_.find(m.get());
    if (it != meshBounds_.end()) return it->second;
    // The box starts inside out so that the first vertex replaces both corners. Vertices (-1,0,2)
    // and (3,5,2) give lo (-1,0,2) and hi (3,5,2). A mesh without vertices would stay inside out,
    // so BuildShape turns it away before asking.
    BoundsEntry e{m, Vec3{1e30f}, Vec3{-1e30f}};
    for (auto& v : m->vertices) {
        e.lo = glm::min(e.lo, v);
        e.hi = glm::max(e.hi, v);
    }
    return meshBounds_.emplace(m.get(), std::move(e)).first->second;
}

// Turns a collider into a Bullet shape, with an offset from the transform's origin and a volume.
// The offset is scaled but not rotated; the caller applies the rotation, as RaycastCollider does.
// The shape stays null for a mesh collider with no mesh, no vertices or, when concave, no usable
// triangle, so callers must test it.
BuiltShape BulletWorld::BuildShape(const Collider& c, const Vec3& scaleIn) {
    BuiltShape out;
    Vec3 s = glm::max(glm::abs(scaleIn), Vec3{kTiny});
    switch (c.kind()) {
        case Collider::Kind::Box: {
            auto& b = static_cast<const BoxCollider&>(c);
            // Bullet takes half extents: size (2,1,4) at scale (1,2,1) gives (1,1,2), and a volume
            // of 8 * 1 * 1 * 2 = 16.
            Vec3 he = glm::max(glm::abs(b.size()) * s * 0.5f, Vec3{kTiny});
            auto shape = std::make_unique<btBoxShape>(ToBt(he));
            // A Bullet box keeps its margin inside its extents, so the margin must stay well below
            // the thinnest one. A half extent of 0.05 gets a margin of 0.01; from 0.2 upwards the
            // cap of 0.04 applies.
            shape->setMargin(std::min(0.04f, 0.2f * std::min({he.x, he.y, he.z})));
            out.shape = std::move(shape);
            out.offset = b.center() * s;
            out.volume = 8.0f * he.x * he.y * he.z;
            break;
        }
        case Collider::Kind::Sphere: {
            auto& sp = static_cast<const SphereCollider&>(c);
            // A sphere cannot be stretched, so the largest axis scale wins: radius 0.5 at scale
            // (1,3,2) becomes 1.5.
            float r = std::max(std::abs(sp.radius()) * MaxComponent(s), kTiny);
            out.shape = std::make_unique<btSphereShape>(r);
            out.offset = sp.center() * s;
            out.volume = 4.18879f * r * r * r;
            break;
        }
        case Collider::Kind::Capsule: {
            auto& cp = static_cast<const CapsuleCollider&>(c);
            // 0, 1 and 2 stand for the x, y and z axis; other values are clamped to the nearest.
            // The length scales with that axis and the radius with the larger of the other two.
            // Along y, with radius 0.5, height 2 and scale (2,3,1), r is 1, h is 6 and the
            // cylinder between the caps is 4 long.
            int axis = std::clamp(cp.direction(), 0, 2);
            float radial = 0.0f;
            for (int i = 0; i < 3; ++i)
                if (i != axis) radial = std::max(radial, s[i]);
            float r = std::max(std::abs(cp.radius()) * radial, kTiny);
            // The height includes both round caps, while Bullet wants only the part between their
            // centres. A height below the diameter is raised to it, which leaves a cylinder of
            // length 0, in effect a sphere.
            float h = std::max(std::abs(cp.height()) * s[axis], 2.0f * r);
            float cyl = h - 2.0f * r;
            if (axis == 0)
                out.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (axis == 2)
                out.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            else
                out.shape = std::make_unique<btCapsuleShape>(r, cyl);
            out.offset = cp.center() * s;
            out.volume = 3.14159f * r * r * (cyl + 4.0f / 3.0f * r);
            break;
        }
        case Collider::Kind::Mesh: {
            auto& mc = static_cast<const MeshCollider&>(c);
            const auto& mesh = mc.mesh();
            if (!mesh || mesh->vertices.empty()) break;
            const BoundsEntry& box = MeshBounds(mesh);
            Vec3 size = (box.hi - box.lo) * s;
            // The volume is an estimate, half of the scaled bounding box: a 2 by 3 by 4 mesh
            // counts as 12. The floor keeps a flat mesh, whose box has no thickness, above zero.
            out.volume = std::max(size.x * size.y * size.z * 0.5f, 1e-9f);
            if (mc.convex()) {
                const std::vector<btVector3>& points = HullPoints(mesh);
                // The constructor copies the points, so this shape does not depend on the cache
                // entry afterwards. The stride is that of btVector3, which carries a fourth,
                // unused component.
                auto hull = std::make_unique<btConvexHullShape>(&points[0][0], static_cast<int>(points.size()),
                                                                static_cast<int>(sizeof(btVector3)));
                hull->setLocalScaling(ToBt(s));
                hull->setMargin(0.01f);
                out.shape = std::move(hull);
            } else {
                btBvhTriangleMeshShape* base = MeshShape(mesh);
                if (!base) break;
                // The wrapper adds only the scale and points at the cached tree without owning it.
                // The entry in meshes_ must therefore outlive every shape built from it.
                out.shape = std::make_unique<btScaledBvhTriangleMeshShape>(base, ToBt(s));
            }
            break;
        }
        // The transform's scale is ignored here: radius, height and centre are taken as world
        // units. MoveController and Depenetrate derive their capsules from the same unscaled
        // values, so this case must change together with them.
        case Collider::Kind::Controller: {
            auto& cc = static_cast<const CharacterController&>(c);
            float r = std::max(cc.radius(), kTiny);
            float h = std::max(cc.height(), 2.0f * r);
            out.shape = std::make_unique<btCapsuleShape>(r, h - 2.0f * r);
            out.offset = cc.center();
            out.volume = 3.14159f * r * r * (h - 2.0f * r + 4.0f / 3.0f * r);
            break;
        }
    }
    return out;
}

// ------------------------------------------------------------------------------------------- filters

BulletWorld::QueryFilter BulletWorld::MakeFilter(int layerMask, QueryTriggerInteraction q) const {
    QueryFilter f;
    f.layerMask = layerMask;
    // Collide always includes triggers, UseGlobal follows the world's setting, and any other value
    // leaves them out.
    f.hitTriggers = q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers_);
    return f;
}

// The final word on one collider, used both before the narrow test and again on each result. Every
// condition must pass. The layer mask and the layer collision table are separate tests, and the
// second applies only when the query has a layer of its own, as a controller's has.
bool BulletWorld::FilterAccepts(const QueryFilter& f, const ColliderProxy& p) const {
    if (p.collider == f.skipCollider || p.collider == f.skipOther) return false;
    if (f.skipGroup && p.group == f.skipGroup) return false;
    // Keeping five bits holds the layer within 0 to 31, because shifting a 32-bit mask by more
    // than that is undefined.
    int layer = p.collider->gameObject().layer() & 31;
    if (!((static_cast<uint32_t>(f.layerMask) >> layer) & 1u)) return false;
    // solidOnly overrides hitTriggers, so a query with both set still passes through triggers.
    if (p.trigger && (!f.hitTriggers || f.solidOnly)) return false;
    if (f.ownLayer >= 0 && !LayersCollide(f.ownLayer, layer)) return false;
    return true;
}

namespace {
// Whether a sphere overlaps a controller's upright capsule by more than a hair.
bool SphereInController(const ColliderProxy& p, const btCollisionObject& o, const Vec3& c, float radius) {
    // The cast holds only for proxies in Controller mode, whose shape BuildShape makes as a
    // btCapsuleShape along y. ObjectAccepts checks the mode before calling.
    const auto* capsule = static_cast<const btCapsuleShape*>(p.built.shape.get());
    Vec3 local = c - ToVec(o.getWorldTransform().getOrigin());
    float hh = capsule->getHalfHeight();
    // Leaves the vector from the nearest point of the capsule's inner segment to the sphere's
    // centre. With a half height of 0.5, a centre 0.9 up leaves 0.4, and one 0.3 up leaves 0, so
    // only the sideways distance counts.
    local.y -= std::clamp(local.y, -hh, hh);
    float reach = capsule->getRadius() + radius - kTiny;
    return reach > 0.0f && glm::dot(local, local) < reach * reach;
}
}  // namespace

// The early test, made before Bullet does any exact work on an object. An object with a single
// collider is decided here in full. Objects with any other user index are ignored.
bool BulletWorld::ObjectAccepts(const QueryFilter& f, const btCollisionObject* o) const {
    if (!o) return false;
    if (o->getUserIndex() == kColliderObject) {
        auto& p = *static_cast<ColliderProxy*>(o->getUserPointer());
        // A sweep that starts inside a capsule never counts that capsule (see SphereCast); the walker's own
        // ground sweep starts inside its own, and Bullet's penetration solver would run on it every step.
        if (f.startRadius > 0.0f && p.mode == Mode::Controller && SphereInController(p, *o, f.start, f.startRadius))
            return false;
        return FilterAccepts(f, p);
    }
    // A body can hold several colliders with different layers and trigger flags, so it passes if
    // it has any part at all. The result callbacks then resolve the part that was hit and filter
    // that one.
    if (o->getUserIndex() == kBodyObject) return !static_cast<BodyProxy*>(o->getUserPointer())->parts.empty();
    return false;
}

void BulletWorld::FillHit(RaycastHit& out, ColliderProxy& p, const Vec3& point, const Vec3& normal, float distance,
                          int triangle) const {
    out.point = point;
    out.normal = math::Normalized(normal);
    out.distance = distance;
    out.collider = p.collider;
    // For a body made of parts, Bullet's index names a child shape rather than a triangle, so it
    // is passed on only for a concave mesh standing on its own.
    bool concaveMesh = p.collider->kind() == Collider::Kind::Mesh &&
                       !static_cast<const MeshCollider*>(p.collider)->convex() && p.mode != Mode::BodyPart;
    out.triangleIndex = concaveMesh ? triangle : -1;
}

// ---------------------------------------------------------------------------------------------- rays

struct BulletWorld::RayCb : btCollisionWorld::RayResultCallback {
    RayCb(BulletWorld* w, const QueryFilter& f, bool all) : world(w), filter(f), collectAll(all) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return world->ObjectAccepts(filter, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    // The returned value is the fraction beyond which Bullet may stop looking. Returning
    // m_closestHitFraction unchanged therefore discards a result without shortening the ray.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int idx = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderProxy* p = world->Resolve(r.m_collisionObject, idx);
        if (!p || !world->FilterAccepts(filter, *p)) return m_closestHitFraction;
        // The exact (GJK) cast reports a shape the ray starts inside at the origin; a ray never hits what it
        // starts in (the camera sits in the player's capsule and pickup sphere).
        if (r.m_hitFraction <= btScalar(0)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        Hit h{p, r.m_hitFraction, ToVec(n), idx};
        // When collecting, the closest fraction is never lowered, so colliders further along are
        // still reported. A mesh may report several triangles; with hits at 0.7 and then 0.3, the
        // entry is replaced and the collider appears once, at 0.3.
        if (collectAll) {
            auto it = std::find_if(hits.begin(), hits.end(), [p](const Hit& x) { return x.proxy == p; });
            if (it == hits.end())
                hits.push_back(h);
            else if (h.fraction < it->fraction)
                *it = h;
            return m_closestHitFraction;
        }
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            hits.assign(1, h);
        }
        return m_closestHitFraction;
    }
    struct Hit {
        ColliderProxy* proxy;
        float fraction;
        Vec3 normal;
        int triangle;
    };
    BulletWorld* world;
    const QueryFilter& filter;
    bool collectAll;
    std::vector<Hit> hits;
};

// The vector must come in empty, since the sort and the return value cover everything in it. Hits
// come out nearest first. A zero direction or a distance that is not positive, NaN included, finds
// nothing.
bool BulletWorld::RaycastInternal(const Vec3& origin, const Vec3& direction, float maxDistance, const QueryFilter& f,
                                  bool all, std::vector<RaycastHit>& out) {
    Vec3 dir = math::Normalized(direction);
    if (dir == Vec3{0.0f} || !(maxDistance > 0.0f)) return false;
    float len = std::min(maxDistance, kMaxQueryDistance);
    Prepare();
    Vec3 to = origin + dir * len;
    RayCb cb(this, f, all);
    // The default cast against convex shapes stops within a tolerance that grows with the shape: on the sea's
    // kilometres-wide box a hit came out half a metre above the surface. The GJK cast is exact.
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world_->rayTest(ToBt(origin), ToBt(to), cb);
    for (auto& h : cb.hits) {
        RaycastHit r;
        // Fractions are relative to the clamped length: 0.25 of a 100 unit ray is a distance of
        // 25.
        FillHit(r, *h.proxy, origin + dir * (len * h.fraction), h.normal, len * h.fraction, h.triangle);
        out.push_back(r);
    }
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return !out.empty();
}

bool BulletWorld::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance, int layerMask,
                          QueryTriggerInteraction q) {
    std::vector<RaycastHit> out;
    if (!RaycastInternal(origin, direction, maxDistance, MakeFilter(layerMask, q), false, out)) return false;
    if (hit) *hit = out.front();
    return true;
}

std::vector<RaycastHit> BulletWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                int layerMask, QueryTriggerInteraction q) {
    std::vector<RaycastHit> out;
    RaycastInternal(origin, direction, maxDistance, MakeFilter(layerMask, q), true, out);
    return out;
}

// Tests one collider by building its shape afresh from the current transform, without consulting
// the world. Layers, triggers and the enabled state therefore play no part.
bool BulletWorld::RaycastCollider(const Collider& c, const Vec3& origin, const Vec3& direction, RaycastHit* hit,
                                  float maxDistance) {
    Vec3 dir = math::Normalized(direction);
    if (dir == Vec3{0.0f} || !(maxDistance > 0.0f)) return false;
    float len = std::min(maxDistance, kMaxQueryDistance);
    const Transform& t = c.transform();
    BuiltShape bs = BuildShape(c, t.lossyScale());
    if (!bs.shape) return false;
    // A controller's capsule stays upright whatever the transform's rotation, yet its centre
    // offset is still rotated, matching ControllerCenter.
    Quat rot = c.kind() == Collider::Kind::Controller ? Quat(1, 0, 0, 0) : t.rotation();
    btTransform pose(ToBt(rot), ToBt(t.position() + t.rotation() * bs.offset));
    btCollisionObject tmp;
    tmp.setCollisionShape(bs.shape.get());
    tmp.setWorldTransform(pose);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * len);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), &tmp, bs.shape.get(), pose, cb);
    if (!cb.hasHit()) return false;
    if (hit) {
        hit->point = ToVec(cb.m_hitPointWorld);
        hit->normal = math::Normalized(ToVec(cb.m_hitNormalWorld));
        hit->distance = len * cb.m_closestHitFraction;
        hit->collider = const_cast<Collider*>(&c);
        hit->triangleIndex = -1;
    }
    return true;
}

// -------------------------------------------------------------------------------------------- sweeps

struct BulletWorld::SweepCb : btCollisionWorld::ConvexResultCallback {
    SweepCb(BulletWorld* w, const QueryFilter& f, const Vec3& d, bool skipStart)
        : world(w), filter(f), dir(d), skipStartOverlap(skipStart) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return world->ObjectAccepts(filter, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        int idx = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderProxy* p = world->Resolve(r.m_hitCollisionObject, idx);
        if (!p || !world->FilterAccepts(filter, *p)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        Vec3 nv = math::Normalized(ToVec(n));
        // Touching surfaces that the motion leaves or grazes do not stop it.
        if (glm::dot(nv, dir) > -1e-3f) return m_closestHitFraction;
        // SphereCast asks for this so that what it starts in is not reported. The controller does
        // not, because a wall it already touches must stop it at fraction 0.
        if (skipStartOverlap && r.m_hitFraction <= 1e-6f) return m_closestHitFraction;
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            result.hit = true;
            result.fraction = r.m_hitFraction;
            result.normal = nv;
            result.point = ToVec(r.m_hitPointLocal);  // Bullet passes the world point here
            result.proxy = p;
        }
        return m_closestHitFraction;
    }
    BulletWorld* world;
    const QueryFilter& filter;
    Vec3 dir;
    bool skipStartOverlap;
    SweepResult result;
};

// Both ends have identity rotation, so the shape never turns and a capsule stays upright. The
// returned fraction is of the distance between the two points, and callers multiply by that
// length. A move too short to have a direction counts as no hit, which also avoids dividing by
// zero.
BulletWorld::SweepResult BulletWorld::Sweep(const btConvexShape& shape, const Vec3& from, const Vec3& to,
                                            const QueryFilter& f, bool skipStartOverlap) {
    Vec3 d = to - from;
    float len = glm::length(d);
    if (len < 1e-7f) return {};
    SweepCb cb(this, f, d / len, skipStartOverlap);
    world_->convexSweepTest(&shape, btTransform(btQuaternion::getIdentity(), ToBt(from)),
                            btTransform(btQuaternion::getIdentity(), ToBt(to)), cb, 0.0f);
    return cb.result;
}

bool BulletWorld::SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit* hit,
                             float maxDistance, int layerMask, QueryTriggerInteraction q) {
    Vec3 dir = math::Normalized(direction);
    if (dir == Vec3{0.0f} || !(maxDistance > 0.0f) || !(radius > 0.0f)) return false;
    float len = std::min(maxDistance, kMaxQueryDistance);
    Prepare();
    btSphereShape sphere(radius);
    // Hits where the sphere starts are dropped, so what it starts in need not be swept at all.
    QueryFilter f = MakeFilter(layerMask, q);
    f.startRadius = radius;
    f.start = origin;
    SweepResult r = Sweep(sphere, origin, origin + dir * len, f, true);
    if (!r.hit) return false;
    // The distance is how far the sphere's centre travels, not how far away the contact point is.
    // A sphere of radius 0.5 sent straight at a wall 10 away reports 9.5.
    if (hit) FillHit(*hit, *r.proxy, r.point, r.normal, len * r.fraction, -1);
    return true;
}

// ------------------------------------------------------------------------------------------ overlaps

struct BulletWorld::OverlapCb : btCollisionWorld::ContactResultCallback {
    OverlapCb(BulletWorld* w, const QueryFilter& f, const btCollisionObject* self) : world(w), filter(f), me(self) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return world->ObjectAccepts(filter, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // Bullet may pass the query object as either of the pair, so the other object, its index
        // and the sign of the normal all depend on which side it is on.
        bool meFirst = w0->getCollisionObject() == me;
        const btCollisionObject* other = meFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        int idx = meFirst ? i1 : i0;
        ColliderProxy* p = world->Resolve(other, idx);
        if (!p || !world->FilterAccepts(filter, *p)) return 0;
        // Bullet's normal points from the second object towards the first, so it is flipped when
        // the query object is the second.
        Vec3 n = ToVec(cp.m_normalWorldOnB) * (meFirst ? 1.0f : -1.0f);  // push-out direction for `me`
        // Negative distances are penetration, and deepest starts at 0, so contacts that are merely
        // near never set a push. Of 0.01, -0.02 and -0.05, the last one supplies both depth and
        // direction.
        if (cp.getDistance() < deepest) {
            deepest = cp.getDistance();
            push = n;
        }
        if (cp.getDistance() <= 0.0f && std::find(found.begin(), found.end(), p) == found.end()) found.push_back(p);
        return 0;
    }
    BulletWorld* world;
    const QueryFilter& filter;
    const btCollisionObject* me;
    std::vector<ColliderProxy*> found;
    float deepest = 0.0f;
    Vec3 push{0.0f};
};

std::vector<Collider*> BulletWorld::OverlapSphere(const Vec3& center, float radius, int layerMask,
                                                  QueryTriggerInteraction q) {
    std::vector<Collider*> out;
    if (!(radius > 0.0f)) return out;
    Prepare();
    btSphereShape sphere(radius);
    btCollisionObject tmp;
    tmp.setCollisionShape(&sphere);
    tmp.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    QueryFilter f = MakeFilter(layerMask, q);
    OverlapCb cb(this, f, &tmp);
    world_->contactTest(&tmp, cb);
    for (auto* p : cb.found) out.push_back(p->collider);
    return out;
}

// Returns a corrected centre without moving the controller; MoveController includes the shift in
// its displacement. The capsule here leaves out the skin that the sweeps add, so something that
// reaches only into the skin causes no push.
Vec3 BulletWorld::Depenetrate(const CharacterController& cc, Vec3 pos, const QueryFilter& f) {
    float r = std::max(cc.radius(), kTiny);
    float h = std::max(cc.height(), 2.0f * r);
    btCapsuleShape capsule(r, h - 2.0f * r);
    btCollisionObject tmp;
    tmp.setCollisionShape(&capsule);
    // Each pass resolves only the deepest contact, and leaving one surface may press into another,
    // as in a corner, so the test is repeated. After four passes the position is returned even if
    // some overlap remains.
    for (int i = 0; i < 4; ++i) {
        tmp.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
        OverlapCb cb(this, f, &tmp);
        world_->contactTest(&tmp, cb);
        if (cb.deepest > -1e-4f) break;
        // The push goes slightly past the surface: a depth of 0.05 moves the capsule by 0.0501, so
        // the next pass does not find the same contact again.
        pos += cb.push * (-cb.deepest + 1e-4f);
    }
    return pos;
}

}  // namespace tb::physics_detail

// Trigger boxes against convex shapes that lie within their sides.
//
// The sea's swimming volume is a trigger box kilometres wide, and every piece of debris on the water is in it.
// Bullet's box test clips a face of that size against the piece at every step, for a trigger that only needs to
// know whether the two overlap and by how much. When a convex shape lies entirely within the box's sides (its
// reach along the box's two horizontal axes inside the box), the box and the shape overlap exactly when the shape
// reaches between the box's top and bottom, and their distance is the gap along that axis: a height compare.
// Pairs that do not fit (a shape across a side, at the edge of a small zone) go through Bullet's own test.

#include <btBulletCollisionCommon.h>

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "platform/bullet/bullet_world.h"

namespace tb::physics_detail {

namespace {

bool IsTriggerBox(const btCollisionObjectWrapper& w) {
    return w.getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE &&
           (w.getCollisionObject()->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0 &&
           w.getCollisionObject()->isStaticOrKinematicObject();
}

// The point of a convex shape farthest along a world direction, margin included. A box reaches as far as its
// authored size, as Bullet's box test sees it.
btVector3 Support(const btCollisionObjectWrapper& w, const btVector3& dir) {
    const btTransform& t = w.getWorldTransform();
    const btCollisionShape* s = w.getCollisionShape();
    const btVector3 local = dir * t.getBasis();
    if (s->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
        return t(btVector3(btFsels(local.x(), h.x(), -h.x()), btFsels(local.y(), h.y(), -h.y()),
                           btFsels(local.z(), h.z(), -h.z())));
    }
    return t(static_cast<const btConvexShape*>(s)->localGetSupportingVertex(local));
}

// How far a convex shape reaches along a world direction from a point, both ways: [lo, hi]. A box needs no
// support points for it.
void Reach(const btCollisionObjectWrapper& w, const btVector3& dir, const btVector3& from, btScalar& lo, btScalar& hi) {
    const btCollisionShape* s = w.getCollisionShape();
    if (s->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const btTransform& t = w.getWorldTransform();
        const btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
        const btVector3 local = dir * t.getBasis();
        const btScalar mid = dir.dot(t.getOrigin() - from);
        const btScalar r = btFabs(local.x()) * h.x() + btFabs(local.y()) * h.y() + btFabs(local.z()) * h.z();
        lo = mid - r;
        hi = mid + r;
        return;
    }
    lo = (Support(w, -dir) - from).dot(dir);
    hi = (Support(w, dir) - from).dot(dir);
}

class SlabTriggerAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    SlabTriggerAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                         const btCollisionObjectWrapper* w1, bool boxIsFirst, btCollisionAlgorithmCreateFunc* general)
        : btActivatingCollisionAlgorithm(ci, w0, w1), boxIsFirst_(boxIsFirst), general_(general) {
        manifold_ = m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
    }
    ~SlabTriggerAlgorithm() override {
        if (fallback_) {
            fallback_->~btCollisionAlgorithm();
            m_dispatcher->freeCollisionAlgorithm(fallback_);
        }
        m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* result) override {
        const btCollisionObjectWrapper& box = boxIsFirst_ ? *w0 : *w1;
        const btCollisionObjectWrapper& other = boxIsFirst_ ? *w1 : *w0;
        const btTransform& bt = box.getWorldTransform();
        const btVector3 h = static_cast<const btBoxShape*>(box.getCollisionShape())->getHalfExtentsWithMargin();
        const btVector3 c = bt.getOrigin();
        const btVector3 ax = bt.getBasis().getColumn(0), up = bt.getBasis().getColumn(1),
                        az = bt.getBasis().getColumn(2);
        // Shapes other than boxes have their support points searched (a palm's hull has some eighty); the box
        // round them where they stand settles most pairs with an upright trigger without one.
        const bool upright = bt.getBasis() == btMatrix3x3::getIdentity();
        bool inside = false;
        if (upright && other.getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) {
            btVector3 mn, mx;
            other.getCollisionShape()->getAabb(other.getWorldTransform(), mn, mx);
            mn -= c;
            mx -= c;
            inside = mn.x() >= -h.x() && mx.x() <= h.x() && mn.z() >= -h.z() && mx.z() <= h.z();
            if (inside) {
                const btScalar gap = std::max(mn.y() - h.y(), -h.y() - mx.y());
                if (gap > manifold_->getContactBreakingThreshold()) {
                    Clear();
                    return;
                }
                if (mn.y() >= -h.y() && mx.y() <= h.y()) {
                    // Wholly within: deeper than this, which is all a trigger asks.
                    Clear();
                    result->setPersistentManifold(manifold_);
                    const btScalar dist = std::max(mx.y() - h.y(), -h.y() - mn.y());
                    const btVector3 p = c + btVector3((mn.x() + mx.x()) / 2, mn.y(), (mn.z() + mx.z()) / 2);
                    Add(result, p, up, dist);
                    return;
                }
            }
        }
        btScalar lo, hi;
        if (!inside) {
            Reach(other, ax, c, lo, hi);
            inside = lo >= -h.x() && hi <= h.x();
            if (inside) {
                Reach(other, az, c, lo, hi);
                inside = lo >= -h.z() && hi <= h.z();
            }
        }
        if (!inside) {
            manifold_->clearManifold();
            General(w0, w1, info, result);
            return;
        }
        Clear();
        result->setPersistentManifold(manifold_);
        // The face the shape is nearer to decides the side: the top for anything floating in the sea.
        Reach(other, up, c, lo, hi);
        const bool top = h.y() - lo <= hi + h.y();
        const btScalar dist = top ? lo - h.y() : -h.y() - hi;
        if (dist > manifold_->getContactBreakingThreshold()) return;  // too far apart for a point
        const btVector3 outward = top ? up : -up;  // from the box towards the shape
        Add(result, Support(other, -outward), outward, dist);
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return btScalar(1);
    }

    void getAllContactManifolds(btManifoldArray& out) override {
        out.push_back(manifold_);
        if (fallback_) fallback_->getAllContactManifolds(out);
    }

private:
    void Clear() {
        if (fallback_) ClearFallback();
        manifold_->clearManifold();
    }
    // A point `p` on the shape, `dist` from the box's face whose normal is `outward`.
    void Add(btManifoldResult* result, const btVector3& p, const btVector3& outward, btScalar dist) {
        // Bullet wants the normal on the second object and the point on it.
        if (boxIsFirst_)
            result->addContactPoint(-outward, p, dist);
        else
            result->addContactPoint(outward, p - outward * dist, dist);
    }
    void General(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1, const btDispatcherInfo& info,
                 btManifoldResult* result) {
        if (!fallback_) {
            btCollisionAlgorithmConstructionInfo ci(m_dispatcher, 0);
            ci.m_manifold = nullptr;  // that constructor leaves it unset
            fallback_ = general_->CreateCollisionAlgorithm(ci, w0, w1);
        }
        fallback_->processCollision(w0, w1, info, result);
    }
    // Points the general test left behind would outlive the overlap they stood for.
    void ClearFallback() {
        btManifoldArray manifolds;
        fallback_->getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
    }

    btPersistentManifold* manifold_ = nullptr;
    bool boxIsFirst_;
    btCollisionAlgorithmCreateFunc* general_;
    btCollisionAlgorithm* fallback_ = nullptr;
};

struct SlabTriggerCreateFunc final : btCollisionAlgorithmCreateFunc {
    explicit SlabTriggerCreateFunc(btCollisionAlgorithmCreateFunc* g) : general(g) {}
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override {
        // Only pairs of the dispatcher's own (an algorithm that shares a manifold belongs to a bigger test).
        if (!ci.m_manifold) {
            const bool first = IsTriggerBox(*w0) && w1->getCollisionShape()->isConvex();
            const bool second = !first && IsTriggerBox(*w1) && w0->getCollisionShape()->isConvex();
            if (first || second) {
                void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SlabTriggerAlgorithm));
                return new (mem) SlabTriggerAlgorithm(ci, w0, w1, first, general);
            }
        }
        return general->CreateCollisionAlgorithm(ci, w0, w1);
    }
    btCollisionAlgorithmCreateFunc* general;
};

}  // namespace

std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> RegisterSlabTriggers(
    btCollisionDispatcher& dispatcher, btCollisionConfiguration& config) {
    std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> made;
    for (int t = 0; t < CONCAVE_SHAPES_START_HERE; ++t) {
        if (!btBroadphaseProxy::isConvex(t)) continue;
        for (int swapped = 0; swapped < (t == BOX_SHAPE_PROXYTYPE ? 1 : 2); ++swapped) {
            const int a = swapped ? t : int(BOX_SHAPE_PROXYTYPE), b = swapped ? int(BOX_SHAPE_PROXYTYPE) : t;
            made.push_back(std::make_unique<SlabTriggerCreateFunc>(config.getCollisionAlgorithmCreateFunc(a, b)));
            dispatcher.registerCollisionCreateFunc(a, b, made.back().get());
        }
    }
    return made;
}

}  // namespace tb::physics_detail

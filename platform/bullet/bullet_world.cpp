// The Bullet world: which Bullet object stands for each collider and body, syncing transforms, the step and
// its trigger and contact events.

#include "platform/bullet/bullet_world.h"

#include <algorithm>
#include <cmath>

#include "core/time.h"

namespace tb {

std::unique_ptr<PhysicsWorld> CreatePhysicsWorld() { return std::make_unique<physics_detail::BulletWorld>(); }

namespace physics_detail {

namespace {

// Surfaces combine by averaging, as authored friction values expect.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    // Two surfaces with friction 0.6 and 0.2 meet at 0.4. Bullet's own rule would multiply them
    // and give 0.12.
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

// Trigger overlap starts at contact and ends a little outside it, so a body resting on a boundary does not
// flicker; solid contact starts within this gap and lasts while Bullet keeps the manifold point.
constexpr float kTriggerEnter = 0.0f;
constexpr float kTriggerStay = 0.005f;
constexpr float kContactEnter = 0.005f;
// Bullet drops and remakes the manifold of a body resting on another now and then (a compound child's bounds
// that only touch); a solid contact ends only once it has gone this many steps without a point.
constexpr int kContactGrace = 3;

// The first two kinds belong to pairs with a trigger in them, the last two to solid pairs. Deliver
// maps each kind to the component hook it calls.
enum EventKind { kEnter = 0, kExit = 1, kCollide = 2, kCollideExit = 3 };

}  // namespace

// Null for templates, and also when the scene has no physics system or has one that is not a
// BulletWorld, so callers have to test the result.
BulletWorld* FindWorld(const Component& c) {
    if (c.gameObject().isTemplate()) return nullptr;
    return dynamic_cast<BulletWorld*>(c.scene().GetSystem<PhysicsWorld>());
}

// Bullet asks this when two bounding boxes begin to overlap and caches the answer with the pair. A
// change of layer, group or trigger flag therefore takes effect by removing the object and adding
// it again, which is what the dirty flags lead to.
struct BulletWorld::PairFilterCb : btOverlapFilterCallback {
    explicit PairFilterCb(BulletWorld* w) : world(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return world->ShouldPair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                 static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
    BulletWorld* world;
};

// Builds the Bullet parts in dependency order: the dispatcher needs the configuration, and the
// world needs the dispatcher, broadphase and solver. Bullet keeps plain pointers to them, so the
// members here own them and must live as long as world_.
BulletWorld::BulletWorld() {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    slabTriggers_ = RegisterSlabTriggers(*dispatcher_, *config_);
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get());
    world_->setGravity(ToBt(gravity_));
    // Static colliders only change when their transform does; their bounds are refreshed then.
    world_->setForceUpdateAllAabbs(false);
    pairFilter_ = std::make_unique<PairFilterCb>(this);
    world_->getPairCache()->setOverlapFilterCallback(pairFilter_.get());
    // All bits set: until IgnoreLayerCollision clears some, no layer is kept from colliding with
    // another.
    for (auto& m : layerMask_) m = ~0u;
    // These two callbacks are process-wide globals in Bullet, so they apply to any other Bullet
    // world in the program too.
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
}

// Takes bodies and collision objects out while world_ still exists, then clears the links held by
// the components, so a component that outlives the world finds null instead of a freed proxy.
// world_ goes before the solver, broadphase and dispatcher it points to.
BulletWorld::~BulletWorld() {
    for (auto& b : bodies_) {
        UnplaceBody(*b);
        b->rb->proxy_.set(nullptr);
        b->rb->world_.set(nullptr);
    }
    for (auto& p : colliders_) {
        if (p->object) world_->removeCollisionObject(p->object.get());
        p->object.reset();
        p->collider->proxy_.set(nullptr);
        p->collider->world_.set(nullptr);
    }
    world_.reset();
}

// ------------------------------------------------------------------------------------------ settings

void BulletWorld::SetGravity(const Vec3& g) {
    gravity_ = g;
    world_->setGravity(ToBt(g));
    // Bodies that opted out of gravity get zero set again, so the new world value cannot reach
    // them.
    for (auto& b : bodies_)
        if (b->body && !b->rb->useGravity()) b->body->setGravity(btVector3(0, 0, 0));
}

void BulletWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return;
    // The matrix is kept symmetric by changing both rows. For layers 3 and 5, ba is 8 and bb is
    // 32: row 3 loses or gains bit 32 and row 5 bit 8, so the answer does not depend on which
    // object is named first.
    uint32_t ba = 1u << a, bb = 1u << b;
    if (ignore) {
        layerMask_[a] &= ~bb;
        layerMask_[b] &= ~ba;
    } else {
        layerMask_[a] |= bb;
        layerMask_[b] |= ba;
    }
    // Cached pairs were accepted under the old matrix.
    MarkAllDirty();
}

// Layers outside the range count as not ignored, matching the setter, which does nothing for them.
bool BulletWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return !LayersCollide(a, b);
}

// ------------------------------------------------------------------------------------ registration

void BulletWorld::MarkAllDirty() {
    for (auto& p : colliders_) p->dirty = true;
    for (auto& b : bodies_) b->dirty = true;
    anyDirty_ = true;
}

// Needed when a body or controller appears or goes: the mode and group of a collider depend on
// what sits on its object and above it, so those below must be placed again. Colliders without a
// proxy are not registered and are skipped.
void BulletWorld::MarkHierarchyDirty(GameObject& root) {
    for (auto* c : root.GetComponentsInChildren<Collider>(true))
        if (auto* p = c->proxy_.get()) p->dirty = true;
    anyDirty_ = true;
}

// Registers the collider without building anything; Flush makes its shape and Bullet object later.
// Ids come from one rising counter shared with bodies, and they decide which collider of a pair is
// side A and the order of parts in a body. A second call for the same collider does nothing.
void BulletWorld::AddCollider(Collider& c) {
    if (c.proxy_.get()) return;
    auto p = std::make_unique<ColliderProxy>();
    p->id = nextId_++;
    p->collider = &c;
    c.proxy_.set(p.get());
    live_[p->id] = p.get();
    colliders_.push_back(std::move(p));
    anyDirty_ = true;
    // Colliders below a controller join its group.
    if (c.kind() == Collider::Kind::Controller) MarkHierarchyDirty(c.gameObject());
}

// The order matters. The id is copied first because erasing from colliders_ frees the proxy. The
// link is cleared before the hierarchy is marked, so GroupOf no longer counts a removed
// controller. Exit handlers run last because they may call back into the world.
void BulletWorld::RemoveCollider(Collider& c) {
    ColliderProxy* p = c.proxy_.get();
    if (!p) return;
    uint64_t id = p->id;
    UnplaceCollider(*p);
    c.proxy_.set(nullptr);
    live_.erase(id);
    auto it = std::find_if(colliders_.begin(), colliders_.end(), [p](auto& u) { return u.get() == p; });
    if (it != colliders_.end()) colliders_.erase(it);
    if (c.kind() == Collider::Kind::Controller) MarkHierarchyDirty(c.gameObject());
    // State is consistent again; now the other sides may hear of it.
    EndPairsOf(id, true);
}

void BulletWorld::ColliderChanged(Collider& c) {
    if (auto* p = c.proxy_.get()) {
        p->dirty = true;
        anyDirty_ = true;
    }
}

// The colliders on and below the object are marked because those on it may now become parts of the
// body and those below may become followers of it.
void BulletWorld::AddBody(Rigidbody& rb) {
    if (rb.proxy_.get()) return;
    auto b = std::make_unique<BodyProxy>();
    b->id = nextId_++;
    b->rb = &rb;
    rb.proxy_.set(b.get());
    bodies_.push_back(std::move(b));
    MarkHierarchyDirty(rb.gameObject());
}

// The Bullet body goes first, since it still points at the shapes that the parts own. Each part
// then forgets the body and is marked dirty, so that the next Flush places it by itself; a part
// that kept the pointer would reach a freed proxy in UnplaceCollider.
void BulletWorld::RemoveBody(Rigidbody& rb) {
    BodyProxy* b = rb.proxy_.get();
    if (!b) return;
    UnplaceBody(*b);
    for (auto* part : b->parts) {
        part->body = nullptr;
        part->built = {};
        part->mode = Mode::Unplaced;
        part->dirty = true;
    }
    b->parts.clear();
    rb.proxy_.set(nullptr);
    auto it = std::find_if(bodies_.begin(), bodies_.end(), [b](auto& u) { return u.get() == b; });
    if (it != bodies_.end()) bodies_.erase(it);
    MarkHierarchyDirty(rb.gameObject());
}

void BulletWorld::BodyChanged(Rigidbody& rb) {
    if (auto* b = rb.proxy_.get()) {
        b->dirty = true;
        anyDirty_ = true;
    }
}

// Both loops run backwards and test the index again, because RemoveCollider can deliver exits
// whose handlers remove further entries and shorten the list.
void BulletWorld::ObjectFreed(GameObject& o) {
    // Components unregister in OnDisable/OnDestroy; this only catches what slipped past.
    for (size_t i = colliders_.size(); i-- > 0;)
        if (i < colliders_.size() && &colliders_[i]->collider->gameObject() == &o)
            RemoveCollider(*colliders_[i]->collider);
    for (size_t i = bodies_.size(); i-- > 0;)
        if (i < bodies_.size() && &bodies_[i]->rb->gameObject() == &o) RemoveBody(*bodies_[i]->rb);
}

// The pairs are dropped without exit events, so no handler runs while the scene goes away.
void BulletWorld::SceneUnloaded() {
    pairs_.clear();
    meshes_.clear();
    hulls_.clear();
    meshBounds_.clear();
}

// Null when the body is not registered, and also between UnplaceBody and the next rebuild, so the
// pointer should not be kept across changes.
btRigidBody* BulletWorld::BulletBody(const Rigidbody& rb) const {
    auto* b = rb.proxy_.get();
    return b ? b->body.get() : nullptr;
}

// -------------------------------------------------------------------------------------- placement

GameObject* BulletWorld::GroupOf(const Collider& c) const {
    // Walks from the collider's own object towards the root and stops at the nearest object with a
    // registered body or controller. Colliders with the same group never pair with each other.
    // Null means that nothing above moves the collider, which makes it static.
    for (GameObject* o = &c.gameObject(); o; o = o->parent()) {
        for (auto& comp : o->components()) {
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->proxy_.get()) return o;
            if (auto* cc = dynamic_cast<CharacterController*>(comp.get()); cc && cc->proxy_.get()) return o;
        }
    }
    return nullptr;
}

// Looks at the collider's own object and not at its parents: a collider on a child of a body
// becomes a follower with an object of its own, not a part of the body.
BodyProxy* BulletWorld::SameObjectBody(const Collider& c) const {
    for (auto& comp : c.gameObject().components())
        if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->proxy_.get()) return rb->proxy_.get();
    return nullptr;
}

btTransform BulletWorld::ColliderWorld(const ColliderProxy& p) const {
    const Transform& t = p.collider->transform();
    Vec3 pos = t.position();
    Quat rot = t.rotation();
    // A controller's shape stays upright: the object's rotation turns the offset of its centre but
    // not the shape.
    if (p.collider->kind() == Collider::Kind::Controller) return btTransform(btQuaternion::getIdentity(), ToBt(pos + rot * p.built.offset));
    return btTransform(ToBt(rot), ToBt(pos + rot * p.built.offset));
}

// Bullet puts a body's origin at its centre of mass, so the offset is added here and taken off
// again in WriteBack. With an offset of (0, 1, 0), an unrotated object at height 5 has its Bullet
// body at 6, and WriteBack returns 6 - 1 = 5.
btTransform BulletWorld::BodyWorld(const BodyProxy& b) const {
    const Transform& t = b.rb->transform();
    Quat rot = t.rotation();
    return btTransform(ToBt(rot), ToBt(t.position() + rot * b.comOffset));
}

// Colliders come before bodies because placing a part marks its body dirty, and the second loop
// then builds that body once with its new set of parts. The flag is cleared first so that marks
// made during the work raise it again.
void BulletWorld::Flush() {
    if (!anyDirty_) return;
    anyDirty_ = false;
    for (size_t i = 0; i < colliders_.size(); ++i)
        if (colliders_[i]->dirty) PlaceCollider(*colliders_[i]);
    for (auto& b : bodies_)
        if (b->dirty) RebuildBody(*b);
}

void BulletWorld::UnplaceCollider(ColliderProxy& p) {
    // The whole Bullet body is taken down before the part's shape is released below, because its
    // compound, or the body itself, points at that shape. The body is left dirty and comes back
    // without this part.
    if (p.mode == Mode::BodyPart && p.body) {
        BodyProxy* b = p.body;
        UnplaceBody(*b);
        b->parts.erase(std::remove(b->parts.begin(), b->parts.end(), &p), b->parts.end());
        b->dirty = true;
        anyDirty_ = true;
    }
    p.body = nullptr;
    if (p.object) {
        world_->removeCollisionObject(p.object.get());
        p.object.reset();
    }
    p.built = {};
    p.mode = Mode::Unplaced;
}

// Decides how a collider takes part and builds its shape. A controller gets its own object; a
// solid collider beside a body becomes part of that body; any other follows the nearest group
// above it, or is static without one. A trigger beside a body is thus a follower, which lets it
// report overlaps without adding to the body's shape or mass.
void BulletWorld::PlaceCollider(ColliderProxy& p) {
    UnplaceCollider(p);
    p.dirty = false;
    Collider& c = *p.collider;
    const Transform& t = c.transform();
    // These values are what the shape is built from, kept so that SyncTransforms can tell a plain
    // move from a change that needs a rebuild.
    p.scale = t.lossyScale();
    p.layer = c.gameObject().layer();
    p.trigger = c.isTrigger();
    p.version = t.version();
    Mode mode;
    BodyProxy* body = nullptr;
    if (c.kind() == Collider::Kind::Controller) {
        mode = Mode::Controller;
        p.group = &c.gameObject();
    } else if ((body = SameObjectBody(c)) && !c.isTrigger()) {
        mode = Mode::BodyPart;
        p.group = &c.gameObject();
    } else {
        p.group = GroupOf(c);
        mode = p.group ? Mode::Follower : Mode::Static;
    }
    p.built = BuildShape(c, p.scale);
    if (!p.built.shape) return;  // nothing to collide with (a mesh collider without a mesh)
    p.mode = mode;
    if (mode == Mode::BodyPart) {
        p.body = body;
        body->parts.push_back(&p);
        UnplaceBody(*body);
        body->dirty = true;
        return;
    }
    AddStandalone(p);
}

// Used for every mode but BodyPart. The user pointer and index are set before the object enters
// the world, because ShouldPair and Resolve read them to find the proxy.
void BulletWorld::AddStandalone(ColliderProxy& p) {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(p.built.shape.get());
    obj->setWorldTransform(ColliderWorld(p));
    obj->setUserPointer(&p);
    obj->setUserIndex(kColliderObject);
    // Followers and controllers are kinematic: they are moved by their transforms and are not
    // pushed by the solver. A trigger also gets no contact response, so Bullet finds its contacts
    // but applies no impulse.
    int flags = p.mode == Mode::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    const PhysicMaterial& m = p.collider->material();
    obj->setFriction(m.dynamicFriction);
    obj->setRestitution(m.bounciness);
    obj->forceActivationState(p.mode == Mode::Static ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    world_->addCollisionObject(obj.get());
    p.object = std::move(obj);
    // Bodies asleep where a new static collider appears would otherwise not notice it.
    if (p.mode == Mode::Static) WakeAround(*p.object);
}

// Saves the velocities of a dynamic body in pending_ so that RebuildBody can give them to the next
// one; without this a body would stop dead whenever its shape or settings changed. The body is
// freed before the compound it uses.
void BulletWorld::UnplaceBody(BodyProxy& b) {
    if (!b.body) return;
    if (!b.kinematic) {
        b.rb->pending_.velocity = ToVec(b.body->getLinearVelocity());
        b.rb->pending_.angularVelocity = ToVec(b.body->getAngularVelocity());
    }
    if (b.inWorld) world_->removeRigidBody(b.body.get());
    b.inWorld = false;
    b.body.reset();
    b.compound.reset();
}

void BulletWorld::RebuildBody(BodyProxy& b) {
    UnplaceBody(b);
    b.dirty = false;
    Rigidbody& rb = *b.rb;
    const Transform& t = rb.transform();
    b.kinematic = rb.isKinematic();
    b.layer = rb.gameObject().layer();
    b.scale = t.lossyScale();
    b.version = t.version();
    // No real step has a negative length, so the next FixedStep is sure to set the damping on the
    // new body.
    b.dragDt = -1.0f;
    // Parts are pushed back each time they are placed, so their order drifts. Sorting by id makes
    // the compound's child indices, which Resolve relies on, and the part that supplies friction
    // and bounciness follow registration order.
    std::sort(b.parts.begin(), b.parts.end(), [](auto* x, auto* y) { return x->id < y->id; });

    if (rb.comSet_) {
        b.comOffset = rb.com_ * b.scale;
    } else {
        // Without a set centre of mass, the offsets are averaged by volume. Parts of volume 1 at x
        // = 0 and volume 3 at x = 4 give (0 + 12) / 4 = 3. The tiny floor keeps shapes without
        // volume from causing a division by zero.
        Vec3 sum{0.0f};
        float vol = 0.0f;
        for (auto* p : b.parts) {
            float v = std::max(p->built.volume, 1e-9f);
            sum += p->built.offset * v;
            vol += v;
        }
        b.comOffset = vol > 0.0f ? sum / vol : Vec3{0.0f};
    }

    btCollisionShape* shape = nullptr;
    if (b.parts.size() == 1 && glm::length(b.parts[0]->built.offset - b.comOffset) < 1e-6f) {
        // One collider about the centre of mass (most debris): a compound around it would only add a second
        // pass of bounds tests and a child manifold to every pair it is in.
        shape = b.parts[0]->built.shape.get();
    } else if (!b.parts.empty()) {
        // The flag asks Bullet for a bounds tree over the children, which is built here from five
        // parts on.
        b.compound = std::make_unique<btCompoundShape>(b.parts.size() > 4);
        for (auto* p : b.parts)
            b.compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(p->built.offset - b.comOffset)),
                                      p->built.shape.get());
        shape = b.compound.get();
    } else {
        // Bullet needs a shape even for a body without colliders. The small sphere lets such a
        // body fall and take forces, while ShouldPair rejects it because it has no parts.
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.05f);
        shape = b.placeholder.get();
    }

    // Bullet reads a mass of zero as immovable, so kinematic bodies get zero and dynamic ones are
    // held above it.
    float mass = b.kinematic ? 0.0f : std::max(rb.mass(), 1e-6f);
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic) {
        // A lone convex shape gives its own inertia even when an offset centre of mass put it in a
        // compound, whose inertia Bullet only estimates from the bounding box.
        if (b.parts.size() == 1 && b.parts[0]->built.shape->isConvex())
            b.parts[0]->built.shape->calculateLocalInertia(mass, inertia);
        else
            shape->calculateLocalInertia(mass, inertia);
    }
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
    if (!b.parts.empty()) {
        ci.m_friction = b.parts[0]->collider->material().dynamicFriction;
        ci.m_restitution = b.parts[0]->collider->material().bounciness;
    }
    b.body = std::make_unique<btRigidBody>(ci);
    btTransform wt = BodyWorld(b);
    b.body->setWorldTransform(wt);
    b.body->setInterpolationWorldTransform(wt);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(kBodyObject);
    if (b.kinematic) {
        b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        b.body->forceActivationState(DISABLE_DEACTIVATION);
    }
    if (b.parts.empty()) b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Set before the body is added, since addRigidBody gives the world's gravity to bodies without
    // this flag.
    if (!rb.useGravity()) b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (rb.freezeRotation()) b.body->setAngularFactor(0.0f);
    world_->addRigidBody(b.body.get());
    if (!rb.useGravity()) b.body->setGravity(btVector3(0, 0, 0));
    if (!b.kinematic) {
        b.body->setLinearVelocity(ToBt(rb.pending_.velocity));
        b.body->setAngularVelocity(ToBt(rb.pending_.angularVelocity));
    }
    b.body->activate(true);
    b.inWorld = true;
    WakeAround(*b.body);
}

// Wakes the dynamic bodies whose bounds touch the object's bounds, grown by 5 cm on each side.
// Sleeping bodies do not look for changes around them, so one resting on a floor that moved away
// would hang in the air.
void BulletWorld::WakeAround(const btCollisionObject& o) {
    struct Cb : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (auto* rb = btRigidBody::upcast(co); rb && !rb->isStaticOrKinematicObject()) rb->activate();
            return true;
        }
    } cb;
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    btVector3 pad(0.05f, 0.05f, 0.05f);
    broadphase_->aabbTest(lo - pad, hi + pad, cb);
}

// Decides whether two objects may touch at all. Bodies without parts, members of one group and
// layers that ignore each other are turned away. A trigger needs a group on at least one side, so
// a static trigger ignores static scenery; two solids need a dynamic body between them, so a
// follower and a static collider do not pair.
bool BulletWorld::ShouldPair(const btCollisionObject* a, const btCollisionObject* b) const {
    struct Info {
        GameObject* group = nullptr;
        int layer = 0;
        bool trigger = false, dynamic = false, valid = false;
    };
    auto describe = [](const btCollisionObject* o) {
        Info i;
        if (!o) return i;
        if (o->getUserIndex() == kColliderObject) {
            auto* p = static_cast<ColliderProxy*>(o->getUserPointer());
            i = {p->group, p->layer, p->trigger, false, true};
        } else if (o->getUserIndex() == kBodyObject) {
            auto* bp = static_cast<BodyProxy*>(o->getUserPointer());
            i = {&bp->rb->gameObject(), bp->layer, false, !bp->kinematic, !bp->parts.empty()};
        }
        return i;
    };
    Info x = describe(a), y = describe(b);
    if (!x.valid || !y.valid) return false;
    if (x.group && x.group == y.group) return false;
    if (!LayersCollide(x.layer, y.layer)) return false;
    if (x.trigger || y.trigger) return x.group || y.group;
    return x.dynamic || y.dynamic;
}

// Finds the collider behind a contact point. For a body with several parts, the child index picks
// the part, in the order RebuildBody sorted them. With one part the index is ignored, and an index
// out of range falls back to the first part.
ColliderProxy* BulletWorld::Resolve(const btCollisionObject* o, int childIndex) const {
    if (!o) return nullptr;
    if (o->getUserIndex() == kColliderObject) return static_cast<ColliderProxy*>(o->getUserPointer());
    if (o->getUserIndex() == kBodyObject) {
        auto* b = static_cast<BodyProxy*>(o->getUserPointer());
        if (b->parts.empty()) return nullptr;
        if (b->parts.size() == 1 || childIndex < 0 || childIndex >= static_cast<int>(b->parts.size()))
            return b->parts[0];
        return b->parts[static_cast<size_t>(childIndex)];
    }
    return nullptr;
}

// ------------------------------------------------------------------------------------------- syncing

namespace {
// Shapes are built for a scale. They are built anew once their object's scale has moved this share away from it:
// a growing palm changes its scale a little every frame, and a new body each step cost more than the rest of
// the island's physics.
constexpr float kRescaleShare = 0.02f;
// Palms that sprouted together grow in step and would all be rebuilt in the same frame: past the first few a
// step, a shape that is off by less than this share waits for a later step.
constexpr float kRescaleAtOnceShare = 0.1f;
constexpr int kRescalesPerStep = 4;
// The largest change on any axis as a share of the built scale: from (1, 2, 1) to (1, 2.1, 1)
// gives 0.05. Changes up to 1e-6 count as none, and the floor in the divisor covers an axis built
// at zero.
float ScaleShareMoved(const Vec3& now, const Vec3& built) {
    float share = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float d = std::abs(now[i] - built[i]);
        if (d <= 1e-6f) continue;
        share = std::max(share, d / std::max(std::abs(built[i]), 1e-6f));
    }
    return share;
}
}  // namespace

// For a shape built at scale 1: at 1.015 it is left alone, at 1.05 it is rebuilt if the step's
// allowance is not used up, and at 1.2 it is rebuilt regardless. Colliders and bodies draw on the
// same allowance, which FixedStep refills.
bool BulletWorld::RescaleNow(const Vec3& now, const Vec3& built) {
    const float share = ScaleShareMoved(now, built);
    if (share <= kRescaleShare) return false;
    if (share > kRescaleAtOnceShare) return true;
    if (rescalesLeft_ <= 0) return false;
    --rescalesLeft_;
    return true;
}

// Carries changes made to transforms into Bullet. An unchanged version skips the object; a plain
// move updates the Bullet object in place; a new layer, group or large enough scale marks it dirty
// for the Flush at the end. The layer is compared before the version, so a change of layer is
// found on an object that has not moved.
void BulletWorld::SyncTransforms() {
    for (auto& up : colliders_) {
        ColliderProxy& p = *up;
        if (p.dirty || !p.object) continue;
        const Transform& t = p.collider->transform();
        if (p.collider->gameObject().layer() != p.layer) {
            p.dirty = anyDirty_ = true;
            continue;
        }
        uint64_t v = t.version();
        if (v == p.version) continue;
        if (p.mode != Mode::Controller) {
            // A collider moved under another parent may have gained or lost a body above it, and
            // both its mode and its accepted pairs depend on that.
            if (GroupOf(*p.collider) != p.group || RescaleNow(t.lossyScale(), p.scale)) {
                p.dirty = anyDirty_ = true;
                continue;
            }
        }
        // What rested on a static collider wakes where it was and where it goes.
        if (p.mode == Mode::Static) WakeAround(*p.object);
        p.object->setWorldTransform(ColliderWorld(p));
        // Bounds are not refreshed for every object in each step, so a moved object has to update
        // its own or the broadphase would go on using the old place.
        world_->updateSingleAabb(p.object.get());
        if (p.mode == Mode::Static) WakeAround(*p.object);
        p.version = v;
    }
    for (auto& up : bodies_) {
        BodyProxy& b = *up;
        if (b.dirty || !b.body) continue;
        const Transform& t = b.rb->transform();
        if (b.rb->gameObject().layer() != b.layer) {
            b.dirty = anyDirty_ = true;
            continue;
        }
        uint64_t v = t.version();
        if (v == b.version) continue;
        if (RescaleNow(t.lossyScale(), b.scale)) {
            // The parts' shapes are scaled, not only the body: build them again, and the body with them.
            for (ColliderProxy* part : b.parts) part->dirty = true;
            b.dirty = anyDirty_ = true;
            continue;
        }
        btTransform wt = BodyWorld(b);
        b.body->setWorldTransform(wt);
        // A kinematic body keeps its old interpolation transform on purpose: Bullet works out its
        // velocity from the difference between the two, and so lets it push and carry what it
        // touches.
        if (!b.kinematic) {
            // A teleport: Bullet must not read it as motion.
            b.body->setInterpolationWorldTransform(wt);
            b.body->activate(true);
        }
        world_->updateSingleAabb(b.body.get());
        b.version = v;
    }
    Flush();
}

// The first Flush gives new and changed components their objects; the sync then moves what has
// moved since and flushes again for what it marked.
void BulletWorld::Prepare() {
    Flush();
    SyncTransforms();
}

// Copies simulated bodies back to their objects. Sleeping bodies have not moved and kinematic ones
// are led by their transforms, so both are skipped. Taking over the new version keeps the next
// SyncTransforms from treating this write as a teleport and waking the body.
void BulletWorld::WriteBack() {
    for (auto& up : bodies_) {
        BodyProxy& b = *up;
        if (!b.body || b.kinematic || !b.body->isActive()) continue;
        const btTransform& wt = b.body->getWorldTransform();
        Quat rot = ToQuat(wt.getRotation());
        Vec3 pos = ToVec(wt.getOrigin()) - rot * b.comOffset;
        Transform& t = b.rb->transform();
        t.SetPositionAndRotation(pos, rot);
        b.version = t.version();
    }
}

// ---------------------------------------------------------------------------------------------- step

void BulletWorld::FixedStep(float dt) {
    if (dt <= 0.0f) return;
    lastDt_ = dt;
    rescalesLeft_ = kRescalesPerStep;
    Prepare();
    for (auto& up : colliders_)
        if (up->mode == Mode::Controller && up->collider->kind() == Collider::Kind::Controller)
            CarryController(*static_cast<CharacterController*>(up->collider));

    for (auto& up : bodies_) {
        BodyProxy& b = *up;
        Rigidbody::Pending& pd = b.rb->pending_;
        if (!b.body) continue;
        if (b.kinematic) {
            // Forces gathered for a kinematic body are thrown away; otherwise they would all act
            // at once when it became dynamic.
            pd.force = pd.torque = pd.impulse = pd.angularImpulse = Vec3{0.0f};
            pd.angularAcceleration = pd.angularVelocityChange = Vec3{0.0f};
            pd.any = false;
            b.preVelocity = Vec3{0.0f};
            continue;
        }
        btRigidBody& body = *b.body;
        if (pd.any) {
            body.activate(true);
            body.applyCentralForce(ToBt(pd.force));
            body.applyTorque(ToBt(pd.torque));
            body.applyCentralImpulse(ToBt(pd.impulse));
            body.applyTorqueImpulse(ToBt(pd.angularImpulse));
            // These two change the spin directly, whatever the inertia: an acceleration of 10 over
            // a step of 0.02 adds 0.2, and a velocity change is added as it is. The angular factor
            // is zero when rotation is frozen, so the sum then stays out.
            if (pd.angularAcceleration != Vec3{0.0f} || pd.angularVelocityChange != Vec3{0.0f})
                body.setAngularVelocity(body.getAngularVelocity() +
                                        ToBt(pd.angularAcceleration * dt + pd.angularVelocityChange) *
                                            body.getAngularFactor());
            pd.force = pd.torque = pd.impulse = pd.angularImpulse = Vec3{0.0f};
            pd.angularAcceleration = pd.angularVelocityChange = Vec3{0.0f};
            pd.any = false;
        }
        if (b.dragDt != dt) {
            // Drag divides the velocity by (1 + drag dt) per step; Bullet multiplies by (1 - d)^dt.
            auto damping = [dt](float drag) {
                // With drag 1 and dt 0.02, keep is 1 / 1.02 = 0.9804 and the damping 1 - 0.9804^50
                // = 0.628. Bullet then multiplies by 0.372^0.02, which is 0.9804 again.
                float keep = 1.0f / (1.0f + std::max(drag, 0.0f) * dt);
                return std::clamp(1.0f - std::pow(keep, 1.0f / dt), 0.0f, 1.0f);
            };
            body.setDamping(damping(b.rb->drag()), damping(b.rb->angularDrag()));
            b.dragDt = dt;
        }
        // Taken before the solver runs, because afterwards a collision has already changed the
        // velocity and the relative velocity reported to handlers would be that of the rebound.
        b.preVelocity = ToVec(body.getLinearVelocity());
    }

    // Zero substeps makes Bullet advance by exactly dt in a single step, without its own time
    // accumulator or interpolation.
    world_->stepSimulation(dt, 0, dt);
    WriteBack();
    GatherAndDeliverEvents();
}

// -------------------------------------------------------------------------------------------- events

namespace {
// True when the bounds are more than 1 cm apart on some axis; one such axis is enough to prove
// that the shapes do not touch.
bool Apart(const btCollisionObject& a, const btCollisionObject& b) {
    btVector3 loA, hiA, loB, hiB;
    a.getCollisionShape()->getAabb(a.getWorldTransform(), loA, hiA);
    b.getCollisionShape()->getAabb(b.getWorldTransform(), loB, hiB);
    const btScalar pad = 0.01f;
    for (int i = 0; i < 3; ++i)
        if (loA[i] > hiB[i] + pad || loB[i] > hiA[i] + pad) return true;
    return false;
}

// The linear velocity before the step, without the part that spin adds at the contact point.
// Static colliders, followers and kinematic bodies report zero.
Vec3 ProxyVelocity(const ColliderProxy& p) {
    if (p.mode == Mode::BodyPart && p.body) return p.body->preVelocity;
    if (p.collider->kind() == Collider::Kind::Controller)
        return static_cast<const CharacterController*>(p.collider)->velocity();
    return Vec3{0.0f};
}
}  // namespace

// Turns Bullet's contact points into events in four passes: collect samples per manifold, merge
// them per pair of colliders, compare with the pairs of the last step to find those that began or
// ended, and call the handlers. pairs_ is replaced before the first handler runs.
void BulletWorld::GatherAndDeliverEvents() {
    // The buffers live in the world and keep their capacity, so a step allocates nothing unless a contact
    // begins (its Collision carries the points).
    std::vector<EventSample>& samples = scratch_.samples;
    samples.clear();
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        int count = m->getNumContacts();
        if (count == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // The broadphase drops pairs that came apart only a few at a time, and a manifold point that its pair
        // moved away from along the normal reads as ever deeper: without this, a trigger teleported across
        // what it touched kept it for many steps.
        if (Apart(*o0, *o1)) continue;
        for (int j = 0; j < count; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderProxy* p0 = Resolve(o0, pt.m_index0);
            ColliderProxy* p1 = Resolve(o1, pt.m_index1);
            if (!p0 || !p1 || p0 == p1) continue;
            // The collider with the lower id is side A, whatever order Bullet uses, so a pair has
            // one key. If Bullet names ids 7 and 4, the pair is (4, 7) and the normal is turned to
            // point towards 4.
            bool swap = p1->id < p0->id;
            ColliderProxy* pa = swap ? p1 : p0;
            ColliderProxy* pb = swap ? p0 : p1;
            Vec3 normalOnB = ToVec(pt.m_normalWorldOnB);  // from o1 towards o0
            Vec3 towardsA = swap ? -normalOnB : normalOnB;
            EventSample* s = samples.empty() ? nullptr : &samples.back();
            // Neighbouring points of the same pair and manifold share a sample; a new one starts
            // when either changes. The sample keeps a range of point indices, so the points need
            // not be copied unless an event wants them.
            if (!s || s->a != pa->id || s->b != pb->id || s->manifold != m) {
                samples.push_back({pa->id, pb->id, pa, pb, 1e30f, Vec3{0.0f}, m, j, j, swap});
                s = &samples.back();
            }
            float d = pt.getDistance();
            s->minDist = std::min(s->minDist, d);
            s->impulseOnA += towardsA * pt.getAppliedImpulse();
            s->lastPoint = j + 1;
        }
    }
    // Samples of one pair (several manifolds, e.g. compound children) side by side, in the order they came. The
    // order is part of the key so that a plain sort keeps it: a stable sort took a new buffer every step.
    for (size_t i = 0; i < samples.size(); ++i) samples[i].order = static_cast<uint32_t>(i);
    std::sort(samples.begin(), samples.end(), [](const EventSample& x, const EventSample& y) {
        return x.a != y.a ? x.a < y.a : x.b != y.b ? x.b < y.b : x.order < y.order;
    });
    std::vector<EventSample>& merged = scratch_.merged;
    std::vector<std::pair<size_t, size_t>>& ranges = scratch_.ranges;  // each merged pair's samples
    merged.clear();
    ranges.clear();
    for (size_t i = 0; i < samples.size(); ++i) {
        const EventSample& s = samples[i];
        // After the sort, samples of one pair are neighbours. Merging keeps the smallest distance
        // and adds up the impulses, so a pair touching through several manifolds yields one event.
        if (!merged.empty() && merged.back().a == s.a && merged.back().b == s.b) {
            EventSample& m = merged.back();
            m.minDist = std::min(m.minDist, s.minDist);
            m.impulseOnA += s.impulseOnA;
            ranges.back().second = i + 1;
        } else {
            merged.push_back(s);
            ranges.emplace_back(i, i + 1);
        }
    }
    // The first eight points of a pair, seen from A (normal towards A); only a contact that begins needs them.
    auto pointsOf = [this, &samples](std::pair<size_t, size_t> range, std::vector<ContactPoint>& out) {
        for (size_t i = range.first; i < range.second && out.size() < 8; ++i) {
            const EventSample& s = samples[i];
            for (int j = s.firstPoint; j < s.lastPoint && out.size() < 8; ++j) {
                const btManifoldPoint& pt = s.manifold->getContactPoint(j);
                ColliderProxy* p0 = Resolve(s.manifold->getBody0(), pt.m_index0);
                ColliderProxy* p1 = Resolve(s.manifold->getBody1(), pt.m_index1);
                // The range can include points that were skipped while collecting, so each one is
                // matched to the pair again.
                if ((s.swap ? p1 : p0) != s.pa || (s.swap ? p0 : p1) != s.pb) continue;
                Vec3 normalOnB = ToVec(pt.m_normalWorldOnB);
                out.push_back({(ToVec(pt.getPositionWorldOnA()) + ToVec(pt.getPositionWorldOnB())) * 0.5f,
                               s.swap ? -normalOnB : normalOnB, pt.getDistance(), s.pa->collider, s.pb->collider});
            }
        }
    };

    auto findPrev = [this](uint64_t a, uint64_t b) -> PairState* {
        // The binary search needs pairs_ sorted by (a, b). The lambda reads pairs_ at the time of
        // the call: before the swap it finds the state of the last step, after it the state of
        // this one.
        auto it = std::lower_bound(pairs_.begin(), pairs_.end(), std::make_pair(a, b),
                                   [](const PairState& p, const std::pair<uint64_t, uint64_t>& k) {
                                       return p.a != k.first ? p.a < k.first : p.b < k.second;
                                   });
        return (it != pairs_.end() && it->a == a && it->b == b) ? &*it : nullptr;
    };

    std::vector<PairEvent>& events = scratch_.events;
    std::vector<PairState>& next = scratch_.next;
    events.clear();
    next.clear();
    for (size_t k = 0; k < merged.size(); ++k) {
        const EventSample& s = merged[k];
        bool trigger = s.pa->trigger || s.pb->trigger;
        PairState* prev = findPrev(s.a, s.b);
        // A pair whose trigger flag changed counts as new: the old kind gets its exit further down
        // and the new kind its enter, with exits delivered first.
        bool continuing = prev && prev->trigger == trigger;
        // At a gap of 0.003 a new trigger pair does not enter, as its limit is 0, but one already
        // overlapping stays, as its limit is 0.005. A new solid contact begins at that gap, and an
        // existing one lasts at any distance Bullet still reports.
        float limit = trigger ? (continuing ? kTriggerStay : kTriggerEnter) : (continuing ? 1e30f : kContactEnter);
        if (s.minDist > limit) continue;
        PairState st{s.a, s.b, s.pa->collider, s.pb->collider, trigger, false, false};
        if (continuing) {
            st.deliveredA = prev->deliveredA;
            st.deliveredB = prev->deliveredB;
        } else if (trigger) {
            events.push_back({kEnter, s.a, s.b, st.ca, st.cb, true, true, {}, {}});
        } else {
            PairEvent e{kCollide, s.a, s.b, st.ca, st.cb, true, true, {}, {}};
            Vec3 va = ProxyVelocity(*s.pa), vb = ProxyVelocity(*s.pb);
            e.colA.collider = st.cb;
            e.colA.rigidbody = st.cb->attachedRigidbody();
            e.colA.gameObject = &st.cb->gameObject();
            e.colA.relativeVelocity = va - vb;
            e.colA.impulse = s.impulseOnA;
            pointsOf(ranges[k], e.colA.contacts);
            e.colB.collider = st.ca;
            e.colB.rigidbody = st.ca->attachedRigidbody();
            e.colB.gameObject = &st.ca->gameObject();
            e.colB.relativeVelocity = vb - va;
            e.colB.impulse = -s.impulseOnA;
            // Side B gets copies of the same points with the normal reversed and the two colliders
            // exchanged, so each handler sees the contact from its own side.
            for (auto p : e.colA.contacts) {
                p.normal = -p.normal;
                std::swap(p.thisCollider, p.otherCollider);
                e.colB.contacts.push_back(p);
            }
            events.push_back(std::move(e));
        }
        next.push_back(st);
    }
    // Pairs that ended (or changed kind) say so to the sides that heard of the enter: a trigger exit, or the end
    // of a solid contact once Bullet dropped the manifold's last point.
    std::vector<PairEvent>& exits = scratch_.exits;
    exits.clear();
    size_t j = 0;
    // Pairs kept by the grace rule are appended to next inside the loop. The walk along j stops at
    // the old size, because the entries after it are not part of the sorted run.
    const size_t found = next.size();
    bool anyKept = false;
    for (auto& p : pairs_) {
        while (j < found && (next[j].a < p.a || (next[j].a == p.a && next[j].b < p.b))) ++j;
        bool seen = j < found && next[j].a == p.a && next[j].b == p.b;
        if (seen && next[j].trigger == p.trigger) continue;
        // A solid pair without a sample is carried over with its count raised: 0 becomes 1, then
        // 2, then 3, and the next step without a sample ends it. A step that finds the pair again
        // starts from a fresh state. Triggers have no such grace and end at once.
        if (!seen && !p.trigger && p.missing < kContactGrace) {
            PairState q = p;
            ++q.missing;
            next.push_back(q);
            anyKept = true;
            continue;
        }
        // A side that never got the enter gets no exit, so handlers can count on the two coming in
        // pairs.
        if (p.deliveredA || p.deliveredB)
            exits.push_back({p.trigger ? kExit : kCollideExit, p.a, p.b, p.ca, p.cb, p.deliveredA, p.deliveredB, {}, {}});
    }
    // The carried pairs were added at the end, and both findPrev and the walk above need the order
    // by (a, b).
    if (anyKept)
        std::sort(next.begin(), next.end(),
                  [](const PairState& x, const PairState& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
    pairs_.swap(next);

    for (auto& e : exits) {
        if (e.toA && !e.ca->gameObject().destroyed()) DeliverExit(e.ca->gameObject(), *e.cb, e.kind);
        if (e.toB && !e.cb->gameObject().destroyed()) DeliverExit(e.cb->gameObject(), *e.ca, e.kind);
    }
    for (auto& e : events) {
        // Each side is told only while the pair still stands and neither object is on its way out.
        for (int side = 0; side < 2; ++side) {
            // Looked up again for each side, since a handler may have removed a collider and with
            // it entries of pairs_, which would leave an older pointer pointing at another pair.
            PairState* p = findPrev(e.a, e.b);
            if (!p) break;
            if (e.ca->gameObject().destroyed() || e.cb->gameObject().destroyed()) break;
            if (side == 0) {
                // Marked before the call: if the handler removes the other collider, EndPairsOf
                // then sees that this side was told and sends it the exit.
                p->deliveredA = true;
                if (e.kind == kCollide)
                    Deliver(e.ca->gameObject(), *e.cb, kCollide, &e.colA);
                else
                    Deliver(e.ca->gameObject(), *e.cb, kEnter, nullptr);
            } else {
                p->deliveredB = true;
                if (e.kind == kCollide)
                    Deliver(e.cb->gameObject(), *e.ca, kCollide, &e.colB);
                else
                    Deliver(e.cb->gameObject(), *e.ca, kEnter, nullptr);
            }
        }
    }
}

// Drops the pairs of a collider that is going away, closing the gaps in place so that pairs_ stays
// sorted. The exits are gathered first and sent after the erase, because a handler may change
// pairs_ itself. With notifySurvivors false the pairs vanish without a call.
void BulletWorld::EndPairsOf(uint64_t id, bool notifySurvivors) {
    struct Exit {
        GameObject* survivor;
        Collider* left;  // the collider that went
        int kind;
    };
    std::vector<Exit> exits;
    auto keep = pairs_.begin();
    for (auto it = pairs_.begin(); it != pairs_.end(); ++it) {
        if (it->a != id && it->b != id) {
            *keep++ = *it;
            continue;
        }
        if (!notifySurvivors) continue;
        bool leftIsA = it->a == id;
        Collider* survivor = leftIsA ? it->cb : it->ca;
        Collider* left = leftIsA ? it->ca : it->cb;
        bool told = leftIsA ? it->deliveredB : it->deliveredA;
        if (told && !survivor->gameObject().destroyed())
            exits.push_back({&survivor->gameObject(), left, it->trigger ? kExit : kCollideExit});
    }
    pairs_.erase(keep, pairs_.end());
    for (auto& e : exits) DeliverExit(*e.survivor, *e.left, e.kind);
}

// A trigger exit carries just the other collider. The end of a solid contact also names its body
// and object, while contacts, impulse and relative velocity keep their defaults because the touch
// is over.
void BulletWorld::DeliverExit(GameObject& target, Collider& other, int kind) {
    if (kind == kExit) {
        Deliver(target, other, kExit, nullptr);
        return;
    }
    Collision c;
    c.collider = &other;
    c.rigidbody = other.attachedRigidbody();
    c.gameObject = &other.gameObject();
    Deliver(target, other, kCollideExit, &c);
}

void BulletWorld::Deliver(GameObject& target, Collider& other, int kind, const Collision* col) {
    // Handlers may add components; only those present now are called.
    std::vector<Component*> comps;
    comps.reserve(target.components().size());
    for (auto& c : target.components()) comps.push_back(c.get());
    for (auto* c : comps) {
        // Tested before each call, since an earlier handler in the same round may have disabled
        // this component or destroyed the object.
        if (!c->isActiveAndEnabled() || target.destroyed()) continue;
        switch (kind) {
            case kEnter: ComponentHooks::TriggerEnter(*c, other); break;
            case kExit: ComponentHooks::TriggerExit(*c, other); break;
            case kCollideExit: ComponentHooks::CollisionExit(*c, *col); break;
            default: ComponentHooks::CollisionEnter(*c, *col); break;
        }
    }
}

}  // namespace physics_detail
}  // namespace tb

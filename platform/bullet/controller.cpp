// The character controller: a capsule moved by sweep tests in three passes (up by the step offset, along the
// ground sliding on what it meets, down again) rather than a simulated body, so that walking is exact and
// never bounces.

#include <algorithm>
#include <cmath>

#include "core/time.h"
#include "platform/bullet/bullet_world.h"

namespace tb::physics_detail {

namespace {
// Gap kept after each sweep on top of the skin, so the next sweep does not start in contact.
constexpr float kBackOff = 1e-3f;
constexpr int kSlideIterations = 4;
const Vec3 kUpAxis{0.0f, 1.0f, 0.0f};
}  // namespace

Vec3 BulletWorld::ControllerCenter(const CharacterController& cc) const {
    const Transform& t = cc.transform();
    return t.position() + t.rotation() * cc.center();
}

BulletWorld::QueryFilter BulletWorld::ControllerFilter(const CharacterController& cc) const {
    QueryFilter f;
    f.layerMask = kAllLayers;
    f.hitTriggers = false;
    f.solidOnly = true;
    f.skipGroup = &cc.gameObject();
    f.skipCollider = &cc;
    f.ownLayer = cc.gameObject().layer();
    return f;
}

Vec3 BulletWorld::SlideMove(CharacterController& cc, const btConvexShape& shape, Vec3 pos, Vec3 motion,
                            const QueryFilter& f, CollisionFlags& flags, std::vector<ControllerColliderHit>* hits) {
    float walkable = std::cos(cc.slopeLimit * math::kDeg2Rad);
    Vec3 rem = motion;
    for (int i = 0; i < kSlideIterations; ++i) {
        float len = glm::length(rem);
        if (len < 1e-6f) break;
        Vec3 dir = rem / len;
        SweepResult s = Sweep(shape, pos, pos + rem, f, false);
        if (!s.hit) {
            pos += rem;
            break;
        }
        float travel = std::max(0.0f, s.fraction * len - kBackOff);
        pos += dir * travel;
        if (hits) hits->push_back({&cc, s.proxy->collider, s.point, s.normal, dir, len});
        rem = dir * (len - travel);
        Vec3 n = s.normal;
        if (n.y >= walkable) {
            rem -= n * glm::dot(rem, n);  // a walkable slope: follow it up
        } else {
            flags |= n.y < -0.7f ? CollisionFlags::Above : CollisionFlags::Sides;
            Vec3 nh{n.x, 0.0f, n.z};
            if (glm::length(nh) > 1e-4f) {
                nh = glm::normalize(nh);
                rem -= nh * glm::dot(rem, nh);
                rem.y = std::min(rem.y, 0.0f);  // a wall is not climbed
            } else {
                rem -= n * glm::dot(rem, n);
            }
        }
    }
    return pos;
}

void BulletWorld::CarryController(CharacterController& cc) {
    auto& st = cc.move_;
    Collider* g = st.ground.get();
    if (!g) return;
    if (!g->isActiveAndEnabled() || !g->proxy_.get()) {
        st.ground = nullptr;
        return;
    }
    if (cc.gameObject().IsChildOf(&g->gameObject())) return;  // parented: the hierarchy carries it
    Mat4 now = g->transform().localToWorldMatrix();
    if (now == st.groundPose) return;
    Vec3 c = ControllerCenter(cc);
    Vec3 target = Vec3(now * glm::inverse(st.groundPose) * Vec4(c, 1.0f));
    st.groundPose = now;
    Vec3 delta = target - c;
    if (glm::length(delta) < 1e-7f) return;
    ColliderProxy* p = cc.proxy_.get();
    if (!p || !p->object) return;
    float r = std::max(cc.radius(), 1e-4f);
    float h = std::max(cc.height(), 2.0f * r);
    btCapsuleShape shape(r + std::max(cc.skinWidth, 0.0f), h - 2.0f * r);
    QueryFilter f = ControllerFilter(cc);
    f.skipOther = g;
    CollisionFlags ignored = CollisionFlags::None;
    Vec3 pos = SlideMove(cc, shape, c, delta, f, ignored, nullptr);
    Transform& t = cc.transform();
    t.SetPosition(t.position() + (pos - c));
    p->object->setWorldTransform(ColliderWorld(*p));
    world_->updateSingleAabb(p->object.get());
    p->version = t.version();
}

CollisionFlags BulletWorld::MoveController(CharacterController& cc, const Vec3& motion) {
    ColliderProxy* p = cc.proxy_.get();
    if (!p || !cc.isActiveAndEnabled()) return CollisionFlags::None;
    Prepare();
    if (p->mode != Mode::Controller || !p->object) return CollisionFlags::None;
    CarryController(cc);

    float dt = Time::deltaTime > 0.0f ? Time::deltaTime : lastDt_;
    if (glm::length(motion) < cc.minMoveDistance) {
        cc.velocity_ = Vec3{0.0f};
        return cc.flags_;
    }
    float r = std::max(cc.radius(), 1e-4f);
    float h = std::max(cc.height(), 2.0f * r);
    float skin = std::max(cc.skinWidth, 0.0f);
    btCapsuleShape shape(r + skin, h - 2.0f * r);
    QueryFilter f = ControllerFilter(cc);

    Vec3 start = ControllerCenter(cc);
    Vec3 begin = Depenetrate(cc, start, f);
    float walkable = std::cos(cc.slopeLimit * math::kDeg2Rad);
    float vertical = motion.y;
    Vec3 horizontal{motion.x, 0.0f, motion.z};
    bool moving = glm::length(horizontal) > 1e-6f;
    float upUser = std::max(vertical, 0.0f);

    Vec3 pos;
    CollisionFlags flags;
    std::vector<ControllerColliderHit> hits;
    Collider* ground;
    // One try with the step offset; a step that lands on a surface too steep to stand on (the rounded bottom
    // resting on a ledge's edge) is no step, and the move is made again without it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        pos = begin;
        flags = CollisionFlags::None;
        hits.clear();
        ground = nullptr;
        float stepUp = (attempt == 0 && cc.grounded_ && vertical <= 0.0f && moving) ? std::max(cc.stepOffset, 0.0f) : 0.0f;

        // Up: the caller's rise plus the step offset.
        float lifted = 0.0f;
        if (upUser + stepUp > 0.0f) {
            float amount = upUser + stepUp;
            SweepResult s = Sweep(shape, pos, pos + kUpAxis * amount, f, false);
            if (s.hit) {
                lifted = std::max(0.0f, s.fraction * amount - kBackOff);
                if (upUser > 0.0f && lifted < upUser) {
                    flags |= CollisionFlags::Above;
                    hits.push_back({&cc, s.proxy->collider, s.point, s.normal, kUpAxis, amount});
                }
            } else {
                lifted = amount;
            }
            pos += kUpAxis * lifted;
        }
        float stepLifted = std::max(0.0f, lifted - upUser);

        // Along: slide on walls, climb walkable slopes.
        if (moving) pos = SlideMove(cc, shape, pos, horizontal, f, flags, &hits);

        // Down: the caller's fall plus what the step lifted.
        float down = std::max(-vertical, 0.0f) + stepLifted;
        bool badStep = false;
        if (down > 0.0f) {
            SweepResult s = Sweep(shape, pos, pos - kUpAxis * down, f, false);
            if (s.hit) {
                pos -= kUpAxis * std::max(0.0f, s.fraction * down - kBackOff);
                if (s.normal.y > 0.05f) {
                    flags |= CollisionFlags::Below;
                    ground = s.proxy->collider;
                } else {
                    flags |= CollisionFlags::Sides;
                }
                hits.push_back({&cc, s.proxy->collider, s.point, s.normal, -kUpAxis, down});
                badStep = stepLifted > 0.0f && s.normal.y < walkable && pos.y > begin.y + 1e-3f;
            } else {
                pos -= kUpAxis * down;
            }
        }
        if (!badStep) break;
    }
    Vec3 disp = pos - start;
    Transform& t = cc.transform();
    if (disp != Vec3{0.0f}) t.SetPosition(t.position() + disp);
    p->object->setWorldTransform(ColliderWorld(*p));
    world_->updateSingleAabb(p->object.get());
    p->version = t.version();
    cc.flags_ = flags;
    cc.grounded_ = Has(flags, CollisionFlags::Below);
    if (ground) {
        cc.move_.ground = ground;
        cc.move_.groundPose = ground->transform().localToWorldMatrix();
    } else {
        cc.move_.ground = nullptr;
    }

    // One call per touched collider, after the move, so handlers may push or destroy freely. velocity() still
    // reads the previous move's, so a body in the way is pushed with the speed that walked into it.
    std::vector<ControllerColliderHit> unique;
    for (auto& hit : hits)
        if (std::none_of(unique.begin(), unique.end(), [&](auto& u) { return u.collider == hit.collider; }))
            unique.push_back(hit);
    if (!unique.empty()) {
        std::vector<Component*> comps;
        for (auto& c : cc.gameObject().components()) comps.push_back(c.get());
        for (auto& hit : unique)
            for (auto* c : comps)
                if (auto* rcv = dynamic_cast<ControllerColliderHitReceiver*>(c); rcv && c->isActiveAndEnabled())
                    rcv->OnControllerColliderHit(hit);
    }
    cc.velocity_ = disp / dt;
    return flags;
}

}  // namespace tb::physics_detail

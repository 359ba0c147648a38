/*
 * Floats debris and the thrown hook on a flat sea. Start samples the collider into local points
 * and fixes the lift each one gives; FixedUpdate sums lift and damping over the wet points, while
 * Update ages the object and moves it with the current or, for a landed hook, towards the player.
 * Contacts steer both through shared flags: isHooked turns drift into pull-in, isTrap halts drift
 * and ageing, and onIsland halts buoyancy as well. Debris touching an object tagged "Hook" becomes
 * its child and switches this component off.
 */
#include "ocean/float.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/game_object.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/time.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "quests/dialogue_manager.h"

namespace tb {

void Float::FindClosestPoints(const std::vector<Vec3>& list, int& firstIndex, int& secondIndex) {
    // A list of fewer than two points keeps these defaults, which are then no valid pair;
    // WeldPoints calls this with at least three.
    firstIndex = 0;
    secondIndex = 1;
    float best = std::numeric_limits<float>::max();
    const int count = static_cast<int>(list.size());
    for (int i = 0; i < count - 1; ++i)
        for (int j = i + 1; j < count; ++j) {
            float d = glm::distance(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
            if (d < best) {
                best = d;
                firstIndex = i;
                secondIndex = j;
            }
        }
}

void Float::WeldPoints(std::vector<Vec3>& list, int targetCount) {
    if (list.size() <= 2 || targetCount <= 1) return;
    while (static_cast<int>(list.size()) > targetCount) {
        int a = 0, b = 1;
        FindClosestPoints(list, a, b);
        // The midpoint ignores how many points either one already stands for. Points at 0, 1 and 5
        // on a line with a target of 2 become 5 and 0.5.
        Vec3 mid = (list[static_cast<size_t>(a)] + list[static_cast<size_t>(b)]) * 0.5f;
        // b > a: removing b first leaves a's index intact.
        list.erase(list.begin() + b);
        list.erase(list.begin() + a);
        list.push_back(mid);
    }
}

bool Float::PointIsInsideMeshCollider(const Collider& c, const Vec3& p) {
    static constexpr Vec3 kDirections[6] = {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& d : kDirections) {
        RaycastHit hit;
        // Each ray ends at p, so a hit means a surface lies between the far start and p; a single
        // miss counts as outside.
        if (!c.Raycast(p - d * 1000.0f, d, &hit, 1000.0f)) return false;
    }
    return true;
}

void Float::Awake() { player_ = scene().FindWithTag("Player"); }

void Float::Start() {
    Transform& t = transform();
    const Quat rotation = t.rotation();
    const Vec3 position = t.position();
    // Sample in a frame where local and world differ only by scale.
    t.SetRotation(Quat{1, 0, 0, 0});
    t.SetPosition(Vec3{0.0f});

    Collider* collider = GetComponent<BoxCollider>();
    if (!collider) collider = GetComponent<Collider>();
    if (!collider) {
        // Fit the added box to what is drawn, as an authored box would be.
        auto* r = GetComponent<MeshRenderer>();
        if (r && r->mesh)
            collider = gameObject().AddComponent<BoxCollider>(r->mesh->bounds.size, r->mesh->bounds.center);
        else
            collider = gameObject().AddComponent<BoxCollider>();
    }
    collider_ = collider;
    isMeshCollider = GetComponent<BoxCollider>() != nullptr;

    const ColliderBounds b = collider->bounds();
    const Vec3 size = b.size();
    const int n = std::max(1, slicesPerAxis);
    // Half the smallest cell edge: bounds of 1 × 0.5 × 2 with 2 slices give 0.5 / 4 = 0.125.
    voxelHalfHeight = std::min(size.x, size.y);
    if (size.z < voxelHalfHeight) voxelHalfHeight = size.z;
    voxelHalfHeight /= 2.0f * static_cast<float>(n);

    Rigidbody* rb = GetComponent<Rigidbody>();
    if (!rb) rb = gameObject().AddComponent<Rigidbody>();
    rb->SetCenterOfMass(t.InverseTransformPoint(b.center));
    body_ = rb;

    voxels = SliceIntoVoxels(isMeshCollider && isConcave);

    t.SetRotation(rotation);
    t.SetPosition(position);

    const float volume = rb->mass() / density;
    // Welding comes before the division below, so that the shares add up to the full lift. With
    // the default limit of 16, three slices shrink from 27 points to 16, while two slices keep
    // their 8.
    WeldPoints(voxels, voxelsLimit);
    // Weight of the water displaced when fully under: at density 500 it is 1000 / 500 = 2 times
    // the object's own weight.
    const float f = WATER_DENSITY * std::abs(Physics::gravity(scene()).y) * volume;
    localArchimedesForce = Vec3{0.0f, f, 0.0f} / static_cast<float>(voxels.size());

    onIsland = isHooked = isTrap = false;
    autoHook = PrefsStore::GetInt("AutoHook", 0) > 0;
}

std::vector<Vec3> Float::SliceIntoVoxels(bool concave) {
    const int n = std::max(1, slicesPerAxis);
    Collider* c = collider_.get();
    const ColliderBounds b = c ? c->bounds() : ColliderBounds{transform().position(), Vec3{0.5f}};
    const Vec3 min = b.min(), size = b.size();
    const float fn = static_cast<float>(n);
    std::vector<Vec3> points;
    points.reserve(static_cast<size_t>(n * n * n));

    MeshCollider* mesh = concave ? GetComponent<MeshCollider>() : nullptr;
    const bool wasConvex = mesh && mesh->convex();
    // A convex hull would fill in hollows and let points there pass as inside, so the real surface
    // is used during the test.
    if (mesh) mesh->SetConvex(false);
    const Transform& t = transform();
    for (int ix = 0; ix < n; ++ix)
        for (int iy = 0; iy < n; ++iy)
            for (int iz = 0; iz < n; ++iz) {
                Vec3 w{min.x + (ix + 0.5f) * size.x / fn, min.y + (iy + 0.5f) * size.y / fn,
                       min.z + (iz + 0.5f) * size.z / fn};
                Vec3 p = t.InverseTransformPoint(w);
                if (!mesh || PointIsInsideMeshCollider(*mesh, p)) points.push_back(p);
            }
    if (mesh) {
        // The lift per point divides by the count: keep at least one.
        if (points.empty()) points.push_back(t.InverseTransformPoint(b.center));
        mesh->SetConvex(wasConvex);
    }
    return points;
}

void Float::FixedUpdate() {
    if (onIsland) return;
    Rigidbody* rb = body_.get();
    if (!rb || rb->isKinematic() || voxels.empty()) return;

    // One matrix, one velocity read and one force and torque for the whole body: the same sum as a force at
    // each point, without a backend call per point.
    const Mat4 m = transform().localToWorldMatrix();
    const Vec3 v = rb->velocity();
    const Vec3 omega = rb->angularVelocity();
    const Vec3 com = rb->worldCenterOfMass();
    const float mass = rb->mass();
    const float cell = 2.0f * voxelHalfHeight;
    Vec3 force{0.0f}, torque{0.0f};
    for (const Vec3& local : voxels) {
        const Vec3 w{m * Vec4{local, 1.0f}};
        const float level = GetWaterLevel(w.x, w.z);
        if (!(w.y - voxelHalfHeight < level)) continue;
        // Share of the cell under water, 0.5 with the point right at the surface. With a cell of
        // 0.5 and the point 0.1 under, k is 0.1 / 0.5 + 0.5 = 0.7.
        float k = cell > 0.0f ? (level - w.y) / cell + 0.5f : 1.0f;
        if (k > 1.0f)
            k = 1.0f;
        else if (k < 0.0f)
            k = 0.0f;
        const Vec3 r = w - com;
        const Vec3 pointVelocity = v + glm::cross(omega, r);
        // Damping adds up per wet point, so 8 of them brake with 0.8 × mass × velocity. The square
        // root makes lift rise fast at shallow depth: k = 0.25 already gives half of it.
        const Vec3 f = -pointVelocity * DAMPFER * mass + std::sqrt(k) * localArchimedesForce;
        force += f;
        torque += glm::cross(r, f);
    }
    rb->AddForce(force);
    rb->AddTorque(torque);
}

void Float::Update() {
    if (isTrap || onIsland) return;
    const float dt = Time::deltaTime;
    if (timeToLive < lifeTime)
        timeToLive += dt;
    else if (!itHook)
        scene().Destroy(&gameObject());

    Rigidbody* rb = body_.get();
    const Vec3 pos = rb ? rb->position() : transform().position();
    auto moveTo = [&](const Vec3& p) {
        if (rb)
            rb->SetPosition(p);
        else
            transform().SetPosition(p);
    };
    if (!isHooked) {
        // The goal shifts along with the object, so it serves as a direction, diagonal in x and z;
        // one step cannot exceed its length of about 7.07.
        moveTo(math::MoveTowards(pos, pos + kCurrent, speed * dt));
        return;
    }
    if (itBomb) return;
    GameObject* player = player_.get();
    if (!player) return;
    const Vec3 target = player->transform().position();
    // Releasing the hook button sets hookSpeed to 0, so a landed hook then stays put unless
    // automatic hooking is on.
    const float step = autoHook ? speed : static_cast<float>(hookSpeed);
    const Vec3 next = math::MoveTowards(pos, target, step * dt);
    moveTo(next);
    // Ends the throw: once the hook is gone, Hook::Update finds its reference empty and can close
    // the cycle.
    if (itHook && glm::distance(next, target) < 0.5f) scene().Destroy(&gameObject());
}

void Float::OnTriggerEnter(Collider& other) { ContactStarted(other.gameObject()); }
void Float::OnCollisionEnter(const Collision& c) {
    if (c.gameObject) ContactStarted(*c.gameObject);
}
void Float::OnTriggerExit(Collider& other) { ContactEnded(other.gameObject()); }
// A solid island collider ends its contact here: without it beached debris would stay beached for good.
void Float::OnCollisionExit(const Collision& c) {
    if (c.gameObject) ContactEnded(*c.gameObject);
}

void Float::ContactStarted(GameObject& other) {
    const int layer = other.layer();
    if (itHook) {
        if ((layer == 4 || layer == 9 || layer == 13) && transform().position().y < 0.3f) {
            isHooked = true;
            gameObject().SetTag("Hook");
            speed = 5.0f;
        }
        // These layers stop the hook at any height: as a kinematic trigger it is no longer driven
        // by forces or blocked by solids, and Update can pull it home. Layer 9 below 0.3 runs both
        // blocks.
        if (layer == 9 || layer == 20) {
            if (Collider* c = collider_.get()) c->SetTrigger(true);
            if (Rigidbody* rb = body_.get()) rb->SetKinematic(true);
            isHooked = true;
            gameObject().SetTag("Hook");
            speed = 5.0f;
        }
        return;
    }
    if (itBomb) return;
    if (other.CompareTag("Hook"))
        AttachToHook(other);
    else if (other.CompareTag("Trap"))
        isTrap = true;
    else if (other.CompareTag("Island"))
        onIsland = true;
}

void Float::ContactEnded(GameObject& other) {
    if (other.CompareTag("Trap")) {
        isTrap = false;
    } else if (other.CompareTag("Island")) {
        onIsland = false;
        // FixedUpdate skips a kinematic body, so from here on the current alone moves it.
        if (Rigidbody* rb = body_.get()) rb->SetKinematic(true);
    }
}

void Float::AttachToHook(GameObject& hook) {
    if (Rigidbody* rb = body_.get()) rb->SetKinematic(true);
    gameObject().SetParent(&hook);
    transform().SetLocalPosition(Vec3{-0.1f, 0.0f, 0.0f});
    if (Collider* c = collider_.get()) c->SetTrigger(true);
    // Ends drift and ageing; otherwise Update would keep moving the catch off the hook and remove
    // it when its time ran out.
    SetEnabled(false);
    // The first catch is an objective of the second quest.
    if (DialogueManager* dm = DialogueManager::instance.get())
        if (dm->CurrentQuest() == 1 && dm->QuestProgress() == 1) dm->SetQuestProgress(2);
}

}  // namespace tb

// Agents walking their corridors on the navigation mesh.

#include <algorithm>
#include <cmath>

#include "core/game_object.h"
#include "core/time.h"
#include "platform/recast/mesh_data.h"

namespace tb {

using nav_detail::AgentState;
using nav_detail::MeshData;

namespace {
// Walks agents along corridors of navigation mesh polygons with Detour. A component passes its
// requests to the navigation system, which owns one AgentState per attached agent and lends the
// component a pointer to it. Place puts an agent on the mesh, Plan lays a path from there, and
// Walk advances it on each AfterUpdate. Plan and the walking itself need a successful Place first,
// since both stop when onMesh is false.
constexpr int kMaxCorners = 16;
float Flat(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
}  // namespace

// ------------------------------------------------------------------------------------------------ component

NavMeshAgent::NavMeshAgent(const NavMeshAgent& o)
    : Component(o),
      speed(o.speed),
      angularSpeed(o.angularSpeed),
      stoppingDistance(o.stoppingDistance),
      baseOffset(o.baseOffset),
      areaMask(o.areaMask),
      updatePosition(o.updatePosition),
      updateRotation(o.updateRotation),
      isStopped(o.isStopped),
      destination_(o.destination_) {}

void NavMeshAgent::Awake() { system_.Find(*this); }

void NavMeshAgent::OnEnable() { system_.Register(*this); }

void NavMeshAgent::OnDisable() { system_.Unregister(); }

void NavMeshAgent::OnDestroy() { system_.Unregister(); }

// The destination is stored even when planning fails. A false result leaves an earlier path in
// place, because Plan changes the corridor only once it has a new route.
bool NavMeshAgent::SetDestination(const Vec3& target) {
    destination_ = target;
    AgentState* s = state();
    return s && system_->Plan(*s, target);
}

bool NavMeshAgent::CalculatePath(const Vec3& target, NavMeshPath& path) const {
    path.ClearCorners();
    AgentState* s = state();
    if (!s || !s->onMesh) return false;
    const float* p = s->corridor.getPos();
    return system_->navMesh().CalculatePath(Vec3(p[0], p[1], p[2]), target, areaMask, path);
}

void NavMeshAgent::ResetPath() {
    AgentState* s = state();
    if (!s) return;
    // The corridor keeps its position and onMesh stays set, so the next Plan can start from here
    // without another Place.
    s->hasPath = false;
    s->status = NavMeshPathStatus::PathInvalid;
    s->velocity = Vec3(0.0f);
}

bool NavMeshAgent::Warp(const Vec3& position) {
    AgentState* s = state();
    if (!s) return false;
    // The path is dropped before Place, so a failed warp leaves the agent off the mesh and without
    // a path.
    s->hasPath = false;
    s->status = NavMeshPathStatus::PathInvalid;
    return system_->Place(*s, position);
}

bool NavMeshAgent::hasPath() const { return state() && state()->hasPath; }
NavMeshPathStatus NavMeshAgent::pathStatus() const {
    return state() ? state()->status : NavMeshPathStatus::PathInvalid;
}
bool NavMeshAgent::isOnNavMesh() const { return state() && state()->onMesh; }
Vec3 NavMeshAgent::velocity() const { return state() ? state()->velocity : Vec3(0.0f); }
Vec3 NavMeshAgent::steeringTarget() const { return state() ? state()->steering : Vec3(0.0f); }

float NavMeshAgent::remainingDistance() const {
    AgentState* st = state();
    if (!st || !st->hasPath || !system_->navMesh().ready()) return 0.0f;
    AgentState& s = *st;
    const MeshData& m = *system_->navMesh().data_;
    dtQueryFilter f = MeshData::Filter(areaMask);
    float corners[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef refs[kMaxCorners];
    int n = s.corridor.findCorners(corners, flags, refs, kMaxCorners, m.query.get(), &f);
    Vec3 at(s.corridor.getPos()[0], s.corridor.getPos()[1], s.corridor.getPos()[2]);
    float d = 0;
    for (int i = 0; i < n; ++i) {
        Vec3 c(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
        d += glm::length(c - at);
        at = c;
    }
    // findCorners returns at most 16 corners. When the last one is not the path's end, the rest
    // counts as a straight line, so a long winding path reads short: legs of 3 and 4 m plus 5 m
    // straight to the target give 12.
    if (n == 0 || !(flags[n - 1] & DT_STRAIGHTPATH_END)) d += glm::length(s.target - at);
    return d;
}

// ------------------------------------------------------------------------------------------------ system

NavigationSystem::NavigationSystem(NavMeshBuildSettings settings) : settings_(settings) {}

// Agents that outlive the system see its end through their link and leave their state pointers alone.
NavigationSystem::~NavigationSystem() { EndLife(); }

void NavigationSystem::Attach(NavMeshAgent& a) {
    auto s = std::make_unique<AgentState>();
    s->agent = &a;
    // The corridor needs its polygon buffer before Place resets it.
    s->corridor.init(nav_detail::kMaxPathPolys);
    Place(*s, a.transform().position() - Vec3(0, a.baseOffset, 0));
    // The pointer survives growth of agents_, because the vector moves the unique_ptrs and not the
    // states.
    a.state_ = s.get();
    agents_.push_back(std::move(s));
}

void NavigationSystem::Detach(NavMeshAgent& a) {
    std::erase_if(agents_, [&](auto& s) { return s->agent == &a; });
    a.state_ = nullptr;
}

bool NavigationSystem::Place(AgentState& s, const Vec3& position) {
    // Cleared first, so that each early return below leaves the agent off the mesh.
    s.onMesh = false;
    s.velocity = Vec3(0.0f);
    if (!mesh_.ready()) return false;
    dtQueryFilter f = MeshData::Filter(s.agent->areaMask);
    Vec3 on;
    dtPolyRef ref = mesh_.data_->Nearest(position, f, &on);
    if (!ref) return false;
    s.corridor.reset(ref, &on.x);
    s.onMesh = true;
    s.steering = on;
    if (s.agent->updatePosition) {
        // Remembered exactly as written, or Walk would take this snap for a move by hand.
        s.lastWritten = on + Vec3(0, s.agent->baseOffset, 0);
        s.agent->transform().SetPosition(s.lastWritten);
    } else {
        s.lastWritten = s.agent->transform().position();
    }
    return true;
}

bool NavigationSystem::Plan(AgentState& s, const Vec3& target) {
    if (!s.onMesh || !mesh_.ready()) return false;
    const MeshData& m = *mesh_.data_;
    dtQueryFilter f = MeshData::Filter(s.agent->areaMask);
    Vec3 end;
    dtPolyRef tref = m.Nearest(target, f, &end);
    if (!tref) return false;
    // A target that only slid along (a chased player) keeps the corridor and moves its end.
    if (s.hasPath && s.status == NavMeshPathStatus::PathComplete && glm::length(end - s.target) < 0.5f &&
        s.corridor.getLastPoly() == tref) {
        s.corridor.moveTargetPosition(&end.x, m.query.get(), &f);
        // The corridor may stop the end short of the request, so the real end is read back.
        const float* t = s.corridor.getTarget();
        s.target = Vec3(t[0], t[1], t[2]);
        return true;
    }
    dtPolyRef polys[nav_detail::kMaxPathPolys];
    int n = 0;
    m.query->findPath(s.corridor.getFirstPoly(), tref, s.corridor.getPos(), &end.x, &f, polys, &n,
                      nav_detail::kMaxPathPolys);
    if (n == 0) return false;
    // findPath gives the route to the closest polygon it reached when the target is out of reach,
    // so a different last polygon means a partial path.
    bool complete = polys[n - 1] == tref;
    if (!complete) m.query->closestPointOnPoly(polys[n - 1], &end.x, &end.x, nullptr);
    s.corridor.setCorridor(&end.x, polys, n);
    s.target = end;
    s.hasPath = true;
    s.status = complete ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
    return true;
}

void NavigationSystem::Walk(AgentState& s, float dt) {
    NavMeshAgent& a = *s.agent;
    Transform& tr = a.transform();
    // Moved by hand since the last step: take it from where it is now.
    if (glm::length(tr.position() - s.lastWritten) > 1e-3f) {
        bool had = s.hasPath;
        Vec3 goal = s.target;
        Place(s, tr.position() - Vec3(0, a.baseOffset, 0));
        // Place cut the corridor to one polygon; hasPath is still set, so the route is laid again
        // from the new spot.
        if (had && s.onMesh) Plan(s, goal);
    }
    // Zeroed before the exits, so an agent that stands still reports no velocity.
    s.velocity = Vec3(0.0f);
    if (!s.onMesh || !s.hasPath || a.isStopped || a.speed <= 0 || dt <= 0) return;

    const MeshData& m = *mesh_.data_;
    dtQueryFilter f = MeshData::Filter(a.areaMask);
    float corners[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef refs[kMaxCorners];
    int n = s.corridor.findCorners(corners, flags, refs, kMaxCorners, m.query.get(), &f);
    Vec3 pos(s.corridor.getPos()[0], s.corridor.getPos()[1], s.corridor.getPos()[2]);
    const Vec3 start = pos;
    float left = a.remainingDistance();
    // At speed 3.5 and dt 0.02 the step is 0.07 m, but with 2.04 m left and a stopping distance of
    // 2 it is 0.04. Inside the stopping distance it turns negative and the agent stays put.
    float step = std::min(a.speed * dt, left - a.stoppingDistance);
    if (n > 0) s.steering = Vec3(corners[0], corners[1], corners[2]);
    if (step <= 1e-5f) return;
    // Walk the string-pulled corners, turning at each one the step reaches.
    Vec3 goal = pos;
    for (int i = 0; i < n && step > 0; ++i) {
        Vec3 c(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
        float d = glm::length(c - goal);
        // With a step of 0.5 and a corner 0.2 away, the goal moves to the corner and 0.3 is left
        // for the next leg.
        if (d <= step) {
            goal = c;
            step -= d;
        } else {
            goal += (c - goal) * (step / d);
            step = 0;
        }
    }
    // The corridor keeps the move on the mesh and may end short of the goal, so position and
    // velocity come from where it arrived.
    s.corridor.movePosition(&goal.x, m.query.get(), &f);
    pos = Vec3(s.corridor.getPos()[0], s.corridor.getPos()[1], s.corridor.getPos()[2]);
    s.velocity = (pos - start) / dt;
    if (a.updatePosition) {
        s.lastWritten = pos + Vec3(0, a.baseOffset, 0);
        tr.SetPosition(s.lastWritten);
    }
    // Height is dropped so that slopes do not tilt the agent; near zero there is no direction to
    // face and the rotation stays.
    Vec3 flat(s.velocity.x, 0, s.velocity.z);
    if (a.updateRotation && Flat(flat) > 1e-3f) {
        Quat want = math::LookRotation(math::Normalized(flat));
        tr.SetRotation(math::RotateTowards(tr.rotation(), want, a.angularSpeed * dt));
    }
}

// Attach and Detach alter agents_, so neither may run inside this loop.
void NavigationSystem::AfterUpdate() {
    const float dt = Time::deltaTime;
    for (auto& a : agents_) Walk(*a, dt);
}

std::unique_ptr<NavigationSystem> CreateNavigationSystem(NavMeshBuildSettings settings) {
    return std::make_unique<NavigationSystem>(settings);
}

}  // namespace tb

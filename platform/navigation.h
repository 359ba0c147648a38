#pragma once
// Navigation as game code sees it: a navigation mesh baked from the walkable geometry the game hands over (the
// islands), queries on it, and agents that walk their path on it. No Recast/Detour type appears here; the
// backend lives in platform/recast/ and the system is made with CreateNavigationSystem().
//
// How it behaves:
// - NavigationSystem::SetGeometry bakes the mesh when the scene is built, or reads it from the data folder's
//   cache ("navmesh-<hash>.bin", keyed by a hash of the geometry and the bake settings). Handing over the same
//   geometry again (every reload of scene 0) keeps the mesh as it is.
// - Triangles are wound as the engine's meshes are: cross(b - a, c - a) points out of the side one walks on.
//   Slopes steeper than the settings allow are not walkable. Each triangle has an area 0..15 (0: walkable);
//   queries take an area mask with bit n standing for area n (kAllAreas: every area).
// - Paths are computed at once (nothing is pending). An agent placed off the mesh (farther than the query
//   extents from it) is not on the mesh and cannot be given a destination.
// - Agents move in EngineSystem::AfterUpdate, by the frame's scaled time, at their speed
//   (no acceleration), stop at their stopping distance, keep to the mesh surface, and turn towards where they
//   walk at their angular speed. Moving an agent's transform by hand puts it back on the mesh where it now is.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/component.h"
#include "core/math.h"
#include "core/scene.h"
#include "core/system_link.h"

namespace tb {

class NavigationSystem;

namespace nav_detail {
class MeshData;
struct AgentState;
}  // namespace nav_detail

/// Every area (bit n of a mask stands for area n).
constexpr int kAllAreas = -1;

/// Walkable triangles in world space.
struct NavMeshGeometry {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> triangles;  // three indices per triangle
    std::vector<uint8_t> areas;       // one per triangle; empty means all area 0

    /// Appends a mesh moved by `toWorld`, all of its triangles in `area`.
    void Add(const std::vector<Vec3>& verts, const std::vector<uint32_t>& tris, const Mat4& toWorld = Mat4(1.0f),
             uint8_t area = 0);
    int triangleCount() const { return static_cast<int>(triangles.size() / 3); }
};

/// How the mesh is baked. Lengths in metres, angles in degrees.
struct NavMeshBuildSettings {
    float cellSize = 0.3f;
    float cellHeight = 0.2f;
    float agentHeight = 2.0f;
    float agentRadius = 0.5f;
    float agentMaxClimb = 0.6f;
    float agentMaxSlope = 45.0f;
    /// Cells along a side of one tile.
    int tileSize = 64;
    float maxEdgeLength = 12.0f;
    float maxSimplificationError = 1.3f;
    /// Regions smaller than this many square cells are dropped (specks on rocks).
    int minRegionArea = 8 * 8;
    /// How far (half-extents) a point may lie from the mesh and still be placed on it: agents, path ends.
    Vec3 queryExtents{1.5f, 2.5f, 1.5f};
    /// Threads for the bake (0: as many as the machine has, at most 8).
    int threads = 0;
};

/// What the last SetGeometry did.
struct NavMeshBuildStats {
    bool fromCache = false;
    bool unchanged = false;  // the same geometry as the current mesh: nothing was done
    int tiles = 0;
    int polygons = 0;
    double seconds = 0.0;
    std::string cachePath;
    uint64_t hash = 0;
};

struct NavMeshHit {
    Vec3 position{0.0f};
    float distance = 0.0f;
    bool hit = false;
    /// The area mask bit of the polygon found.
    int mask = 0;
};

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

/// A computed path: its corners from start to end (the end of a partial path is the reachable point nearest to
/// the target).
struct NavMeshPath {
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    std::vector<Vec3> corners;
    void ClearCorners() {
        corners.clear();
        status = NavMeshPathStatus::PathInvalid;
    }
    /// Length along the corners.
    float length() const;
};

/// Queries on the baked mesh.
class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    /// A mesh has been baked (or loaded).
    bool ready() const;
    /// The nearest point of the mesh within `maxDistance` of `source` on the areas of `areaMask`.
    bool SamplePosition(const Vec3& source, NavMeshHit& hit, float maxDistance, int areaMask = kAllAreas) const;
    /// A path between two points near the mesh. True when a path (complete or partial) was found.
    bool CalculatePath(const Vec3& source, const Vec3& target, int areaMask, NavMeshPath& path) const;
    int polygonCount() const;

private:
    friend class NavigationSystem;
    friend class NavMeshAgent;
    std::unique_ptr<nav_detail::MeshData> data_;
};

/// Walks its object along paths on the navigation mesh.
class NavMeshAgent : public Component {
    TB_COMPONENT(NavMeshAgent)
public:
    NavMeshAgent() = default;
    NavMeshAgent(const NavMeshAgent& o);

    /// Metres per second along the path.
    float speed = 3.5f;
    /// Degrees per second the agent turns towards where it walks.
    float angularSpeed = 120.0f;
    /// It stops this far (along the path) before its destination.
    float stoppingDistance = 0.0f;
    /// Height of the object's pivot above the mesh.
    float baseOffset = 0.0f;
    int areaMask = kAllAreas;
    bool updatePosition = true;
    bool updateRotation = true;
    /// Stands still (keeps its path) while set.
    bool isStopped = false;

    /// Computes a path to `target` and walks it; false when the agent is not on the mesh or the target is not
    /// near it. A target it cannot reach gives a partial path to the nearest reachable point.
    bool SetDestination(const Vec3& target);
    const Vec3& destination() const { return destination_; }
    /// A path from where the agent stands, without walking it.
    bool CalculatePath(const Vec3& target, NavMeshPath& path) const;
    void ResetPath();
    /// Puts the agent on the mesh at (the mesh point nearest to) `position`; drops its path.
    bool Warp(const Vec3& position);

    bool hasPath() const;
    NavMeshPathStatus pathStatus() const;
    /// Metres left along the path to its end; 0 without a path.
    float remainingDistance() const;
    bool isOnNavMesh() const;
    /// Metres per second of the last step.
    Vec3 velocity() const;
    /// The corner it walks towards.
    Vec3 steeringTarget() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class NavigationSystem;
    /// The agent's state in the system, while it is registered and the system is there.
    nav_detail::AgentState* state() const { return system_ ? state_ : nullptr; }

    nav_detail::AgentState* state_ = nullptr;  // owned by the system while registered; never copied
    Vec3 destination_{0.0f};
    SystemLink<NavigationSystem, NavMeshAgent> system_;  // last: it lets go of state_ before state_ goes
};

/// The navigation engine system: the mesh, and the agents walking on it.
class NavigationSystem : public EngineSystem, public Lifetime {
public:
    explicit NavigationSystem(NavMeshBuildSettings settings = {});
    ~NavigationSystem() override;

    /// Bakes the mesh for `geometry`, or loads it from the cache when `useCache` and a cached bake of the same
    /// geometry exists (a fresh bake is then written there). Agents are put back on the new mesh.
    NavMeshBuildStats SetGeometry(const NavMeshGeometry& geometry, bool useCache = true);
    const NavMesh& navMesh() const { return mesh_; }
    const NavMeshBuildSettings& settings() const { return settings_; }
    int agentCount() const { return static_cast<int>(agents_.size()); }

    void AfterUpdate() override;

private:
    friend class NavMeshAgent;
    friend class SystemLink<NavigationSystem, NavMeshAgent>;
    /// Puts the agent on the mesh with a state of its own.
    void Attach(NavMeshAgent& a);
    void Detach(NavMeshAgent& a);
    bool Place(nav_detail::AgentState& s, const Vec3& position);
    bool Plan(nav_detail::AgentState& s, const Vec3& target);
    void Walk(nav_detail::AgentState& s, float dt);

    NavMeshBuildSettings settings_;
    NavMesh mesh_;
    uint64_t hash_ = 0;
    std::vector<std::unique_ptr<nav_detail::AgentState>> agents_;
};

std::unique_ptr<NavigationSystem> CreateNavigationSystem(NavMeshBuildSettings settings = {});

}  // namespace tb

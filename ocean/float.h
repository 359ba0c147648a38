#pragma once
// Float: keeps a loose object on the sea (voxel buoyancy each physics step), drifts it with the current, ages
// and removes it, and reacts when it touches a landed hook, a trap or an island. The thrown hook carries one
// too (`itHook`): it drifts while flying and, once landed, is pulled towards the player.

#include <vector>

#include "core/class_wide.h"
#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"

namespace tb {

class Collider;
class Rigidbody;

class Float : public Component {
    TB_COMPONENT(Float)
public:
    /// Velocity damping per submerged point, as a fraction of mass × velocity.
    static constexpr float DAMPFER = 0.1f;
    /// kg/m³.
    static constexpr float WATER_DENSITY = 1000.0f;
    /// The current flows towards +x/+z: each frame a drifting object moves towards its position + this.
    static constexpr Vec3 kCurrent{5.0f, 0.0f, 5.0f};

    /// Pull-in speed of a landed hook (units per second) while automatic hooking is off. The hook button sets
    /// it to 7 while held and to 0 on release; one value for the whole game.
    static inline ClassWide<int> hookSpeed{0};

    // Settings, chosen per template.
    /// kg/m³; mass ÷ density is the volume the lift is computed from.
    float density = 500.0f;
    /// Sampling slices along each axis of the collider's bounds (≥ 1).
    int slicesPerAxis = 2;
    /// With a box and a mesh collider on the object: keep only sample points inside the mesh.
    bool isConcave = false;
    /// Buoyancy points kept after welding.
    int voxelsLimit = 16;
    /// Drift speed with the current, m/s; on the hook the pull-in speed with automatic hooking on.
    float speed = 0.0f;
    /// Seconds of drifting before the object is removed (never the hook).
    float lifeTime = 120.0f;
    bool itHook = false;
    bool itBomb = false;

    // State.
    float timeToLive = 0.0f;
    bool isHooked = false;
    bool isTrap = false;
    bool onIsland = false;
    float voxelHalfHeight = 0.0f;
    Vec3 localArchimedesForce{0.0f};
    std::vector<Vec3> voxels;
    bool isMeshCollider = false;
    bool autoHook = false;

    /// Height of the sea surface at (x, z): the sea is flat.
    float GetWaterLevel(float /*x*/, float /*z*/) const { return 0.0f; }

    /// Indices of the closest pair in `list` (the first pair in scan order on ties).
    static void FindClosestPoints(const std::vector<Vec3>& list, int& firstIndex, int& secondIndex);
    /// Merges closest pairs into their midpoints until at most `targetCount` points remain. Nothing happens for
    /// lists of two points or fewer or a target of 1 or less.
    static void WeldPoints(std::vector<Vec3>& list, int targetCount);
    /// Whether `p` lies inside `c`: six rays from 1000 m out, one along each axis, must all hit it.
    static bool PointIsInsideMeshCollider(const Collider& c, const Vec3& p);

protected:
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnCollisionEnter(const Collision& c) override;
    void OnCollisionExit(const Collision& c) override;

private:
    std::vector<Vec3> SliceIntoVoxels(bool concave);
    void ContactStarted(GameObject& other);
    void ContactEnded(GameObject& other);
    void AttachToHook(GameObject& hook);

    Ref<GameObject> player_;
    Ref<Rigidbody> body_;
    Ref<Collider> collider_;
};

}  // namespace tb

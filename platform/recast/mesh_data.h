#pragma once
// The Detour side of the navigation mesh, shared by the bake and the agents.

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <memory>

#include "platform/navigation.h"

namespace tb::nav_detail {

struct NavMeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

class MeshData {
public:
    std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    Vec3 extents{1.5f, 2.5f, 1.5f};
    int polygons = 0;

    /// Include flags of a mask: bit n for area n (16 areas).
    static dtQueryFilter Filter(int areaMask) {
        dtQueryFilter f;
        f.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
        f.setExcludeFlags(0);
        return f;
    }
    /// The nearest polygon to `p` within the query extents (0 when none).
    dtPolyRef Nearest(const Vec3& p, const dtQueryFilter& f, Vec3* onMesh) const {
        dtPolyRef ref = 0;
        float pt[3];
        const float c[3] = {p.x, p.y, p.z}, e[3] = {extents.x, extents.y, extents.z};
        if (dtStatusFailed(query->findNearestPoly(c, e, &f, &ref, pt)) || !ref) return 0;
        if (onMesh) *onMesh = Vec3(pt[0], pt[1], pt[2]);
        return ref;
    }
};

constexpr int kMaxPathPolys = 512;

struct AgentState {
    NavMeshAgent* agent = nullptr;
    dtPathCorridor corridor;
    bool onMesh = false;
    bool hasPath = false;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    Vec3 target{0.0f};        // the end the corridor leads to (clamped for partial paths)
    Vec3 lastWritten{0.0f};   // where the agent put its transform last, to notice moves by hand
    Vec3 velocity{0.0f};
    Vec3 steering{0.0f};
};

}  // namespace tb::nav_detail

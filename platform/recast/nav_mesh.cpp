// Baking the navigation mesh with Recast (tile by tile, spread over threads), its cache in the data folder, and
// the queries on it.

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/files.h"
#include "platform/recast/mesh_data.h"
#include "platform/recast/nav_cache.h"

namespace tb {

using nav_detail::MeshData;

// ------------------------------------------------------------------------------------------------ geometry

void NavMeshGeometry::Add(const std::vector<Vec3>& verts, const std::vector<uint32_t>& tris, const Mat4& toWorld,
                          uint8_t area) {
    // Taken before any vertex is appended, since the indices in tris count from the start of this
    // call's verts. With 100 vertices present, triangle 0, 1, 2 is stored as 100, 101, 102.
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    // The resulting w is dropped without dividing, so toWorld has to be affine.
    for (const Vec3& v : verts) vertices.push_back(Vec3(toWorld * Vec4(v, 1.0f)));
    // The areas list stays empty while every triangle has area 0. The first other area fills in
    // zeros for the earlier triangles: 10 triangles of area 0 followed by 2 of area 3 give ten
    // zeros and two threes.
    if (areas.empty() && !triangles.empty() && area != 0) areas.assign(triangles.size() / 3, 0);
    for (uint32_t i : tris) triangles.push_back(base + i);
    // The resize gives the area to the new entries only; those already present keep theirs.
    if (!areas.empty() || area != 0) areas.resize(triangles.size() / 3, area);
}

float NavMeshPath::length() const {
    float l = 0;
    // Starting at 1 makes a path with no corner or a single one measure 0, without computing
    // size() - 1 on an empty list.
    for (size_t i = 1; i < corners.size(); ++i) l += glm::length(corners[i] - corners[i - 1]);
    return l;
}

namespace nav_detail {
namespace {

// Covers the inputs that shape the tiles. A new setting that changes what BuildTile produces must
// be added here, or a cache baked with its old value would still match. The thread count is left
// out because it does not affect the tiles. Order counts: the same triangles added in another
// sequence hash differently.
uint64_t HashOf(const NavMeshGeometry& g, const NavMeshBuildSettings& s) {
    uint64_t h = Fnv1a(kFnvOffset, &kCacheVersion, sizeof kCacheVersion);
    h = Fnv1a(h, g.vertices.data(), g.vertices.size() * sizeof(Vec3));
    h = Fnv1a(h, g.triangles.data(), g.triangles.size() * sizeof(uint32_t));
    h = Fnv1a(h, g.areas.data(), g.areas.size());
    // Copied into a plain array so that only these values are hashed, not the padding or unrelated
    // fields of the settings.
    const float f[] = {s.cellSize,      s.cellHeight,    s.agentHeight, s.agentRadius,
                       s.agentMaxClimb, s.agentMaxSlope, s.maxEdgeLength, s.maxSimplificationError};
    h = Fnv1a(h, f, sizeof f);
    const int i[] = {s.tileSize, s.minRegionArea};
    return Fnv1a(h, i, sizeof i);
}

// Copies the highest set bit of v - 1 into all lower bits, then adds 1: 6 gives 5, then 7, then 8.
// The initial decrement keeps exact powers as they are, so 8 stays 8.
unsigned NextPow2(unsigned v) {
    v--;
    v |= v >> 1, v |= v >> 2, v |= v >> 4, v |= v >> 8, v |= v >> 16;
    return v + 1;
}

// Rounds down, and gives 0 for 0 as well as for 1.
unsigned Ilog2(unsigned v) {
    unsigned r = 0;
    while (v >>= 1) ++r;
    return r;
}

// Builds one tile; empty data when nothing walkable falls in it.
std::vector<unsigned char> BuildTile(rcContext& ctx, const NavMeshBuildSettings& s, const std::vector<float>& verts,
                                     const std::vector<int>& tris, const std::vector<unsigned char>& areas,
                                     const std::vector<int>& triList, int tx, int ty, const float* origin,
                                     float ymin, float ymax) {
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // From here the agent is measured in cells, rounded against it: height and radius up, climb
    // down. With cells 0.5 high, a height of 1.75 becomes 4 and a climb of 0.75 becomes 1.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = s.maxSimplificationError;
    cfg.minRegionArea = s.minRegionArea;
    cfg.mergeRegionArea = 20 * 20;
    // Detour's own limit, DT_VERTS_PER_POLYGON; dtCreateNavMeshData refuses more, and so does
    // CheckTile.
    cfg.maxVertsPerPoly = 6;
    cfg.tileSize = s.tileSize;
    // The tile is baked with a margin of neighbouring ground, so that erosion and region building
    // see the same surroundings on both sides of a seam. BakeTiles grows triangle boxes by the
    // same distance, and the two formulas must stay equal.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    const float tw = cfg.tileSize * cfg.cs;
    // The box is the tile plus its border. With origin 0, 64 cells of 0.25 and a border of 5, tile
    // 1 runs from 14.75 to 33.25, which is the 74 cells of cfg.width.
    cfg.bmin[0] = origin[0] + tx * tw - cfg.borderSize * cfg.cs;
    cfg.bmin[1] = ymin;
    cfg.bmin[2] = origin[2] + ty * tw - cfg.borderSize * cfg.cs;
    cfg.bmax[0] = origin[0] + (tx + 1) * tw + cfg.borderSize * cfg.cs;
    cfg.bmax[1] = ymax;
    cfg.bmax[2] = origin[2] + (ty + 1) * tw + cfg.borderSize * cfg.cs;

    std::vector<int> localTris;
    std::vector<unsigned char> localAreas;
    localTris.reserve(triList.size() * 3);
    // Only the index triples are copied; they still point into the full vertex array, which the
    // worker threads share read-only.
    for (int t : triList) {
        localTris.insert(localTris.end(), {tris[t * 3], tris[t * 3 + 1], tris[t * 3 + 2]});
        localAreas.push_back(areas[t]);
    }
    std::vector<unsigned char> out;
    rcHeightfield* hf = rcAllocHeightfield();
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcContourSet* cset = rcAllocContourSet();
    rcPolyMesh* pmesh = rcAllocPolyMesh();
    rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
    // The steps sit in a lambda so that a return from any of them still reaches the frees below,
    // leaving out empty.
    [&] {
        if (!rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return;
        if (!rcRasterizeTriangles(&ctx, verts.data(), static_cast<int>(verts.size() / 3), localTris.data(),
                                  localAreas.data(), static_cast<int>(localAreas.size()), *hf, cfg.walkableClimb))
            return;
        // This filter can only make spans walkable, and the next two only take that away. Run
        // last, it could bring back spans they had removed.
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
        rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
        if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) return;
        // Pulls the walkable area in by the agent's radius, so that queries can treat the agent as
        // a point.
        if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return;
        // rcBuildRegions grows its regions from this distance field, so it has to be built first.
        if (!rcBuildDistanceField(&ctx, *chf)) return;
        if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return;
        if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return;
        if (cset->nconts == 0) return;
        if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return;
        if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
            return;
        if (pmesh->npolys == 0) return;
        // Recast areas are ours + 1 (0 means not walkable there); Detour keeps ours, flags carry the mask bit.
        for (int i = 0; i < pmesh->npolys; ++i) {
            // Area 3 was baked as 4, returns to 3 here and gets flag 8. BakeTiles keeps areas
            // within 0 to 15, so the bit fits the 16-bit flags.
            int area = pmesh->areas[i] == RC_NULL_AREA ? 0 : pmesh->areas[i] - 1;
            pmesh->areas[i] = static_cast<unsigned char>(area);
            pmesh->flags[i] = static_cast<unsigned short>(1u << area);
        }
        dtNavMeshCreateParams p{};
        p.verts = pmesh->verts;
        p.vertCount = pmesh->nverts;
        p.polys = pmesh->polys;
        p.polyAreas = pmesh->areas;
        p.polyFlags = pmesh->flags;
        p.polyCount = pmesh->npolys;
        p.nvp = pmesh->nvp;
        p.detailMeshes = dmesh->meshes;
        p.detailVerts = dmesh->verts;
        p.detailVertsCount = dmesh->nverts;
        p.detailTris = dmesh->tris;
        p.detailTriCount = dmesh->ntris;
        // World units again, unlike the cell counts in cfg.
        p.walkableHeight = s.agentHeight;
        p.walkableRadius = s.agentRadius;
        p.walkableClimb = s.agentMaxClimb;
        p.tileX = tx;
        p.tileY = ty;
        p.tileLayer = 0;
        // The bounds come from the poly mesh because Recast has already taken the border off them,
        // and its vertices count from that corner. The box in cfg would shift the tile by the
        // border.
        rcVcopy(p.bmin, pmesh->bmin);
        rcVcopy(p.bmax, pmesh->bmax);
        p.cs = cfg.cs;
        p.ch = cfg.ch;
        p.buildBvTree = true;
        unsigned char* data = nullptr;
        int size = 0;
        if (!dtCreateNavMeshData(&p, &data, &size)) return;
        // Copied so that the caller holds an ordinary vector and Detour's block can go back
        // through dtFree at once.
        out.assign(data, data + size);
        dtFree(data);
    }();
    rcFreeHeightField(hf);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
    return out;
}

// Lays a grid over the geometry's bounds, sorts triangles into its tiles, and bakes the tiles on
// several threads. Tiles that come out empty are left out, so the result may hold fewer than the
// grid has.
Bake BakeTiles(const NavMeshGeometry& g, const NavMeshBuildSettings& s) {
    Bake bake;
    const int ntris = g.triangleCount();
    std::vector<float> verts;
    verts.reserve(g.vertices.size() * 3);
    // Starts inside out, so the first vertex sets both corners.
    Vec3 lo(1e30f), hi(-1e30f);
    for (const Vec3& v : g.vertices) {
        verts.insert(verts.end(), {v.x, v.y, v.z});
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    std::vector<int> tris(g.triangles.begin(), g.triangles.end());
    // Walkable by slope first, then each triangle's own area (shifted: Recast's 0 means unwalkable).
    std::vector<unsigned char> areas(ntris, 0);
    rcContext ctx(false);
    rcMarkWalkableTriangles(&ctx, s.agentMaxSlope, verts.data(), static_cast<int>(g.vertices.size()), tris.data(),
                            ntris, areas.data());
    // Masking with 15 and adding 1 gives 1 to 16, so a walkable triangle of area 0 is not mistaken
    // for an unwalkable one.
    for (int t = 0; t < ntris; ++t)
        if (areas[t] != RC_NULL_AREA) areas[t] = static_cast<unsigned char>(1 + (g.areas.empty() ? 0 : g.areas[t] & 15));

    const float tw = s.tileSize * s.cellSize;
    const float origin[3] = {lo.x, lo.y, lo.z};
    // At least one tile, since geometry without width would give zero. A width of 50 with tiles of
    // 16 is 3.125, so 4 tiles.
    const int gw = ntris ? std::max(1, static_cast<int>(std::ceil((hi.x - lo.x) / tw))) : 1;
    const int gh = ntris ? std::max(1, static_cast<int>(std::ceil((hi.z - lo.z) / tw))) : 1;
    // A grid of 12 tiles rounds up to 16, so 4 bits, leaving 18 for polygons. The two always add
    // up to 22 because Detour packs both into a 32-bit reference and insists on at least 10 bits
    // for its salt. The cap of 14 matches kMaxTiles, which ReadCache enforces.
    unsigned tileBits = std::min(Ilog2(NextPow2(static_cast<unsigned>(gw * gh))), 14u);
    bake.params.orig[0] = origin[0];
    bake.params.orig[1] = origin[1];
    bake.params.orig[2] = origin[2];
    bake.params.tileWidth = tw;
    bake.params.tileHeight = tw;
    bake.params.maxTiles = 1 << tileBits;
    bake.params.maxPolys = 1 << (22 - tileBits);
    if (!ntris) return bake;

    // Each triangle goes to the tiles its box (grown by the tile border) touches.
    const float border = (std::ceil(s.agentRadius / s.cellSize) + 3) * s.cellSize;
    std::vector<std::vector<int>> bins(static_cast<size_t>(gw) * gh);
    for (int t = 0; t < ntris; ++t) {
        Vec3 a = g.vertices[tris[t * 3]], b = g.vertices[tris[t * 3 + 1]], c = g.vertices[tris[t * 3 + 2]];
        // With tiles of 16 and a border of 1.25, a triangle from x 10 to 15 reaches 16.25 and so
        // also goes to tile 1, whose border it touches.
        float x0 = std::min({a.x, b.x, c.x}) - border, x1 = std::max({a.x, b.x, c.x}) + border;
        float z0 = std::min({a.z, b.z, c.z}) - border, z1 = std::max({a.z, b.z, c.z}) + border;
        // The grown box can stick out of the grid, giving -1 or gw; clamping brings it back to the
        // outermost tile.
        int tx0 = std::clamp(static_cast<int>(std::floor((x0 - lo.x) / tw)), 0, gw - 1);
        int tx1 = std::clamp(static_cast<int>(std::floor((x1 - lo.x) / tw)), 0, gw - 1);
        int tz0 = std::clamp(static_cast<int>(std::floor((z0 - lo.z) / tw)), 0, gh - 1);
        int tz1 = std::clamp(static_cast<int>(std::floor((z1 - lo.z) / tw)), 0, gh - 1);
        for (int z = tz0; z <= tz1; ++z)
            for (int x = tx0; x <= tx1; ++x) bins[static_cast<size_t>(z) * gw + x].push_back(t);
    }
    std::vector<int> todo;
    for (int i = 0; i < gw * gh; ++i)
        if (!bins[i].empty()) todo.push_back(i);
    // Sized once before the threads start, so nothing reallocates under them. Each worker writes
    // only the slots it has claimed, which needs no lock and keeps the tile order independent of
    // timing.
    std::vector<Tile> built(todo.size());
    // hardware_concurrency may return 0, which the clamp turns into 1. An explicit thread count is
    // not held to 8, only to the number of tiles.
    unsigned workers = s.threads > 0 ? static_cast<unsigned>(s.threads)
                                     : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    workers = std::min<unsigned>(workers, static_cast<unsigned>(std::max<size_t>(1, todo.size())));
    std::atomic<size_t> next{0};
    auto work = [&] {
        rcContext local(false);
        // The atomic increment hands each index to exactly one worker; running past the end just
        // stops the loop.
        for (size_t k; (k = next++) < todo.size();) {
            int i = todo[k];
            // Undoes the z * gw + x used for the bins: with gw 4, index 6 is column 2, row 1. A
            // tile's y is thus a step along world z.
            built[k].x = i % gw;
            built[k].y = i / gw;
            built[k].data = BuildTile(local, s, verts, tris, areas, bins[i], built[k].x, built[k].y, origin,
                                      lo.y - 1.0f, hi.y + 1.0f);
        }
    };
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread does a share of the work itself.
    for (unsigned w = 1; w < workers; ++w) threads.emplace_back(work);
    work();
    // Must finish before built is read, and before the locals that the lambda holds by reference
    // go away.
    for (auto& t : threads) t.join();
    for (auto& t : built)
        if (!t.data.empty()) bake.tiles.push_back(std::move(t));
    return bake;
}

}  // namespace

}  // namespace nav_detail

// ------------------------------------------------------------------------------------------------ NavMesh

NavMesh::NavMesh() = default;
NavMesh::~NavMesh() = default;

bool NavMesh::ready() const { return data_ && data_->query; }
int NavMesh::polygonCount() const { return data_ ? data_->polygons : 0; }

bool NavMesh::SamplePosition(const Vec3& source, NavMeshHit& hit, float maxDistance, int areaMask) const {
    hit = NavMeshHit{};
    if (!ready() || maxDistance <= 0) return false;
    dtQueryFilter f = MeshData::Filter(areaMask);
    const float c[3] = {source.x, source.y, source.z}, e[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float pt[3];
    // Detour reports success with a zero reference when the box holds no matching polygon, so both
    // need testing.
    if (dtStatusFailed(data_->query->findNearestPoly(c, e, &f, &ref, pt)) || !ref) return false;
    Vec3 p(pt[0], pt[1], pt[2]);
    // With maxDistance 2 the box corners lie about 3.46 away, so a found point may still be too
    // far.
    float d = glm::length(p - source);
    if (d > maxDistance) return false;  // the search box's corners reach farther than the sphere
    unsigned short flags = 0;
    data_->mesh->getPolyFlags(ref, &flags);
    hit = {p, d, true, flags};
    return true;
}

bool NavMesh::CalculatePath(const Vec3& source, const Vec3& target, int areaMask, NavMeshPath& path) const {
    // Cleared before any early return, so a failed call leaves no corners from an earlier path.
    path.ClearCorners();
    if (!ready()) return false;
    dtQueryFilter f = MeshData::Filter(areaMask);
    Vec3 s, t;
    // s and t receive the points on the mesh, and the path runs between those rather than the raw
    // positions.
    dtPolyRef sref = data_->Nearest(source, f, &s), tref = data_->Nearest(target, f, &t);
    if (!sref || !tref) return false;
    dtPolyRef polys[nav_detail::kMaxPathPolys];
    int n = 0;
    // When the target cannot be reached, Detour still returns the way to the closest polygon it
    // found. The status is not read: n shows whether there is a path, and the last polygon whether
    // it arrives.
    data_->query->findPath(sref, tref, &s.x, &t.x, &f, polys, &n, nav_detail::kMaxPathPolys);
    if (n == 0) return false;
    Vec3 end = t;
    bool complete = polys[n - 1] == tref;
    // A partial path cannot end at t, which lies outside its polygons, so it ends at the point of
    // the last polygon nearest to t.
    if (!complete) data_->query->closestPointOnPoly(polys[n - 1], &t.x, &end.x, nullptr);
    constexpr int kMaxCorners = 128;
    float straight[kMaxCorners * 3];
    int ns = 0;
    // Pulls the polygon corridor tight into corner points, three floats each.
    data_->query->findStraightPath(&s.x, &end.x, polys, n, straight, nullptr, nullptr, &ns, kMaxCorners);
    for (int i = 0; i < ns; ++i) path.corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
    path.status = complete ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
    return true;
}

// ------------------------------------------------------------------------------------------------ baking

NavMeshBuildStats NavigationSystem::SetGeometry(const NavMeshGeometry& geometry, bool useCache) {
    using namespace nav_detail;
    NavMeshBuildStats st;
    auto t0 = std::chrono::steady_clock::now();
    // One hash serves three times: to detect unchanged geometry, to name the file, and to be
    // compared with the hash stored in it.
    st.hash = HashOf(geometry, settings_);
    // Leaves before the mesh is replaced, so the agents keep their paths.
    if (mesh_.ready() && st.hash == hash_) {
        st.unchanged = true;
        st.polygons = mesh_.polygonCount();
        return st;
    }
    char name[40];
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(st.hash));
    st.cachePath = files::DataPath(name);

    std::unique_ptr<MeshData> data;
    if (useCache) {
        if (auto bytes = files::ReadFile(st.cachePath)) {
            Bake b;
            std::string why;
            // MakeMesh runs only after ReadCache has succeeded, so why holds either the reader's
            // reason or the one set here.
            if (ReadCache(*bytes, st.hash, b, why) && !(data = MakeMesh(b, settings_.queryExtents)))
                why = "Detour refused its tiles";
            if (data) {
                st.fromCache = true;
                st.tiles = static_cast<int>(b.tiles.size());
            } else {
                std::fprintf(stderr, "navigation: the mesh cache %s is damaged (%s); baking it again\n",
                             st.cachePath.c_str(), why.c_str());
            }
        }
    }
    // Reached without a cache, with no file, and after a damaged one, whose replacement is then
    // written to the same path.
    if (!data) {
        Bake b = BakeTiles(geometry, settings_);
        data = MakeMesh(b, settings_.queryExtents);
        st.tiles = static_cast<int>(b.tiles.size());
        // Written only once Detour has accepted the tiles, so a bake it refuses is not stored. A
        // failed write is reported, but the new mesh is used all the same.
        if (useCache && data && !b.tiles.empty() && !files::WriteFileAtomic(st.cachePath, WriteCache(b, st.hash)))
            std::fprintf(stderr, "navigation: cannot write the mesh cache %s\n", st.cachePath.c_str());
    }
    // data may be null if Detour refused the bake; the mesh is then not ready, and the ready()
    // test above makes the next call bake again even for the same hash.
    mesh_.data_ = std::move(data);
    hash_ = st.hash;
    st.polygons = mesh_.polygonCount();
    // The old mesh's polygons are gone: put every agent back on the new one.
    for (auto& a : agents_) {
        a->hasPath = false;
        a->status = NavMeshPathStatus::PathInvalid;
        // The transform sits baseOffset above the agent's point on the mesh, so that height is
        // taken off first: y 1.5 with an offset of 1 looks for ground at 0.5.
        Place(*a, a->agent->transform().position() - Vec3(0, a->agent->baseOffset, 0));
    }
    st.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return st;
}

}  // namespace tb

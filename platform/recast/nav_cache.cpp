// Writing and checking the navigation mesh cache.

#include "platform/recast/nav_cache.h"

#include "platform/recast/mesh_data.h"

#include <DetourCommon.h>

#include <cmath>
#include <cstring>

namespace tb::nav_detail {
namespace {

// Eight characters with no terminating zero, so sizeof is 8 and both WriteCache and ReadCache
// treat it as raw bytes.
constexpr char kMagic[8] = {'T', 'B', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr size_t kChecksumSize = sizeof(uint64_t);
// Far more than any bake makes (the bake keeps to 2^14 tiles); larger values are damage, and would ask Detour
// for allocations that cannot succeed.
constexpr int kMaxTiles = 1 << 14;
// Applied to each count in a tile header before it is multiplied by a struct size, so the byte
// offsets in CheckTile cannot overflow.
constexpr int kMaxCount = 1 << 20;
constexpr int kMaxGrid = 1 << 15;

// Coordinates beyond this are damage: Detour squares distances and expects them finite (with none it follows a
// null "nearest edge"), so every position in a tile stays well inside float range.
constexpr float kMaxCoordinate = 1e6f;

// Stricter than its name: a finite 2e6 fails too, because the test is magnitude against
// kMaxCoordinate.
bool Finite(const float* f, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!(std::fabs(f[i]) <= kMaxCoordinate)) return false;  // also false for NaN
    return true;
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

// The result is false in every case, so a check can record its reason and leave in one return
// statement.
bool Fail(std::string& why, const char* reason) {
    why = reason;
    return false;
}

// The Detour tile parts, each in the place addTile will look for it.
struct TileView {
    dtMeshHeader header;
    // Borrowed from the vector given to CheckTile, which must outlive the view.
    const unsigned char* base = nullptr;
    // Byte offsets from base, not counts; end is one past the last part.
    size_t verts = 0, polys = 0, links = 0, detailMeshes = 0, detailVerts = 0, detailTris = 0, bvTree = 0, end = 0;

    // Does no bounds check of its own. The part layout must already have been matched against the
    // data size, and i must be below the header count of that part.
    template <class T>
    T At(size_t offset, size_t i) const {
        T t;
        std::memcpy(&t, base + offset + i * sizeof(T), sizeof(T));  // tile bytes carry no alignment promise
        return t;
    }
};

bool CheckParams(const dtNavMeshParams& p, std::string& why) {
    if (!Finite(p.orig, 3) || !std::isfinite(p.tileWidth) || !std::isfinite(p.tileHeight))
        return Fail(why, "mesh parameters out of range");
    // NaN makes every one of these comparisons false and would pass, so the isfinite tests have to
    // come first.
    if (p.tileWidth < 0.01f || p.tileHeight < 0.01f || p.tileWidth > 1e6f || p.tileHeight > 1e6f)
        return Fail(why, "tile size out of range");
    // BakeTiles splits 22 bits between the two limits: a grid of one tile gives maxPolys 2^22, the
    // largest value accepted here, and 16 tiles give 2^18.
    if (p.maxTiles < 1 || p.maxTiles > kMaxTiles || p.maxPolys < 1 || p.maxPolys > (1 << 22))
        return Fail(why, "mesh limits out of range");
    return true;
}

}  // namespace

// Feeding a result back in as h equals one run over the joined bytes, which is how HashOf chains
// its inputs. The product wraps modulo 2^64 by design, and zero bytes return h unchanged.
uint64_t Fnv1a(uint64_t h, const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

// The stages build on each other: header, then counts, then layout against the size, then
// contents. Each later stage reads at offsets that an earlier one has proved, so they cannot be
// reordered.
bool CheckTile(const std::vector<unsigned char>& data, int x, int y, std::string& why) {
    TileView t;
    if (data.size() < sizeof(dtMeshHeader)) return Fail(why, "tile shorter than its header");
    t.base = data.data();
    std::memcpy(&t.header, t.base, sizeof t.header);
    const dtMeshHeader& h = t.header;
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return Fail(why, "not a Detour tile");
    if (h.x != x || h.y != y || h.layer != 0 || x < 0 || y < 0 || x >= kMaxGrid || y >= kMaxGrid)
        return Fail(why, "tile position does not match");
    // Negative counts must go before the casts to size_t below, which would turn them into huge
    // sizes.
    for (int n : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                  h.bvNodeCount, h.offMeshConCount})
        if (n < 0 || n > kMaxCount) return Fail(why, "tile count out of range");
    // Detour threads its free list through links[maxLinkCount - 1]; bakes never have off-mesh links, and give
    // every polygon one detail mesh.
    if (h.maxLinkCount < 1 || h.offMeshConCount != 0 || h.detailMeshCount != h.polyCount)
        return Fail(why, "tile counts do not agree");
    // The same layout dtCreateNavMeshData writes and addTile reads.
    size_t at = Align4(sizeof(dtMeshHeader));
    // Gives a part the current end as its start, then moves the end on, so the order of the calls
    // below is the layout itself. With 10 vertices, polys starts 120 bytes after verts.
    auto part = [&](size_t& offset, size_t bytes) {
        offset = at;
        at += Align4(bytes);
    };
    part(t.verts, sizeof(float) * 3 * size_t(h.vertCount));
    part(t.polys, sizeof(dtPoly) * size_t(h.polyCount));
    part(t.links, sizeof(dtLink) * size_t(h.maxLinkCount));
    part(t.detailMeshes, sizeof(dtPolyDetail) * size_t(h.detailMeshCount));
    part(t.detailVerts, sizeof(float) * 3 * size_t(h.detailVertCount));
    part(t.detailTris, 4 * size_t(h.detailTriCount));
    part(t.bvTree, sizeof(dtBVNode) * size_t(h.bvNodeCount));
    t.end = at;
    // Equality, not merely enough bytes: from here on, an index below its header count is known to
    // read inside data.
    if (t.end != data.size()) return Fail(why, "tile counts do not match its size");

    const float hf[] = {h.walkableHeight, h.walkableRadius, h.walkableClimb, h.bmin[0], h.bmin[1], h.bmin[2],
                        h.bmax[0],        h.bmax[1],        h.bmax[2],       h.bvQuantFactor};
    // Bounding each field first also keeps the product in the next check finite, at most 1e6 times
    // 2e6.
    if (!Finite(hf, std::size(hf))) return Fail(why, "tile bounds out of range");
    // Queries quantise points in the tile's box to 16 bits with this factor.
    for (int i = 0; i < 3; ++i)
        if (!(h.bmin[i] <= h.bmax[i]) || !(h.bvQuantFactor > 0) || h.bvQuantFactor * (h.bmax[i] - h.bmin[i]) > 65535.0f)
            return Fail(why, "tile bounds out of range");
    for (int i = 0; i < h.vertCount; ++i) {
        float v[3];
        std::memcpy(v, t.base + t.verts + sizeof v * size_t(i), sizeof v);
        if (!Finite(v, 3)) return Fail(why, "tile vertex out of range");
    }
    for (int i = 0; i < h.detailVertCount; ++i) {
        float v[3];
        std::memcpy(v, t.base + t.detailVerts + sizeof v * size_t(i), sizeof v);
        if (!Finite(v, 3)) return Fail(why, "detail vertex out of range");
    }
    for (int i = 0; i < h.polyCount; ++i) {
        const auto p = t.At<dtPoly>(t.polys, size_t(i));
        if (p.getType() != DT_POLYTYPE_GROUND || p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON)
            return Fail(why, "polygon shape out of range");
        // Only the corners in use are checked. With 4 polygons, a neighbour value of 4 means
        // polygon 3 and passes, 5 fails, and 0 means no neighbour.
        for (int j = 0; j < p.vertCount; ++j) {
            if (p.verts[j] >= h.vertCount) return Fail(why, "polygon vertex out of range");
            // Neighbours inside the tile are index + 1; across tiles, a flagged direction.
            if (p.neis[j] != 0 && !(p.neis[j] & DT_EXT_LINK) && p.neis[j] - 1 >= h.polyCount)
                return Fail(why, "polygon neighbour out of range");
        }
        const auto d = t.At<dtPolyDetail>(t.detailMeshes, size_t(i));
        // The bases are 32-bit, so a sum in that width could wrap: 0xFFFFFFFF plus 1 would be 0
        // and look valid. Widening to size_t first avoids that where size_t is 64 bits.
        if (size_t(d.vertBase) + d.vertCount > size_t(h.detailVertCount) ||
            size_t(d.triBase) + d.triCount > size_t(h.detailTriCount))
            return Fail(why, "detail mesh out of range");
        // Detour's closest point off a polygon walks the detail edges flagged as its outline, and follows the
        // nearest one it found without checking that there was one.
        bool outline = false;
        for (int k = 0; k < d.triCount; ++k) {
            const unsigned char* tri = t.base + t.detailTris + 4 * (size_t(d.triBase) + size_t(k));
            // Corner numbers below the polygon's vertCount mean its own vertices, and the
            // following ones its detail vertices. A four-sided polygon with 2 detail vertices may
            // therefore use 0 to 5.
            for (int c = 0; c < 3; ++c)
                if (tri[c] >= p.vertCount + d.vertCount) return Fail(why, "detail triangle out of range");
            // The flags byte holds two bits per edge, and 0x15 picks the low bit of each pair;
            // 0x04 marks the second edge.
            outline = outline || (tri[3] & 0x15) != 0;  // DT_DETAIL_EDGE_BOUNDARY of any of the three edges
        }
        // A polygon with no detail triangles also ends here, since outline was never set.
        if (!outline) return Fail(why, "detail mesh without an outline");
    }
    // With 8 nodes, node 2 holding -3 continues at node 5, which is allowed. The test against
    // -bvNodeCount runs first so that i - n.i cannot overflow for an extreme negative value.
    for (int i = 0; i < h.bvNodeCount; ++i) {
        const auto n = t.At<dtBVNode>(t.bvTree, size_t(i));
        // A leaf names its polygon; an inner node how many nodes to skip past its subtree.
        if (n.i >= 0 ? n.i >= h.polyCount : (n.i < -h.bvNodeCount || i - n.i > h.bvNodeCount))
            return Fail(why, "bounding volume node out of range");
    }
    return true;
}

// Values go out as their in-memory bytes, so byte order and struct layout are those of the writing
// machine. ReadCache must take the fields in exactly this order.
std::string WriteCache(const Bake& b, uint64_t hash) {
    std::string out(kMagic, sizeof kMagic);
    auto put = [&](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
    put(&kCacheVersion, sizeof kCacheVersion);
    put(&hash, sizeof hash);
    put(&b.params, sizeof b.params);
    uint32_t n = static_cast<uint32_t>(b.tiles.size());
    put(&n, sizeof n);
    for (const auto& t : b.tiles) {
        // The length must be above zero, as ReadCache refuses an empty tile; BakeTiles drops those
        // beforehand.
        int32_t hdr[3] = {t.x, t.y, static_cast<int32_t>(t.data.size())};
        put(hdr, sizeof hdr);
        put(t.data.data(), t.data.size());
    }
    // Computed before it is appended, so the checksum does not cover itself.
    const uint64_t sum = Fnv1a(kFnvOffset, out.data(), out.size());
    put(&sum, sizeof sum);
    return out;
}

bool ReadCache(std::string_view in, uint64_t hash, Bake& b, std::string& why) {
    b = Bake{};
    // Also keeps the subtraction below from wrapping around.
    if (in.size() < sizeof kMagic + kChecksumSize) return Fail(why, "too short");
    const size_t body = in.size() - kChecksumSize;
    uint64_t sum = 0;
    std::memcpy(&sum, in.data() + body, sizeof sum);
    if (sum != Fnv1a(kFnvOffset, in.data(), body)) return Fail(why, "checksum does not match");

    size_t pos = 0;
    // Compares with the bytes left instead of adding n to pos, so a huge n cannot overflow. Since
    // body excludes the checksum, no field can be read out of it.
    auto get = [&](void* p, size_t n) {
        if (n > body - pos) return false;
        std::memcpy(p, in.data() + pos, n);
        pos += n;
        return true;
    };
    char magic[sizeof kMagic];
    uint32_t version = 0, n = 0;
    uint64_t h = 0;
    if (!get(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0)
        return Fail(why, "not a mesh cache");
    if (!get(&version, sizeof version) || version != kCacheVersion) return Fail(why, "another format version");
    if (!get(&h, sizeof h) || h != hash) return Fail(why, "made for other geometry");
    if (!get(&b.params, sizeof b.params)) return Fail(why, "cut short");
    // Has to run before the tile count is compared: it proves maxTiles positive, so the cast to
    // unsigned keeps its value.
    if (!CheckParams(b.params, why)) return false;
    if (!get(&n, sizeof n)) return Fail(why, "cut short");
    if (n > static_cast<uint32_t>(b.params.maxTiles)) return Fail(why, "more tiles than the mesh holds");
    for (uint32_t i = 0; i < n; ++i) {
        int32_t hdr[3];
        if (!get(hdr, sizeof hdr)) return Fail(why, "cut short");
        // Tested before the resize, so a damaged length cannot trigger a huge allocation. It also
        // guarantees that the get below succeeds, which is why its result is ignored.
        if (hdr[2] <= 0 || static_cast<size_t>(hdr[2]) > body - pos) return Fail(why, "tile length out of range");
        Tile t;
        t.x = hdr[0];
        t.y = hdr[1];
        t.data.resize(static_cast<size_t>(hdr[2]));
        get(t.data.data(), t.data.size());
        if (!CheckTile(t.data, t.x, t.y, why)) return false;
        b.tiles.push_back(std::move(t));
    }
    if (pos != body) return Fail(why, "bytes after the last tile");
    return true;
}

std::unique_ptr<MeshData> MakeMesh(const Bake& b, const Vec3& extents) {
    auto d = std::make_unique<MeshData>();
    d->extents = extents;
    d->mesh.reset(dtAllocNavMesh());
    if (!d->mesh || dtStatusFailed(d->mesh->init(&b.params))) return nullptr;
    for (const auto& t : b.tiles) {
        // The mesh will release this block with dtFree, so it must come from dtAlloc and cannot be
        // the vector's own memory. Copying also leaves the bake intact for SetGeometry to write
        // out afterwards.
        auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(t.data.size()), DT_ALLOC_PERM));
        if (!data) return nullptr;
        std::memcpy(data, t.data.data(), t.data.size());
        // Ownership passes to the mesh only on success; after a failure the block is still ours to
        // free.
        if (dtStatusFailed(d->mesh->addTile(data, static_cast<int>(t.data.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            return nullptr;
        }
    }
    d->query.reset(dtAllocNavMeshQuery());
    // 4096 is the size of the search node pool. A path search that uses it up stops with a partial
    // result.
    if (!d->query || dtStatusFailed(d->query->init(d->mesh.get(), 4096))) return nullptr;
    const dtNavMesh* m = d->mesh.get();
    // getMaxTiles counts slots, not tiles; an unused slot has a null header.
    for (int i = 0; i < m->getMaxTiles(); ++i)
        if (const dtMeshTile* t = m->getTile(i); t && t->header) d->polygons += t->header->polyCount;
    return d;
}

}  // namespace tb::nav_detail

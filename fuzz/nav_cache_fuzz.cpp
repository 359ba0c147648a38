// Reads arbitrary bytes as a navigation mesh cache file. Whatever they hold, the reader turns them down or hands
// Detour a mesh that it can add and query; nothing may crash.
//
// Build with clang (cmake -DCMAKE_CXX_COMPILER=clang++), then: nav_cache_fuzz fuzz/corpus/nav_cache

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/recast/mesh_data.h"
#include "platform/recast/nav_cache.h"

namespace {

using namespace tb::nav_detail;

void Query(const MeshData& m) {
    const dtNavMesh& mesh = *m.mesh;
    dtQueryFilter f = MeshData::Filter(-1);
    // From the middle of the first tile to the middle of each other one: nearest polygons, a path, its corners.
    tb::Vec3 from{0.0f};
    dtPolyRef start = 0;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* t = mesh.getTile(i);
        if (!t || !t->header) continue;
        const dtMeshHeader& h = *t->header;
        tb::Vec3 mid((h.bmin[0] + h.bmax[0]) * 0.5f, (h.bmin[1] + h.bmax[1]) * 0.5f, (h.bmin[2] + h.bmax[2]) * 0.5f);
        tb::Vec3 on;
        dtPolyRef ref = m.Nearest(mid, f, &on);
        if (!ref) continue;
        if (!start) {
            start = ref;
            from = on;
            continue;
        }
        dtPolyRef polys[kMaxPathPolys];
        int n = 0;
        m.query->findPath(start, ref, &from.x, &on.x, &f, polys, &n, kMaxPathPolys);
        if (n == 0) continue;
        float straight[32 * 3];
        int ns = 0;
        m.query->findStraightPath(&from.x, &on.x, polys, n, straight, nullptr, nullptr, &ns, 32);
        float height = 0;
        m.query->getPolyHeight(polys[n - 1], &on.x, &height);
        float closest[3];
        m.query->closestPointOnPoly(polys[n - 1], &from.x, closest, nullptr);
    }
}

void Read(std::string_view bytes) {
    // Use the file's own geometry hash, so that mutations reach the tiles rather than stop at the name check.
    uint64_t hash = 0;
    if (bytes.size() >= 20) std::memcpy(&hash, bytes.data() + 12, sizeof hash);
    Bake b;
    std::string why;
    if (!ReadCache(bytes, hash, b, why)) return;
    if (auto mesh = MakeMesh(b, tb::Vec3(1.5f, 2.5f, 1.5f))) Query(*mesh);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    Read(in);
    // Nearly every mutation breaks the checksum first; sealed again, it has to get past the tile checks.
    if (size >= 16) {
        std::string sealed(in);
        uint64_t sum = Fnv1a(kFnvOffset, sealed.data(), sealed.size() - 8);
        std::memcpy(sealed.data() + sealed.size() - 8, &sum, sizeof sum);
        Read(sealed);
    }
    return 0;
}

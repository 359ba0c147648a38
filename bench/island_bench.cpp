// The archipelago's figures: meshing the shipped islands (every start), baking their navigation mesh (a start
// after the islands changed) and reading the cached bake (every other start).
// Budget: the three together are start-up work and should stay well under a second; the cached start is what
// a player waits for every time and should stay under 50 ms.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "ocean/island_assembly.h"
#include "ocean/terrain.h"
#include "platform/files.h"
#include "platform/navigation.h"
#include "platform/render.h"

namespace {

using namespace tb;

const WorldData& Shipped() {
    static const WorldData w = [] {
        files::SetAssetsDir(TB_ASSETS_DIR);
        return LoadWorldData(nullptr);
    }();
    return w;
}

void BM_MeshTheIslands(benchmark::State& state) {
    const WorldData& w = Shipped();
    int triangles = 0;
    for (auto _ : state) {
        triangles = 0;
        for (const IslandDef& isle : w.islands) {
            TerrainGeometry g = BuildTerrainGeometry(isle.shape);
            benchmark::DoNotOptimize(BuildTerrainMesh(g, isle.shape, w.look));
            triangles += g.triangleCount();
        }
    }
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_MeshTheIslands)->Unit(benchmark::kMillisecond);

void BM_BakeTheIslandsNavMesh(benchmark::State& state) {
    NavMeshGeometry g = IslandNavGeometry(Shipped());
    int polys = 0, tiles = 0;
    for (auto _ : state) {
        NavigationSystem nav;
        auto st = nav.SetGeometry(g, /*useCache=*/false);
        polys = st.polygons;
        tiles = st.tiles;
    }
    state.counters["triangles"] = g.triangleCount();
    state.counters["tiles"] = tiles;
    state.counters["polygons"] = polys;
}
BENCHMARK(BM_BakeTheIslandsNavMesh)->Unit(benchmark::kMillisecond);

void BM_LoadTheIslandsNavMeshFromCache(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "tb-island-bench";
    files::SetDataDir(dir.string());
    NavMeshGeometry g = IslandNavGeometry(Shipped());
    { NavigationSystem warm; warm.SetGeometry(g); }
    bool cached = false;
    for (auto _ : state) {
        NavigationSystem nav;
        cached = nav.SetGeometry(g).fromCache;
    }
    state.counters["fromCache"] = cached;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadTheIslandsNavMeshFromCache)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

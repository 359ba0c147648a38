// Navigation figures: baking the islands' mesh, and 15 agents (the island animals) walking one frame.
// Budget: the bake runs once per start (not per reload) and should stay well under a second; the agents' frame
// is part of the 33.3 ms frame and should stay under 1 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "platform/files.h"
#include "platform/navigation.h"

namespace {

using namespace tb;

// Three islands of about 90 m across: a heightmap at 1 m spacing, a sandy rim rising to hills, a few rocks too
// steep to walk.
NavMeshGeometry Islands() {
    NavMeshGeometry g;
    const Vec3 centres[] = {{0, 0, 0}, {160, 0, 40}, {60, 0, 170}};
    for (int k = 0; k < 3; ++k) {
        const int n = 90;
        const float r = 45.0f;
        std::vector<Vec3> v;
        std::vector<uint32_t> t;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                float x = i - n / 2.0f, z = j - n / 2.0f;
                float d = std::sqrt(x * x + z * z) / r;
                float h = 3.0f * (1 - d * d) + 0.6f * std::sin(x * 0.21f + k) * std::cos(z * 0.17f) +
                          (std::fmod(std::abs(x * 7 + z * 13), 29.0f) < 1.0f && d < 0.7f ? 2.5f : 0.0f);
                v.push_back(centres[k] + Vec3(x, std::max(h, -1.0f), z));
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
                t.insert(t.end(), {a, d, c, a, c, b});
            }
        g.Add(v, t);
    }
    return g;
}

void BM_BakeIslands(benchmark::State& state) {
    NavMeshGeometry g = Islands();
    NavMeshBuildSettings s;
    s.threads = static_cast<int>(state.range(0));
    int polys = 0, tiles = 0;
    for (auto _ : state) {
        NavigationSystem nav(s);
        auto st = nav.SetGeometry(g, /*useCache=*/false);
        polys = st.polygons;
        tiles = st.tiles;
    }
    state.counters["triangles"] = g.triangleCount();
    state.counters["tiles"] = tiles;
    state.counters["polygons"] = polys;
}
BENCHMARK(BM_BakeIslands)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_LoadIslandsFromCache(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "tb-nav-bench";
    files::SetDataDir(dir.string());
    NavMeshGeometry g = Islands();
    { NavigationSystem warm; warm.SetGeometry(g); }
    for (auto _ : state) {
        NavigationSystem nav;
        benchmark::DoNotOptimize(nav.SetGeometry(g).fromCache);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadIslandsFromCache)->Unit(benchmark::kMillisecond);

// 15 agents on the first island; arg 1 makes them chase a moving target (a new destination every frame).
void BM_FifteenAgentsOneFrame(benchmark::State& state) {
    Time::Reset();
    Scene scene;
    NavMeshBuildSettings s;
    auto* nav = scene.AddSystem(CreateNavigationSystem(s));
    nav->SetGeometry(Islands(), false);
    Random::Seed(7);
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 15; ++i) {
        GameObject* o = scene.CreateObject("Animal");
        o->transform().SetPosition({Random::Range(-25.0f, 25.0f), 3, Random::Range(-25.0f, 25.0f)});
        auto* a = o->AddComponent<NavMeshAgent>();
        a->speed = 2;
        agents.push_back(a);
    }
    const bool chase = state.range(0) == 1;
    auto goals = [&] {
        for (auto* a : agents) {
            NavMeshHit hit;
            Vec3 p(Random::Range(-30.0f, 30.0f), 3, Random::Range(-30.0f, 30.0f));
            if (nav->navMesh().SamplePosition(p, hit, 5, 1)) a->SetDestination(hit.position);
        }
    };
    goals();
    float t = 0;
    for (auto _ : state) {
        if (chase) {
            t += 1.0f / 30;
            Vec3 player(10 * std::cos(t), 3, 10 * std::sin(t));
            for (auto* a : agents) a->SetDestination(player);
        }
        scene.Frame(1.0f / 30);
        state.PauseTiming();
        bool idle = true;
        for (auto* a : agents) idle = idle && a->remainingDistance() < 0.1f;
        if (idle && !chase) goals();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FifteenAgentsOneFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

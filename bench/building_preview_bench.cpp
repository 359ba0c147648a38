// What building mode adds to a frame: the placement ray, the snapping, the preview's move and its two trigger
// volumes judged over a raft of 200 foundations, while the view sweeps across the raft's edge. Measured as the
// frame with building mode on minus the same frame with it off, held against the 33.3 ms frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "building/building.h"
#include "building/building_elements.h"
#include "core/class_wide.h"
#include "core/game_module.h"
#include "core/scene.h"
#include "core/time.h"
#include "platform/files.h"
#include "platform/physics.h"

namespace tb {
namespace {

constexpr double kFrameBudgetMicros = 33333.0;

struct Raft {
    Scene scene;
    Building* building = nullptr;
    GameObject* cam = nullptr;

    Raft() {
        files::SetAssetsDir(TB_ASSETS_DIR);
        Time::Reset();
        ClassWideBase::ResetAll();
        scene.AddSystem(CreatePhysicsWorld());
        GameObject* sea = scene.CreateObject("Sea");
        sea->SetLayer(kWaterLayer);
        sea->AddComponent<BoxCollider>(Vec3{4000, 6, 4000}, Vec3{0, -3, 0})->SetTrigger(true);
        ContentErrors errors;
        auto elements = LoadBuildingElements(errors);
        if (!elements) {
            std::fprintf(stderr, "%s", errors.Text().c_str());
            std::abort();
        }
        RegisterPreviewMaterials();
        auto list = BuildElementTemplates(scene, *elements);
        // A diamond of tiles, 200 of them: centres with x + z even within |x| + |z| < 20.
        int n = 0;
        for (int x = -19; x <= 19 && n < 200; ++x)
            for (int z = -19; z <= 19 && n < 200; ++z)
                if (((x + z) & 1) == 0 && std::abs(x) + std::abs(z) < 14) {
                    scene.Instantiate(*list[0].structure, Vec3(x, 0, z), math::Euler(0, 0, 0));
                    ++n;
                }
        GameObject* player = scene.CreateObject("Player");
        player->SetTag("Player");
        player->transform().SetPosition({10, 0.2f, 0});
        cam = scene.CreateObject("Main Camera", player);
        cam->SetTag("MainCamera");
        cam->transform().SetLocalPosition({0, 1.6f, 0});
        building = player->AddConfigured<Building>([&](Building& b) { b.buildingElements = list; });
        for (int i = 0; i < 5; ++i) scene.Frame(1 / 30.0f);
    }
    // Sweeps the view along the raft's edge, so that the preview moves and its volumes meet new tiles.
    void Aim(int frame) {
        float t = static_cast<float>(frame % 120) / 120.0f;
        cam->transform().LookAt({14.5f - 4.0f * t, 0, -3.0f + 6.0f * t});
    }
};

double FrameMicros(bool building, benchmark::State& state) {
    Raft r;
    Building::isBuilding = building;
    r.building->ChangeCurrentBuilding(0);
    double total = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        r.Aim(static_cast<int>(frames));
        auto t0 = std::chrono::steady_clock::now();
        r.scene.Frame(1 / 30.0f);
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
    }
    double per = frames ? total / static_cast<double>(frames) : 0.0;
    state.counters["us_per_frame"] = per;
    r.scene.Quit();
    return per;
}

double offMicros = 0.0;

void BM_FrameWithoutBuilding(benchmark::State& state) { offMicros = FrameMicros(false, state); }
BENCHMARK(BM_FrameWithoutBuilding)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_FrameWithPreview(benchmark::State& state) {
    double on = FrameMicros(true, state);
    double cost = on - offMicros;
    state.counters["preview_us"] = cost;
    std::printf("building preview over a raft of 200 foundations: %.0f us a frame with it, %.0f us without, "
                "%.0f us for the preview (budget %.0f us a frame, %.2f%%)\n",
                on, offMicros, cost, kFrameBudgetMicros, 100.0 * cost / kFrameBudgetMicros);
}
BENCHMARK(BM_FrameWithPreview)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace tb

BENCHMARK_MAIN();

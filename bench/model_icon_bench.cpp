// Structure icons from their models: every structure picture is drawn at the hotbar's size in a fresh data folder
// on the first start, and read back on every later one. Budget: all 71 drawn well under a second (500 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "items/model_icon.h"
#include "platform/files.h"
#include "platform/render.h"

namespace {

std::vector<std::shared_ptr<tb::Mesh>> Meshes() {
    tb::files::SetAssetsDir(TB_ASSETS_DIR);
    std::vector<std::shared_ptr<tb::Mesh>> out;
    for (int e = 0; e < tb::kStructureElementCount; ++e)
        if (auto m = tb::LoadMesh(tb::StructureModelName(e))) out.push_back(m);
    return out;
}

// The rasteriser alone: every model's picture at the slot's 66 pixels inside its tile.
void BM_DrawAllStructureIcons(benchmark::State& st) {
    auto meshes = Meshes();
    for (auto _ : st)
        for (const auto& m : meshes) benchmark::DoNotOptimize(tb::RenderModelIcon(*m, 66).rgba.data());
    st.counters["models"] = double(meshes.size());
    st.SetLabel("budget 500 ms for all");
}
BENCHMARK(BM_DrawAllStructureIcons)->Unit(benchmark::kMillisecond);

// A later start: hashing each model's files and reading its kept picture.
void BM_ReadAllKeptStructureIcons(benchmark::State& st) {
    Meshes();
    const std::string folder = (std::filesystem::temp_directory_path() / ("tb-icon-bench-" + std::to_string(getpid()))).string();
    {
        tb::ModelIconCache fill(folder);
        for (int e = 0; e < tb::kStructureElementCount; ++e) fill.Get(tb::StructureModelName(e), 66);
    }
    int reused = 0;
    for (auto _ : st) {
        tb::ModelIconCache cache(folder);
        for (int e = 0; e < tb::kStructureElementCount; ++e) benchmark::DoNotOptimize(cache.Get(tb::StructureModelName(e), 66));
        reused = cache.reused();
    }
    st.counters["reused"] = reused;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReadAllKeptStructureIcons)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

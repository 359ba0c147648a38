// Settings-store reads and writes: every frame some Part reads a counter, so a read must stay cheap.
#include <benchmark/benchmark.h>

#include "core/prefs_store.h"
#include "platform/files.h"
#include "platform/settings_store.h"

namespace {

// Fills the store with Inventory0 to Inventory199, each holding its own number, so the reads of
// Inventory7 below find 7. The destructor's body runs before `plain` is destroyed, so the store is
// closed while its backing memory still exists.
struct Open {
    tb::MemoryStore plain;
    Open() {
        auto text = tb::files::ReadFile(std::string(TB_ASSETS_DIR) + "/config.json");
        tb::PrefsStore::Open(&plain, tb::PrefsCipher::FromConfigJson(*text), "bench-device");
        for (int i = 0; i < 200; ++i) tb::PrefsStore::SetInt("Inventory" + std::to_string(i), i);
    }
    ~Open() { tb::PrefsStore::Close(); }
};

void BM_GetIntCached(benchmark::State& st) {
    Open o;
    // Keeps any first-read cost out of the timed loop.
    tb::PrefsStore::GetInt("Inventory7");
    for (auto _ : st) benchmark::DoNotOptimize(tb::PrefsStore::GetInt("Inventory7"));
}
BENCHMARK(BM_GetIntCached);

void BM_GetIntUncached(benchmark::State& st) {
    Open o;
    for (auto _ : st) {
        // Cleared inside the timed loop, so the figure includes the clearing as well as the read.
        tb::PrefsStore::ClearCache();
        benchmark::DoNotOptimize(tb::PrefsStore::GetInt("Inventory7"));
    }
}
BENCHMARK(BM_GetIntUncached);

void BM_SetInt(benchmark::State& st) {
    Open o;
    int v = 0;
    // Counts up from 1 so that successive writes differ.
    for (auto _ : st) tb::PrefsStore::SetInt("Wood", ++v);
}
BENCHMARK(BM_SetInt);

void BM_SetFloat(benchmark::State& st) {
    Open o;
    float v = 0;
    for (auto _ : st) tb::PrefsStore::SetFloat("Health", v += 0.25f);
}
BENCHMARK(BM_SetFloat);

}  // namespace

BENCHMARK_MAIN();

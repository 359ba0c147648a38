// The structure save file with a big raft: every placement rewrites the whole list, so a save of 1,000
// structures must fit in a frame (budget 33 ms, the write and its flush to disk included); the load at start
// is held to the same budget.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "building/database_manager.h"
#include "building/structure_codec.h"
#include "platform/files.h"

namespace {

constexpr int kStructures = 1000;

tb::Save BigRaft() {
    tb::Save s;
    for (int i = 0; i < kStructures; ++i) {
        float x = float(i % 40 - 20), z = float(i / 40 - 12);
        s.savedObjects.push_back(tb::Info{i % 3 ? "Floor" : "WallWindowLog", {x, 0.2f + 2.0f * float(i % 4), z}, {0, float(90 * (i % 4)), 0}});
    }
    return s;
}

struct Database {
    std::string folder = (std::filesystem::temp_directory_path() / ("tb-structure-bench-" + std::to_string(getpid()))).string();
    tb::DatabaseManager db;
    Database() {
        tb::files::SetDataDir(folder);
        // Bench-only cipher settings: the figures do not depend on the values.
        db.connectUrl = "https://bench.test/connect";
        db.passPhrase = "BenchPhrase16by!";
        db.salt = "BenchSalt#1";
        db.password = tb::DatabaseManager::DerivePassword(db.connectUrl, db.passPhrase, db.salt, db.keyLength);
    }
    ~Database() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void BM_SaveStructures(benchmark::State& st) {
    Database d;
    tb::Save raft = BigRaft();
    for (auto _ : st)
        if (!d.db.SaveData(raft)) st.SkipWithError("the save failed");
    st.counters["structures"] = kStructures;
    st.counters["bytes"] = double(std::filesystem::file_size(d.db.FilePath()));
    st.SetLabel("budget 33 ms");
}
BENCHMARK(BM_SaveStructures)->Unit(benchmark::kMillisecond);

void BM_LoadStructures(benchmark::State& st) {
    Database d;
    d.db.SaveData(BigRaft());
    for (auto _ : st) {
        tb::Save s = d.db.LoadData();
        if (s.savedObjects.size() != kStructures) st.SkipWithError("the load lost entries");
        benchmark::DoNotOptimize(s.savedObjects.data());
    }
    st.counters["structures"] = kStructures;
    st.SetLabel("budget 33 ms");
}
BENCHMARK(BM_LoadStructures)->Unit(benchmark::kMillisecond);

// The layers alone, without the disk: JSON, cipher, Base64 and container.
void BM_EncodeStructures(benchmark::State& st) {
    Database d;
    tb::Save raft = BigRaft();
    for (auto _ : st)
        benchmark::DoNotOptimize(tb::structure_codec::WrapString(d.db.Encrypt(tb::structure_codec::SaveToJson(raft), d.db.password)));
    st.counters["structures"] = kStructures;
}
BENCHMARK(BM_EncodeStructures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

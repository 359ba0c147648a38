// The stress scene: the real game scene, built headless through the game's own modules, with a big raft read
// from the structure save file, hundreds of pieces of debris, the shark, the islands' animals and the inventory
// window open under a moving pointer. Each figure is printed with the budget it is held against.
//
//   BM_StressStep            one headless frame of the stress scene (1,000 structures, 300 debris):
//                            99th percentile at most 1.7 ms
//   BM_StructureSeries       the same frame at 0 .. 2,000 structures (300 debris)
//   BM_DebrisSeries          the same frame at 0 .. 600 debris (1,000 structures)
//                            both series print their slopes afterwards: growth no worse than linear
//   BM_PlaceStructure        one placement in the stress scene (copy, record, save-file write, next frame):
//                            under one frame, 33 ms
//   BM_OpenWindow/<name>     a window opened by its button in the stress scene, with the next frame: under 33 ms
//   BM_StartUp               the game executable from launch to the end of its first headless frame and its
//                            quit: under 2 s (run the program under `taskset -c 4,5` for the two-core figure)
//
// Run in a Release build: `stress_bench --benchmark_filter=...`.
//
// `stress_bench --instructions [--frames N] [--jobs J]` counts instead of timing: every point of the stress
// scene and of both series runs under callgrind, which counts the instructions of each measured frame. Those do
// not move with the load others put on the machine, so the slopes printed from them are the ones to compare
// between runs. The load of each raft (the scene built, the structures read from the file) is counted too.

#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TB_HAVE_CALLGRIND 1
#else
#define TB_HAVE_CALLGRIND 0
#endif

#include <fcntl.h>
#include <time.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "building/database_manager.h"
#include "building/save_manager.h"
#include "core/application.h"
#include "core/game_module.h"
#include "core/prefs_store.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "creatures/animal_ai.h"
#include "creatures/shark_ai.h"
#include "game/app.h"
#include "game/scene_assembly.h"
#include "game/systems.h"
#include "items/inventory.h"
#include "ocean/float.h"
#include "ocean/float_item_spawner.h"
#include "ocean/world.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/settings_store.h"
#include "platform/ui.h"

extern char** environ;

namespace {

using namespace tb;
using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.0f / 30.0f;
constexpr int kWarmUpFrames = 60;   // animals spawn, debris settles on the water, the interface lays out
constexpr int kMeasuredFrames = 300;
constexpr double kStepBudgetMs = 1.7;
constexpr double kFrameBudgetMs = 33.3;
constexpr int kMaxStructures = 2000;  // the biggest raft of the series
constexpr int kIslandLayer = 13;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The thread's own processor time: on a shared machine the wall clock also counts the time others had the core,
// so the series' slopes are taken from this.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// ---------------------------------------------------------------------------------------------- the raft

// The element names cycled over the floor tiles after every tile has its floor: walls and pillars on the deck,
// a roof over it, some furniture.
struct Piece {
    const char* name;
    float y;
};
constexpr Piece kOnDeck[] = {{"Wall", 0.0f},  {"Pillar", 0.0f}, {"Roof", 2.4f}, {"WallWindow", 0.0f},
                             {"Table", 0.2f}, {"Chair", 0.2f},  {"Crate", 0.2f}, {"WallLog", 0.0f}};

// Tiles of the raft's diagonal lattice round the raft, nearest first: neighbours sit at (1, 0, 1) steps, so a
// tile's offsets from the raft have an odd sum, as the four starting foundations do.
std::vector<Vec3> Tiles(int count) {
    std::vector<std::pair<int, int>> cells;
    int r = 1;
    while (static_cast<int>(cells.size()) < count) {
        cells.clear();
        for (int x = -r; x <= r; ++x)
            for (int z = -r; z <= r; ++z)
                if (((x + z) & 1) != 0 && std::abs(x) + std::abs(z) <= r) cells.emplace_back(x, z);
        ++r;
    }
    std::stable_sort(cells.begin(), cells.end(), [](auto a, auto b) {
        return std::abs(a.first) + std::abs(a.second) < std::abs(b.first) + std::abs(b.second);
    });
    std::vector<Vec3> out;
    for (int i = 0; i < count; ++i)
        out.push_back(kRaftPosition + Vec3{float(cells[size_t(i)].first), 0.0f, float(cells[size_t(i)].second)});
    return out;
}

// How far the raft's deck reaches from its centre, in metres.
float RaftRadius(int structures) {
    float r = 1.5f;
    for (Vec3 t : Tiles((structures + 1) / 2 + 4)) r = std::max(r, glm::length(t - kRaftPosition) + 1.0f);
    return r;
}

// Half floors, half pieces standing on them; the four starting foundations are the raft's own and not listed.
Save RaftOf(int structures) {
    Save s;
    const int floors = (structures + 1) / 2;
    std::vector<Vec3> tiles = Tiles(floors + 4);
    tiles.erase(tiles.begin(), tiles.begin() + 4);  // the starting foundations
    auto add = [&s](const char* name, Vec3 at, float turn) {
        s.savedObjects.push_back(Info{name, {at.x, at.y, at.z}, {0.0f, turn, 0.0f}});
    };
    for (int i = 0; i < floors; ++i) add("Floor", tiles[size_t(i)], 45.0f);
    for (int i = 0; i < structures - floors; ++i) {
        const Piece& p = kOnDeck[size_t(i) % std::size(kOnDeck)];
        Vec3 at = tiles[size_t(i) % tiles.size()] + Vec3{0, p.y, 0};
        add(p.name, at, 45.0f + 90.0f * float(i % 4));
    }
    return s;
}

// ----------------------------------------------------------------------------------------------- the game

// One data folder for the whole run: the navigation mesh is baked once and read from its cache afterwards, as
// on every start after the first.
const std::string& DataFolder() {
    static const std::string folder = [] {
        auto p = std::filesystem::temp_directory_path() / ("tb-stress-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return folder;
}

struct RemoveDataFolder {
    // The folder's name is made first so that it outlives this at exit: read after its own end, the name was
    // gone and every run left its folder behind.
    RemoveDataFolder() { DataFolder(); }
    ~RemoveDataFolder() {
        std::error_code ec;
        std::filesystem::remove_all(DataFolder(), ec);
    }
} removeAtExit;

void WriteStructureFile(const Save& raft) {
    ContentErrors errors;
    auto config = LoadStructureSaveConfig(errors);
    if (!config) {
        std::fprintf(stderr, "stress_bench: %s", errors.Text().c_str());
        std::exit(1);
    }
    DatabaseManager db;
    db.connectUrl = config->connectUrl;
    db.passPhrase = config->passPhrase;
    db.salt = config->salt;
    db.keyLength = config->keyLength;
    db.path = config->path;
    db.password = DatabaseManager::DerivePassword(db.connectUrl, db.passPhrase, db.salt, db.keyLength);
    std::string error;
    if (!db.SaveData(raft, &error)) {
        std::fprintf(stderr, "stress_bench: the structure file was not written: %s\n", error.c_str());
        std::exit(1);
    }
}

/// The game as a headless run has it, without the frame loop: the bench drives the frames.
class StressGame {
public:
    StressGame(int structures, int debris, bool inventoryOpen = true) {
        files::SetAssetsDir(TB_ASSETS_DIR);
        files::SetDataDir(DataFolder());
        std::filesystem::remove(DataFolder() + "/prefs.json");
        Application::isHeadless = true;
        Application::quitRequested = false;
        Random::Seed(20261225);
        Time::Reset();
        Input::Reset();
        WriteStructureFile(RaftOf(structures));

        auto config = files::ReadFile(files::AssetPath("config.json"));
        plain_ = std::make_unique<JsonFileStore>(files::DataPath("prefs.json"));
        PrefsStore::Open(plain_.get(), PrefsCipher::FromConfigJson(config ? *config : "{}"), "stress-bench");

        RegisterGameplayModules(modules_);
        std::string error;
        GameOptions options;
        options.headless = true;
        ContentErrors errors;
        if (!modules_.Order(error) || !AddSystems(scene_, options, error)) errors.Add("", "", error);
        if (errors.empty()) {
            ContentContext context{content_, errors, scene_};
            modules_.LoadContent(context);
        }
        if (!errors.empty()) {
            std::fprintf(stderr, "stress_bench: %s", errors.Text().c_str());
            std::exit(1);
        }
        RegisterScenes(scene_, modules_, content_);
        if (aroundLoad) aroundLoad(true);
        scene_.LoadSceneNow(0);
        Frame();  // Start hooks: the structures are built from the file here
        if (aroundLoad) aroundLoad(false);
        ScatterDebris(debris);
        if (inventoryOpen) OpenInventory();
        for (int i = 0; i < kWarmUpFrames; ++i) Frame();
    }
    ~StressGame() {
        scene_.Quit();
        PrefsStore::Close();
    }

    /// Called before (true) and after (false) the scene is built and its structures read, for the counting mode.
    static inline void (*aroundLoad)(bool before) = nullptr;

    Scene& scene() { return scene_; }
    UiSystem* ui() { return scene_.GetSystem<UiSystem>(); }

    /// One frame with the pointer drifting over the open window, as a player's hand does.
    void Frame() {
        ++frame_;
        Input::BeginFrame();
        Input::SetMousePosition({600.0f + 80.0f * std::sin(frame_ * 0.07f), 360.0f + 60.0f * std::cos(frame_ * 0.05f)});
        scene_.Frame(kFrame);
    }

    int Count(const char* what) {
        if (std::string_view(what) == "structures")
            return SaveManager::OfScene(scene_) ? int(SaveManager::OfScene(scene_)->sv.savedObjects.size()) : 0;
        if (std::string_view(what) == "debris") return int(scene_.FindObjectsOfType<Float>().size());
        if (std::string_view(what) == "animals") return int(scene_.FindObjectsOfType<AnimalAI>().size());
        if (std::string_view(what) == "sharks") return int(scene_.FindObjectsOfType<SharkAI>().size());
        return 0;
    }
    void SetCounters(benchmark::State& st) {
        st.counters["structures"] = Count("structures");
        st.counters["debris"] = Count("debris");
        st.counters["animals"] = Count("animals");
        st.counters["sharks"] = Count("sharks");
        if (auto* physics = scene_.GetSystem<PhysicsWorld>()) {
            st.counters["bodies"] = physics->bodyCount();
            st.counters["colliders"] = physics->colliderCount();
        }
    }

    void OpenInventory() {
        std::string error;
        GameObject* button = scene_.Find("InventoryButton");
        if (!button || !ui() || !ui()->Tap(*button, error)) {
            std::fprintf(stderr, "stress_bench: the inventory did not open: %s\n", error.c_str());
            std::exit(1);
        }
    }

private:
    // Pieces of every kind the spawner releases, scattered over the open sea round the raft, past the edge of
    // the biggest raft measured and off the islands' shores, where the current carries them past it. The same
    // seed puts them in the same places whatever the raft, so that the series measure only what they vary.
    void ScatterDebris(int count) {
        auto* spawner = scene_.FindObjectOfType<FloatItemSpawner>();
        std::vector<GameObject*> kinds;
        if (spawner)
            for (size_t i = 0; i < spawner->items.size(); ++i) {
                size_t k = i == 8 ? 6 : i;  // the rare kind stays rare
                if (GameObject* kind = spawner->items[k].get())
                    if (GameObject* t = scene_.LoadTemplate("FloatItems/" + kind->name())) kinds.push_back(t);
            }
        if (kinds.empty() && count > 0) {
            std::fprintf(stderr, "stress_bench: no debris templates\n");
            std::exit(1);
        }
        PhysicsWorld* physics = scene_.GetSystem<PhysicsWorld>();
        const float inner = RaftRadius(kMaxStructures) + 5.0f;
        for (int i = 0; i < count; ++i) {
            Vec3 at;
            for (int attempt = 0; attempt < 100; ++attempt) {
                float angle = Random::Range(0.0f, 6.2831853f), dist = inner + Random::Range(0.0f, 45.0f);
                at = kRaftPosition + Vec3{std::cos(angle) * dist, 0.2f, std::sin(angle) * dist};
                // Nothing but sea below and around: no island within 5 m.
                if (!physics) break;
                const int island = 1 << kIslandLayer;
                bool ashore = physics->Raycast(at + Vec3{0, 60, 0}, {0, -1, 0}, nullptr, 80.0f, island, QueryTriggerInteraction::Ignore) ||
                              !physics->OverlapSphere(at, 5.0f, island, QueryTriggerInteraction::Ignore).empty();
                if (!ashore) break;
            }
            scene_.Instantiate(*kinds[size_t(i) % kinds.size()], at, Quat{1, 0, 0, 0});
        }
    }

    Scene scene_;
    ModuleRegistry modules_;
    Content content_;
    std::unique_ptr<JsonFileStore> plain_;
    int frame_ = 0;
};

// Times kMeasuredFrames frames; the iteration time is each frame's, the counters the median and the 99th percentile.
void MeasureFrames(benchmark::State& st, StressGame& game, double budgetMs) {
    std::vector<double> ms, cpuMs;
    for (auto _ : st) {
        double cpuBegin = ThreadCpuMs();
        auto begin = Clock::now();
        game.Frame();
        double t = Ms(Clock::now() - begin);
        cpuMs.push_back(ThreadCpuMs() - cpuBegin);
        ms.push_back(t);
        st.SetIterationTime(t / 1000.0);
    }
    double cpu = 0;
    for (double t : cpuMs) cpu += t;
    std::sort(cpuMs.begin(), cpuMs.end());
    st.counters["cpu_ms"] = cpu / double(cpuMs.size());
    st.counters["cpu_p99_ms"] = cpuMs[std::min(cpuMs.size() - 1, size_t(std::ceil(double(cpuMs.size()) * 0.99)) - 1)];
    std::sort(ms.begin(), ms.end());
    double p99 = ms[std::min(ms.size() - 1, size_t(std::ceil(double(ms.size()) * 0.99)) - 1)];
    double sum = 0;
    for (double t : ms) sum += t;
    st.counters["median_ms"] = ms[ms.size() / 2];
    st.counters["mean_ms"] = sum / double(ms.size());
    st.counters["p99_ms"] = p99;
    st.counters["max_ms"] = ms.back();
    game.SetCounters(st);
    char label[96];
    std::snprintf(label, sizeof label, "p99 %.3f ms, budget %.1f ms%s", p99, budgetMs, p99 > budgetMs ? " OVER" : "");
    st.SetLabel(label);
}

void BM_StressStep(benchmark::State& st) {
    StressGame game(1000, 300);
    MeasureFrames(st, game, kStepBudgetMs);
}
BENCHMARK(BM_StressStep)->UseManualTime()->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);

// The scaling series. Each point's mean processor time a frame is kept so that the slopes can be printed after
// the run.
std::map<std::string, std::vector<std::pair<int, double>>>& Series() {
    static std::map<std::string, std::vector<std::pair<int, double>>> s;
    return s;
}

void BM_StructureSeries(benchmark::State& st) {
    StressGame game(int(st.range(0)), 300);
    MeasureFrames(st, game, kStepBudgetMs);
    Series()["structures"].emplace_back(int(st.range(0)), st.counters["cpu_ms"]);
}
BENCHMARK(BM_StructureSeries)->Arg(0)->Arg(100)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)
    ->UseManualTime()->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);

void BM_DebrisSeries(benchmark::State& st) {
    StressGame game(1000, int(st.range(0)));
    MeasureFrames(st, game, kStepBudgetMs);
    Series()["debris"].emplace_back(int(st.range(0)), st.counters["cpu_ms"]);
}
BENCHMARK(BM_DebrisSeries)->Arg(0)->Arg(75)->Arg(150)->Arg(300)->Arg(600)
    ->UseManualTime()->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);

// The cost a piece adds is the frame less the frame without any (the first point, 0); between two points its
// growth is log(added2 / added1) / log(n2 / n1): 1 is linear, above 1 worse. `unit` names a point's figure,
// `perPiece` scales the added cost to the figure printed per piece.
using SeriesMap = std::map<std::string, std::vector<std::pair<int, double>>>;
void PrintSlopes(SeriesMap& series, const char* unit, const char* pieceUnit, double perPiece) {
    for (auto& [what, points] : series) {
        std::sort(points.begin(), points.end());
        if (points.size() < 3 || points.front().first != 0) continue;
        double base = points.front().second;
        std::printf("\n%s: frame %.3f %s without any; cost added per piece and growth between points (budget: "
                    "growth at most 1.0, linear)\n", what.c_str(), base, unit);
        double worst = 0, lo = 0, hi = 0;
        for (size_t i = 1; i < points.size(); ++i) {
            double added = points[i].second - base;
            std::printf("  %5d: frame %.3f, added %.3f, %.2f %s a piece", points[i].first, points[i].second, added,
                        perPiece * added / points[i].first, pieceUnit);
            if (i >= 2) {
                double prev = points[i - 1].second - base;
                if (prev > 0 && added > 0) {
                    double slope = std::log(added / prev) / std::log(double(points[i].first) / points[i - 1].first);
                    worst = std::max(worst, slope);
                    std::printf(", growth %.2f", slope);
                }
            }
            std::printf("\n");
        }
        double first = points[1].second - base, last = points.back().second - base;
        if (first > 0 && last > 0) {
            lo = points[1].first;
            hi = points.back().first;
            std::printf("  overall growth %.2f from %g to %g; worst step %.2f%s\n",
                        std::log(last / first) / std::log(hi / lo), lo, hi, worst, worst > 1.0 ? " (over linear)" : "");
        }
    }
}

// --------------------------------------------------------------------------------------------- the hitches

void BM_PlaceStructure(benchmark::State& st) {
    StressGame game(1000, 300);
    SaveManager* sm = SaveManager::OfScene(game.scene());
    if (!sm) {
        st.SkipWithError("no structure list");
        return;
    }
    // New floors along the raft's far edge, one per iteration.
    std::vector<Vec3> tiles = Tiles(4 + 500 + 64);
    size_t next = 4 + 500;
    double worst = 0, copy = 0, record = 0, frame = 0;
    for (auto _ : st) {
        Vec3 at = tiles[next++ % tiles.size()];
        auto begin = Clock::now();
        sm->InstantiateBuilds("Floor", at, {0, 45, 0});
        auto copied = Clock::now();
        sm->CreateNew("Floor", at, {0, 45, 0});
        auto recorded = Clock::now();
        game.Frame();
        auto end = Clock::now();
        double t = Ms(end - begin);
        copy += Ms(copied - begin);
        record += Ms(recorded - copied);
        frame += Ms(end - recorded);
        worst = std::max(worst, t);
        st.SetIterationTime(t / 1000.0);
    }
    double n = double(st.iterations());
    st.counters["copy_ms"] = copy / n;
    st.counters["record_and_save_ms"] = record / n;
    st.counters["next_frame_ms"] = frame / n;
    st.counters["max_ms"] = worst;
    game.SetCounters(st);
    char label[96];
    std::snprintf(label, sizeof label, "worst %.2f ms, budget %.1f ms%s", worst, kFrameBudgetMs, worst > kFrameBudgetMs ? " OVER" : "");
    st.SetLabel(label);
}
BENCHMARK(BM_PlaceStructure)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// Each window from its own button (or the call the game makes for it), with the frame that follows: the first
// showing of a window lays it out and draws its pictures, so every iteration starts from a fresh game.
struct WindowCase {
    const char* name;
    const char* button;  // tapped; empty: `open` is called
    void (*open)(Scene&);
};
const WindowCase kWindows[] = {
    {"Inventory", "InventoryButton", nullptr},
    {"Crafts", "", [](Scene& s) { if (auto* inv = s.FindObjectOfType<Inventory>()) inv->OpenCrafts(); }},
    {"Pause", "PauseButton", nullptr},
    {"Gift", "GiftButton", nullptr},
    {"Case", "CaseButton", nullptr},
    {"Bonus", "BonusButton", nullptr},
};

void BM_OpenWindow(benchmark::State& st) {
    const WindowCase& w = kWindows[st.range(0)];
    st.SetLabel(w.name);
    double worst = 0;
    for (auto _ : st) {
        st.PauseTiming();
        auto game = std::make_unique<StressGame>(1000, 300, false);
        st.ResumeTiming();
        std::string error;
        auto begin = Clock::now();
        if (*w.button) {
            GameObject* b = game->scene().Find(w.button);
            if (!b || !game->ui()->Tap(*b, error)) {
                st.SkipWithError((std::string("cannot open ") + w.name + ": " + (b ? error : "no button")).c_str());
                return;
            }
        } else {
            w.open(game->scene());
        }
        game->Frame();
        double t = Ms(Clock::now() - begin);
        worst = std::max(worst, t);
        st.SetIterationTime(t / 1000.0);
    }
    st.counters["max_ms"] = worst;
    char label[96];
    std::snprintf(label, sizeof label, "%s: worst %.2f ms, budget %.1f ms%s", w.name, worst, kFrameBudgetMs,
                  worst > kFrameBudgetMs ? " OVER" : "");
    st.SetLabel(label);
}
BENCHMARK(BM_OpenWindow)->DenseRange(0, int(std::size(kWindows)) - 1)->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------- start-up

double RunGameOnce(const std::string& dataDir) {
    std::string exe = TB_GAME_EXE;
    std::vector<std::string> args = {exe, "--headless", "--frames", "1", "--data-dir", dataDir, "--seed", "7"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto begin = Clock::now();
    pid_t pid = 0;
    int status = 0;
    bool ok = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) == 0 &&
              waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    double t = Ms(Clock::now() - begin);
    posix_spawn_file_actions_destroy(&actions);
    return ok ? t : -1.0;
}

// Arg 0: the very first start (an empty data folder: the navigation mesh is baked); 1: every later start.
void BM_StartUp(benchmark::State& st) {
    const bool first = st.range(0) == 0;
    std::string dir = DataFolder() + "/startup";
    double worst = 0;
    std::filesystem::remove_all(dir);
    if (!first) {
        std::filesystem::create_directories(dir);
        RunGameOnce(dir);  // leaves the baked navigation mesh and the icons behind
    }
    for (auto _ : st) {
        if (first) std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        double t = RunGameOnce(dir);
        if (t < 0) {
            st.SkipWithError("the game did not run");
            return;
        }
        worst = std::max(worst, t);
        st.SetIterationTime(t / 1000.0);
    }
    std::filesystem::remove_all(dir);
    st.counters["max_ms"] = worst;
    char label[96];
    std::snprintf(label, sizeof label, "%s: worst %.0f ms, budget 2000 ms%s", first ? "first start" : "later start",
                  worst, worst > 2000 ? " OVER" : "");
    st.SetLabel(label);
}
BENCHMARK(BM_StartUp)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);


// ------------------------------------------------------------------------------- instructions per frame

constexpr int kStressStructures = 1000, kStressDebris = 300;

// The child's side, run under callgrind with instrumentation off: the game is built at full speed, then each
// measured frame is counted on its own and dumped to its own file.
int CountFramesChild(int structures, int debris, int frames) {
#if TB_HAVE_CALLGRIND
    if (!RUNNING_ON_VALGRIND) {
        std::fprintf(stderr, "stress_bench: --count-point runs under callgrind; use --instructions\n");
        return 2;
    }
    // The first dump is the load: the scene built and the raft read from the structure file.
    StressGame::aroundLoad = [](bool before) {
        if (before) {
            CALLGRIND_START_INSTRUMENTATION;
            CALLGRIND_ZERO_STATS;
        } else {
            CALLGRIND_DUMP_STATS;
            CALLGRIND_STOP_INSTRUMENTATION;
        }
    };
    StressGame game(structures, debris);
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < frames; ++i) {
        game.Frame();
        CALLGRIND_DUMP_STATS;
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    return 0;
#else
    (void)structures, (void)debris, (void)frames;
    std::fprintf(stderr, "stress_bench: built without valgrind/callgrind.h: no instruction counts\n");
    return 2;
#endif
}

struct CountPoint {
    int structures, debris;
    std::string dir;
    pid_t pid = 0;
    std::vector<double> frames;  // instructions of each measured frame
    double load = 0;             // instructions of the load
};

// The instructions of each frame a child dumped: one file per dump, numbered in order after the base name; the
// base file itself (written at exit) holds what ran after the last frame.
std::vector<double> ReadDumps(const std::string& dir) {
    std::vector<std::pair<int, double>> dumps;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        size_t dot = name.rfind('.');
        if (dot == std::string::npos || name.find_first_not_of("0123456789", dot + 1) != std::string::npos ||
            dot + 1 == name.size())
            continue;
        std::ifstream in(entry.path());
        std::string line;
        double total = -1;
        while (std::getline(in, line))
            if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
                total = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
        if (total >= 0) dumps.emplace_back(std::atoi(name.c_str() + dot + 1), total);
    }
    std::sort(dumps.begin(), dumps.end());
    std::vector<double> out;
    for (auto& d : dumps) out.push_back(d.second);
    return out;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(std::ceil(double(v.size()) * q)) - 1)];
}

pid_t SpawnCounter(const std::string& self, CountPoint& p, int frames) {
    std::vector<std::string> args = {"valgrind", "--tool=callgrind", "--instr-atstart=no",
                                     "--callgrind-out-file=" + p.dir + "/cg", "--dump-line=no",
                                     self, "--count-point", std::to_string(p.structures), std::to_string(p.debris),
                                     std::to_string(frames)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string log = p.dir + "/log";
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "valgrind", &actions, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The parent's side: every point under callgrind, `jobs` at a time; prints the stress scene's frame and both
// series' slopes in instructions.
int CountInstructions(const std::string& self, int frames, int jobs) {
    std::vector<CountPoint> points;
    auto add = [&points](int s, int d) {
        for (auto& p : points)
            if (p.structures == s && p.debris == d) return;
        points.push_back({s, d, {}, 0, {}});
    };
    add(kStressStructures, kStressDebris);
    for (int s : {0, 100, 250, 500, 1000, kMaxStructures}) add(s, kStressDebris);
    for (int d : {0, 75, 150, 300, 600}) add(kStressStructures, d);
    const std::string root = DataFolder() + "/callgrind";
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].dir = root + "/" + std::to_string(i);
        std::filesystem::create_directories(points[i].dir);
    }
    std::printf("instructions per frame under callgrind, %d frames a point after %d of warm-up, %d at a time\n",
                frames, kWarmUpFrames, jobs);
    std::fflush(stdout);
    size_t next = 0;
    int running = 0;
    bool failed = false;
    while (next < points.size() || running > 0) {
        while (running < jobs && next < points.size()) {
            CountPoint& p = points[next++];
            p.pid = SpawnCounter(self, p, frames);
            if (p.pid == 0) {
                std::fprintf(stderr, "stress_bench: valgrind did not start (is it installed?)\n");
                return 2;
            }
            ++running;
        }
        int status = 0;
        pid_t done = wait(&status);
        if (done <= 0) break;
        for (auto& p : points)
            if (p.pid == done) {
                --running;
                p.frames = ReadDumps(p.dir);
                bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && int(p.frames.size()) == frames + 1;
                if (ok) {
                    p.load = p.frames.front();
                    p.frames.erase(p.frames.begin());
                }
                if (!ok) {
                    std::fprintf(stderr, "stress_bench: the point %d structures, %d debris failed; see %s/log\n",
                                 p.structures, p.debris, p.dir.c_str());
                    failed = true;
                }
            }
    }
    if (failed) return 1;
    SeriesMap series, loads;
    for (auto& p : points) {
        double sum = 0;
        for (double f : p.frames) sum += f;
        double mean = sum / double(p.frames.size()) / 1e6;
        if (p.structures == kStressStructures && p.debris == kStressDebris)
            std::printf("\nstress scene (%d structures, %d debris): median %.3f M instructions a frame, mean %.3f M, "
                        "p99 %.3f M, max %.3f M\n",
                        p.structures, p.debris, Percentile(p.frames, 0.5) / 1e6, mean, Percentile(p.frames, 0.99) / 1e6,
                        Percentile(p.frames, 1.0) / 1e6);
        if (p.debris == kStressDebris) {
            series["structures"].emplace_back(p.structures, mean);
            loads["load by structures"].emplace_back(p.structures, p.load / 1e6);
        }
        if (p.structures == kStressStructures) series["debris"].emplace_back(p.debris, mean);
    }
    PrintSlopes(series, "M instructions (mean)", "k instructions", 1000.0);
    PrintSlopes(loads, "M instructions (the scene built, its raft read)", "k instructions", 1000.0);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--count-point" && i + 3 < argc)
            return CountFramesChild(std::atoi(argv[i + 1]), std::atoi(argv[i + 2]), std::atoi(argv[i + 3]));
        if (a == "--instructions") {
            int frames = 30, jobs = 4;
            for (int j = i + 1; j + 1 < argc; ++j) {
                if (std::string_view(argv[j]) == "--frames") frames = std::max(1, std::atoi(argv[j + 1]));
                if (std::string_view(argv[j]) == "--jobs") jobs = std::max(1, std::atoi(argv[j + 1]));
            }
            std::string self = std::filesystem::canonical("/proc/self/exe").string();
            return CountInstructions(self, frames, jobs);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSlopes(Series(), "ms of processor time", "us", 1000.0);
    return 0;
}

// The game's whole frame in a 1280x720 window on Mesa's software rasteriser, held to a few cores, against a
// floor: a bare program that clears the same window and draws one full-screen quad. The floor runs between
// the game's scenes in every round, so a figure taken on a busy machine is still comparable as a ratio.
//
//   render_bench [--rounds R] [--frames N] [--cores C] [--game PATH] [--scenes noon,midnight,rain,stress]
//                [--scene NAME=SCRIPT]... [--variant SCENE "GAME OPTIONS"]... [--compare PATH "GAME OPTIONS"]
//
// Each round starts the floor, then the game once per scene (noon, midnight, rain, stress and any --scene given) with
// `--bench-frames N`, all in one private Xvfb, this process and every child (X server included) pinned to the
// first C cores it may use (run it under `taskset -c 2,3` to choose them), LP_NUM_THREADS = C. Per scene it
// prints the median and 99th percentile, each as a ratio to the floor of the same round; the goal is a 99th
// percentile at most 3 x the floor's. Exit status 3 when a scene misses it. The stress scene starts on a raft
// of 1,000 structures written into its data folder, with 300 pieces of debris round it, the shark by the raft
// and the inventory open.
// --compare runs every scene a second time with another build of the game (and the options it needs, such as
// its own --assets), in the same rounds, each straight after the scene's own run: a before and after measured
// on the same machine at the same time.
//   render_bench --floor --frames N     the floor alone, in the window DISPLAY names (the rounds' child)

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "building/database_manager.h"
#include "building/save_manager.h"
#include "core/application.h"
#include "core/game_module.h"
#include "core/game_object.h"
#include "core/scene.h"
#include "ocean/world.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/window.h"
#include "tests/render/xvfb.h"

namespace {

constexpr int kWarmUp = 30;  // as the game's --bench-frames: shaders compiled, pictures painted
constexpr double kGoalRatio = 3.0;

struct Figures {
    double median = 0, p99 = 0;
    double cpu = 0;  // processor time of all the program's threads a frame, when it says
    bool ok = false;
};

Figures Summarise(std::vector<double> ms) {
    Figures f;
    if (ms.empty()) return f;
    std::sort(ms.begin(), ms.end());
    f.median = ms[ms.size() / 2];
    f.p99 = ms[std::min(ms.size() - 1, static_cast<size_t>(std::ceil(ms.size() * 0.99)) - 1)];
    f.ok = true;
    return f;
}

double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// The floor: one quad over the whole view through the game's own window and renderer, so the clear, the
// present and the X server's share are the same as the game's and only the game's shading is left out.
int RunFloor(int frames) {
    tb::Scene scene;
    tb::WindowSettings ws;
    ws.lockPointerAtStart = false;
    std::string err;
    auto window = tb::CreateWindowSystem(scene, ws, err);
    if (!window) {
        std::fprintf(stderr, "render_bench: %s\n", err.c_str());
        return 1;
    }
    scene.AddSystem(std::move(window));
    tb::GameObject* camObj = scene.CreateObject("Camera");
    camObj->transform().SetPosition({0.0f, 1.0f, 0.0f});
    camObj->transform().SetRotation(tb::math::Euler(90.0f, 0.0f, 0.0f));  // straight down at the quad
    auto* cam = camObj->AddComponent<tb::Camera>();
    cam->clearFlags = tb::CameraClearFlags::SolidColor;
    cam->backgroundColor = tb::Color{0.2f, 0.3f, 0.4f, 1.0f};
    auto mat = std::make_shared<tb::Material>(tb::shaders::kUnlit);
    mat->doubleSided = true;
    mat->SetColor("_Color", tb::Color{0.3f, 0.5f, 0.6f, 1.0f});
    scene.CreateObject("Quad")->AddComponent<tb::MeshRenderer>(tb::MeshBuilder::Plane(20.0f, 20.0f), mat);

    std::vector<double> ms;
    double cpu0 = 0;
    for (int i = 0; i < frames; ++i) {
        if (i == kWarmUp) cpu0 = ProcessCpuMs();
        auto t0 = std::chrono::steady_clock::now();
        tb::Input::BeginFrame();
        scene.Frame(1.0f / 30.0f);
        auto t1 = std::chrono::steady_clock::now();
        if (i >= kWarmUp) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    Figures f = Summarise(ms);
    // The same line as the game's --bench-frames, so the rounds read both alike.
    std::printf("frames %zu: median %.2f ms, 99th percentile %.2f ms, processor %.2f ms a frame\n", ms.size(), f.median,
                f.p99, (ProcessCpuMs() - cpu0) / static_cast<double>(ms.size()));
    std::fflush(stdout);
    scene.Quit();
    return 0;
}

// Runs a command and reads "median X ms, 99th percentile Y ms" from what it prints.
Figures RunAndRead(const std::string& command) {
    Figures f;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return f;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        const char* m = std::strstr(line, "median ");
        const char* q = std::strstr(line, "99th percentile ");
        if (m && q && std::sscanf(m, "median %lf", &f.median) == 1 && std::sscanf(q, "99th percentile %lf", &f.p99) == 1)
            f.ok = true;
        if (const char* c = std::strstr(line, "processor ")) std::sscanf(c, "processor %lf", &f.cpu);
    }
    pclose(p);  // a run that printed its figures counts whatever its exit status
    return f;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Scenario {
    std::string name, script;  // script text
    std::string args;          // more options for the game
    std::vector<double> median, p99, medianRatio, p99Ratio, cpu;
    int structures = 0;        // a raft of this many structures in the structure file before the start
    std::string game;          // another game program (--compare); empty: the one measured
};

// A raft of `count` structures round the starting one on the building grid (neighbours at (1, 0, 1) steps):
// half floors, the rest walls, pillars, roofs and furniture standing on them, as a long game builds it.
tb::Save RaftOf(int count) {
    struct Piece {
        const char* name;
        float y;
    };
    static const Piece onDeck[] = {{"Wall", 0.0f},  {"Pillar", 0.0f}, {"Roof", 2.4f}, {"WallWindow", 0.0f},
                                   {"Table", 0.2f}, {"Chair", 0.2f},  {"Crate", 0.2f}, {"WallLog", 0.0f}};
    const int floors = (count + 1) / 2;
    std::vector<std::pair<int, int>> cells;
    for (int r = 1; static_cast<int>(cells.size()) < floors + 4; ++r) {
        cells.clear();
        for (int x = -r; x <= r; ++x)
            for (int z = -r; z <= r; ++z)
                if (((x + z) & 1) != 0 && std::abs(x) + std::abs(z) <= r) cells.emplace_back(x, z);
    }
    std::stable_sort(cells.begin(), cells.end(), [](auto a, auto b) {
        return std::abs(a.first) + std::abs(a.second) < std::abs(b.first) + std::abs(b.second);
    });
    cells.erase(cells.begin(), cells.begin() + 4);  // the four starting foundations are the raft's own
    tb::Save s;
    auto add = [&s](const char* name, tb::Vec3 at, float turn) {
        s.savedObjects.push_back(tb::Info{name, {at.x, at.y, at.z}, {0.0f, turn, 0.0f}});
    };
    auto tile = [&](int i) {
        auto [x, z] = cells[static_cast<size_t>(i) % cells.size()];
        return tb::kRaftPosition + tb::Vec3{static_cast<float>(x), 0.0f, static_cast<float>(z)};
    };
    for (int i = 0; i < floors; ++i) add("Floor", tile(i), 45.0f);
    for (int i = 0; i < count - floors; ++i) {
        const Piece& p = onDeck[static_cast<size_t>(i) % std::size(onDeck)];
        add(p.name, tile(i) + tb::Vec3{0.0f, p.y, 0.0f}, 45.0f + 90.0f * static_cast<float>(i % 4));
    }
    return s;
}

// Writes the structure file the game reads at its start into `dataDir`.
bool WriteRaft(const std::filesystem::path& dataDir, int count, std::string& error) {
    tb::ContentErrors errors;
    auto config = tb::LoadStructureSaveConfig(errors);
    if (!config) {
        error = errors.Text();
        return false;
    }
    std::filesystem::create_directories(dataDir);
    tb::files::SetDataDir(dataDir.string());
    tb::DatabaseManager db;
    db.connectUrl = config->connectUrl;
    db.passPhrase = config->passPhrase;
    db.salt = config->salt;
    db.keyLength = config->keyLength;
    db.path = config->path;
    db.password = tb::DatabaseManager::DerivePassword(db.connectUrl, db.passPhrase, db.salt, db.keyLength);
    return db.SaveData(RaftOf(count), &error);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300, cores = 2, rounds = 5;
    bool floorOnly = false;
    std::string keep;  // --scenes noon,rain: only these of the built-in scenes (variants stay)
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::string game = (self.parent_path() / "tideborne").string();
    // Each scene sets its hour a few frames in (the clock is read from the save before that) and stops it.
    std::vector<Scenario> scenes = {
        {"noon", "frames 3\nhour 12\nspeed 0\n", "", {}, {}, {}, {}, {}},
        {"midnight", "frames 3\nhour 0\nspeed 0\n", "", {}, {}, {}, {}, {}},
        {"rain", "frames 3\nhour 12\nspeed 0\nrain\n", "", {}, {}, {}, {}, {}},
        // A long game: a raft of 1,000 structures round the player, 300 pieces of debris on the sea past its
        // edge, the shark circling it in view, the islands' animals ahead and the inventory window open.
        {"stress",
         "frames 3\nhour 12\nspeed 0\nscatter debris 300 30 75\nplace shark -6 0 22\nshark ready\n"
         "tap Canvas/ButtonsPanel/InventoryButton\n",
         "", {}, {}, {}, {}, {}, 1000},
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--frames") frames = std::max(kWarmUp + 10, std::atoi(next().c_str()));
        else if (a == "--cores") cores = std::max(1, std::atoi(next().c_str()));
        else if (a == "--rounds") rounds = std::max(1, std::atoi(next().c_str()));
        else if (a == "--game") game = next();
        else if (a == "--floor") floorOnly = true;
        else if (a == "--scenes") keep = "," + next() + ",";
        else if (a == "--scene") {
            std::string s = next();
            size_t eq = s.find('=');
            std::ifstream in(eq == std::string::npos ? "" : s.substr(eq + 1));
            if (!in) {
                std::fprintf(stderr, "render_bench: --scene NAME=SCRIPT_FILE: cannot read %s\n", s.c_str());
                return 1;
            }
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            scenes.push_back({s.substr(0, eq), text, "", {}, {}, {}, {}, {}});
        } else if (a == "--variant") {
            // Another run of a scene with more options, in the same rounds: `--variant noon "--render-scale 1"`.
            std::string base = next(), args = next();
            auto it = std::find_if(scenes.begin(), scenes.end(), [&](const Scenario& sc) { return sc.name == base; });
            if (it == scenes.end()) {
                std::fprintf(stderr, "render_bench: --variant: no scene %s\n", base.c_str());
                return 1;
            }
            Scenario v = *it;
            v.name = base + "[" + args + "]";
            v.args = args;
            scenes.push_back(v);
        } else if (a == "--compare") {
            std::string path = next(), args = next();
            const size_t n = scenes.size();
            for (size_t k = 0; k < n; ++k) {
                if (!scenes[k].game.empty()) continue;  // another --compare's runs are not copied again
                Scenario v = scenes[k];
                v.name += "@" + std::filesystem::path(path).parent_path().filename().string();
                v.game = path;
                v.args = args;
                scenes.push_back(v);
            }
        } else {
            std::fprintf(stderr, "render_bench: unknown option %s\n", a.c_str());
            return 1;
        }
    }
    if (floorOnly) return RunFloor(frames);
    if (!keep.empty())
        scenes.erase(std::remove_if(scenes.begin(), scenes.end(),
                                    [&](const Scenario& sc) {
                                        std::string base = sc.name.substr(0, sc.name.find('@'));
                                        return (sc.args.empty() || !sc.game.empty()) &&
                                               keep.find("," + base + ",") == std::string::npos;
                                    }),
                     scenes.end());

    // Each scene's run with another build straight after its own: on a machine whose load swings from one
    // minute to the next, the two runs of a pair see the same load.
    {
        std::vector<std::string> bases;
        auto baseOf = [](const Scenario& sc) { return sc.name.substr(0, sc.name.find('@')); };
        for (const auto& sc : scenes)
            if (std::find(bases.begin(), bases.end(), baseOf(sc)) == bases.end()) bases.push_back(baseOf(sc));
        std::stable_sort(scenes.begin(), scenes.end(), [&](const Scenario& a, const Scenario& b) {
            return std::find(bases.begin(), bases.end(), baseOf(a)) < std::find(bases.begin(), bases.end(), baseOf(b));
        });
    }

    // This process and everything it starts (the X server, the game, llvmpipe's threads) on C cores: the
    // first C of those this process may use, so `taskset` can point it at idle ones.
    cpu_set_t allowed, set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) CPU_ZERO(&allowed);
    std::string coreList;
    int picked = 0;
    for (int c = 0; c < CPU_SETSIZE && picked < cores; ++c)
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &set);
            coreList += (picked++ ? "," : "") + std::to_string(c);
        }
    if (picked > 0) sched_setaffinity(0, sizeof set, &set);
    setenv("LP_NUM_THREADS", std::to_string(cores).c_str(), 1);

    tb::testing::XvfbDisplay xvfb;
    std::string err;
    if (!xvfb.Start(1280, 720, err)) {
        std::fprintf(stderr, "render_bench: %s\n", err.c_str());
        return 1;
    }
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("render_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (size_t k = 0; k < scenes.size(); ++k) std::ofstream(dir / ("scene" + std::to_string(k) + ".txt")) << scenes[k].script;

    std::printf("render_bench: 1280x720 on cores %s (LP_NUM_THREADS=%d), %d rounds of %d frames (%d warm-up)\n",
                coreList.c_str(), cores, rounds, frames, kWarmUp);
    std::fflush(stdout);
    std::vector<double> floorMedian, floorP99, floorCpu;
    const std::string floorCmd = "'" + self.string() + "' --floor --frames " + std::to_string(frames) + " 2>/dev/null";
    for (int r = 0; r < rounds; ++r) {
        Figures fl = RunAndRead(floorCmd);
        if (!fl.ok) {
            std::fprintf(stderr, "render_bench: the floor printed no figures\n");
            return 1;
        }
        floorMedian.push_back(fl.median);
        floorP99.push_back(fl.p99);
        floorCpu.push_back(fl.cpu);
        std::printf("  round %d: floor %.2f / %.2f ms", r + 1, fl.median, fl.p99);
        for (size_t k = 0; k < scenes.size(); ++k) {
            Scenario& s = scenes[k];
            // A fresh data folder each time: the same first start, no save carried between runs.
            std::filesystem::path data = dir / ("data" + std::to_string(k) + "-" + std::to_string(r));
            if (s.structures > 0) {
                std::string error;
                if (!WriteRaft(data, s.structures, error)) {
                    std::fprintf(stderr, "render_bench: the raft's structure file was not written: %s\n", error.c_str());
                    return 1;
                }
            }
            std::string cmd = "'" + (s.game.empty() ? game : s.game) + "' --data-dir '" + data.string() + "' --script '" +
                              (dir / ("scene" + std::to_string(k) + ".txt")).string() + "' --bench-frames " + std::to_string(frames) + " " +
                              s.args + " 2>/dev/null";
            Figures g = RunAndRead(cmd);
            std::filesystem::remove_all(data);
            if (!g.ok) {
                std::printf("  %s: no figures\n", s.name.c_str());
                continue;
            }
            s.median.push_back(g.median);
            s.p99.push_back(g.p99);
            s.medianRatio.push_back(g.median / fl.median);
            s.p99Ratio.push_back(g.p99 / fl.p99);
            s.cpu.push_back(g.cpu);
            std::printf("  %s %.2f / %.2f ms (x%.1f)", s.name.c_str(), g.median, g.p99, g.p99 / fl.p99);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::filesystem::remove_all(dir);

    std::printf("floor     median %6.2f ms, p99 %6.2f ms, processor %.2f ms a frame (medians over the rounds)\n",
                Median(floorMedian), Median(floorP99), Median(floorCpu));
    bool allMet = true;
    for (auto& s : scenes) {
        if (s.p99.empty()) {
            allMet = false;
            std::printf("%-9s no figures\n", s.name.c_str());
            continue;
        }
        double worst = *std::max_element(s.p99Ratio.begin(), s.p99Ratio.end());
        bool met = Median(s.p99Ratio) <= kGoalRatio;
        allMet = allMet && met;
        std::printf("%-9s median %6.2f ms = x%.2f floor, p99 %6.2f ms = x%.2f floor (worst round x%.2f), processor %.2f ms a "
                    "frame; goal p99 <= x%.0f: %s\n",
                    s.name.c_str(), Median(s.median), Median(s.medianRatio), Median(s.p99), Median(s.p99Ratio), worst,
                    Median(s.cpu), kGoalRatio, met ? "met" : "MISSED");
    }
    // A compared build against its scene's own run of the same round: the pairs' ratios, steadier than the
    // ratios of medians taken over rounds of different load.
    for (auto& s : scenes) {
        size_t at = s.name.find('@');
        if (at == std::string::npos) continue;
        auto own = std::find_if(scenes.begin(), scenes.end(), [&](const Scenario& o) { return o.name == s.name.substr(0, at); });
        if (own == scenes.end() || own->median.size() != s.median.size() || s.median.empty()) continue;
        std::vector<double> med, p99, cpu;
        for (size_t r = 0; r < s.median.size(); ++r) {
            med.push_back(s.median[r] / own->median[r]);
            p99.push_back(s.p99[r] / own->p99[r]);
            if (own->cpu[r] > 0) cpu.push_back(s.cpu[r] / own->cpu[r]);
        }
        std::printf("%s against %s, median of the rounds' pairs: median x%.2f, p99 x%.2f, processor x%.2f\n", s.name.c_str(),
                    own->name.c_str(), Median(med), Median(p99), Median(cpu));
    }
    std::printf("(30 fps is 33.3 ms a frame)\n");
    return allMet ? 0 : 3;
}

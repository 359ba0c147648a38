// Frame time of the first scene at 1280x720 on Mesa's software rasteriser, held to two cores as on CI, in
// a private Xvfb. Prints the median and the 99th percentile against the 33.3 ms budget.
//   render_bench [--frames N] [--hour H] [--cores C] [--quality Q]

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/scene.h"
#include "core/time.h"
#include "ocean/world.h"
#include "tools/stand_ins.h"
#include "platform/input.h"
#include "platform/window.h"
#include "tests/render/xvfb.h"

int main(int argc, char** argv) {
    int frames = 300, cores = 2;
    float hour = 12.0f;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--frames") frames = std::max(10, std::atoi(argv[i + 1]));
        else if (a == "--hour") hour = std::strtof(argv[i + 1], nullptr);
        else if (a == "--cores") cores = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--quality") tb::QualitySettings::SetQualityLevel(std::atoi(argv[i + 1]));
    }
    // Two cores for this process and every thread it starts (llvmpipe's rasteriser threads included).
    // The first C of the cores this process may use, so `taskset` can point it at idle ones.
    cpu_set_t allowed, set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) CPU_ZERO(&allowed);
    int picked = 0;
    for (int c = 0; c < CPU_SETSIZE && picked < cores; ++c)
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &set);
            ++picked;
        }
    if (picked > 0) sched_setaffinity(0, sizeof set, &set);
    setenv("LP_NUM_THREADS", std::to_string(cores).c_str(), 0);

    tb::testing::XvfbDisplay xvfb;
    std::string err;
    if (!xvfb.Start(1280, 720, err)) {
        std::fprintf(stderr, "render_bench: %s\n", err.c_str());
        return 1;
    }
    tb::Scene scene;
    tb::WindowSettings ws;
    ws.lockPointerAtStart = false;
    auto window = tb::CreateWindowSystem(scene, ws, err);
    if (!window) {
        std::fprintf(stderr, "render_bench: %s\n", err.c_str());
        return 1;
    }
    tb::WindowSystem* w = scene.AddSystem(std::move(window));
    tb::BuildPreviewWorld(scene, {hour, 0.0f});

    auto step = [&] {
        tb::Input::BeginFrame();
        scene.Frame(1.0f / 30.0f);
    };
    for (int i = 0; i < 20; ++i) step();  // shaders compiled, buffers uploaded
    auto cpuNow = [] {
        timespec ts;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
    };
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(frames));
    double cpu0 = cpuNow();
    for (int i = 0; i < frames; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        step();
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    double cpuPerFrame = (cpuNow() - cpu0) / frames;
    std::sort(ms.begin(), ms.end());
    double median = ms[ms.size() / 2];
    double p99 = ms[std::min(ms.size() - 1, static_cast<size_t>(ms.size() * 0.99))];
    const double budget = 1000.0 / 30.0;
    std::printf("render_bench: first scene %dx%d, hour %.1f, %s, %d cores, %d frames\n", w->width(), w->height(),
                hour, w->rendererName().c_str(), cores, frames);
    std::printf("  median %.2f ms, p99 %.2f ms, budget %.1f ms: %s\n", median, p99, budget,
                p99 <= budget ? "within budget" : "OVER BUDGET");
    // Other processes on the same cores stretch wall time; the CPU time this process spent is steadier.
    std::printf("  CPU time %.2f ms a frame over all threads (%.2f ms a frame if spread over %d cores)\n", cpuPerFrame,
                cpuPerFrame / cores, cores);
    scene.Quit();
    return p99 <= budget ? 0 : 3;
}

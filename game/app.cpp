#include "game/app.h"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "core/application.h"
#include "core/game_module.h"
#include "core/prefs_store.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/text.h"
#include "core/time.h"
#include "game/scene_assembly.h"
#include "game/script_runner.h"
#include "game/systems.h"
#include "items/message_array.h"
#include "quests/game_menu.h"
#include "quests/game_settings.h"
#include "quests/localization.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/settings_store.h"
#include "platform/system.h"

namespace tb {
namespace {

constexpr float kHeadlessFrame = 1.0f / 30.0f;
constexpr long kWarmUpFrames = 30;

double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Saves the store after every component has written its state on pause; a save that fails is told to the
// player in the feed (the previous file stays as it was).
class StoreSaver : public EngineSystem {
public:
    void ApplicationPause(bool paused) override {
        if (!paused) return;
        if (!PrefsStore::Save()) MessageArray::Post(Localization::GetText("SaveFailed"));
    }
};

bool NeedValue(int i, int argc, const std::string& opt, std::string& error) {
    if (i + 1 >= argc) {
        error = opt + " needs a value";
        return false;
    }
    return true;
}

}  // namespace

const char* UsageText() {
    return "usage: tideborne [options]\n"
           "  --headless              run without a window or sound device\n"
           "  --seconds S             headless: run S seconds of game time, then quit\n"
           "  --frames N              headless: run N frames, then quit\n"
           "  --script FILE           play a script of input (see README)\n"
           "  --data-dir DIR          keep settings and saves in DIR\n"
           "  --device-id ID          use ID as the device identifier\n"
           "  --seed N                seed the random source\n"
           "  --width W --height H    window size (default 1280x720)\n"
           "  --fullscreen            fill the screen\n"
           "  --menu                  open on the main menu (the default in a window without --script)\n"
           "  --play                  go straight into the game\n"
           "  --screenshot FILE       write a PNG of frame --at-frame N, then quit\n"
           "  --at-frame N\n"
           "  --bench-frames N        time N frames and print the frame-time figures\n"
           "  --render-scale S        draw the 3D scene at S (0.25..1) of the window's size; 0: automatic\n"
           "  --assets DIR            read the authored data from DIR\n"
           "  --help\n";
}

bool ParseOptions(int argc, char** argv, GameOptions& o, bool& help, std::string& error) {
    // Longer runs would overflow the frame count (a run of "1e30" seconds never ends); this is about 30 years.
    constexpr float kMaxSeconds = 1e9f;
    help = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto num = [&](double& out) {
            if (!NeedValue(i, argc, a, error)) return false;
            float f = 0;
            if (!ParseFloat(argv[++i], f) || f < 0 || f > kMaxSeconds) {
                error = a + " needs a number from 0 to 1e9, got \"" + argv[i] + "\"";
                return false;
            }
            out = f;
            return true;
        };
        auto integer = [&](long& out) {
            if (!NeedValue(i, argc, a, error)) return false;
            int n = 0;
            if (!ParseInt(argv[++i], n) || n < 0) {
                error = a + " needs a whole number, got \"" + argv[i] + "\"";
                return false;
            }
            out = n;
            return true;
        };
        auto text = [&](std::string& out) {
            if (!NeedValue(i, argc, a, error)) return false;
            out = argv[++i];
            if (out.empty()) {
                error = a + " needs a value, got \"\"";
                return false;
            }
            return true;
        };
        long n = 0;
        if (a == "--help" || a == "-h") help = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--fullscreen") { o.fullscreen = true; o.windowGiven = true; }
        else if (a == "--menu") o.menu = true;
        else if (a == "--play") o.play = true;
        else if (a == "--seconds") { if (!num(o.seconds)) return false; }
        else if (a == "--frames") { if (!integer(o.frames)) return false; }
        else if (a == "--at-frame") { if (!integer(o.atFrame)) return false; }
        else if (a == "--bench-frames") { if (!integer(o.benchFrames)) return false; }
        else if (a == "--render-scale") {
            if (!num(o.renderScale)) return false;
            if (o.renderScale != 0 && (o.renderScale < 0.25 || o.renderScale > 1)) {
                error = "--render-scale needs 0 (automatic) or a share from 0.25 to 1";
                return false;
            }
        }
        else if (a == "--width") { if (!integer(n)) return false; o.width = static_cast<int>(n); o.windowGiven = true; }
        else if (a == "--height") { if (!integer(n)) return false; o.height = static_cast<int>(n); o.windowGiven = true; }
        else if (a == "--seed") {
            if (!NeedValue(i, argc, a, error)) return false;
            // strtoull takes "", "-1" (as 2^64-1) and wraps past the range without a word; digits only here.
            std::string_view digits = argv[++i];
            uint64_t seed = 0;
            bool ok = !digits.empty();
            for (char c : digits) {
                if (c < '0' || c > '9' || seed > (UINT64_MAX - static_cast<uint64_t>(c - '0')) / 10) {
                    ok = false;
                    break;
                }
                seed = seed * 10 + static_cast<uint64_t>(c - '0');
            }
            if (!ok) {
                error = "--seed needs a whole number from 0 to 18446744073709551615, got \"" + std::string(digits) + "\"";
                return false;
            }
            o.seed = seed;
            o.hasSeed = true;
        }
        else if (a == "--data-dir") { if (!text(o.dataDir)) return false; }
        else if (a == "--device-id") { if (!text(o.deviceId)) return false; }
        else if (a == "--script") { if (!text(o.script)) return false; }
        else if (a == "--screenshot") { if (!text(o.screenshot)) return false; }
        else if (a == "--assets") { if (!text(o.assetsDir)) return false; }
        else { error = "unknown option " + a; return false; }
    }
    if (o.width < 64 || o.height < 64) { error = "window size too small"; return false; }
    if (o.menu && o.play) { error = "--menu and --play cannot both be given"; return false; }
    // A folder reads as an empty script, which would end the run at once with success.
    if (!o.script.empty() && files::IsDirectory(o.script)) {
        error = "--script needs a file, \"" + o.script + "\" is a folder";
        return false;
    }
    // Headless runs draw nothing, so the frame to capture never comes and the run would never end.
    if (!o.screenshot.empty() && o.headless) {
        error = "--screenshot needs a window; it cannot be used with --headless";
        return false;
    }
    if (!o.deviceId.empty() && !sys::IsUsableDeviceId(o.deviceId)) {
        error = "--device-id needs 1 to 255 characters of UTF-8 text without control characters";
        return false;
    }
    if (!o.screenshot.empty() && o.atFrame < 0) o.atFrame = 1;
    return true;
}

int RunGame(const GameOptions& opt) {
    Application::isHeadless = opt.headless;
    QualitySettings::renderScale = static_cast<float>(opt.renderScale);
    Application::quitRequested = false;
    Application::saveFailed = false;
    if (!opt.assetsDir.empty()) files::SetAssetsDir(opt.assetsDir);
    if (!opt.dataDir.empty()) files::SetDataDir(opt.dataDir);
    if (files::DataDir().empty()) {
        std::fprintf(stderr, "tideborne: %s\n", files::DataDirProblem().c_str());
        return 1;
    }
    files::RemoveStaleTemporaries(files::DataDir());
    Random::Seed(opt.hasSeed ? opt.seed
                             : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));

    // The protected settings store over the device's plain one.
    auto config = files::ReadFile(files::AssetPath("config.json"));
    if (!config) {
        std::fprintf(stderr, "tideborne: cannot read %s\n", files::AssetPath("config.json").c_str());
        return 1;
    }
    PrefsCipher cipher;
    try {
        cipher = PrefsCipher::FromConfigJson(*config);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tideborne: %s\n", e.what());
        return 1;
    }
    if (!opt.deviceId.empty()) sys::SetDeviceIdOverride(opt.deviceId);
    Application::deviceId = sys::DeviceId();
    JsonFileStore plain(files::DataPath("prefs.json"));
    PrefsStore::Open(&plain, cipher, Application::deviceId);

    Time::Reset();
    Input::Reset();
    int status = 0;
    {
        Scene scene;
        std::string error;
        // Every module's content is read and checked before any scene is built; all faults are listed at once.
        ModuleRegistry modules;
        RegisterGameplayModules(modules);
        if (!modules.Order(error)) {
            std::fprintf(stderr, "tideborne: %s\n", error.c_str());
            PrefsStore::Close();
            return 1;
        }
        Content content;
        ContentErrors errors;
        // A machine that cannot open a window or a device is not damaged game data: say so in one line.
        bool systems = false;
        try {
            systems = AddSystems(scene, opt, error);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!systems) {
            std::fprintf(stderr, "tideborne: %s\n", error.c_str());
            scene.Quit();
            PrefsStore::Close();
            return 1;
        }
        ContentContext context{content, errors, scene};
        modules.LoadContent(context);
        if (!errors.empty()) {
            std::fprintf(stderr, "tideborne: the game's data has %zu fault%s:\n%s", errors.list().size(),
                         errors.list().size() == 1 ? "" : "s", errors.Text().c_str());
            scene.Quit();
            PrefsStore::Close();
            return 1;
        }
        scene.AddSystem(std::make_unique<StoreSaver>());

        ScriptCommands commands;
        modules.AddCommands(commands);
        std::unique_ptr<ScriptRunner> runner;
        if (!opt.script.empty()) {
            runner = std::make_unique<ScriptRunner>(scene, std::cout, commands);
            auto text = files::ReadFile(opt.script);
            if (!text) {
                std::fprintf(stderr, "tideborne: cannot read script %s\n", opt.script.c_str());
                PrefsStore::Close();
                return 1;
            }
            if (!runner->Load(*text, opt.script, error)) {
                std::fprintf(stderr, "tideborne: %s\n", error.c_str());
                PrefsStore::Close();
                return 1;
            }
        }

        RegisterScenes(scene, modules, content);
        // A player at a window starts at the main menu; tests, bots and scripts start in play unless asked.
        bool menu = opt.menu || (!opt.headless && opt.script.empty() && !opt.play);
        Settings::keepWindow = opt.windowGiven;
        try {
            scene.LoadSceneNow(menu ? GameMenu::kMainMenuScene : 0);
        } catch (const std::exception& e) {
            // Content that could only be checked while building (a model, a clip) names itself here.
            std::fprintf(stderr, "tideborne: %s\n", e.what());
            scene.Quit();
            PrefsStore::Close();
            return 1;
        }
        // An unreadable save is never written over; the player hears why nothing will be saved.
        if (plain.readFailed()) MessageArray::Post(Localization::GetText("SaveRefused"));

        long frameLimit = opt.frames;
        if (opt.seconds >= 0) frameLimit = static_cast<long>(std::llround(opt.seconds / kHeadlessFrame));
        if (!opt.headless) frameLimit = opt.benchFrames >= 0 ? opt.benchFrames : -1;
        if (opt.headless && opt.benchFrames >= 0) frameLimit = opt.benchFrames;
        if (opt.headless && frameLimit < 0 && !runner) frameLimit = -1;  // runs until quit

        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        std::vector<double> frameMs;
        double cpuAtWarm = 0;
        long frame = 0;
        while (!Application::quitRequested) {
            if (frameLimit >= 0 && frame >= frameLimit) break;
            auto begin = Clock::now();
            float dt = kHeadlessFrame;
            if (!opt.headless) {
                dt = std::chrono::duration<float>(begin - last).count();
                if (frame == 0) dt = kHeadlessFrame;
            }
            last = begin;
            Input::BeginFrame();
            if (runner && !runner->BeforeFrame()) {
                std::fprintf(stderr, "tideborne: %s\n", runner->failure().c_str());
                status = 1;
                break;
            }
            scene.Frame(dt);
            ++frame;
            if (runner) runner->AfterFrame(dt);
            auto end = Clock::now();
            // The first frames compile shaders and paint pictures; the figures are about the steady state.
            if (opt.benchFrames >= 0 && frame > kWarmUpFrames) frameMs.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
            // Processor time of all threads over the same frames: steadier than the clock on a busy machine.
            if (opt.benchFrames >= 0 && frame == kWarmUpFrames) cpuAtWarm = ProcessCpuMs();
            if (!opt.headless && Application::targetFrameRate > 0 && opt.benchFrames < 0) {
                auto budget = std::chrono::duration<double>(1.0 / Application::targetFrameRate);
                auto next = begin + std::chrono::duration_cast<Clock::duration>(budget);
                if (next > Clock::now()) std::this_thread::sleep_until(next);
            }
            // A finished script keeps the game running until --seconds/--frames end or a window closes.
            if (runner && runner->finished() && opt.headless && frameLimit < 0) break;
        }
        if (opt.benchFrames >= 0 && !frameMs.empty()) {
            std::vector<double> sorted = frameMs;
            std::sort(sorted.begin(), sorted.end());
            double median = sorted[sorted.size() / 2];
            double p99 = sorted[std::min(sorted.size() - 1, static_cast<size_t>(std::ceil(sorted.size() * 0.99)) - 1)];
            std::printf("frames %zu (after %ld warm-up frames): median %.2f ms, 99th percentile %.2f ms (budget 33.3 ms), "
                        "processor %.2f ms a frame\n",
                        sorted.size(), kWarmUpFrames, median, p99, (ProcessCpuMs() - cpuAtWarm) / sorted.size());
            std::fflush(stdout);  // a benchmark reading a pipe gets the figures whatever happens at quit
        }
        // Quit the way a player's quit does: quit hooks, then the store reaches the device.
        scene.Quit();
        bool saved = PrefsStore::Save();
        if (!saved) std::fprintf(stderr, "tideborne: the game was not saved: %s\n", PrefsStore::SaveError().c_str());
        // A bot or CI must not take a run that lost its progress for a good one.
        if (opt.headless && status == 0 && (!saved || plain.readFailed() || Application::saveFailed)) status = 3;
    }
    PrefsStore::Close();
    return status;
}

}  // namespace tb

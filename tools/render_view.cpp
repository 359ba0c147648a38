// A window onto the first scene, for looking at the sky, the sea and the raft.
//   render_view [--hour H] [--speed HOURS_PER_SECOND] [--width W --height H] [--fullscreen]
//               [--msaa N] [--quality Q] [--screenshot FILE --at-frame N] [--free-pointer]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/application.h"
#include "core/scene.h"
#include "core/time.h"
#include "ocean/world.h"
#include "tools/stand_ins.h"
#include "platform/input.h"
#include "platform/window.h"

// Options fill the window and world settings, while the quality ones go straight into the global
// QualitySettings, so everything is set before the window exists. The window system then joins the
// scene, scene 0 is built through the registered builder, and frames run until quitRequested is
// set. Bad usage exits with 2, a failed window with 1.
int main(int argc, char** argv) {
    tb::WindowSettings ws;
    tb::WorldOptions wo;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i onto the value, so the loop does not read it again as an option; an option that
        // comes last ends the program.
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--hour") wo.hour = std::strtof(next(), nullptr);
        else if (a == "--speed") wo.hoursPerSecond = std::strtof(next(), nullptr);
        else if (a == "--width") ws.width = std::atoi(next());
        else if (a == "--height") ws.height = std::atoi(next());
        else if (a == "--fullscreen") ws.fullscreen = true;
        else if (a == "--msaa") tb::QualitySettings::antiAliasing = std::atoi(next());
        else if (a == "--quality") tb::QualitySettings::SetQualityLevel(std::atoi(next()));
        else if (a == "--screenshot") ws.screenshotPath = next();
        else if (a == "--at-frame") ws.screenshotFrame = std::atol(next());
        else if (a == "--free-pointer") ws.lockPointerAtStart = false;
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    // A frame below 1 counts as not chosen: --at-frame 0 with a screenshot path becomes 3.
    if (!ws.screenshotPath.empty() && ws.screenshotFrame < 1) ws.screenshotFrame = 3;

    tb::Scene scene;
    std::string error;
    auto window = tb::CreateWindowSystem(scene, ws, error);
    if (!window) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Read the name before the move below, which leaves window empty.
    std::fprintf(stderr, "renderer: %s\n", window->rendererName().c_str());
    scene.AddSystem(std::move(window));
    // The builder holds wo by reference, so wo is declared before the scene and outlives it.
    scene.SetSceneBuilder(0, [&](tb::Scene& s) { tb::BuildPreviewWorld(s, wo); });
    scene.LoadSceneNow(0);

    tb::FramePacer pacer;
    // No frame has been timed yet, so the first step is assumed.
    float dt = 1.0f / 30.0f;
    while (!tb::Application::quitRequested) {
        tb::Input::BeginFrame();
        scene.Frame(dt);
        // The pacer's result becomes the next frame's step, so motion follows the real frame rate.
        dt = static_cast<float>(pacer.Wait(tb::Application::targetFrameRate));
    }
    scene.Quit();
    return 0;
}

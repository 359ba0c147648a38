/*
 * Copies the run's size, fullscreen and screenshot options into window settings and hands the
 * created window over to the scene; when creation yields nothing, no system is added.
 */
#include "core/scene.h"
#include "game/app.h"
#include "platform/window.h"

namespace tb {

bool AddWindow(Scene& scene, const GameOptions& options, std::string& error) {
    WindowSettings ws;
    ws.width = options.width;
    ws.height = options.height;
    ws.fullscreen = options.fullscreen;
    ws.screenshotPath = options.screenshot;
    ws.screenshotFrame = options.atFrame;
    auto window = CreateWindowSystem(scene, ws, error);
    if (!window) return false;
    scene.AddSystem(std::move(window));
    return true;
}

}  // namespace tb

#pragma once
// The game window: an SDL2 window with an OpenGL 3.3 core context that draws the scene (platform/render.h)
// and the interface's draw list, and feeds keyboard, mouse, touch and gamepad into Input.
//
// The window is an EngineSystem: BeginFrame pumps events into Input (the loop has called Input::BeginFrame
// already), Render draws and presents. Focus loss and regain call scene.Pause(true/false); closing the window
// calls Application::Quit(). The frame loop paces frames to Application::targetFrameRate (FramePacer helps).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/scene.h"
#include "platform/render.h"

namespace tb {

struct WindowSettings {
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::string title = "Tideborne";
    /// Write a PNG of frame `screenshotFrame` (1 = the first frame drawn) to this file, then quit.
    std::string screenshotPath;
    long screenshotFrame = -1;
    /// Keep the pointer free at start (tests and tools); the game locks it for mouse look.
    bool lockPointerAtStart = true;
};

/// An RGBA8 picture, rows from the top.
struct PixelImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

class WindowSystem : public EngineSystem, public RenderSystem {
public:
    /// Drawable size in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    /// The last frame drawn, read back from the GPU.
    virtual PixelImage ReadPixels() = 0;
    /// Frames drawn so far.
    virtual long framesDrawn() const = 0;
    /// OpenGL renderer string ("llvmpipe ..."), for logs and benchmarks.
    virtual std::string rendererName() const = 0;
};

/// Opens the window. Without a display (or without OpenGL 3.3) returns null and sets `error` to one line that
/// names `--headless`; the game then exits non-zero.
std::unique_ptr<WindowSystem> CreateWindowSystem(Scene& scene, const WindowSettings& settings, std::string& error);

/// Writes an RGBA8 picture as PNG; false with a message on failure.
bool WritePng(const std::string& path, const PixelImage& image, std::string& error);

/// Sleeps so that frames follow each other at `targetFps` (<= 0: no pacing) and returns the seconds since the
/// previous call (the frame time to pass to Scene::Frame).
class FramePacer {
public:
    FramePacer();
    double Wait(int targetFps);

private:
    double last_;
    double next_;
};

}  // namespace tb

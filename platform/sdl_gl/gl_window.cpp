// The SDL2 window with its OpenGL 3.3 core context, the event pump and the screenshot option.

#include <SDL.h>
#include <epoxy/gl.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/application.h"
#include "core/time.h"
#include "platform/input.h"
#include "platform/sdl_gl/gl_renderer.h"
#include "platform/sdl_gl/input_sdl.h"
#include "platform/ui_draw.h"
#include "platform/window.h"

namespace tb {
namespace {

// The window and the engine hooks that draw into it. Open must succeed before BeginFrame, Render
// or ReadPixels run, because they use window_, input_ and renderer_ without checking for null.
class SdlGlWindow final : public WindowSystem {
public:
    SdlGlWindow(Scene& scene, WindowSettings settings) : scene_(scene), settings_(std::move(settings)) {}
    // The renderer goes first, while the context it made its GL objects in still exists, then the
    // context, then the window. The null checks let this run after an Open that stopped halfway.
    ~SdlGlWindow() override {
        renderer_.reset();
        input_.reset();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    }

    // Each failure returns false with a full sentence in error and leaves what was already created
    // to the destructor, so no step here undoes an earlier one.
    bool Open(std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
            error = std::string("cannot open a window (") + SDL_GetError() + "); run with --headless to play without one";
            return false;
        }
        // SDL reads these attributes when it creates the window and the context, so they have to
        // be set before both; setting one later has no effect on this window.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // The scene draws straight into the window's buffers (see the renderer).
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (settings_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow(settings_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   settings_.width, settings_.height, flags);
        if (!window_) {
            error = std::string("cannot open a window (") + SDL_GetError() + "); run with --headless to play without one";
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            error = std::string("no OpenGL 3.3 core context (") + SDL_GetError() + "); run with --headless to play without one";
            return false;
        }
        SDL_GL_MakeCurrent(window_, context_);
        // Remember what is in force now, so that Render and BeginFrame act only on later changes.
        appliedVsync_ = QualitySettings::vSyncCount;
        appliedDisplay_ = DisplayMode::requests;
        // Every positive count becomes an interval of 1: a vSyncCount of 2 still waits for one
        // refresh.
        SDL_GL_SetSwapInterval(appliedVsync_ > 0 ? 1 : 0);
        // The first frame may come before any size event, so the size is read here once.
        UpdateSize();
        renderer_ = std::make_unique<gl::Renderer>();
        if (!renderer_->Init(error)) {
            error = "renderer failed to start: " + error + "; run with --headless to play without a window";
            return false;
        }
        input_ = std::make_unique<SdlInput>();
        if (settings_.lockPointerAtStart) Input::SetPointerLock(true);
        scene_.OnSceneLoad([] { RenderSettings::Reset(); });
        // glGetString can return null, and building a std::string from null is undefined, hence
        // the empty fallback.
        const GLubyte* name = glGetString(GL_RENDERER);
        rendererName_ = name ? reinterpret_cast<const char*>(name) : "";
        return true;
    }

    // EngineSystem
    void BeginFrame() override {
        // The order matters: the whole queue is drained first, since Finish publishes the look
        // movement that Handle has gathered, and the pointer is applied last, when this frame's
        // events have had their say.
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                Application::Quit();
            } else if (e.type == SDL_WINDOWEVENT) {
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: Application::Quit(); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED: UpdateSize(); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        // A key released while another window has the focus may not be reported
                        // here, so it would seem held on return.
                        input_->ReleaseAll();
                        // The flag is checked so that the scene hears only of changes; a second
                        // loss of focus in a row does not pause it again.
                        if (!Application::isPaused) {
                            Application::isPaused = true;
                            scene_.Pause(true);
                        }
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        if (Application::isPaused) {
                            Application::isPaused = false;
                            scene_.Pause(false);
                        }
                        break;
                    default: break;
                }
            } else {
                // Mouse events come in window units, which on a high-DPI display differ from the
                // pixels in width_ and height_. Passing the window size makes Handle scale touches
                // to the same units as the mouse.
                int ww = 0, wh = 0;
                SDL_GetWindowSize(window_, &ww, &wh);
                input_->Handle(e, ww, wh);
            }
        }
        // Several requests since the last frame end in one switch, with the latest values.
        if (DisplayMode::requests != appliedDisplay_) ApplyDisplayMode();
        input_->Finish(Time::unscaledDeltaTime);
        input_->ApplyPointer(window_);
    }

    void Render() override {
        if (QualitySettings::vSyncCount != appliedVsync_) {
            appliedVsync_ = QualitySettings::vSyncCount;
            SDL_GL_SetSwapInterval(appliedVsync_ > 0 ? 1 : 0);
        }
        renderer_->RenderFrame(scene_, width_, height_, QualitySettings::antiAliasing, scene_.GetSystem<UiDrawSource>());
        // Counted before the comparison, so a screenshotFrame of 1 means the first frame drawn.
        ++frames_;
        if (!settings_.screenshotPath.empty() && frames_ == settings_.screenshotFrame) {
            std::string err;
            // The picture is read before the swap, because the back buffer's contents are
            // undefined after it. The program quits whether or not the file could be written.
            if (!WritePng(settings_.screenshotPath, ReadPixels(), err)) std::fprintf(stderr, "screenshot: %s\n", err.c_str());
            Application::Quit();
        }
        SDL_GL_SwapWindow(window_);
    }

    // RenderSystem
    void DrawMesh(std::shared_ptr<Mesh> mesh, const Mat4& matrix, std::shared_ptr<Material> material, int layer) override {
        renderer_->QueueDraw(std::move(mesh), matrix, std::move(material), layer);
    }

    // WindowSystem
    int width() const override { return width_; }
    int height() const override { return height_; }
    PixelImage ReadPixels() override { return renderer_->ReadPixels(width_, height_); }
    long framesDrawn() const override { return frames_; }
    std::string rendererName() const override { return rendererName_; }

private:
    // Full screen is left before the window is resized. A width or height below 64 is ignored: a
    // request for 50 by 800 changes neither the size nor the position.
    void ApplyDisplayMode() {
        appliedDisplay_ = DisplayMode::requests;
        SDL_SetWindowFullscreen(window_, DisplayMode::fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (!DisplayMode::fullscreen && DisplayMode::width >= 64 && DisplayMode::height >= 64) {
            SDL_SetWindowSize(window_, DisplayMode::width, DisplayMode::height);
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        // Do not wait for the resize event, so that Render in this same frame already uses the new
        // size.
        UpdateSize();
    }

    // Keeps width_, height_ and Screen in real pixels: a 1280 by 720 window at a scale of 2 gives
    // 2560 by 1440. The window size stands in when the drawable size comes back as zero.
    void UpdateSize() {
        SDL_GL_GetDrawableSize(window_, &width_, &height_);
        if (width_ <= 0 || height_ <= 0) SDL_GetWindowSize(window_, &width_, &height_);
        Screen::width = width_;
        Screen::height = height_;
    }

    Scene& scene_;
    WindowSettings settings_;
    // Both handles are owned here and freed in the destructor.
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<gl::Renderer> renderer_;
    std::unique_ptr<SdlInput> input_;
    int width_ = 0, height_ = 0;
    int appliedVsync_ = 0;
    int appliedDisplay_ = 0;
    long frames_ = 0;
    std::string rendererName_;
};

}  // namespace

// Returns null with the reason in error. A display variable that is set but empty counts as
// absent, and either of the two is enough to go on.
std::unique_ptr<WindowSystem> CreateWindowSystem(Scene& scene, const WindowSettings& settings, std::string& error) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wl || !*wl)) {
        error = "no display to open a window on (DISPLAY is not set); run with --headless to play without one";
        return nullptr;
    }
    // If Open fails, w goes out of scope and its destructor releases whatever was opened.
    auto w = std::make_unique<SdlGlWindow>(scene, settings);
    if (!w->Open(error)) return nullptr;
    return w;
}

// Writes 8-bit RGBA with the first row of the buffer at the top. The buffer must hold at least
// width * height * 4 bytes, so 2 by 2 needs 16. This is tested before the file is opened, so a bad
// image does not empty an existing file.
bool WritePng(const std::string& path, const PixelImage& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
        error = "empty picture";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, so a failure in any png_ call below
    // ends in this branch. Keep objects with destructors out of those calls, as the jump would
    // skip them.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        error = "PNG encoding failed for " + path;
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows lie back to back without padding: at a width of 100, row 2 starts at byte 800.
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&image.rgba[static_cast<size_t>(y) * image.width * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only on closing, so a full disk can show up here for the
    // first time.
    bool ok = std::fclose(f) == 0;
    if (!ok) error = "cannot finish " + path;
    return ok;
}

namespace {
// Seconds on a clock that never runs backwards, so changing the system time cannot yield a
// negative frame time.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

FramePacer::FramePacer() : last_(Now()), next_(last_) {}

// Sleeps until the next deadline and returns the seconds since the previous call, or since
// construction on the first. With targetFps at 0 or below it only measures.
double FramePacer::Wait(int targetFps) {
    double now = Now();
    if (targetFps > 0) {
        double period = 1.0 / targetFps;
        // Deadlines follow from each other, not from the time of waking, so oversleeping does not
        // add up: at 50 fps, waking at 1.003 for a deadline of 1.000 still leaves the next at
        // 1.020.
        next_ += period;
        // Fell far behind (a stall): start counting afresh instead of racing to catch up.
        if (next_ < now - period) next_ = now;
        if (next_ > now) std::this_thread::sleep_for(std::chrono::duration<double>(next_ - now));
        // A sleep may overrun, so the clock is read again to make the returned time the real one.
        now = Now();
    }
    double dt = now - last_;
    last_ = now;
    return dt;
}

}  // namespace tb

#pragma once
// A small scene for the service tests: one object whose component runs the routines under test.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "core/application.h"
#include "core/scene.h"
#include "core/time.h"

namespace tb::testing {

class Host : public Component {
    TB_COMPONENT(Host)
};

/// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir() {
        auto base = std::filesystem::temp_directory_path() / "tb-services-XXXXXX";
        std::string s = base.string();
        path_ = ::mkdtemp(s.data()) ? s : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

class ServicesTest : public ::testing::Test {
protected:
    ServicesTest() {
        Time::Reset();
        Application::isPaused = false;
        Application::quitRequested = false;
        host = scene.CreateObject("Host")->AddComponent<Host>();
    }

    /// Steps frames of 1/30 s (no real waiting).
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(1.0f / 30.0f);
    }

    /// Steps frames with a short real pause each, until `done` or `limitSeconds` of real time. Returns the frame
    /// count and keeps the longest single frame in `longestFrameMs`.
    int FramesUntil(const std::function<bool()>& done, double limitSeconds = 5.0) {
        using Clock = std::chrono::steady_clock;
        auto start = Clock::now();
        int frames = 0;
        longestFrameMs = 0.0;
        while (!done() && std::chrono::duration<double>(Clock::now() - start).count() < limitSeconds) {
            auto t0 = Clock::now();
            scene.Frame(1.0f / 30.0f);
            longestFrameMs =
                std::max(longestFrameMs, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return frames;
    }

    Scene scene;
    Host* host = nullptr;
    double longestFrameMs = 0.0;
};

}  // namespace tb::testing

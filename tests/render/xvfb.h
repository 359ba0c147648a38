#pragma once
// A private X server for window tests and the render benchmark: Xvfb picks a free display itself
// (-displayfd), so parallel tests never race for a display number.

#include <string>

namespace tb::testing {

class XvfbDisplay {
public:
    XvfbDisplay() = default;
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    /// Starts Xvfb with one screen of w x h x 24 and points DISPLAY at it.
    bool Start(int width, int height, std::string& error);
    void Stop();
    const std::string& display() const { return display_; }

private:
    int pid_ = -1;
    std::string display_;
};

}  // namespace tb::testing

#pragma once
// A panel with a label in each game language, shared by the software and the window pictures. Only core types
// here, so a test can include it next to the window header.

#include <string>
#include <vector>

#include "core/scene.h"

namespace tb::test {

struct LabelBox {
    std::string code;
    int left, top, right, bottom;  // window pixels of the label's rectangle
};

/// Adds the interface system to the scene and builds the panel for a window of w x h; returns the labels.
std::vector<LabelBox> BuildLanguagePanel(Scene& scene, int width, int height);

/// Dark pixels of the picture (RGBA8, rows from the top) inside a box, and the bounding box of all dark pixels.
struct Ink {
    long count = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Ink InkIn(const std::vector<uint8_t>& rgba, int width, int left, int top, int right, int bottom);

}  // namespace tb::test

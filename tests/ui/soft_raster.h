#pragma once
// A small software rasteriser of the interface's draw list, to check geometry without a GPU.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui_draw.h"

namespace tb::test {

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> px;  // RGBA8, rows top down
    uint8_t* at(int x, int y) { return &px[(size_t(y) * width + x) * 4]; }
    const uint8_t* at(int x, int y) const { return &px[(size_t(y) * width + x) * 4]; }
};

/// Draws the list over a plain background colour (0xAABBGGRR), with bilinear sampling and alpha blending.
RgbaImage Rasterize(const UiDrawList& list, int width, int height, uint32_t background);

}  // namespace tb::test

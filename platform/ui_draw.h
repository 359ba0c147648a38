#pragma once
// What the interface hands the renderer each frame: textured, coloured triangles in window pixels
// (origin top left, y down), drawn in order over the 3D view with optional clipping.

#include <cstdint>
#include <vector>

namespace tb {

/// An RGBA8 image the interface owns (glyph atlas, icon atlas). The renderer uploads it again whenever
/// `version` changes; `dirty*` narrows the upload to the rows that changed (all rows when dirtyH is 0).
struct UiImage {
    int id = 0;  // unique per image, > 0
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
    uint64_t version = 0;
    int dirtyY = 0, dirtyH = 0;
};

struct UiVertex {
    float x, y;      // window pixels
    float u, v;      // 0..1 in the image
    uint32_t rgba;   // 0xAABBGGRR, multiplied with the image
};

struct UiDrawCmd {
    const UiImage* image = nullptr;  // null: plain colour
    uint32_t firstIndex = 0, indexCount = 0;
    bool clip = false;
    int clipX = 0, clipY = 0, clipW = 0, clipH = 0;  // window pixels
};

struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiDrawCmd> commands;
    void Clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
    }
};

/// Implemented by the interface system; the renderer asks it for the frame's list after drawing the 3D view.
class UiDrawSource {
public:
    virtual ~UiDrawSource() = default;
    virtual const UiDrawList& BuildDrawList(int windowWidth, int windowHeight) = 0;
};

}  // namespace tb

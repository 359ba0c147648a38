/*
 * Appends coloured, textured triangles to a draw list that it borrows and does not own. For each
 * graphic the caller sets the transform and the clip, then picks the image with Use, and only then
 * adds geometry. That order matters because Tri adds its indices to the last command and needs one
 * to exist. Local points pass through the world matrix and a vertical flip; window points are
 * stored as given.
 */
#pragma once
// Turns graphics into the renderer's triangles: window pixels, one command per run of one image and clip.

#include "platform/ui.h"
#include "platform/ui/font_engine.h"

namespace tb::uidetail {

inline uint32_t PackColor(Color c) {
    // Adding 0.5 before the cast rounds to the nearest step: 0.5 gives 128, and values outside
    // 0..1 are clamped first.
    auto b = [](float v) { return uint32_t(math::Clamp01(v) * 255.0f + 0.5f); };
    // Red sits in the lowest byte and alpha in the highest, so opaque red packs to 0xFF0000FF.
    return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}
inline Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

struct ClipRect {
    bool on = false;
    int x = 0, y = 0, w = 0, h = 0;
};

class Painter {
public:
    Painter(UiDrawList& list, FontEngine* fonts, float screenHeight) : list_(list), fonts_(fonts), screenH_(screenHeight) {}

    /// The graphic about to be populated: its world matrix and the pixels per own unit.
    void Begin(const Mat4& world) {
        world_ = world;
        // The scale is the length of the matrix's second column, the local y axis, so a different
        // x scale is not seen here.
        unitPx_ = glm::length(Vec3(world[1]));
        if (unitPx_ <= 0) unitPx_ = 1;
    }
    // Takes effect at the next Use; triangles added before that still go to the command with the
    // old clip.
    void SetClip(const ClipRect& c) { clip_ = c; }
    const ClipRect& clip() const { return clip_; }
    FontEngine* fonts() const { return fonts_; }
    float unitPixels() const { return unitPx_; }

    Vec2 ToWindow(Vec2 local) const {
        Vec4 w = world_ * Vec4(local.x, local.y, 0, 1);
        // World y grows upwards and window y downwards, hence the flip about the screen height.
        return {w.x, screenH_ - w.y};
    }
    void Use(const UiImage* image) {
        if (!list_.commands.empty()) {
            UiDrawCmd& last = list_.commands.back();
            // With clipping off on both sides the rectangles are not compared, so stale numbers do
            // not split a run.
            bool sameClip = last.clip == clip_.on &&
                            (!clip_.on || (last.clipX == clip_.x && last.clipY == clip_.y && last.clipW == clip_.w &&
                                           last.clipH == clip_.h));
            if (last.image == image && sameClip) return;
            // A command that has no triangles yet is overwritten, which avoids leaving an empty
            // draw behind.
            if (last.indexCount == 0) {
                SetCmd(last, image);
                return;
            }
        }
        UiDrawCmd cmd;
        SetCmd(cmd, image);
        list_.commands.push_back(cmd);
    }
    uint32_t Vertex(Vec2 windowPos, Vec2 uv, uint32_t rgba) {
        list_.vertices.push_back({windowPos.x, windowPos.y, uv.x, uv.y, rgba});
        return uint32_t(list_.vertices.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) {
        list_.indices.insert(list_.indices.end(), {a, b, c});
        list_.commands.back().indexCount += 3;
    }
    /// A quad from local corners with matching uv corners (lower-left and upper-right).
    void QuadLocal(Vec2 mn, Vec2 mx, Vec2 uvMin, Vec2 uvMax, uint32_t rgba) {
        uint32_t a = Vertex(ToWindow({mn.x, mn.y}), {uvMin.x, uvMin.y}, rgba);
        uint32_t b = Vertex(ToWindow({mn.x, mx.y}), {uvMin.x, uvMax.y}, rgba);
        uint32_t c = Vertex(ToWindow({mx.x, mx.y}), {uvMax.x, uvMax.y}, rgba);
        uint32_t d = Vertex(ToWindow({mx.x, mn.y}), {uvMax.x, uvMin.y}, rgba);
        Tri(a, b, c);
        Tri(a, c, d);
    }
    /// A quad already in window pixels (x0,y0 top left).
    void QuadWindow(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, uint32_t rgba) {
        // Corners run clockwise on screen from the top left, the same winding QuadLocal gives
        // under an unmirrored transform.
        uint32_t a = Vertex({x0, y0}, {u0, v0}, rgba);
        uint32_t b = Vertex({x1, y0}, {u1, v0}, rgba);
        uint32_t c = Vertex({x1, y1}, {u1, v1}, rgba);
        uint32_t d = Vertex({x0, y1}, {u0, v1}, rgba);
        Tri(a, b, c);
        Tri(a, c, d);
    }

private:
    void SetCmd(UiDrawCmd& cmd, const UiImage* image) {
        cmd.image = image;
        // The command starts at the current end of the index list, so it must be set up before its
        // first Tri.
        cmd.firstIndex = uint32_t(list_.indices.size());
        cmd.indexCount = 0;
        cmd.clip = clip_.on;
        cmd.clipX = clip_.x;
        cmd.clipY = clip_.y;
        cmd.clipW = clip_.w;
        cmd.clipH = clip_.h;
    }
    UiDrawList& list_;
    FontEngine* fonts_;
    float screenH_;
    Mat4 world_{1.0f};
    float unitPx_ = 1;
    ClipRect clip_;
};

}  // namespace tb::uidetail

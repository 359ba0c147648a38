#pragma once
// A shelf packer over an RGBA image the renderer uploads (glyphs, icons).

#include <cstdint>

#include "platform/ui_draw.h"

namespace tb::uidetail {

struct AtlasRect {
    int x = 0, y = 0, w = 0, h = 0;
};

class Atlas {
public:
    Atlas(int id, int width, int height, int maxHeight);
    /// Reserves w x h pixels (plus a clear border); false when the atlas cannot grow further.
    bool Allocate(int w, int h, AtlasRect& out);
    /// Copies an 8-bit coverage bitmap as white with that alpha.
    void PutCoverage(const AtlasRect& r, const uint8_t* src, int pitch);
    /// Copies RGBA pixels (premultiplied alpha is not used: straight alpha).
    void PutRgba(const AtlasRect& r, const uint8_t* src);
    /// Forgets everything (the next frame refills it).
    void Clear();
    const UiImage& image() const { return image_; }
    float U(float x) const { return x / image_.width; }
    float V(float y) const { return y / image_.height; }
    int generation() const { return generation_; }
    /// Hands the changes since the last call to the renderer (new version, dirty rows).
    void Publish();

private:
    void Touch(int y, int h);
    bool Grow();
    UiImage image_;
    int maxHeight_;
    int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
    int generation_ = 0;
    bool changed_ = false, full_ = false;
    int bandY0_ = 0, bandY1_ = 0;
};

}  // namespace tb::uidetail

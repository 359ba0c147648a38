/*
 * Packs small bitmaps side by side into horizontal shelves of one RGBA image and tracks which rows
 * changed for the next upload. Allocate reserves a rectangle, doubling the image's height when a
 * shelf runs past the bottom. A Put call then fills that rectangle and widens the dirty band
 * through Touch, which Publish hands over under a new version. A new generation means that v
 * values computed earlier no longer hold, and after Clear the rectangles don't either.
 */
#include "platform/ui/atlas.h"

#include <algorithm>
#include <cstring>

namespace tb::uidetail {

Atlas::Atlas(int id, int width, int height, int maxHeight) : maxHeight_(maxHeight) {
    image_.id = id;
    image_.width = width;
    image_.height = height;
    image_.rgba.assign(size_t(width) * height * 4, 0);
    image_.version = 1;
}

bool Atlas::Grow() {
    // Growing downwards keeps every uv's pixel position; only v changes, and callers read v through V().
    if (image_.height * 2 > maxHeight_) return false;
    image_.height *= 2;
    // Rows are stored top to bottom at a fixed width, so appending zeros leaves the existing
    // pixels where they are.
    image_.rgba.resize(size_t(image_.width) * image_.height * 4, 0);
    ++generation_;  // v of earlier rectangles changed
    Touch(0, 0);
    return true;
}

bool Atlas::Allocate(int w, int h, AtlasRect& out) {
    const int pad = 1;
    if (w + 2 * pad > image_.width) return false;
    // At width 1024 with shelfX_ 1000, a 30-pixel item needs 1031 and so opens a new shelf.
    if (shelfX_ + w + pad > image_.width) {
        shelfY_ += shelfH_ + pad;
        shelfX_ = pad;
        shelfH_ = 0;
    }
    while (shelfY_ + h + pad > image_.height)
        if (!Grow()) return false;
    out = {shelfX_, shelfY_, w, h};
    shelfX_ += w + pad;
    shelfH_ = std::max(shelfH_, h);
    return true;
}

void Atlas::Touch(int y, int h) {
    // Height 0 stands for the whole image, here and in dirtyH.
    if (h == 0) {
        full_ = true;
    } else if (!changed_) {
        bandY0_ = y;
        bandY1_ = y + h;
    } else {
        bandY0_ = std::min(bandY0_, y);
        bandY1_ = std::max(bandY1_, y + h);
    }
    changed_ = true;
}

void Atlas::Publish() {
    if (!changed_) return;
    image_.dirtyY = full_ ? 0 : bandY0_;
    image_.dirtyH = full_ ? 0 : bandY1_ - bandY0_;
    ++image_.version;
    changed_ = full_ = false;
}

void Atlas::PutCoverage(const AtlasRect& r, const uint8_t* src, int pitch) {
    for (int j = 0; j < r.h; ++j) {
        uint8_t* d = &image_.rgba[(size_t(r.y + j) * image_.width + r.x) * 4];
        const uint8_t* s = src + size_t(j) * pitch;
        for (int i = 0; i < r.w; ++i) {
            d[i * 4 + 0] = 255;
            d[i * 4 + 1] = 255;
            d[i * 4 + 2] = 255;
            d[i * 4 + 3] = s[i];
        }
    }
    Touch(r.y, r.h);
}

void Atlas::PutRgba(const AtlasRect& r, const uint8_t* src) {
    for (int j = 0; j < r.h; ++j)
        std::memcpy(&image_.rgba[(size_t(r.y + j) * image_.width + r.x) * 4], src + size_t(j) * r.w * 4,
                    size_t(r.w) * 4);
    Touch(r.y, r.h);
}

void Atlas::Clear() {
    std::fill(image_.rgba.begin(), image_.rgba.end(), 0);
    shelfX_ = shelfY_ = 1;
    shelfH_ = 0;
    ++generation_;
    Touch(0, 0);
}

}  // namespace tb::uidetail

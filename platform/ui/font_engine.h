#pragma once
// Fonts for the interface: faces found through fontconfig, shaping with HarfBuzz per run of script and face,
// line breaking, and glyph bitmaps rasterised by FreeType into an atlas on demand.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/atlas.h"

namespace tb::uidetail {

struct GlyphImage {
    AtlasRect rect;
    int left = 0, top = 0;  // bitmap offset from the pen: right, up (pixels)
    bool empty = true;      // nothing to draw (a space)
};

struct LaidGlyph {
    int face = 0;
    uint32_t index = 0;
    float x = 0, y = 0;  // pen position on the line, pixels (y up)
    uint32_t cluster = 0;
};

struct TextLine {
    std::vector<LaidGlyph> glyphs;
    float width = 0;
};

struct TextBlock {
    std::vector<TextLine> lines;
    int pixelSize = 0;
    bool bold = false;
    float ascent = 0, descent = 0, lineHeight = 0;  // pixels
    float width = 0;                                // widest line
    float height() const {
        return lines.empty() ? 0 : ascent + descent + lineHeight * float(lines.size() - 1);
    }
};

class FontEngine {
public:
    FontEngine();
    ~FontEngine();
    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;

    bool ok() const { return !faces_.empty(); }
    /// Lays out UTF-8 text at a pixel size, wrapping at maxWidth pixels when > 0.
    TextBlock Layout(std::string_view utf8, int pixelSize, float maxWidth, bool bold, float lineSpacing);
    /// Shapes one paragraph (no wrapping); glyph positions in pixels.
    std::vector<LaidGlyph> Shape(std::string_view utf8, int pixelSize, bool bold, std::vector<float>* advances);
    /// The glyph's bitmap in the atlas (rasterised at first use), or null when the atlas is full.
    const GlyphImage* Glyph(int face, uint32_t index, int pixelSize);
    /// Renders a glyph's coverage into a caller's buffer (icons draw their letters with it).
    bool Rasterize(int face, uint32_t index, int pixelSize, std::vector<uint8_t>& coverage, int& w, int& h,
                   int& left, int& top);
    const std::string& FaceFamily(int face) const;
    Atlas& atlas() { return atlas_; }
    /// Set when a glyph did not fit: the system clears the atlas before the next frame.
    bool atlasOverflowed() const { return overflow_; }
    void ResetAtlas();

private:
    struct Face;
    int LoadFace(const std::string& family, bool bold, uint32_t mustHave);
    int FaceFor(uint32_t cp, int script, bool bold, int current);
    int FallbackFace(uint32_t cp, bool bold);
    bool HasGlyph(int face, uint32_t cp) const;

    void* ft_ = nullptr;  // FT_Library, kept opaque here
    std::vector<std::unique_ptr<Face>> faces_;
    int latin_[2] = {-1, -1}, han_[2] = {-1, -1}, thai_[2] = {-1, -1};  // [regular, bold]
    std::unordered_map<uint64_t, int> fallbackByCp_;
    std::unordered_map<uint64_t, GlyphImage> glyphs_;
    Atlas atlas_;
    bool overflow_ = false;
};

}  // namespace tb::uidetail

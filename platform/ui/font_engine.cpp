/*
 * Turns UTF-8 text into positioned glyphs and draws those glyphs into an atlas. Fontconfig finds
 * the font files, HarfBuzz shapes the text and FreeType renders the outlines. Layout splits text
 * into paragraphs and lines and calls Shape for each paragraph, which cuts it into runs of one
 * face and script with the help of FaceFor. Glyph rasterises a glyph when it is first asked for
 * and caches its place in the atlas. Faces are referred to by their index in faces_, so the order
 * of that list must not change while laid-out text or cached glyphs exist.
 */
#include "platform/ui/font_engine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tb::uidetail {

// One opened font file, held twice: by FreeType for glyph lookup and rendering, and by HarfBuzz
// for shaping. It owns both handles, and either may still be null when LoadFace gives up halfway.
struct FontEngine::Face {
    std::string family, path;
    int index = 0;
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    // Font design units per em; px / upem converts shaped positions into pixels.
    float upem = 1000;
    // Set when bold was asked for but the file found is lighter, so strokes are thickened by code.
    bool synthBold = false;
    // The pixel size last set on ft, which lets Rasterize skip setting it again; 0 means none yet.
    int sizeSet = 0;
    ~Face() {
        if (hb) hb_font_destroy(hb);
        if (ft) FT_Done_Face(ft);
    }
};

namespace {

FT_Library Lib(void* p) { return static_cast<FT_Library>(p); }

// Decodes one UTF-8 sequence at i; invalid bytes read as U+FFFD.
uint32_t DecodeUtf8(std::string_view s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length: 110 means 2 bytes, 1110 means 3 and 11110 means 4.
    // A stray continuation byte matches none of them and gives 0.
    int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte, and each continuation byte then adds six more. E0
    // B8 81 goes 0, 0x38, 0x0E01.
    uint32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            // Skips only the lead byte, so a valid character right after a broken sequence is
            // still read.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += n;
    return cp;
}

// Groups the scripts that try the Chinese face first, which includes kana and Hangul.
bool IsHan(hb_script_t s) {
    return s == HB_SCRIPT_HAN || s == HB_SCRIPT_HIRAGANA || s == HB_SCRIPT_KATAKANA || s == HB_SCRIPT_BOPOMOFO ||
           s == HB_SCRIPT_HANGUL;
}

bool IsThaiLeadingVowel(uint32_t cp) { return cp >= 0x0E40 && cp <= 0x0E44; }
bool IsThaiFollowing(uint32_t cp) {
    return cp == 0x0E30 || cp == 0x0E32 || cp == 0x0E33 || cp == 0x0E45 || cp == 0x0E46 || cp == 0x0E2F;
}
bool IsWide(uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0x3000 && cp <= 0x303F);
}
bool NoBreakBefore(uint32_t cp) {
    // Closing punctuation stays with what it closes.
    switch (cp) {
        case 0x3001: case 0x3002: case 0xFF0C: case 0xFF01: case 0xFF1F: case 0xFF1A: case 0xFF1B: case 0xFF09:
        case 0x300D: case 0x300F: case '!': case '?': case ',': case '.': case ':': case ';': case ')':
            return true;
        default:
            return false;
    }
}

// Breaking is allowed before cp (given the character before it).
bool BreakBetween(uint32_t prev, uint32_t cp) {
    // A line may start after a run of spaces but not inside it, so the whole run stays at the end
    // of the line before.
    if (prev == ' ') return cp != ' ';
    // Has to come before the wide-character test, which would otherwise allow a break in front of
    // a full-width comma.
    if (NoBreakBefore(cp)) return false;
    if (IsWide(cp) || IsWide(prev)) return true;
    // Between 0x0E40 and 0x0E01 no break is allowed, but between 0x0E01 and 0x0E40 it is. Marks
    // above and below are not listed, because Layout asks only at cluster starts and HarfBuzz by
    // default puts a mark in its base's cluster.
    bool thaiPrev = prev >= 0x0E01 && prev <= 0x0E5B, thai = cp >= 0x0E01 && cp <= 0x0E5B;
    // Thai has no spaces between words; keep leading vowels with their consonant and following vowels after it.
    if (thai && thaiPrev) return !IsThaiLeadingVowel(prev) && !IsThaiFollowing(cp);
    return false;
}

}  // namespace

FontEngine::FontEngine() : atlas_(1, 1024, 1024, 2048) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        std::fprintf(stderr, "ui: FreeType did not start; texts are not drawn\n");
        // Without any loaded face, Shape returns no glyphs, so the engine stays usable but draws
        // nothing.
        return;
    }
    ft_ = lib;
    // A function-level static runs this once per process, however many engines are created.
    static const bool fcReady = [] {
        if (!FcInit()) return false;
        std::atexit(FcFini);  // fontconfig keeps its configuration for the whole process
        return true;
    }();
    if (!fcReady) {
        std::fprintf(stderr, "ui: fontconfig did not start; texts are not drawn\n");
        return;
    }
    // Index 0 holds the regular face and 1 the bold one. The last argument is a character the font
    // must contain, and a slot stays at -1 if nothing suitable was found.
    for (int b = 0; b < 2; ++b) {
        latin_[b] = LoadFace("DejaVu Sans", b, 'A');
        han_[b] = LoadFace("WenQuanYi Micro Hei", b, 0x6C34);
        for (const char* fam : {"Loma", "Garuda", "Waree", "Norasi", "Sawasdee", "Kinnari"}) {
            thai_[b] = LoadFace(fam, b, 0x0E01);
            // The first family that is installed and has the test character wins.
            if (thai_[b] >= 0) break;
        }
    }
    if (latin_[0] < 0) std::fprintf(stderr, "ui: no DejaVu Sans font; Latin texts fall back to any font\n");
    if (han_[0] < 0) std::fprintf(stderr, "ui: no WenQuanYi Micro Hei font; Chinese falls back to any font\n");
    if (thai_[0] < 0) std::fprintf(stderr, "ui: no Thai font found; Thai falls back to any font\n");
}

FontEngine::~FontEngine() {
    // The faces must close first, because FT_Done_FreeType frees the library they belong to.
    faces_.clear();
    if (ft_) FT_Done_FreeType(Lib(ft_));
}

// Finds the family through fontconfig, opens it and returns its index in faces_, or -1. Nothing is
// added to the list unless every check passes.
int FontEngine::LoadFace(const std::string& family, bool bold, uint32_t mustHave) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
    // Fontconfig expects both substitution calls before a match.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!m) return -1;
    FcChar8* file = nullptr;
    FcChar8* fam = nullptr;
    int index = 0, weight = 0;
    FcPatternGetString(m, FC_FILE, 0, &file);
    FcPatternGetString(m, FC_FAMILY, 0, &fam);
    FcPatternGetInteger(m, FC_INDEX, 0, &index);
    FcPatternGetInteger(m, FC_WEIGHT, 0, &weight);
    // The strings belong to the pattern, so they are copied before it is destroyed.
    std::string path = file ? reinterpret_cast<const char*>(file) : "";
    std::string gotFamily = fam ? reinterpret_cast<const char*>(fam) : "";
    FcPatternDestroy(m);
    if (path.empty() || gotFamily != family) return -1;  // fontconfig substituted another family

    // Reuses a face that is already open. synthBold is part of the comparison, so a family with
    // only a regular file gets two entries, one plain and one thickened.
    for (size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i]->path == path && faces_[i]->index == index && faces_[i]->synthBold == (bold && weight < FC_WEIGHT_BOLD))
            return int(i);
    auto f = std::make_unique<Face>();
    if (FT_New_Face(Lib(ft_), path.c_str(), index, &f->ft) != 0) return -1;
    // A mustHave of 0 skips this test. Returning here also closes the FreeType face through the
    // destructor of Face.
    if (mustHave && FT_Get_Char_Index(f->ft, mustHave) == 0) return -1;
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    hb_face_t* hf = hb_face_create(blob, index);
    // HarfBuzz objects are reference counted: the face keeps the blob and the font keeps the face,
    // so the local references can be dropped.
    hb_blob_destroy(blob);
    f->hb = hb_font_create(hf);
    f->upem = float(hb_face_get_upem(hf));
    hb_face_destroy(hf);
    // Scaling to the em size makes HarfBuzz report font units, so one font object serves every
    // pixel size. With 2048 units per em, an advance of 1024 at 20 px becomes 10 pixels.
    hb_font_set_scale(f->hb, int(f->upem), int(f->upem));
    f->family = gotFamily;
    f->path = path;
    f->index = index;
    f->synthBold = bold && weight < FC_WEIGHT_BOLD;
    faces_.push_back(std::move(f));
    return int(faces_.size() - 1);
}

bool FontEngine::HasGlyph(int face, uint32_t cp) const {
    // FreeType returns glyph index 0 for a character the font lacks.
    return face >= 0 && FT_Get_Char_Index(faces_[face]->ft, cp) != 0;
}

int FontEngine::FallbackFace(uint32_t cp, bool bold) {
    // The lowest bit holds the weight and the rest the code point: bold 0x0E01 becomes 0x1C03.
    uint64_t key = (uint64_t(cp) << 1) | (bold ? 1 : 0);
    if (auto it = fallbackByCp_.find(key); it != fallbackByCp_.end()) return it->second;
    int found = -1;
    FcPattern* pat = FcPatternCreate();
    FcCharSet* cs = FcCharSetCreate();
    FcCharSetAddChar(cs, cp);
    FcPatternAddCharSet(pat, FC_CHARSET, cs);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcCharSetDestroy(cs);
    FcPatternDestroy(pat);
    if (m) {
        FcChar8* fam = nullptr;
        if (FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch && fam) {
            // A match does not guarantee that the font has the character, so LoadFace checks cp
            // again. It must run before m is destroyed, since fam points into it.
            int f = LoadFace(reinterpret_cast<const char*>(fam), bold, cp);
            if (f >= 0) found = f;
        }
        FcPatternDestroy(m);
    }
    // Failures are stored as -1 too, so an unsupported character costs only one fontconfig search.
    fallbackByCp_[key] = found;
    return found;
}

int FontEngine::FaceFor(uint32_t cp, int script, bool bold, int current) {
    int b = bold ? 1 : 0;
    auto s = static_cast<hb_script_t>(script);
    int order[3];
    if (IsHan(s)) {
        order[0] = han_[b], order[1] = latin_[b], order[2] = thai_[b];
    } else if (s == HB_SCRIPT_THAI) {
        order[0] = thai_[b], order[1] = latin_[b], order[2] = han_[b];
    } else {
        order[0] = latin_[b], order[1] = han_[b], order[2] = thai_[b];
    }
    // Staying with the current face avoids needless runs, but only while the script's preferred
    // face is the current one or lacks the character. Otherwise text would not return to its
    // preferred face after a fallback.
    if (current >= 0 && HasGlyph(current, cp) && (current == order[0] || !HasGlyph(order[0], cp))) return current;
    for (int f : order)
        if (HasGlyph(f, cp)) return f;
    int f = FallbackFace(cp, bold);
    // As a last resort a face without the character is used, so its missing-glyph shape appears.
    // The result is -1 only when no face is loaded.
    return f >= 0 ? f : (order[0] >= 0 ? order[0] : (faces_.empty() ? -1 : 0));
}

std::vector<LaidGlyph> FontEngine::Shape(std::string_view text, int px, bool bold, std::vector<float>* advances) {
    std::vector<LaidGlyph> out;
    if (advances) advances->clear();
    if (faces_.empty() || text.empty()) return out;

    // Itemise: code points with their script (common and inherited ones take their neighbour's), then runs of
    // one face and script.
    struct Cp {
        uint32_t cp;
        uint32_t offset;
        hb_script_t script;
        bool common;
    };
    std::vector<Cp> cps;
    hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
    for (size_t i = 0; i < text.size();) {
        uint32_t off = uint32_t(i);
        uint32_t cp = DecodeUtf8(text, i);
        hb_script_t sc = hb_unicode_script(uf, cp);
        cps.push_back({cp, off, sc, sc == HB_SCRIPT_COMMON});
    }
    // Going forwards, characters without a script of their own take the one before them. Those at
    // the very start have none yet and stay INVALID for the next step.
    hb_script_t last = HB_SCRIPT_INVALID;
    for (auto& c : cps) {
        if (c.script == HB_SCRIPT_COMMON || c.script == HB_SCRIPT_INHERITED || c.script == HB_SCRIPT_UNKNOWN)
            c.script = last;
        else
            last = c.script;
    }
    // Leading neutral characters take the first real script, as the digits in "12 ab" become
    // Latin. Text with no real script at all counts as Latin.
    hb_script_t first = HB_SCRIPT_LATIN;
    for (auto& c : cps)
        if (c.script != HB_SCRIPT_INVALID) {
            first = c.script;
            break;
        }
    for (auto& c : cps)
        if (c.script == HB_SCRIPT_INVALID) c.script = first;
        else break;

    struct Run {
        size_t begin, end;  // code point indices
        int face;
        hb_script_t script;
    };
    std::vector<Run> runs;
    int face = -1;
    for (size_t i = 0; i < cps.size(); ++i) {
        // Digits, spaces and punctuation look the same in every line when the Latin face draws them.
        int latin = latin_[bold ? 1 : 0];
        int f = cps[i].common && HasGlyph(latin, cps[i].cp) ? latin : FaceFor(cps[i].cp, cps[i].script, bold, face);
        bool mark = hb_unicode_general_category(uf, cps[i].cp) == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK;
        if (mark && !runs.empty()) f = face;  // a mark stays with its base
        // A change of face or script starts a new run. A Han character, a space and "A" make
        // three: Chinese face with Han, Latin face with Han, then Latin face with Latin.
        if (runs.empty() || f != face || cps[i].script != runs.back().script) {
            if (!runs.empty()) runs.back().end = i;
            // The end is provisional; it is filled in when the next run opens or after the loop.
            runs.push_back({i, i, f, cps[i].script});
            face = f;
        }
    }
    if (!runs.empty()) runs.back().end = cps.size();

    float penX = 0;
    hb_buffer_t* buf = hb_buffer_create();
    for (const Run& r : runs) {
        if (r.face < 0) continue;
        Face& fc = *faces_[r.face];
        hb_buffer_clear_contents(buf);
        uint32_t b0 = cps[r.begin].offset;
        uint32_t b1 = r.end < cps.size() ? cps[r.end].offset : uint32_t(text.size());
        // Passing the whole text with an offset gives HarfBuzz the surrounding context and makes
        // each cluster a byte offset into text, which Layout relies on.
        hb_buffer_add_utf8(buf, text.data(), int(text.size()), b0, int(b1 - b0));
        hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
        hb_buffer_set_script(buf, r.script);
        // Fills in only what is still unset, such as the language; direction and script stay as
        // given.
        hb_buffer_guess_segment_properties(buf);
        hb_shape(fc.hb, buf, nullptr, 0);
        unsigned n = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
        float k = float(px) / fc.upem;
        // Thickened glyphs need more room: at 48 px this adds 1 pixel, half of what Rasterize
        // thickens them by.
        float boldExtra = fc.synthBold ? std::max(1.0f, px / 24.0f) * 0.5f : 0.0f;
        for (unsigned g = 0; g < n; ++g) {
            LaidGlyph lg;
            lg.face = r.face;
            lg.index = info[g].codepoint;
            lg.cluster = info[g].cluster;
            lg.x = penX + pos[g].x_offset * k;
            lg.y = pos[g].y_offset * k;
            // Marks with zero advance get no extra, or they would push the following text away.
            float adv = pos[g].x_advance * k + (pos[g].x_advance ? boldExtra : 0.0f);
            penX += adv;
            out.push_back(lg);
            if (advances) advances->push_back(adv);
        }
    }
    hb_buffer_destroy(buf);
    return out;
}

TextBlock FontEngine::Layout(std::string_view text, int px, float maxWidth, bool bold, float lineSpacing) {
    TextBlock block;
    block.pixelSize = px;
    block.bold = bold;
    // These measures come from the pixel size alone, so mixed fonts don't change the line spacing.
    // At 26 px and spacing 1 they are 25, 8 and 33.
    block.ascent = std::ceil(px * 0.95f);
    block.descent = std::ceil(px * 0.3f);
    block.lineHeight = std::round(px * 1.25f * lineSpacing);

    size_t start = 0;
    std::vector<float> adv;
    // The <= lets empty text produce one empty line, and a final newline one more after it.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view para = text.substr(start, nl - start);
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        std::vector<LaidGlyph> gs = Shape(para, px, bold, &adv);

        // The character at each cluster, and the one before it, decide where a line may break.
        auto charAt = [&](uint32_t off) {
            size_t i = off;
            return i < para.size() ? DecodeUtf8(para, i) : 0u;
        };
        auto charBefore = [&](uint32_t off) {
            if (off == 0) return 0u;
            // Steps back over continuation bytes to the start of the previous character.
            size_t i = off - 1;
            while (i > 0 && (static_cast<unsigned char>(para[i]) & 0xC0) == 0x80) --i;
            return DecodeUtf8(para, i);
        };

        size_t lineStart = 0;
        auto emit = [&](size_t from, size_t to) {
            TextLine line;
            float base = 0;  // pen x where the line starts
            // Shape positions glyphs from the start of the paragraph, so the advances before this
            // line are summed and subtracted to make it start at 0.
            for (size_t i = 0; i < from; ++i) base += adv[i];
            float w = 0, pen = 0;
            for (size_t i = from; i < to; ++i) {
                LaidGlyph g = gs[i];
                g.x -= base;
                line.glyphs.push_back(g);
                pen += adv[i];
                if (charAt(g.cluster) != ' ') w = pen;  // trailing spaces hang past the edge
            }
            line.width = w;
            block.width = std::max(block.width, w);
            block.lines.push_back(std::move(line));
        };
        // A maxWidth of 0 or less turns wrapping off.
        if (maxWidth > 0) {
            float lineX = 0;  // advance sum up to lineStart
            float x = 0;
            size_t lastBreak = 0;
            for (size_t i = 0; i < gs.size(); ++i) {
                bool clusterStart = i == 0 || gs[i].cluster != gs[i - 1].cluster;
                uint32_t cp = charAt(gs[i].cluster);
                if (clusterStart && i > lineStart && BreakBetween(charBefore(gs[i].cluster), cp)) lastBreak = i;
                float end = x + adv[i] - lineX;
                // A space never forces a wrap. With advances of 10 and maxWidth 50, the second b
                // of "aaa bbb" ends at 60, so the line is cut at glyph 4 and its width is 30.
                if (end > maxWidth && i > lineStart && cp != ' ') {
                    // Without an allowed break the line is cut at this glyph, but never inside a
                    // cluster. In that case it runs over the edge until the next cluster starts.
                    size_t at = lastBreak > lineStart ? lastBreak : (clusterStart ? i : lineStart);
                    if (at > lineStart) {
                        emit(lineStart, at);
                        lineStart = at;
                        lineX = 0;
                        for (size_t j = 0; j < at; ++j) lineX += adv[j];
                        lastBreak = lineStart;
                    }
                }
                x += adv[i];
            }
        }
        // Emits what is left, which is the whole paragraph when nothing wrapped.
        emit(lineStart, gs.size());
        start = nl + 1;
        if (nl == text.size()) break;
    }
    return block;
}

bool FontEngine::Rasterize(int face, uint32_t index, int px, std::vector<uint8_t>& cov, int& w, int& h, int& left,
                           int& top) {
    if (face < 0 || face >= int(faces_.size())) return false;
    Face& f = *faces_[face];
    if (f.sizeSet != px) {
        FT_Set_Pixel_Sizes(f.ft, 0, px);
        f.sizeSet = px;
    }
    // Embedded bitmaps are refused so that there is an outline to thicken and render.
    if (FT_Load_Glyph(f.ft, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = f.ft->glyph;
    // Outline strength is in 1/64 pixel: at 48 px this gives 128, or 2 pixels, and it never goes
    // below 1 pixel.
    if (f.synthBold && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&slot->outline, FT_Pos(std::max(1.0f, px / 24.0f) * 64));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    w = int(bm.width);
    h = int(bm.rows);
    left = slot->bitmap_left;
    top = slot->bitmap_top;
    // The slot's bitmap is overwritten by the next glyph loaded on this face, so it is copied into
    // rows of exactly w bytes.
    cov.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) cov[size_t(y) * w + x] = bm.buffer[y * bm.pitch + x];
    return true;
}

const GlyphImage* FontEngine::Glyph(int face, uint32_t index, int px) {
    // The face sits above bit 48, the size in bits 32 to 47 and the glyph index below, so px must
    // stay under 65536 to keep keys distinct.
    uint64_t key = (uint64_t(face) << 48) | (uint64_t(px) << 32) | index;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    GlyphImage gi;
    std::vector<uint8_t> cov;
    int w = 0, h = 0;
    if (!Rasterize(face, index, px, cov, w, h, gi.left, gi.top)) return nullptr;
    // Glyphs without pixels, such as a space, take no atlas room but are still cached.
    if (w > 0 && h > 0) {
        if (!atlas_.Allocate(w, h, gi.rect)) {
            // The failed glyph is not cached, so it can be tried again after ResetAtlas.
            overflow_ = true;
            return nullptr;
        }
        atlas_.PutCoverage(gi.rect, cov.data(), w);
        gi.empty = false;
    }
    return &glyphs_.emplace(key, gi).first->second;
}

const std::string& FontEngine::FaceFamily(int face) const {
    // Static, so the returned reference stays valid for an index out of range.
    static const std::string none;
    return face >= 0 && face < int(faces_.size()) ? faces_[face]->family : none;
}

void FontEngine::ResetAtlas() {
    // Cached rectangles point into the atlas, so both are emptied together. Pointers from Glyph
    // end here, while faces and laid-out text stay usable.
    glyphs_.clear();
    atlas_.Clear();
    overflow_ = false;
}

}  // namespace tb::uidetail

/*
 * Turns images and text into textured quads and triangles for the painter. Each Populate finds its
 * rectangle, multiplies colour by tint, returns early when nothing would show, and selects its
 * picture before adding geometry. Image works in local units with y up and chooses between nine
 * patches, one quad and a radial fan. Text works in window pixels with y down, and keeps its
 * shaped lines in a cache until an input changes, while glyph bitmaps are looked up on every call.
 */
#include <algorithm>
#include <cmath>

#include "platform/ui.h"
#include "platform/ui/painter.h"

namespace tb {

using uidetail::Mul;
using uidetail::PackColor;

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

namespace {

// The point where a ray from the centre at `angle` (radians, 0 = +x, counter-clockwise) leaves the rectangle.
Vec2 RectEdgePoint(const UiRect& r, float angle) {
    // The ray leaves through whichever side it reaches first, hence the smaller of two distances.
    // In a 200 by 100 rectangle at 45 degrees, tx is about 141 and ty about 70.7, so the point
    // lies 50 right of and 50 above the centre.
    Vec2 c = r.center();
    Vec2 d{std::cos(angle), std::sin(angle)};
    float hx = r.width * 0.5f, hy = r.height * 0.5f;
    // A ray almost parallel to a pair of sides would divide by nearly zero; the huge distance
    // makes the other pair win.
    float tx = std::fabs(d.x) > 1e-6f ? hx / std::fabs(d.x) : 1e9f;
    float ty = std::fabs(d.y) > 1e-6f ? hy / std::fabs(d.y) : 1e9f;
    float t = std::min(tx, ty);
    return c + d * t;
}

}  // namespace

void Image::Populate(uidetail::Painter& p) const {
    auto* rt = rectTransform();
    if (!rt) return;
    Color col = Mul(color, tint());
    if (col.a <= 0.0f) return;
    uint32_t rgba = PackColor(col);
    UiRect r = rt->rect();
    if (r.width <= 0 || r.height <= 0) return;
    p.Use(sprite.image);
    Vec2 uv0 = sprite ? sprite.uvMin : Vec2{0, 0}, uv1 = sprite ? sprite.uvMax : Vec2{1, 1};

    // Shrinks a local copy of the rectangle and centres it. A square sprite in 200 by 100 gives w
    // = 100 and moves x by 50.
    if (preserveAspect && sprite && sprite.size.x > 0 && sprite.size.y > 0) {
        float a = sprite.size.x / sprite.size.y;
        if (r.width / r.height > a) {
            float w = r.height * a;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        } else {
            float h = r.width / a;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        }
    }
    // Reads r by reference, so it maps positions against the rectangle after the aspect fit.
    auto uvAt = [&](Vec2 local) {
        return Vec2{uv0.x + (uv1.x - uv0.x) * (local.x - r.x) / r.width,
                    uv0.y + (uv1.y - uv0.y) * (local.y - r.y) / r.height};
    };

    bool sliced = sprite && sprite.border != Vec4{0, 0, 0, 0};
    if (type == Type::Filled && sliced && fillMethod != FillMethod::Radial360 && fillAmount < 1.0f) {
        // A sliced bar shortens from its far end and keeps its rounded ends.
        float amount = math::Clamp01(fillAmount);
        if (amount <= 0.0f) return;
        // With width 200 and amount 0.25 the bar is 50 wide; a non-zero origin moves x by 150 so
        // that it stays at the far side.
        int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
        float full = axis == 0 ? r.width : r.height, len = full * amount;
        if (axis == 0) {
            if (fillOrigin != 0) r.x += full - len;
            r.width = len;
        } else {
            if (fillOrigin != 0) r.y += full - len;
            r.height = len;
        }
    }
    if ((type == Type::Sliced || type == Type::Filled) && sliced && (type != Type::Filled || fillMethod != FillMethod::Radial360)) {
        // Nine patches; the borders keep their pixel size (in canvas units) unless the rectangle is too small.
        Vec4 b = sprite.border;
        // One scale serves both axes, so corners keep their shape. Borders of 12 and 12 in a width
        // of 12 give 0.5. The max with 1 avoids dividing by zero when an axis has no border.
        float sx = std::min(1.0f, r.width / std::max(1.0f, b.x + b.z)), sy = std::min(1.0f, r.height / std::max(1.0f, b.y + b.w));
        float s = std::min(sx, sy);
        float xs[4] = {r.x, r.x + b.x * s, r.x + r.width - b.z * s, r.x + r.width};
        float ys[4] = {r.y, r.y + b.y * s, r.y + r.height - b.w * s, r.y + r.height};
        // Texture size of one sprite pixel. The texture cuts use the unscaled border, so a
        // shrunken corner still shows its whole picture.
        Vec2 du = (uv1 - uv0) / sprite.size;
        float us[4] = {uv0.x, uv0.x + b.x * du.x, uv1.x - b.z * du.x, uv1.x};
        float vs[4] = {uv0.y, uv0.y + b.y * du.y, uv1.y - b.w * du.y, uv1.y};
        // Patches without area are skipped, such as the middle column when the borders use up the
        // width.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                    p.QuadLocal({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, rgba);
        return;
    }

    if (type != Type::Filled || fillAmount >= 1.0f) {
        p.QuadLocal(r.min(), r.max(), uv0, uv1, rgba);
        return;
    }
    float amount = math::Clamp01(fillAmount);
    if (amount <= 0.0f) return;
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        Vec2 mn = r.min(), mx = r.max();
        int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
        // The texture is cut along with the rectangle through uvAt, so a partial fill reveals part
        // of the picture and does not squeeze it.
        float len = (mx[axis] - mn[axis]) * amount;
        if (fillOrigin == 0)
            mx[axis] = mn[axis] + len;
        else
            mn[axis] = mx[axis] - len;
        p.QuadLocal(mn, mx, uvAt(mn), uvAt(mx), rgba);
        return;
    }
    // Radial: a fan from the centre, starting at the origin side and sweeping `amount` of a turn.
    const float starts[4] = {-math::kPi / 2, 0, math::kPi / 2, math::kPi};  // bottom, right, top, left
    // The double remainder brings negative origins into range too: -1 becomes 3, the left side.
    float a0 = starts[((fillOrigin % 4) + 4) % 4];
    float sweep = amount * 2 * math::kPi * (fillClockwise ? -1.0f : 1.0f);
    std::vector<float> angles{a0};
    // Corners inside the sweep keep the fan on the rectangle's edge.
    const UiRect& rr = r;
    float corner[4];
    Vec2 c = rr.center();
    Vec2 cs[4] = {{rr.x, rr.y}, {rr.x + rr.width, rr.y}, {rr.x + rr.width, rr.y + rr.height}, {rr.x, rr.y + rr.height}};
    for (int i = 0; i < 4; ++i) corner[i] = std::atan2(cs[i].y - c.y, cs[i].x - c.x);
    std::vector<float> mids;
    for (float ca : corner) {
        // Angle of the corner measured along the sweep direction from a0, in [0, 2pi).
        float d = (ca - a0) * (fillClockwise ? -1.0f : 1.0f);
        // fmod keeps the sign of its argument, so two whole turns are added first to make it
        // positive.
        d = std::fmod(d + 4 * math::kPi, 2 * math::kPi);
        if (d > 0 && d < std::fabs(sweep)) mids.push_back(d);
    }
    // Corners must follow the sweep, as neighbouring points form triangles. A quarter clockwise
    // from the top of a square gives top, top right corner, right.
    std::sort(mids.begin(), mids.end());
    for (float d : mids) angles.push_back(a0 + d * (fillClockwise ? -1.0f : 1.0f));
    angles.push_back(a0 + sweep);
    uint32_t centre = p.Vertex(p.ToWindow(c), uvAt(c), rgba);
    uint32_t prev = 0;
    for (size_t i = 0; i < angles.size(); ++i) {
        Vec2 e = RectEdgePoint(rr, angles[i]);
        uint32_t v = p.Vertex(p.ToWindow(e), uvAt(e), rgba);
        if (i > 0) p.Tri(centre, prev, v);
        prev = v;
    }
}

// -------------------------------------------------------------------------------------------------------------

struct Text::LayoutCache {
    // The inputs the block was laid out with; a difference in one of them makes Populate lay it
    // out again.
    std::string text;
    int px = 0;
    float maxWidth = 0, lineSpacing = 0;
    bool bold = false;
    uidetail::TextBlock block;
};

void Text::Populate(uidetail::Painter& p) const {
    uidetail::FontEngine* fe = p.fonts();
    auto* rt = rectTransform();
    if (!fe || !fe->ok() || !rt || text.empty()) return;
    Color col = Mul(color, tint());
    if (col.a <= 0.0f) return;
    UiRect r = rt->rect();
    float k = p.unitPixels();
    // Shaping happens at the final pixel size: font size 20 at 1.5 pixels per unit becomes 30.
    int px = std::clamp(int(std::lround(fontSize * k)), 4, 256);
    // Zero means no wrapping, so without wrap a change of width does not discard the cached
    // layout.
    float maxW = wrap ? r.width * k : 0.0f;
    if (!cache_ || cache_->px != px || cache_->maxWidth != maxW || cache_->bold != bold ||
        cache_->lineSpacing != lineSpacing || cache_->text != text) {
        auto c = std::make_shared<LayoutCache>();
        c->text = text;
        c->px = px;
        c->maxWidth = maxW;
        c->bold = bold;
        c->lineSpacing = lineSpacing;
        c->block = fe->Layout(text, px, maxW, bold, lineSpacing);
        cache_ = std::move(c);
    }
    const uidetail::TextBlock& b = cache_->block;
    Vec2 topLeft = p.ToWindow({r.x, r.y + r.height});
    float W = r.width * k, H = r.height * k;
    // Alignment values run row by row, three to a row. Value 5 gives 5 % 3 = 2, so 1.0 (right),
    // and 5 / 3 = 1, so 0.5 (middle).
    Vec2 f{float(int(alignment) % 3) * 0.5f, float(int(alignment) / 3) * 0.5f};
    float y0 = topLeft.y + (H - b.height()) * f.y;

    p.Use(&fe->atlas().image());
    auto& atlas = fe->atlas();
    // The shadow copies first (one below, or eight round the letters for an outline), the letters last.
    const float o = std::max(1.0f, std::round(std::max(std::fabs(shadowOffset.x), std::fabs(shadowOffset.y)) * k));
    const Vec2 ring[8] = {{o, 0}, {-o, 0}, {0, o}, {0, -o}, {o, o}, {-o, o}, {o, -o}, {-o, -o}};
    // An outline takes precedence over a plain shadow when both are set.
    const int shadows = outline ? 8 : shadow ? 1 : 0;
    for (int pass = 0; pass <= shadows; ++pass) {
        const bool under = pass < shadows;
        // The shadow's alpha is multiplied by the text's, so both fade together.
        uint32_t rgba = PackColor(under ? Color{shadowColor.r, shadowColor.g, shadowColor.b, shadowColor.a * col.a} : col);
        float dx = !under ? 0 : outline ? ring[pass].x : std::round(shadowOffset.x * k);
        // Offsets are given with y up while window y grows downwards, hence the minus sign.
        float dy = !under ? 0 : outline ? ring[pass].y : std::round(-shadowOffset.y * k);
        for (size_t li = 0; li < b.lines.size(); ++li) {
            const uidetail::TextLine& line = b.lines[li];
            float baseline = std::round(y0 + b.ascent + b.lineHeight * float(li));
            float x = std::round(topLeft.x + (W - line.width) * f.x);
            for (const uidetail::LaidGlyph& g : line.glyphs) {
                // Looked up on each pass because the cache holds glyph indices, not atlas places.
                // A null result, from a full atlas, skips that glyph.
                const uidetail::GlyphImage* gi = fe->Glyph(g.face, g.index, px);
                if (!gi || gi->empty) continue;
                float gx = std::round(x + g.x) + gi->left + dx, gy = std::round(baseline - g.y) - gi->top + dy;
                const uidetail::AtlasRect& ar = gi->rect;
                p.QuadWindow(gx, gy, gx + ar.w, gy + ar.h, atlas.U(float(ar.x)), atlas.V(float(ar.y)),
                             atlas.U(float(ar.x + ar.w)), atlas.V(float(ar.y + ar.h)), rgba);
            }
        }
    }
}

// Measures afresh through the UI system, without the cache Populate uses. The wrap width is passed
// in canvas units, and zero means a single unwrapped run.
Vec2 Text::preferredSize() const {
    auto* ui = scene().GetSystem<UiSystem>();
    auto* rt = rectTransform();
    if (!ui) return {0, 0};
    return ui->MeasureText(text, fontSize, wrap && rt ? rt->size().x : 0.0f, bold, lineSpacing);
}

}  // namespace tb

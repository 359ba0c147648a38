/*
 * Paints icons, language flags and basic panel shapes on the CPU and hands them out as sprites in
 * a shared atlas. A request builds a string key, looks it up in the cache and paints only on a
 * miss; Store then copies the bytes into the atlas and remembers the sprite. Flags, panel shapes,
 * tiles and letter icons are filled from inside/outside tests with supersampling, while picture
 * shapes use signed distances. Canvas coordinates run down from the top left, but the icon
 * outlines are defined with y up, so letter icons convert between the two. Anything that changes
 * how a picture looks has to be part of its key, or an older picture is returned.
 */
#include "platform/ui/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace tb::uidetail {

namespace {

// A float RGBA picture painted layer by layer with supersampled coverage (4x4 per pixel).
class Canvas2D {
public:
    // Starts fully transparent, so whatever is not painted stays see-through in the atlas.
    Canvas2D(int w, int h) : w_(w), h_(h), px_(size_t(w) * h, Color::Clear()) {}
    int width() const { return w_; }
    int height() const { return h_; }

    /// Paints `c` where `inside(x, y)` holds; x, y in pixels from the top-left corner.
    void Fill(const std::function<bool(float, float)>& inside, Color c) {
        Coverage(inside, [&](int x, int y, int n) { Blend(x, y, c, n / 16.0f); });
    }
    /// Paints a colour per pixel (gradients), weighted by coverage.
    void FillShaded(const std::function<bool(float, float)>& inside, const std::function<Color(float, float)>& col) {
        // The colour is taken once, at the pixel's centre; only the shape's edge is supersampled.
        Coverage(inside, [&](int x, int y, int n) { Blend(x, y, col(x + 0.5f, y + 0.5f), n / 16.0f); });
    }
    /// Calls `paint(x, y, samples)` for every pixel the shape covers (1..16 of 16 samples). Pixels whose four
    /// corners and centre agree are taken as wholly in or out; only edge pixels are supersampled.
    template <class Paint>
    void Coverage(const std::function<bool(float, float)>& inside, Paint&& paint) {
        // Corners are shared by neighbouring pixels, so each is tested once on a grid one larger
        // each way. A 128 x 128 canvas needs 16641 corner tests and 16384 centre tests, against
        // 262144 for 16 samples everywhere.
        std::vector<uint8_t> corner(size_t(w_ + 1) * size_t(h_ + 1));
        for (int y = 0; y <= h_; ++y)
            for (int x = 0; x <= w_; ++x) corner[size_t(y) * size_t(w_ + 1) + size_t(x)] = inside(float(x), float(y));
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const size_t i = size_t(y) * size_t(w_ + 1) + size_t(x);
                // The corner grid is w_ + 1 wide, so i and i + 1 are the top corners and the other
                // two lie one grid row below.
                int corners = corner[i] + corner[i + 1] + corner[i + size_t(w_ + 1)] + corner[i + size_t(w_ + 2)];
                bool centre = inside(x + 0.5f, y + 0.5f);
                int n;
                if (corners == 4 && centre)
                    n = 16;
                else if (corners == 0 && !centre)
                    n = 0;
                else {
                    n = 0;
                    // Samples sit in the middle of each sixteenth of the pixel, at 1/8, 3/8, 5/8
                    // and 7/8 along both axes.
                    for (int sy = 0; sy < 4; ++sy)
                        for (int sx = 0; sx < 4; ++sx)
                            if (inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f)) ++n;
                }
                if (n) paint(x, y, n);
            }
    }
    void Blend(int x, int y, Color c, float cov) {
        // Callers may paint past the edge, as the shifted letter shadows can; those pixels are
        // dropped.
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        Color& d = px_[size_t(y) * w_ + x];
        float a = c.a * cov;
        // Source-over blending with colour stored unmultiplied by alpha, hence the division by
        // outA below. White at half coverage on a clear pixel gives alpha 0.5 and red 0.5 / 0.5 =
        // 1, so the edge stays white instead of turning grey.
        float outA = a + d.a * (1 - a);
        // Clear paint on a clear pixel would divide by zero below.
        if (outA <= 0) return;
        d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
        d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
        d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
        d.a = outA;
    }
    // Four bytes per pixel in RGBA order, rows from the top, the layout that Store passes on to
    // the atlas.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out(px_.size() * 4);
        for (size_t i = 0; i < px_.size(); ++i) {
            const Color& c = px_[i];
            out[i * 4 + 0] = uint8_t(math::Clamp01(c.r) * 255 + 0.5f);
            out[i * 4 + 1] = uint8_t(math::Clamp01(c.g) * 255 + 0.5f);
            out[i * 4 + 2] = uint8_t(math::Clamp01(c.b) * 255 + 0.5f);
            out[i * 4 + 3] = uint8_t(math::Clamp01(c.a) * 255 + 0.5f);
        }
        return out;
    }

private:
    int w_, h_;
    std::vector<Color> px_;
};

// Even-odd test: a ray to the right of the point flips the answer at each edge it crosses. An
// empty polygon gives false, since the wrapped j is never used.
bool InPolygon(const std::vector<Vec2>& poly, float x, float y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 &a = poly[i], &b = poly[j];
        // The first half skips edges that do not span y, horizontal ones included, so the division
        // is never by zero. Using > for both ends counts a corner shared by two edges
        // consistently.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Ten corners, 36 degrees apart, alternate between the outer and the inner radius. The default
// ratio 0.382 places the inner ones where the straight lines of a five-pointed star cross.
std::vector<Vec2> StarPolygon(Vec2 c, float r, float rotationDeg, float innerRatio = 0.382f) {
    std::vector<Vec2> p;
    for (int i = 0; i < 10; ++i) {
        float a = (rotationDeg - 90.0f + i * 36.0f) * math::kDeg2Rad;  // first point up (y down space)
        float rr = (i % 2 == 0) ? r : r * innerRatio;
        p.push_back({c.x + rr * std::cos(a), c.y + rr * std::sin(a)});
    }
    return p;
}

std::vector<Vec2> RegularPolygon(int n, float r, float rotationDeg) {
    std::vector<Vec2> p;
    for (int i = 0; i < n; ++i) {
        // The first corner lies at rotationDeg, so 90 puts one on the vertical axis, as the
        // hexagon icon wants.
        float a = (rotationDeg + i * 360.0f / n) * math::kDeg2Rad;
        p.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return p;
}

// Tests a box centred on the origin with half sizes hx, hy. Only points beyond the corner circle's
// centre on both axes need the circle test. With half size 0.85 and radius 0.3 that centre is at
// 0.55: (0.75, 0.75) gives 0.08 <= 0.09 and is inside, while (0.8, 0.8) gives 0.125 and is cut
// off.
bool InRoundBox(float x, float y, float hx, float hy, float r) {
    float qx = std::fabs(x) - (hx - r), qy = std::fabs(y) - (hy - r);
    if (qx <= 0 || qy <= 0) return std::fabs(x) <= hx && std::fabs(y) <= hy;
    return qx * qx + qy * qy <= r * r;
}

// Shape membership in unit space: x right, y up, the shape inside [-1, 1].
bool InShape(IconDesc::Shape s, float x, float y) {
    using S = IconDesc::Shape;
    switch (s) {
        case S::Circle: return x * x + y * y <= 0.9f * 0.9f;
        case S::Square: return std::fabs(x) <= 0.8f && std::fabs(y) <= 0.8f;
        case S::Rounded: return InRoundBox(x, y, 0.85f, 0.85f, 0.3f);
        case S::Diamond: return std::fabs(x) + std::fabs(y) <= 0.95f;
        case S::Triangle: {
            // Static, because this test runs many times per icon and the corners never change.
            static const std::vector<Vec2> t{{0, 0.95f}, {1.0f, -0.78f}, {-1.0f, -0.78f}};
            return InPolygon(t, x, y);
        }
        case S::Hexagon: {
            static const std::vector<Vec2> h = RegularPolygon(6, 0.95f, 90);
            return InPolygon(h, x, y);
        }
        case S::Drop: {
            // A disc low down, joined by tangents to a point at the top.
            const float cy = -0.28f, r = 0.64f, tip = 0.98f;
            if (x * x + (y - cy) * (y - cy) <= r * r) return true;
            // The tangents from the tip touch the disc where sinA = r / d. Here d = 1.26 and sinA
            // is about 0.508, so the tangent height is about 0.045. The half width there is about
            // 0.551, equal to r * cosA, so the cone meets the disc without a step.
            float d = tip - cy;
            float sinA = r / d, cosA = std::sqrt(1 - sinA * sinA);
            float ty = cy + r * sinA;  // height of the tangent points
            if (y < ty || y > tip) return false;
            float halfW = (tip - y) * (sinA / cosA);
            return std::fabs(x) <= halfW;
        }
        case S::Star: {
            static const std::vector<Vec2> st = [] {
                auto p = StarPolygon({0, 0}, 1.0f, 0, 0.45f);
                for (auto& v : p) v.y = -v.y + 0.08f;  // built in y-down space
                return p;
            }();
            return InPolygon(st, x, y);
        }
        case S::Bar: return InRoundBox(x, y, 0.95f, 0.5f, 0.25f);
        case S::Cross:
            return (std::fabs(x) <= 0.34f && std::fabs(y) <= 0.95f) || (std::fabs(y) <= 0.34f && std::fabs(x) <= 0.95f);
    }
    return false;
}

// Room for letters inside each shape, as a share of the icon's width, and a vertical nudge (y up).
void SymbolBox(IconDesc::Shape s, float& width, float& nudge) {
    using S = IconDesc::Shape;
    // The nudge is in units of half an icon: the drop's -0.22 moves the letters about 14 pixels
    // down on a 128-pixel icon, towards its wide part.
    width = 0.62f;
    nudge = 0;
    switch (s) {
        case S::Triangle: width = 0.46f; nudge = -0.2f; break;
        case S::Drop: width = 0.5f; nudge = -0.22f; break;
        case S::Star: width = 0.4f; nudge = -0.02f; break;
        case S::Diamond: width = 0.5f; break;
        case S::Cross: width = 0.44f; break;
        case S::Bar: width = 0.78f; break;
        default: break;
    }
}

Color Shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// Moves each channel the share k of the way to white: 0.5 with k = 0.28 becomes 0.64. Alpha is
// kept, as in Shade.
Color Lighten(Color c, float k) { return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a}; }

std::string ColorKey(Color c) {
    char b[64];
    // Colours that print alike share one cached picture. Three decimals still separate
    // neighbouring 8-bit levels, which are about 0.004 apart.
    std::snprintf(b, sizeof b, "%.3f,%.3f,%.3f,%.3f", c.r, c.g, c.b, c.a);
    return b;
}

// Item pictures are painted from signed distances (canvas units, negative inside): one evaluation per pixel
// gives antialiased edges and outlines of any width at every size, which matters most at 34 px.

Vec2 Sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
float Len(Vec2 a) { return std::sqrt(Dot(a, a)); }

// Into the shape's own frame: about its centre, its clockwise turn undone (y points down on the canvas).
Vec2 Local(const IconShape& s, Vec2 p) {
    Vec2 q = Sub(p, s.points[0]);
    if (s.angle == 0) return q;
    // The angle is negated to undo the turn. With angle 90 a point one unit below the centre, (0,
    // 1), becomes (1, 0), which is on the shape's own x axis.
    float a = -s.angle * math::kDeg2Rad, c = std::cos(a), n = std::sin(a);
    return {q.x * c - q.y * n, q.x * n + q.y * c};
}

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 e = Sub(b, a), w = Sub(p, a);
    float ee = Dot(e, e);
    // The nearest point is held between the two ends. A segment of zero length takes t = 0 and so
    // gives the distance to that single point.
    float t = ee > 0 ? std::clamp(Dot(w, e) / ee, 0.0f, 1.0f) : 0.0f;
    return Len({w.x - e.x * t, w.y - e.y * t});
}

// Circles, ellipses and rectangles read points[0] as their centre, so they need at least one
// point. Ellipses also need both radii above zero, because they are divided by. A polygon without
// points, or a line with fewer than two, yields a huge distance and paints nothing.
float ShapeDistance(const IconShape& s, Vec2 p) {
    using K = IconShape::Kind;
    switch (s.kind) {
        case K::Circle: return Len(Sub(p, s.points[0])) - s.radii.x;
        case K::Ellipse: {
            // The usual first-order estimate: exact on the axes, close enough elsewhere for a one-pixel edge.
            Vec2 q = Local(s, p);
            // k0 is 1 on the edge, and k1 turns the difference into a length. For radii 4 and 2
            // and the point (6, 0), k0 = 1.5 and k1 = 0.375, giving 1.5 * 0.5 / 0.375 = 2, the
            // true distance.
            float k0 = Len({q.x / s.radii.x, q.y / s.radii.y});
            float k1 = Len({q.x / (s.radii.x * s.radii.x), q.y / (s.radii.y * s.radii.y)});
            // At the very centre k1 is zero; the depth there is the smaller radius.
            if (k1 <= 0) return -std::min(s.radii.x, s.radii.y);
            return k0 * (k0 - 1) / k1;
        }
        case K::Rect: {
            Vec2 q = Local(s, p);
            // The corner radius may not exceed either half size, or the inner box used below would
            // turn inside out.
            float r = std::min({s.corner, s.radii.x, s.radii.y});
            // Measures from an inner box shrunk by r, then takes r off again, which rounds the
            // corners. With half sizes 10 and 6 and corner 2, the point (12, 0) gives dx = 4 and a
            // distance of 4 - 2 = 2; the centre gives -4 - 2 = -6, the way to the nearest side.
            float dx = std::fabs(q.x) - (s.radii.x - r), dy = std::fabs(q.y) - (s.radii.y - r);
            float outside = Len({std::max(dx, 0.0f), std::max(dy, 0.0f)});
            return outside + std::min(std::max(dx, dy), 0.0f) - r;
        }
        case K::Line: {
            float d = 1e9f;
            // Taking the nearest of all segments gives round ends and round joins without extra
            // work.
            for (size_t i = 0; i + 1 < s.points.size(); ++i) d = std::min(d, SegmentDistance(p, s.points[i], s.points[i + 1]));
            return d - s.width * 0.5f;
        }
        case K::Polygon: {
            // Distance to the nearest edge, signed by the even-odd rule (any winding, self-touching is fine).
            const auto& v = s.points;
            float d = 1e9f;
            bool inside = false;
            for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
                d = std::min(d, SegmentDistance(p, v[i], v[j]));
                // The same crossing test as in InPolygon, done in the loop that finds the nearest
                // edge.
                if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
                    inside = !inside;
            }
            return inside ? -d : d;
        }
    }
    return 1e9f;
}

// The canvas box a shape can touch, outline included.
void ShapeBounds(const IconShape& s, float& x0, float& y0, float& x1, float& y1) {
    using K = IconShape::Kind;
    float grow = s.outline.a > 0 ? s.outlineWidth : 0;
    if (s.kind == K::Polygon || s.kind == K::Line) {
        // The box starts inverted so that the first point sets all four sides.
        x0 = y0 = 1e9f, x1 = y1 = -1e9f;
        for (Vec2 p : s.points) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        // A line's points run along its middle, so half its width lies outside them.
        grow += s.kind == K::Line ? s.width * 0.5f : 0;
    } else {
        // A circle about the centre holds the shape at any angle, so the turn need not be worked
        // out. A rectangle uses its half diagonal: half sizes 3 and 4 reach 5.
        float r = s.kind == K::Circle ? s.radii.x : s.kind == K::Ellipse ? std::max(s.radii.x, s.radii.y) : Len(s.radii);
        x0 = s.points[0].x - r, x1 = s.points[0].x + r, y0 = s.points[0].y - r, y1 = s.points[0].y + r;
    }
    x0 -= grow, y0 -= grow, x1 += grow, y1 += grow;
}

// Each byte is xored in and the hash then multiplied, so the order of shapes counts, as it does
// when they are painted. Fields are mixed one by one, which keeps padding bytes out. A new field
// that affects painting must be added here, or changed pictures would keep their old cache entry.
uint64_t PictureHash(const IconPicture& pic) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* data, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
    };
    for (const IconShape& s : pic.shapes) {
        mix(&s.kind, sizeof s.kind);
        for (Vec2 p : s.points) mix(&p, sizeof p);
        mix(&s.radii, sizeof s.radii);
        float f[4] = {s.corner, s.width, s.angle, s.outlineWidth};
        mix(f, sizeof f);
        mix(&s.colour, sizeof s.colour);
        mix(&s.outline, sizeof s.outline);
    }
    return h;
}

void PaintTile(Canvas2D& c, Color accentColour);

// An N x N icon: the tile in the accent colour, then the owner's pixels centred on it.
std::vector<uint8_t> PaintImage(const IconPixels& image, Color accentColour, int N) {
    Canvas2D c(N, N);
    PaintTile(c, accentColour);
    // The image is centred, not scaled: 100 pixels in a 128-pixel icon leave 14 on each side. It
    // must not be larger than N; Icon checks this before calling.
    const int ox = (N - image.width) / 2, oy = (N - image.height) / 2;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
            // The pixel's alpha is passed as coverage with an opaque colour, so it is applied
            // once. Clear pixels leave the tile showing.
            if (p[3]) c.Blend(ox + x, oy + y, Color{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1}, p[3] / 255.0f);
        }
    return c.Bytes();
}

// An N x N icon: the tile in the accent colour, then the picture's shapes in order.
std::vector<uint8_t> PaintPicture(const IconPicture& picture, Color accentColour, int N) {
    Canvas2D c(N, N);
    PaintTile(c, accentColour);
    const float n = float(N);
    // The picture: each shape's outline, then its colour, on top of what is there.
    const float k = n / IconPicture::kCanvas;  // pixels per canvas unit
    // `ring` paints only between the shape's edge and `grow` outside it, so that a see-through shape shows
    // what is under it rather than its own outline colour.
    auto paint = [&](const IconShape& s, float grow, bool ring, Color col) {
        float x0, y0, x1, y1;
        ShapeBounds(s, x0, y0, x1, y1);
        // Only pixels near the shape are visited. The spare pixel on each side leaves room for the
        // soft edge, and the limits keep the loop on the canvas.
        int px0 = std::max(0, int(std::floor(x0 * k)) - 1), py0 = std::max(0, int(std::floor(y0 * k)) - 1);
        int px1 = std::min(N - 1, int(std::ceil(x1 * k)) + 1), py1 = std::min(N - 1, int(std::ceil(y1 * k)) + 1);
        for (int y = py0; y <= py1; ++y)
            for (int x = px0; x <= px1; ++x) {
                Vec2 p{(x + 0.5f) / k, (y + 0.5f) / k};
                // The distance is turned into pixels, so the soft edge is one pixel wide whatever
                // N is.
                float dpx = ShapeDistance(s, p) * k;
                // Coverage falls from 1 at half a pixel inside the edge to 0 at half a pixel
                // outside, and is 0.5 on it.
                float cov = math::Clamp01(0.5f - (dpx - grow * k));
                // Takes away what the shape itself covers. With an outline 2 pixels wide, a pixel
                // 1 outside the edge keeps 1 - 0 = 1, one on the edge keeps 1 - 0.5 = 0.5, and one
                // 1 inside keeps 1 - 1 = 0.
                if (ring) cov -= math::Clamp01(0.5f - dpx);
                if (cov > 0) c.Blend(x, y, col, cov);
            }
    };
    for (const IconShape& s : picture.shapes) {
        // The outline goes first so that the shape's own soft edge blends over it and leaves no
        // gap between them.
        if (s.outline.a > 0 && s.outlineWidth > 0) paint(s, s.outlineWidth, true, s.outline);
        paint(s, 0, false, s.colour);
    }
    return c.Bytes();
}

// Takes its size from the width alone, so the canvas must be square, as both callers make it.
void PaintTile(Canvas2D& c, Color accentColour) {
    const float n = float(c.width());
    // The tile: a dark rounded panel warmed by the item's accent, lighter towards the middle so that dark
    // pictures (metal, rifles) still stand out, with a thin accent rim.
    const float half = n * 0.5f, corner = n * 0.2f;
    auto tile = [&](float inset) {
        // The inner lambda copies its values because it outlives this call. The corner radius
        // shrinks half as fast as the sides: at N = 128 the rim is 4.48, so the half size drops
        // from 64 to 59.52 and the radius from 25.6 to 23.36.
        return [=](float x, float y) { return InRoundBox(x - half, y - half, half - inset, half - inset, corner - inset * 0.5f); };
    };
    Color accent = accentColour;
    // The accent's own alpha is ignored, so a see-through background colour still gives a solid
    // panel.
    accent.a = 1;
    Color deep = math::Lerp(Color{0.07f, 0.09f, 0.12f, 1}, accent, 0.18f);
    Color glow = math::Lerp(Color{0.2f, 0.24f, 0.29f, 1}, accent, 0.3f);
    // The floor keeps the rim visible on small icons: at 34 pixels the share would be only 1.19.
    const float rim = std::max(1.5f, n * 0.035f);
    // The whole tile is filled with the rim colour; the inset panel painted next leaves just its
    // border visible.
    c.Fill(tile(0), Color{accent.r * 0.8f, accent.g * 0.8f, accent.b * 0.8f, 0.95f});
    c.FillShaded(tile(rim), [&](float x, float y) {
        // The glow is centred a little above the middle, at 0.85 of the half height.
        float dx = (x - half) / half, dy = (y - half * 0.85f) / half;
        return math::Lerp(glow, deep, math::Clamp01(std::sqrt(dx * dx + dy * dy) * 0.85f));
    });
}

}  // namespace

// Keeps a reference to the font engine, which therefore has to outlive this object.
Pictures::Pictures(FontEngine& fonts) : fonts_(fonts), atlas_(2, 2048, 2048, 2048) {}

Sprite Pictures::Store(const std::string& key, int w, int h, const std::vector<uint8_t>& rgba, Vec4 border) {
    AtlasRect r;
    if (!atlas_.Allocate(w, h, r)) {
        std::fprintf(stderr, "ui: the icon atlas is full; \"%s\" is not drawn\n", key.c_str());
        // The empty sprite is cached too, so a full atlas is reported once per key and the picture
        // is not painted again on each request.
        cache_[key] = Sprite{};
        return {};
    }
    atlas_.PutRgba(r, rgba.data());
    Sprite s;
    // The sprite points at the atlas's image and does not own it.
    s.image = &atlas_.image();
    // uvMin is the lower-left corner of the picture and so takes the rectangle's bottom row, r.y +
    // r.h; uvMax takes the top.
    s.uvMin = {atlas_.U(float(r.x)), atlas_.V(float(r.y + r.h))};
    s.uvMax = {atlas_.U(float(r.x + r.w)), atlas_.V(float(r.y))};
    s.size = {float(w), float(h)};
    s.border = border;
    cache_[key] = s;
    return s;
}

Sprite Pictures::Pixels(const std::string& key, int w, int h, const std::vector<uint8_t>& rgba) {
    // The prefix keeps callers' keys apart from those of icons and flags.
    const std::string k = "pixels:" + key;
    if (auto it = cache_.find(k); it != cache_.end()) return it->second;
    // Bad sizes are refused without being cached, so a later call with the same key and proper
    // data still works. The casts come before the multiplication to avoid int overflow.
    if (w <= 0 || h <= 0 || rgba.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) return {};
    return Store(k, w, h, rgba);
}

// Tries the caller's own image first, then the vector picture, then a plain shape with letters;
// the first that is available wins.
Sprite Pictures::Icon(const IconDesc& d) {
    if (d.image && d.image->draw) {
        // A size of zero or less means kIconSize, and others are held to 8..512. The size is in
        // the key, so each one is painted and stored separately.
        const int n = std::clamp(d.pixels > 0 ? d.pixels : kIconSize, 8, 512);
        std::string key = "image:" + d.image->key + ":" + ColorKey(d.bg) + ":" + std::to_string(n);
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
        auto px = d.image->draw(n);
        // The result must fit the icon and have exactly four bytes per pixel. A refused one is not
        // cached, so draw is asked again on the next request.
        if (px && px->width <= n && px->height <= n && px->rgba.size() == size_t(px->width) * size_t(px->height) * 4)
            return Store(key, n, n, PaintImage(*px, d.bg, n));
        // It could not draw: the vector picture (or the letters) below.
    }
    if (d.picture) {
        const int n = std::clamp(d.pixels > 0 ? d.pixels : kIconSize, 8, 512);
        char hash[32];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(PictureHash(*d.picture)));
        std::string key = "picture:" + std::string(hash) + ":" + ColorKey(d.bg) + ":" + std::to_string(n);
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
        return Store(key, n, n, PaintPicture(*d.picture, d.bg, n));
    }
    // Letter icons are always painted at kIconSize, so d.pixels plays no part and is not in the
    // key.
    std::string key = "icon:" + std::to_string(int(d.shape)) + ":" + ColorKey(d.fg) + ":" + ColorKey(d.bg) + ":" + d.symbol;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;

    const int N = kIconSize;
    Canvas2D c(N, N);
    auto unit = [N](float px, float py, float& x, float& y) {
        // Maps pixels to -1..1 and turns y upwards for InShape: with N = 128, pixel row 0 becomes
        // 1 and row 128 becomes -1.
        x = (px / N) * 2 - 1;
        y = 1 - (py / N) * 2;
    };
    const float pad = 1.08f;  // a margin for the drop shadow
    auto in = [&](float px, float py, float scale, float dx, float dy) {
        float x, y;
        unit(px - dx, py - dy, x, y);
        // Scaling the sample point up makes the shape smaller, so pad shrinks it to about 0.93 and
        // a scale of 0.88 shrinks it further. Subtracting dx and dy first moves the shape right
        // and down.
        return InShape(d.shape, x * pad / scale, y * pad / scale);
    };
    // Shadow, rim, body with a light top, then the letters.
    c.Fill([&](float x, float y) { return in(x, y, 1.0f, 0, N * 0.03f); }, Color{0, 0, 0, 0.35f});
    Color rim = Shade(d.bg, 0.55f);
    // The rim is solid even when the background colour is not; a see-through body then shows the
    // rim colour beneath it.
    rim.a = 1;
    c.Fill([&](float x, float y) { return in(x, y, 1.0f, 0, 0); }, rim);
    Color top = Lighten(d.bg, 0.28f), bottom = Shade(d.bg, 0.88f);
    // The body is the same shape at 0.88 of the size, which leaves the rim colour visible around
    // it.
    c.FillShaded([&](float x, float y) { return in(x, y, 0.88f, 0, 0); },
                 [&](float, float y) { return math::Lerp(top, bottom, y / N); });

    if (!d.symbol.empty() && fonts_.ok()) {
        float boxW, nudge;
        SymbolBox(d.shape, boxW, nudge);
        int count = 0;
        // Counts characters, not bytes: UTF-8 continuation bytes have 10 as their top bits and are
        // skipped, so a two-byte letter counts once.
        for (unsigned char ch : d.symbol)
            if ((ch & 0xC0) != 0x80) ++count;
        int px = count <= 1 ? 64 : count == 2 ? 52 : 40;
        if (d.shape == IconDesc::Shape::Triangle || d.shape == IconDesc::Shape::Star) px = px * 3 / 4;
        std::vector<LaidGlyph> gs;
        // Shrink until the letters fit the shape's box.
        for (int tries = 0; tries < 8; ++tries) {
            std::vector<float> adv;
            gs = fonts_.Shape(d.symbol, px, true, &adv);
            float w = 0;
            for (float a : adv) w += a;
            if (w <= boxW * N || px <= 12) break;
            // Scales by the ratio of room to width: 52-pixel letters that are 100 wide in a 79.36
            // box drop to 41. The new size is shaped and measured again on the next turn.
            px = int(px * boxW * N / w);
        }
        // Ink bounds of the letters, to centre them on the shape.
        struct Bm {
            std::vector<uint8_t> cov;
            int w, h, left, top;
            float x, y;
        };
        std::vector<Bm> bms;
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const LaidGlyph& g : gs) {
            Bm b;
            // Glyphs that fail to rasterize or have no ink, such as a space, are left out and do
            // not affect the centring.
            if (!fonts_.Rasterize(g.face, g.index, px, b.cov, b.w, b.h, b.left, b.top) || b.w == 0) continue;
            b.x = g.x + b.left;
            // Glyph offsets are measured up from the baseline: a top of 30 puts the first row at
            // -30 in canvas direction.
            b.y = -g.y - b.top;  // y down from the baseline
            x0 = std::min(x0, b.x), y0 = std::min(y0, b.y);
            x1 = std::max(x1, b.x + b.w), y1 = std::max(y1, b.y + b.h);
            bms.push_back(std::move(b));
        }
        if (!bms.empty()) {
            // Centres the visible ink, not the advance widths, so side bearings do not push the
            // letters off centre. A negative nudge moves them down.
            float ox = N * 0.5f - (x0 + x1) * 0.5f, oy = N * 0.5f - nudge * N * 0.5f - (y0 + y1) * 0.5f;
            Color shadow{0, 0, 0, 0.45f};
            // All shadows are painted before any letter, so no shadow falls on the letter next to
            // it.
            for (int pass = 0; pass < 2; ++pass)
                for (const Bm& b : bms)
                    for (int j = 0; j < b.h; ++j)
                        for (int i = 0; i < b.w; ++i) {
                            uint8_t v = b.cov[size_t(j) * b.w + i];
                            if (!v) continue;
                            // The glyph's origin is rounded once and whole pixels are added, so
                            // the bitmap is copied without gaps or doubled columns.
                            int x = int(std::lround(ox + b.x)) + i + (pass == 0 ? 2 : 0);
                            int y = int(std::lround(oy + b.y)) + j + (pass == 0 ? 2 : 0);
                            c.Blend(x, y, pass == 0 ? shadow : d.fg, v / 255.0f);
                        }
        }
    }
    return Store(key, N, N, c.Bytes());
}

// Codes are matched exactly, capitals included.
Sprite Pictures::Flag(std::string_view lang) {
    std::string key = "flag:" + std::string(lang);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    const int W = 96, H = 64;
    Canvas2D c(W, H);
    auto all = [](float, float) { return true; };
    // Each band includes its start and leaves out its end, so a sample on a border belongs to one
    // band only. The inner lambda copies the limits because it outlives the call.
    auto hband = [&](float from, float to) { return [=](float, float y) { return y >= from * H && y < to * H; }; };
    auto vband = [&](float from, float to) { return [=](float x, float) { return x >= from * W && x < to * W; }; };
    auto disc = [](float cx, float cy, float r) {
        return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
    };
    auto star = [](float cx, float cy, float r, float rot) {
        // The corners are worked out once and kept in the lambda, not rebuilt for each sample.
        auto poly = StarPolygon({cx, cy}, r, rot);
        return [poly](float x, float y) { return InPolygon(poly, x, y); };
    };
    if (lang == "EN") {
        Color blue{0.0f, 0.14f, 0.49f}, red{0.78f, 0.06f, 0.18f}, white = Color::White();
        c.Fill(all, blue);
        auto diag = [&](float halfWidth) {
            return [=](float x, float y) {
                float u = x / W * 2 - 1, v = y / H * 2 - 1;  // -1..1, aspect folded in below
                float d1 = std::fabs(u * H - v * W) / std::sqrt(float(W * W + H * H));
                float d2 = std::fabs(u * H + v * W) / std::sqrt(float(W * W + H * H));
                return std::min(d1, d2) <= halfWidth;
            };
        };
        c.Fill(diag(0.2f), white);
        c.Fill(diag(0.07f), red);
        // The white cross covers the diagonals beneath it. Its half width is about 10.7 pixels and
        // the red one's 6.4, which leaves a white edge of some 4.3 pixels.
        c.Fill([&](float x, float y) { return std::fabs(x - W / 2.0f) <= H / 6.0f || std::fabs(y - H / 2.0f) <= H / 6.0f; }, white);
        c.Fill([&](float x, float y) { return std::fabs(x - W / 2.0f) <= H / 10.0f || std::fabs(y - H / 2.0f) <= H / 10.0f; }, red);
    } else if (lang == "DE") {
        c.Fill(hband(0, 1 / 3.0f), Color{0.05f, 0.05f, 0.05f});
        c.Fill(hband(1 / 3.0f, 2 / 3.0f), Color{0.87f, 0.0f, 0.0f});
        // The end lies just past 1 because the pixel corners at y = H are tested as well; with 1.0
        // they would count as outside and the last row would be supersampled for nothing.
        c.Fill(hband(2 / 3.0f, 1.01f), Color{1.0f, 0.81f, 0.0f});
    } else if (lang == "CN") {
        Color yellow{1.0f, 0.87f, 0.0f};
        c.Fill(all, Color{0.93f, 0.11f, 0.14f});
        // Positions are in twentieths of the height, 3.2 pixels each, so the big star is centred
        // at (16, 16) with radius 9.6.
        float u = H / 20.0f;
        c.Fill(star(5 * u, 5 * u, 3 * u, 0), yellow);
        const float small[4][2] = {{10, 2}, {12, 4}, {12, 7}, {10, 9}};
        for (auto& s : small) {
            // The added 90 cancels the 90 that StarPolygon takes off. For the star at (10, 2) the
            // direction to (5, 5) is about 149 degrees, so rot is about 239 and the first point
            // lies at 149.
            float rot = std::atan2(5 - s[1], 5 - s[0]) * math::kRad2Deg + 90;  // a point towards the big star
            c.Fill(star(s[0] * u, s[1] * u, 1 * u, rot), yellow);
        }
    } else if (lang == "PT") {
        c.Fill(vband(0, 0.4f), Color{0.0f, 0.4f, 0.0f});
        c.Fill(vband(0.4f, 1.01f), Color{1.0f, 0.0f, 0.0f});
        float cx = 0.4f * W, cy = H / 2.0f;
        c.Fill(disc(cx, cy, H * 0.26f), Color{1.0f, 0.85f, 0.0f});
        c.Fill(disc(cx, cy, H * 0.19f), Color{1.0f, 0.0f, 0.0f});
        c.Fill([&](float x, float y) { return std::fabs(x - cx) <= H * 0.11f && y >= cy - H * 0.13f && y <= cy + H * 0.08f; },
               Color::White());
        // The round foot of the shield starts where the straight part ends. The constant 0.0121 is
        // 0.11 squared, so the half disc is exactly as wide as the block above it.
        c.Fill([&](float x, float y) { return std::fabs(x - cx) <= H * 0.11f && y > cy + H * 0.08f &&
                                              (x - cx) * (x - cx) + (y - cy - H * 0.08f) * (y - cy - H * 0.08f) <= H * H * 0.0121f; },
               Color::White());
        c.Fill(disc(cx, cy, H * 0.04f), Color{0.0f, 0.2f, 0.6f});
    } else if (lang == "FR") {
        c.Fill(vband(0, 1 / 3.0f), Color{0.0f, 0.14f, 0.58f});
        c.Fill(vband(1 / 3.0f, 2 / 3.0f), Color::White());
        c.Fill(vband(2 / 3.0f, 1.01f), Color{0.93f, 0.16f, 0.22f});
    } else if (lang == "UA") {
        c.Fill(hband(0, 0.5f), Color{0.0f, 0.36f, 0.73f});
        c.Fill(hband(0.5f, 1.01f), Color{1.0f, 0.84f, 0.0f});
    } else if (lang == "RU") {
        c.Fill(hband(0, 1 / 3.0f), Color::White());
        c.Fill(hband(1 / 3.0f, 2 / 3.0f), Color{0.0f, 0.22f, 0.65f});
        c.Fill(hband(2 / 3.0f, 1.01f), Color{0.84f, 0.17f, 0.12f});
    } else if (lang == "SP") {
        Color red{0.67f, 0.08f, 0.11f};
        c.Fill(all, red);
        c.Fill(hband(0.25f, 0.75f), Color{0.98f, 0.77f, 0.0f});
    } else if (lang == "TR") {
        float G = H;
        c.Fill(all, Color{0.89f, 0.04f, 0.09f});
        float cx = 0.5f * G, cy = H / 2.0f;
        auto outer = disc(cx, cy, 0.25f * G);
        auto inner = disc(cx + 0.0625f * G, cy, 0.2f * G);
        // A crescent is the outer disc less a smaller one moved 4 pixels right. The inner disc
        // reaches x = 48.8 and the outer one 48, so the crescent is open on that side.
        c.Fill([&](float x, float y) { return outer(x, y) && !inner(x, y); }, Color::White());
        // A rotation of -90 turns the first point to the left, towards the crescent.
        c.Fill(star(cx + 0.36f * G, cy, 0.125f * G, -90), Color::White());
    } else if (lang == "TH") {
        Color red{0.65f, 0.1f, 0.2f}, blue{0.18f, 0.16f, 0.36f};
        c.Fill(all, red);
        // Bands are laid over each other: the blue one covers the middle of the white, which
        // leaves white strips a sixth of the height each.
        c.Fill(hband(1 / 6.0f, 5 / 6.0f), Color::White());
        c.Fill(hband(2 / 6.0f, 4 / 6.0f), blue);
    } else {
        // Unknown codes are cached as an empty sprite, so later requests end at the lookup.
        cache_[key] = Sprite{};
        return {};
    }
    // A thin dark edge so white bands stand apart from a white panel.
    c.Fill([&](float x, float y) { return x < 1 || y < 1 || x > W - 1 || y > H - 1; }, Color{0, 0, 0, 0.35f});
    return Store(key, W, H, c.Bytes());
}

Sprite Pictures::Rounded() {
    // The map compares with std::less<>, so the literal is looked up without building a string.
    if (auto it = cache_.find("rounded"); it != cache_.end()) return it->second;
    const int N = 64;
    const float r = 16;
    Canvas2D c(N, N);
    c.Fill([&](float x, float y) { return InRoundBox(x - N / 2.0f, y - N / 2.0f, N / 2.0f, N / 2.0f, r); }, Color::White());
    // The 20-pixel border is wider than the 16-pixel corner radius, so the round corners lie
    // wholly within it.
    return Store("rounded", N, N, c.Bytes(), Vec4{20, 20, 20, 20});
}

Sprite Pictures::Circle() {
    if (auto it = cache_.find("circle"); it != cache_.end()) return it->second;
    const int N = 64;
    Canvas2D c(N, N);
    // A radius of 31.5 about (32, 32) leaves half a pixel free on each side for the soft edge.
    c.Fill([&](float x, float y) { return (x - 32) * (x - 32) + (y - 32) * (y - 32) <= 31.5f * 31.5f; }, Color::White());
    return Store("circle", N, N, c.Bytes());
}

}  // namespace tb::uidetail

// Mesh primitives, compositions of them, and the model descriptions in assets/models/ (with the shapes only
// they use: lathe, extrude, bevelled box; palette colours; faceted shading).

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "platform/files.h"
#include "platform/render.h"

namespace tb {
namespace {

// Starts at 1, so the first mesh gets id 1. Both Mesh constructors below draw from it, and being
// atomic it lets several threads create meshes without sharing an id.
std::atomic<uint64_t> g_nextMeshId{1};

// Appends a triangle, turning it so that it faces along the normals it was given (outward). Keeps every
// primitive's winding right without reasoning about each loop's direction.
void Tri(Mesh& m, uint32_t a, uint32_t b, uint32_t c) {
    // The cross product follows the order of the corners. For a = (0,0,0), b = (1,0,0), c =
    // (0,1,0) it is (0,0,1); with normals of (0,0,-1) the dot product is negative, so b and c
    // change places.
    Vec3 n = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
    // Only the sign of the dot product counts, so the sum is left unnormalised. The three corners
    // must already have their normals when Tri is called.
    Vec3 want = m.normals[a] + m.normals[b] + m.normals[c];
    if (glm::dot(n, want) < 0.0f) std::swap(b, c);
    m.triangles.insert(m.triangles.end(), {a, b, c});
}

// Pushes to three arrays at once so that one index serves vertices, normals and uv alike. It
// leaves uv2 and colors alone; Hemisphere sizes its uv2 afterwards.
uint32_t Vert(Mesh& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.vertices.push_back(p);
    m.normals.push_back(n);
    m.uv.push_back(uv);
    return static_cast<uint32_t>(m.vertices.size() - 1);
}

// The corners must go round the rim, not zigzag, because the quad is split along the a-c diagonal.
// Either direction will do, since Tri turns each half by itself.
void Quad(Mesh& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Tri(m, a, b, c);
    Tri(m, a, c, d);
}

// A disc cap at height y facing `up` (+1) or down (-1).
void Cap(Mesh& m, float radius, float y, float facing, int seg) {
    Vec3 n{0.0f, facing, 0.0f};
    uint32_t centre = Vert(m, {0.0f, y, 0.0f}, n, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(m.vertices.size());
    // The rim has seg + 1 vertices, the last in the place of the first, so the triangle loop can
    // use first + i + 1 without wrapping. With seg = 4 that is 1 centre, 5 rim vertices and 4
    // triangles.
    for (int i = 0; i <= seg; ++i) {
        float a = 2.0f * math::kPi * i / seg;
        Vert(m, {radius * std::sin(a), y, radius * std::cos(a)}, n, {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
    }
    for (int i = 0; i < seg; ++i) Tri(m, centre, first + i, first + i + 1);
}

// Goes through Mesh's copy constructor, so the finished mesh has an id of its own, different from
// that of the local one it was filled from.
std::shared_ptr<Mesh> Finish(Mesh&& m, const char* name) {
    auto out = std::make_shared<Mesh>(m);
    out->name = name;
    // Comes last because the bounds are taken from the finished vertex list.
    out->RecalculateBounds();
    return out;
}

// A sphere band from polar angle theta0 to theta1 (0 = top), shifted in y by `yShift`.
void SphereBand(Mesh& m, float r, int seg, int rings, float theta0, float theta1, float yShift, float v0, float v1) {
    // The band may be appended to a mesh that already has vertices, as Capsule does with its lower
    // half, so indices count from here.
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    for (int j = 0; j <= rings; ++j) {
        float t = theta0 + (theta1 - theta0) * j / rings;
        // Each ring repeats its first position at the end with u = 1. Without that extra column
        // the last strip would run its texture backwards from nearly 1 to 0.
        for (int i = 0; i <= seg; ++i) {
            float a = 2.0f * math::kPi * i / seg;
            // A point of the unit sphere is its own normal; the position below is that normal
            // times r. Angle 0 points along +z, as in the other round shapes here.
            Vec3 n{std::sin(t) * std::sin(a), std::cos(t), std::sin(t) * std::cos(a)};
            Vert(m, n * r + Vec3{0.0f, yShift, 0.0f}, n, {static_cast<float>(i) / seg, v0 + (v1 - v0) * j / rings});
        }
    }
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < seg; ++i) {
            // A ring holds seg + 1 vertices; a and b lie on ring j, d and c below them on ring j +
            // 1. With seg = 4, j = 1, i = 2 the offsets from base are a = 7, b = 8, c = 13, d =
            // 12.
            uint32_t a = base + j * (seg + 1) + i, b = a + 1, c = a + seg + 2, d = a + seg + 1;
            // Skip the degenerate triangles at the poles.
            if (j == 0 && theta0 == 0.0f) Tri(m, a, c, d);
            else if (j == rings - 1 && theta1 >= math::kPi - 1e-4f) Tri(m, a, b, c);
            else Quad(m, a, b, c, d);
        }
}

// --- shapes only model descriptions use: lathe, extrude, bevelled box ---

float Cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Shoelace formula: positive for a counter-clockwise loop, negative for a clockwise one. The unit
// square (0,0), (1,0), (1,1), (0,1) sums to 0 + 1 + 1 + 0 = 2, so its area is 1.
float SignedArea(const std::vector<Vec2>& p) {
    float s = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) s += Cross2(p[i], p[(i + 1) % p.size()]);
    return 0.5f * s;
}

// Gives 1 when r lies left of the line from p to q, -1 when right, 0 when the three are nearly in
// line. The tolerance is on twice the triangle's area, so it does not scale with the size of the
// shape.
int Orient(Vec2 p, Vec2 q, Vec2 r) {
    float v = Cross2(q - p, r - p);
    return (v > 1e-10f) - (v < -1e-10f);
}

// A bounding-box test is enough only because the caller has found Orient to be 0; for a point off
// the line it would say yes too often. The slack lets an end point that is off by rounding count
// as touching.
bool OnSegment(Vec2 p, Vec2 q, Vec2 r) {  // r collinear with pq
    return r.x <= std::max(p.x, q.x) + 1e-7f && r.x >= std::min(p.x, q.x) - 1e-7f &&
           r.y <= std::max(p.y, q.y) + 1e-7f && r.y >= std::min(p.y, q.y) - 1e-7f;
}

bool SegmentsMeet(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    int o1 = Orient(a, b, c), o2 = Orient(a, b, d), o3 = Orient(c, d, a), o4 = Orient(c, d, b);
    // A true crossing: each segment has its ends strictly on opposite sides of the other.
    if (o1 * o2 < 0 && o3 * o4 < 0) return true;
    // Touching counts as meeting as well. For (0,0)-(2,0) and (1,0)-(1,1), o1 is 0 and (1,0) lies
    // within the first segment, so the answer is yes.
    return (o1 == 0 && OnSegment(a, b, c)) || (o2 == 0 && OnSegment(a, b, d)) || (o3 == 0 && OnSegment(c, d, a)) ||
           (o4 == 0 && OnSegment(c, d, b));
}

// Why a closed loop of points is no outline (empty when it is one): repeated points, a zero area, edges that
// cross or fold back. A caps or lathe built from such a loop would be inside out or have holes.
std::string LoopFault(const std::vector<Vec2>& p) {
    size_t n = p.size();
    // Runs first because later steps rely on edges having a length: Inset, Lathe and Extrude
    // normalise each edge they use. The index wraps, so an outline that ends by repeating its
    // first point is refused with "repeats point 0".
    for (size_t i = 0; i < n; ++i)
        if (glm::length(p[(i + 1) % n] - p[i]) < 1e-6f) return "repeats point " + std::to_string((i + 1) % n);
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = p[i], b = p[(i + 1) % n], c = p[(i + 2) % n];
        // A point in the middle of a straight run is allowed; only a reversal is a fault. For
        // (0,0), (2,0), (1,0) the edges are (2,0) and (-1,0), their dot product is -2, and point 1
        // is reported.
        if (Orient(a, b, c) == 0 && glm::dot(b - a, c - b) < 0.0f)
            return "folds back at point " + std::to_string((i + 1) % n);
        // Starts two edges on, because neighbouring edges share a point and would count as
        // meeting. Each pair is tested once, so the cost grows with the square of the number of
        // points.
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
            if (SegmentsMeet(a, b, p[j], p[(j + 1) % n]))
                return "crosses itself (edges " + std::to_string(i) + " and " + std::to_string(j) + ")";
        }
    }
    if (std::fabs(SignedArea(p)) < 1e-9f) return "encloses no area";
    return {};
}

// Ear clipping of a simple counter-clockwise polygon: n - 2 triangles.
std::vector<std::array<uint32_t, 3>> Triangulate(const std::vector<Vec2>& p) {
    // The corners still left, in outline order. Only this list shrinks; p stays as it is, so the
    // triangles hold indices into p and Extrude can use them for both caps.
    std::vector<uint32_t> idx(p.size());
    for (uint32_t i = 0; i < idx.size(); ++i) idx[i] = i;
    std::vector<std::array<uint32_t, 3>> out;
    // Holds only for a counter-clockwise a, b, c. Points on the border count as inside, so an ear
    // whose cut would run through another corner is refused.
    auto inside = [&](Vec2 q, Vec2 a, Vec2 b, Vec2 c) {
        return Cross2(b - a, q - a) >= -1e-10f && Cross2(c - b, q - b) >= -1e-10f && Cross2(a - c, q - c) >= -1e-10f;
    };
    while (idx.size() > 3) {
        // cut == n means that no ear has been found yet, and it also ends the search loop as soon
        // as one has.
        size_t n = idx.size(), cut = n;
        for (size_t i = 0; i < n && cut == n; ++i) {
            uint32_t a = idx[(i + n - 1) % n], b = idx[i], c = idx[(i + 1) % n];
            if (Cross2(p[b] - p[a], p[c] - p[b]) <= 1e-10f) continue;  // reflex or straight: no ear
            bool ear = true;
            // Corners are compared by position as well as by index: a point lying exactly on a
            // corner of the triangle would pass the border-inclusive test and block a valid ear.
            for (uint32_t k : idx)
                if (k != a && k != b && k != c && p[k] != p[a] && p[k] != p[b] && p[k] != p[c] &&
                    inside(p[k], p[a], p[b], p[c])) {
                    ear = false;
                    break;
                }
            if (ear) cut = i;
        }
        // Only straight runs left: any cut is as good (a sliver of zero area).
        if (cut == n) cut = 0;
        // The cut corner goes out with its two neighbours, which then become neighbours of each
        // other. A square 0, 1, 2, 3 gives {3, 0, 1} first, leaving 1, 2, 3 for the last triangle.
        out.push_back({idx[(cut + n - 1) % n], idx[cut], idx[(cut + 1) % n]});
        // Must follow the push above, which still reads the list by the old positions.
        idx.erase(idx.begin() + static_cast<long>(cut));
    }
    // Needs at least three corners to have come in; BuildPart refuses shorter outlines.
    out.push_back({idx[0], idx[1], idx[2]});
    return out;
}

// The outline moved inwards by `d` along each edge's normal (mitred corners), for the chamfer's inner rim.
// Empty when the chamfer is too wide for the outline: an inset edge turned round or the inset crosses itself.
std::vector<Vec2> Inset(const std::vector<Vec2>& p, float d) {
    size_t n = p.size();
    // One inset point for each outline point, in the same order. Extrude joins outline[i] to
    // cap[i] and depends on this.
    std::vector<Vec2> out(n);
    // The left-hand normal, which points inwards only for a counter-clockwise outline: an edge
    // along (1,0) gives (0,1).
    auto inward = [&](size_t i) {
        Vec2 e = glm::normalize(p[(i + 1) % n] - p[i]);
        return Vec2{-e.y, e.x};
    };
    for (size_t i = 0; i < n; ++i) {
        size_t prev = (i + n - 1) % n;
        Vec2 d0 = p[i] - p[prev], d1 = p[(i + 1) % n] - p[i];
        Vec2 n0 = inward(prev), n1 = inward(i);
        float den = Cross2(d0, d1);
        // Dividing the cross product by both lengths would give the sine of the turn, so this test
        // for "straight" does not depend on how long the edges are. It also keeps den away from
        // zero for the division below.
        if (std::fabs(den) < 1e-6f * glm::length(d0) * glm::length(d1)) {
            out[i] = p[i] + n0 * d;  // straight on: the offset lines coincide
        } else {
            // Slides the offset point along the first edge until it meets the offset line of the
            // next. At corner (2,0) of a square of side 2 with d = 0.5: d0 = (2,0), d1 = (0,2), t
            // = -1 / 4, and the result is (2,0) + (0,0.5) - (0.5,0) = (1.5,0.5).
            float t = Cross2((n1 - n0) * d, d1) / den;
            out[i] = p[i] + n0 * d + d0 * t;
        }
    }
    // Each inset edge must still run the way of its original. A square of side 2 inset by 1
    // shrinks to a point, its edges have no length left, and the empty result tells BuildPart that
    // the bevel is too wide.
    for (size_t i = 0; i < n; ++i)
        if (glm::dot(out[(i + 1) % n] - out[i], p[(i + 1) % n] - p[i]) <= 0.0f) return {};
    // Catches what the edge test cannot: distant parts of the outline that run into each other
    // while their edges keep their direction.
    if (!LoopFault(out).empty() || SignedArea(out) <= 0.0f) return {};
    return out;
}

// A closed loop in the (radius, y) half-plane turned about y. Edges on the axis make nothing; an end of an
// edge on the axis makes a fan instead of a band.
std::shared_ptr<Mesh> Lathe(const std::vector<Vec2>& loop, int seg) {
    Mesh m;
    // The profile may run either way round; its direction only decides which side of an edge is
    // outside.
    bool ccw = SignedArea(loop) > 0.0f;
    size_t n = loop.size();
    auto at = [&](Vec2 p, float a) { return Vec3{p.x * std::sin(a), p.y, p.x * std::cos(a)}; };
    for (size_t e = 0; e < n; ++e) {
        Vec2 a = loop[e], b = loop[(e + 1) % n];
        // An exact comparison works because BuildPart closes open profiles with points whose
        // radius is exactly 0. Such an edge would sweep out no surface.
        if (a.x == 0.0f && b.x == 0.0f) continue;
        Vec2 d = b - a;
        // The inside of a counter-clockwise loop lies to the left of its edges, so outside is to
        // the right. An edge going straight up, d = (0,1), gets (1,0), away from the axis.
        Vec2 out = glm::normalize(ccw ? Vec2{d.y, -d.x} : Vec2{-d.y, d.x});
        auto nrm = [&](float ang) { return Vec3{out.x * std::sin(ang), out.y, out.x * std::cos(ang)}; };
        // The v coordinate is shared out by edge number, not by length: in a loop of four edges,
        // edge 1 covers 0.25 to 0.5 however long it is.
        float v0 = static_cast<float>(e) / n, v1 = static_cast<float>(e + 1) / n;
        if (a.x > 0.0f && b.x > 0.0f) {
            // Each edge makes its own vertices, so corners of the profile stay sharp while the
            // surface is smooth around the axis. The two ends alternate, a at even offsets and b
            // at odd ones, which explains the 2 * i steps below.
            uint32_t base = static_cast<uint32_t>(m.vertices.size());
            for (int i = 0; i <= seg; ++i) {
                float ang = 2.0f * math::kPi * i / seg, u = static_cast<float>(i) / seg;
                Vert(m, at(a, ang), nrm(ang), {u, v0});
                Vert(m, at(b, ang), nrm(ang), {u, v1});
            }
            for (int i = 0; i < seg; ++i) Quad(m, base + 2 * i, base + 2 * i + 2, base + 2 * i + 3, base + 2 * i + 1);
        } else {
            // Exactly one end has a radius here: both on the axis was skipped above, and BuildPart
            // refuses negative radii. The v values are swapped along with the ends.
            Vec2 rim = a.x > 0.0f ? a : b, pole = a.x > 0.0f ? b : a;
            float vr = a.x > 0.0f ? v0 : v1, vp = a.x > 0.0f ? v1 : v0;
            uint32_t ring = static_cast<uint32_t>(m.vertices.size());
            for (int i = 0; i <= seg; ++i) {
                float ang = 2.0f * math::kPi * i / seg;
                Vert(m, at(rim, ang), nrm(ang), {static_cast<float>(i) / seg, vr});
            }
            for (int i = 0; i < seg; ++i) {
                // Each triangle gets its own tip, with the normal of its middle direction. One
                // shared tip could hold only a single normal and would shade the point wrongly on
                // most sides. With seg = 4 the first tip faces 45 degrees.
                float mid = 2.0f * math::kPi * (i + 0.5f) / seg;
                uint32_t tip = Vert(m, at(pole, mid), nrm(mid), {(i + 0.5f) / seg, vp});
                Tri(m, ring + i, ring + i + 1, tip);
            }
        }
    }
    return Finish(std::move(m), "Lathe");
}

// A counter-clockwise outline in xy, from z = -depth/2 to depth/2; with `bevel`, the rims of both caps are
// chamfered by that much (the caps shrink to the inset outline).
std::shared_ptr<Mesh> Extrude(const std::vector<Vec2>& outline, const std::vector<Vec2>& cap, float depth, float bevel) {
    Mesh m;
    size_t n = outline.size();
    // The straight walls stop short of the caps by the bevel. A depth of 0.4 with bevel 0.05 gives
    // h = 0.2 and side = 0.15; without a bevel the two are equal.
    float h = depth * 0.5f, side = h - bevel;
    // One triangulation serves both caps, because Tri turns the triangles of the back cap to match
    // its normals.
    auto tris = Triangulate(cap);
    for (float s : {1.0f, -1.0f}) {
        uint32_t base = static_cast<uint32_t>(m.vertices.size());
        // The caps take their xy position as uv, so their texture runs in model units, not from 0
        // to 1.
        for (Vec2 p : cap) Vert(m, {p.x, p.y, s * h}, {0.0f, 0.0f, s}, p);
        for (auto& t : tris) Tri(m, base + t[0], base + t[1], base + t[2]);
    }
    // Distance walked along the outline so far. Used as u, it keeps the texture in proportion
    // whatever the lengths of the edges.
    float run = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = outline[i], b = outline[(i + 1) % n], d = b - a;
        // The right-hand normal, which faces outwards because BuildPart has made the outline
        // counter-clockwise.
        Vec2 o = glm::normalize(Vec2{d.y, -d.x});
        Vec3 out{o.x, o.y, 0.0f};
        float len = glm::length(d);
        // Four new vertices for each edge, shared with no neighbour, so that the corners of the
        // outline stay hard.
        uint32_t q0 = Vert(m, {a.x, a.y, -side}, out, {run, 0}), q1 = Vert(m, {b.x, b.y, -side}, out, {run + len, 0});
        uint32_t q2 = Vert(m, {b.x, b.y, side}, out, {run + len, 1}), q3 = Vert(m, {a.x, a.y, side}, out, {run, 1});
        Quad(m, q0, q1, q2, q3);
        if (bevel > 0.0f)
            for (float s : {1.0f, -1.0f}) {
                Vec3 A{a.x, a.y, s * side}, B{b.x, b.y, s * side};
                // The cap's edge is parallel to the outline's edge, so these four points lie in
                // one plane and one normal fits the whole strip.
                Vec3 IA{cap[i].x, cap[i].y, s * h}, IB{cap[(i + 1) % n].x, cap[(i + 1) % n].y, s * h};
                Vec3 f = math::Normalized(glm::cross(B - A, IA - A));
                // The cross product's direction depends on which cap is being made, so it is
                // turned to face away from the wall and towards that cap. Tri winds by this
                // normal, so a wrong sign would turn the strip inside out.
                if (glm::dot(f, Vec3{o.x, o.y, s}) < 0.0f) f = -f;
                uint32_t r0 = Vert(m, A, f, {run, 0}), r1 = Vert(m, B, f, {run + len, 0});
                uint32_t r2 = Vert(m, IB, f, {run + len, 1}), r3 = Vert(m, IA, f, {run, 1});
                Quad(m, r0, r1, r2, r3);
            }
        run += len;
    }
    return Finish(std::move(m), "Extrude");
}

// A box whose twelve edges are cut at 45 degrees `bevel` deep: six shrunk faces, twelve edge strips and
// eight corner triangles.
std::shared_ptr<Mesh> BevelBox(Vec3 size, float bevel) {
    Mesh m;
    // Each bevel-box face lies at h on its own axis and reaches only to `in` on the other two. For
    // a unit cube with bevel 0.1 the +x face is at x = 0.5 and covers y and z from -0.4 to 0.4.
    // The bevel must be less than half the smallest side, which BuildPart checks.
    Vec3 h = size * 0.5f, in = h - Vec3{bevel};
    // The point of face (axis a, side s) at the corner given by the signs of the other two axes.
    auto facePoint = [&](int a, float s, Vec3 signs) {
        Vec3 p = in * signs;
        p[a] = s * h[a];
        return p;
    };
    for (int a = 0; a < 3; ++a)
        for (float s : {1.0f, -1.0f}) {
            int u = (a + 1) % 3, v = (a + 2) % 3;
            Vec3 nrm{0.0f};
            nrm[a] = s;
            auto corner = [&](float su, float sv) {
                Vec3 sg{1.0f};
                sg[u] = su;
                sg[v] = sv;
                return facePoint(a, s, sg);
            };
            uint32_t i0 = Vert(m, corner(-1, -1), nrm, {0, 0}), i1 = Vert(m, corner(1, -1), nrm, {1, 0});
            uint32_t i2 = Vert(m, corner(1, 1), nrm, {1, 1}), i3 = Vert(m, corner(-1, 1), nrm, {0, 1});
            Quad(m, i0, i1, i2, i3);
        }
    // Edge strips: between faces (a, sa) and (b, sb), running along the third axis c.
    for (int a = 0; a < 3; ++a) {
        // The pairs (0,1), (1,2), (2,0) name each direction of edge once, and the four sign
        // combinations make 3 * 4 = 12 strips.
        int b = (a + 1) % 3, c = (a + 2) % 3;
        for (float sa : {1.0f, -1.0f})
            for (float sb : {1.0f, -1.0f}) {
                Vec3 nrm{0.0f};
                nrm[a] = sa;
                nrm[b] = sb;
                nrm = math::Normalized(nrm);
                uint32_t q[4];
                int k = 0;
                // Fills q with two points on face a, then two on face b in the opposite order
                // along c, which is the round-the-rim order that Quad needs.
                for (int face : {a, b})
                    for (float sc : {-1.0f, 1.0f}) {
                        Vec3 sg{0.0f};
                        sg[a] = sa;
                        sg[b] = sb;
                        sg[c] = face == a ? sc : -sc;  // walk round the strip, not across it
                        q[k++] = Vert(m, facePoint(face, sg[face], sg), nrm, {sc * 0.5f + 0.5f, face == a ? 0.0f : 1.0f});
                    }
                Quad(m, q[0], q[1], q[2], q[3]);
            }
    }
    for (float sx : {1.0f, -1.0f})
        for (float sy : {1.0f, -1.0f})
            for (float sz : {1.0f, -1.0f}) {
                Vec3 sg{sx, sy, sz};
                Vec3 nrm = math::Normalized(sg);
                // One point from each of the three faces that meet at this corner. They are the
                // same positions that the edge strips end on, so no gap is left.
                uint32_t t0 = Vert(m, facePoint(0, sx, sg), nrm, {0, 0});
                uint32_t t1 = Vert(m, facePoint(1, sy, sg), nrm, {1, 0});
                uint32_t t2 = Vert(m, facePoint(2, sz, sg), nrm, {0, 1});
                Tri(m, t0, t1, t2);
            }
    return Finish(std::move(m), "BevelBox");
}

// Every triangle with its own three corners and its face's normal: the faceted look.
std::shared_ptr<Mesh> Flatten(const Mesh& in) {
    Mesh m;
    // The optional arrays are carried over only when they hold one entry for each vertex;
    // otherwise the result goes without them.
    bool hasUv2 = in.uv2.size() == in.vertices.size(), hasColors = in.colors.size() == in.vertices.size();
    for (size_t t = 0; t + 2 < in.triangles.size(); t += 3) {
        const uint32_t* k = &in.triangles[t];
        // The normal comes from the winding alone, so the input's triangles must already face
        // outwards, as Tri and MeshBuilder::Add see to.
        Vec3 n = glm::cross(in.vertices[k[1]] - in.vertices[k[0]], in.vertices[k[2]] - in.vertices[k[0]]);
        // A sliver has no usable cross product, so its direction is taken from the corner normals.
        if (glm::length(n) < 1e-12f) n = in.normals[k[0]] + in.normals[k[1]] + in.normals[k[2]];
        n = math::Normalized(n);
        for (int c = 0; c < 3; ++c) {
            uint32_t v = k[c];
            m.vertices.push_back(in.vertices[v]);
            m.normals.push_back(n);
            m.uv.push_back(v < in.uv.size() ? in.uv[v] : Vec2{0.0f});
            if (hasUv2) m.uv2.push_back(in.uv2[v]);
            if (hasColors) m.colors.push_back(in.colors[v]);
            // Nothing is shared, so the index list simply counts 0, 1, 2 and so on, and there are
            // as many vertices as indices.
            m.triangles.push_back(static_cast<uint32_t>(m.vertices.size() - 1));
        }
    }
    return Finish(std::move(m), in.name.c_str());
}

// --- model descriptions ---

bool ReadVec3(const nlohmann::json& j, Vec3& out) {
    // On failure `out` may already hold the first numbers; the callers here give up on the part in
    // that case.
    if (!j.is_array() || j.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

// Takes exactly "#" and six digits, in either case. "#ff8000" gives 255, 128, 0, hence about (1,
// 0.502, 0) with alpha 1. `out` is untouched on failure.
bool ReadHex(const std::string& s, Color& out) {
    if (s.size() != 7 || s[0] != '#') return false;
    unsigned v = 0;
    for (size_t i = 1; i < 7; ++i) {
        char ch = s[i];
        int d = (ch >= '0' && ch <= '9') ? ch - '0' : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10 : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
        if (d < 0) return false;
        v = v * 16 + static_cast<unsigned>(d);
    }
    out = {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1.0f};
    return true;
}

// The named colours of assets/palette.json, read once per assets folder (tests point it elsewhere).
struct Palette {
    // The folder these colours came from, compared with the current one to decide whether to read
    // again.
    std::string dir;
    std::map<std::string, Color, std::less<>> colors;
    std::string error;  // set when the file is missing or bad
};

const Palette& GetPalette() {
    static std::mutex mu;
    static Palette palette;
    static bool loaded = false;
    std::lock_guard lock(mu);
    if (loaded && palette.dir == files::AssetsDir()) return palette;
    palette = Palette{files::AssetsDir(), {}, {}};
    // Set before the file is read, so a failure is remembered too: a missing or bad palette is not
    // read again until the assets folder changes.
    loaded = true;
    auto text = files::ReadFile(files::AssetPath("palette.json"));
    if (!text) {
        palette.error = "palette.json: missing";
        return palette;
    }
    // The last argument turns exceptions off; a syntax error gives a discarded value, tested on
    // the next line.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("colors") || !j["colors"].is_object()) {
        palette.error = "palette.json: needs a \"colors\" object";
        return palette;
    }
    for (auto& [name, value] : j["colors"].items()) {
        Color c;
        if (!value.is_string() || !ReadHex(value.get<std::string>(), c)) {
            palette.error = "palette.json: colors." + name + ": must be \"#rrggbb\"";
            // One bad entry rejects the whole palette, so colours are never left in place beside
            // an error.
            palette.colors.clear();
            return palette;
        }
        palette.colors.emplace(name, c);
    }
    return palette;
}

// A colour as [r, g, b(, a)] in 0..1, "#rrggbb", or a palette name. False with `error` set otherwise.
bool ReadColor(const nlohmann::json& j, Color& out, std::string& error) {
    const char* kForms = "\"color\" must be [r, g, b(, a)] in 0..1, \"#rrggbb\" or a palette name";
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // A leading "#" settles that it is a hex colour; when that fails, the string is not tried
        // as a palette name.
        if (!s.empty() && s[0] == '#') {
            if (ReadHex(s, out)) return true;
            error = kForms;
            return false;
        }
        const Palette& p = GetPalette();
        // A broken palette matters only to parts that name a colour from it. Hex and array colours
        // never get this far.
        if (!p.error.empty()) {
            error = "\"color\" \"" + s + "\": " + p.error;
            return false;
        }
        if (auto it = p.colors.find(s); it != p.colors.end()) {
            out = it->second;
            return true;
        }
        error = "\"color\": no colour \"" + s + "\" in palette.json";
        return false;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) {
        error = kForms;
        return false;
    }
    // Alpha stays 1 when the array has only three numbers.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            error = kForms;
            return false;
        }
        c[i] = j[i].get<float>();
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

// Reads a list of [a, b] points.
bool ReadPoints(const nlohmann::json& j, std::vector<Vec2>& out) {
    // Appends to `out`, so the caller should hand in an empty list. The count is left to the
    // caller, since a lathe takes two points and an extrusion needs three.
    if (!j.is_array()) return false;
    for (auto& p : j) {
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) return false;
        out.push_back({p[0].get<float>(), p[1].get<float>()});
    }
    return true;
}

// Leaves `flat` as it was when the value is bad.
bool ReadShading(const nlohmann::json& j, bool& flat) {
    if (!j.is_string() || (j != "flat" && j != "smooth")) return false;
    flat = j == "flat";
    return true;
}

// Set while the coarse version of a model is built (see Mesh::coarse).
thread_local bool t_coarse = false;

// `mu` guards `meshes`, and LoadMesh holds it for its whole run. The transparent std::less<>
// allows lookups by string_view without building a string.
struct ModelCache {
    std::mutex mu;
    std::map<std::string, std::shared_ptr<Mesh>, std::less<>> meshes;
};
// A function-local static is made on first use, with no dependence on the order in which globals
// are set up.
ModelCache& Cache() {
    static ModelCache c;
    return c;
}

// Declared early because the two functions call each other: BuildPart builds an included model
// through BuildModel, which calls BuildPart for its parts.
std::shared_ptr<Mesh> BuildModel(const nlohmann::json& j, const std::string& file, int depth, std::string& error);

// Checks the fields, makes one `piece` in its own space, then adds it to `builder` once for each
// repeat. On failure it returns false with `error` set and has added nothing itself. `flat` comes
// in as the model's default and is a copy, so a part's own "shading" does not affect the parts
// after it.
bool BuildPart(const nlohmann::json& part, const std::string& where, MeshBuilder& builder, int depth, bool flat,
               std::string& error) {
    // A new field must be added here too or it will be refused. "comment" is accepted but not read
    // anywhere below.
    static const char* kKeys[] = {"shape",   "model",  "size",  "radius",  "height", "segments", "rings",
                                  "divisions", "profile", "closed", "polygon", "depth",  "bevel",    "shading",
                                  "position", "rotation", "scale", "color",   "repeat", "comment"};
    if (!part.is_object()) {
        error = where + ": a part must be an object";
        return false;
    }
    for (auto& [k, v] : part.items()) {
        (void)v;
        bool known = false;
        for (auto* key : kKeys) known = known || k == key;
        if (!known) {
            error = where + ": unknown field \"" + k + "\"";
            return false;
        }
    }
    // A missing field gives the default; zero and negative numbers are errors, so radii, heights
    // and depths are positive when they reach the shape functions.
    auto num = [&](const char* key, float def, float& out) {
        if (!part.contains(key)) {
            out = def;
            return true;
        }
        if (!part[key].is_number() || part[key].get<float>() <= 0.0f) {
            error = where + ": \"" + key + "\" must be a positive number";
            return false;
        }
        out = part[key].get<float>();
        return true;
    };
    // Unlike `num`, this accepts zero and negative components, which positions and rotations need.
    auto vec = [&](const char* key, Vec3 def, Vec3& out) {
        out = def;
        if (!part.contains(key)) return true;
        if (!ReadVec3(part[key], out)) {
            error = where + ": \"" + key + "\" must be three numbers";
            return false;
        }
        return true;
    };
    // Fields that only mean something to some shapes are refused elsewhere, so a typo'd shape is not silently
    // a box with an ignored profile.
    auto onlyFor = [&](const char* key, std::initializer_list<const char*> shapes, const std::string& shape) {
        if (!part.contains(key)) return true;
        for (auto* s : shapes)
            if (shape == s) return true;
        std::string list;
        for (auto* s : shapes) list += (list.empty() ? "" : " and ") + std::string(s);
        error = where + ": \"" + key + "\" belongs to " + list;
        return false;
    };

    Vec3 pos, rot, scl;
    Color color = Color::White();
    if (!vec("position", Vec3{0.0f}, pos) || !vec("rotation", Vec3{0.0f}, rot) || !vec("scale", Vec3{1.0f}, scl))
        return false;
    if (part.contains("color") && !ReadColor(part["color"], color, error)) {
        error = where + ": " + error;
        return false;
    }
    if (part.contains("shading") && !ReadShading(part["shading"], flat)) {
        error = where + ": \"shading\" must be \"flat\" or \"smooth\"";
        return false;
    }
    float segF = 16, ringsF = 12, divF = 1;
    if (!num("segments", 16, segF) || !num("rings", 12, ringsF) || !num("divisions", 1, divF)) return false;
    // The counts are read as floats and cut to whole numbers, so 8.7 segments become 8. Three
    // sides and two rings are the least that still enclose a solid.
    int seg = std::max(3, static_cast<int>(segF)), rings = std::max(2, static_cast<int>(ringsF));
    int div = std::max(1, static_cast<int>(divF));
    if (t_coarse) {
        // Halves the count but does not go below 5, and never raises it: 16 becomes 8, 6 becomes
        // 5, and 4 stays 4. Rings follow the same pattern with a floor of 3: 12 becomes 6, 4
        // becomes 3.
        seg = std::max(std::min(seg, 5), seg / 2);
        rings = std::max(std::min(rings, 3), rings / 2);
    }

    std::shared_ptr<Mesh> piece;
    if (part.contains("model")) {
        if (!part["model"].is_string()) {
            error = where + ": \"model\" must be a model name";
            return false;
        }
        for (auto* key : {"profile", "closed", "polygon", "depth", "bevel"})
            if (part.contains(key)) {
                error = where + ": \"" + key + "\" belongs to a shape, not a model";
                return false;
            }
        // ParseModel starts at depth 0 and each inclusion adds 1. A description at depth 8 can
        // still include another, which then runs at 9 and may include no more, so a model that
        // includes itself ends with an error instead of endless recursion.
        if (depth > 8) {
            error = where + ": models nest too deeply (a model that includes itself?)";
            return false;
        }
        std::string sub = part["model"].get<std::string>();
        // Reads the file directly instead of calling LoadMesh, which holds the cache's mutex while
        // it parses; a std::mutex cannot be locked twice by one thread. Building afresh also lets
        // the included model follow t_coarse.
        auto text = files::ReadFile(files::AssetPath("models/" + sub + ".json"));
        if (!text) {
            error = where + ": no model \"" + sub + "\"";
            return false;
        }
        auto j = nlohmann::json::parse(*text, nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains("parts") || !j["parts"].is_array()) {
            error = "models/" + sub + ".json: not a model description";
            return false;
        }
        piece = BuildModel(j, "models/" + sub + ".json", depth + 1, error);
        if (!piece) return false;
        piece->name = sub;
        // The included model shades itself; "flat" here facets it whatever it chose.
        if (part.contains("shading") && flat) piece = Flatten(*piece);
    } else {
        if (!part.contains("shape") || !part["shape"].is_string()) {
            error = where + ": needs \"shape\" or \"model\"";
            return false;
        }
        std::string shape = part["shape"].get<std::string>();
        if (!onlyFor("profile", {"lathe"}, shape) || !onlyFor("closed", {"lathe"}, shape) ||
            !onlyFor("polygon", {"extrude"}, shape) || !onlyFor("depth", {"extrude"}, shape) ||
            !onlyFor("bevel", {"box", "extrude"}, shape))
            return false;
        float bevel = 0.0f;
        if (part.contains("bevel")) {
            if (!part["bevel"].is_number() || part["bevel"].get<float>() < 0.0f) {
                error = where + ": \"bevel\" must be a number >= 0";
                return false;
            }
            bevel = part["bevel"].get<float>();
            if (t_coarse) bevel = 0.0f;  // checked against the full model's sizes already
        }
        float r, h;
        if (shape == "box") {
            Vec3 size;
            if (!vec("size", Vec3{1.0f}, size)) return false;
            // At exactly half the smallest side the faces would shrink to nothing, so equality is
            // refused as well: a side of 0.2 does not take a bevel of 0.1.
            if (bevel > 0.0f && bevel * 2.0f >= std::min({size.x, size.y, size.z})) {
                error = where + ": \"bevel\" must be less than half the box's smallest side";
                return false;
            }
            piece = bevel > 0.0f ? BevelBox(size, bevel) : MeshBuilder::Box(size);
        } else if (shape == "cylinder" || shape == "cone" || shape == "capsule") {
            // A capsule's height includes its round ends, so its default of 2 with radius 0.5
            // leaves a straight side of length 1.
            if (!num("radius", 0.5f, r) || !num("height", shape == "capsule" ? 2.0f : 1.0f, h)) return false;
            piece = shape == "cylinder" ? MeshBuilder::Cylinder(r, h, seg)
                    : shape == "cone"   ? MeshBuilder::Cone(r, h, seg)
                                        : MeshBuilder::Capsule(r, h, seg);
        } else if (shape == "sphere" || shape == "hemisphere") {
            if (!num("radius", 0.5f, r)) return false;
            piece = shape == "sphere" ? MeshBuilder::Sphere(r, seg, rings) : MeshBuilder::Hemisphere(r, seg, rings);
        } else if (shape == "plane") {
            Vec3 size;
            // Only x and z are used; the y component is read but has no effect.
            if (!vec("size", Vec3{1.0f, 0.0f, 1.0f}, size)) return false;
            piece = MeshBuilder::Plane(size.x, size.z, div, div);
        } else if (shape == "lathe") {
            std::vector<Vec2> loop;
            if (!part.contains("profile") || !ReadPoints(part["profile"], loop) || loop.size() < 2) {
                error = where + ": \"profile\" must be two or more [radius, y] points";
                return false;
            }
            bool closed = false;
            if (part.contains("closed")) {
                if (!part["closed"].is_boolean()) {
                    error = where + ": \"closed\" must be true or false";
                    return false;
                }
                closed = part["closed"].get<bool>();
            }
            // Lathe tells its cases apart by a radius of zero or above zero, so a negative one
            // must be stopped here.
            for (size_t i = 0; i < loop.size(); ++i)
                if (loop[i].x < 0.0f) {
                    error = where + ": \"profile\" point " + std::to_string(i) + " has a negative radius";
                    return false;
                }
            // An open profile is closed through the axis: flat caps where its ends stand off it.
            if (!closed) {
                // Copies, not references, because the push_back calls may move the list's storage.
                Vec2 first = loop.front(), last = loop.back();
                // The last point's partner goes in first, so that the loop keeps running in order.
                // (0.5,0), (0.5,1) becomes (0.5,0), (0.5,1), (0,1), (0,0): a solid cylinder, whose
                // edge along the axis Lathe skips.
                if (last.x > 0.0f) loop.push_back({0.0f, last.y});
                if (first.x > 0.0f) loop.push_back({0.0f, first.y});
            }
            // Catches two points that both lie on the axis, and a closed profile of only two
            // points, before LoopFault, whose tests assume a real loop.
            if (loop.size() < 3) {
                error = where + ": \"profile\" encloses no area";
                return false;
            }
            if (std::string why = LoopFault(loop); !why.empty()) {
                error = where + ": \"profile\" " + why;
                return false;
            }
            piece = Lathe(loop, seg);
        } else if (shape == "extrude") {
            std::vector<Vec2> outline;
            if (!part.contains("polygon") || !ReadPoints(part["polygon"], outline) || outline.size() < 3) {
                error = where + ": \"polygon\" must be three or more [x, y] points";
                return false;
            }
            if (std::string why = LoopFault(outline); !why.empty()) {
                error = where + ": \"polygon\" " + why;
                return false;
            }
            // Triangulate, Inset and Extrude all expect a counter-clockwise outline, so authors
            // may list the points either way round. It must come before Inset, which would
            // otherwise move the edges outwards.
            if (SignedArea(outline) < 0.0f) std::reverse(outline.begin(), outline.end());
            float depthZ;
            if (!num("depth", 0.1f, depthZ)) return false;
            if (bevel * 2.0f >= depthZ && bevel > 0.0f) {
                error = where + ": \"bevel\" must be less than half the \"depth\"";
                return false;
            }
            // Without a bevel the cap is the outline itself and cannot be empty, so an empty cap
            // means that Inset gave up.
            std::vector<Vec2> cap = bevel > 0.0f ? Inset(outline, bevel) : outline;
            if (cap.empty()) {
                error = where + ": \"bevel\" is too wide for the \"polygon\"";
                return false;
            }
            piece = Extrude(outline, cap, depthZ, bevel);
        } else {
            error = where + ": unknown shape \"" + shape +
                    "\" (box, cylinder, cone, sphere, hemisphere, capsule, plane, lathe, extrude)";
            return false;
        }
        // Facets only shapes: an included model has already applied its own shading part by part.
        if (flat) piece = Flatten(*piece);
    }

    int count = 1;
    Vec3 step{0.0f};
    if (part.contains("repeat")) {
        auto& rep = part["repeat"];
        // The first copy counts, so a count of 1 is the same as no "repeat".
        if (!rep.is_object() || !rep.contains("count") || !rep["count"].is_number_integer() ||
            rep["count"].get<int>() < 1 || !rep.contains("step") || !ReadVec3(rep["step"], step)) {
            error = where + ": \"repeat\" must be {\"count\": n >= 1, \"step\": [x, y, z]}";
            return false;
        }
        count = rep["count"].get<int>();
    }
    if (t_coarse && !piece->vertices.empty()) {
        // Nails, lashings and rims: gone from afar.
        Vec3 lo = piece->vertices[0], hi = lo;
        for (const Vec3& v : piece->vertices) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
        // The size of one copy, scaled but not rotated or repeated, so a long row of small pieces
        // still counts as small. The absolute value is needed because a negative scale, which
        // mirrors, would give negative sizes.
        Vec3 size = (hi - lo) * glm::abs(scl);
        // Returns true because leaving the part out is not an error; the rest of the coarse model
        // goes on being built.
        if (std::max({size.x, size.y, size.z}) < Mesh::kCoarseDetail) return true;
    }
    for (int i = 0; i < count; ++i) {
        // Read from right to left: scale, rotate, then move. The step is added to the position, so
        // it is neither rotated nor scaled: step (1,0,0) with count 3 puts the copies at x, x + 1
        // and x + 2.
        Mat4 m = glm::translate(Mat4(1.0f), pos + step * static_cast<float>(i)) * glm::mat4_cast(math::Euler(rot)) *
                 glm::scale(Mat4(1.0f), scl);
        builder.Add(*piece, m, color);
    }
    return true;
}

// A whole description (its "parts" already checked to be a list); `file` names it in errors.
std::shared_ptr<Mesh> BuildModel(const nlohmann::json& j, const std::string& file, int depth, std::string& error) {
    // The default for parts without a "shading" of their own.
    bool flat = false;
    if (j.contains("shading") && !ReadShading(j["shading"], flat)) {
        error = file + ": \"shading\" must be \"flat\" or \"smooth\"";
        return nullptr;
    }
    MeshBuilder b;
    // The first bad part ends the build and the half-filled builder is dropped, so no partial
    // model gets out. The index in the message counts from 0.
    for (size_t i = 0; i < j["parts"].size(); ++i)
        if (!BuildPart(j["parts"][i], file + ": parts[" + std::to_string(i) + "]", b, depth, flat, error))
            return nullptr;
    // The file name is only a first name: BuildPart replaces it with the included model's name,
    // and ParseModel with the "name" field if there is one.
    return b.Build(file);
}

}  // namespace

Mesh::Mesh() : id_(g_nextMeshId++) {}
// A copy is a mesh of its own with a new id. `coarse` is not in the list, so a copy does not take
// over the coarse version.
Mesh::Mesh(const Mesh& o)
    : name(o.name), vertices(o.vertices), normals(o.normals), uv(o.uv), uv2(o.uv2), colors(o.colors),
      triangles(o.triangles), bounds(o.bounds), neverSaved(o.neverSaved), id_(g_nextMeshId++) {}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = {};
        return;
    }
    Vec3 lo = vertices[0], hi = vertices[0];
    for (auto& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    // Stored as centre and full size, not as two corners: lo = (-1,0,0) and hi = (3,2,2) give
    // centre (1,1,1) and size (4,2,2).
    bounds = {(lo + hi) * 0.5f, hi - lo};
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vec3{0.0f});
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        // Left unnormalised on purpose of weighting: its length is twice the triangle's area, so
        // large triangles pull a shared vertex's normal more than small ones.
        Vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) n = math::Normalized(n);
    // Comes after the normals are complete, since this edits an existing mesh in place and its id
    // stays the same.
    MarkChanged();
}

MeshBuilder& MeshBuilder::Add(const Mesh& part, const Mat4& transform, Color color) {
    // The part's indices count from its own first vertex, so they are shifted by what the builder
    // already holds. It must be read before the loop adds vertices.
    uint32_t base = static_cast<uint32_t>(mesh_.vertices.size());
    // The inverse transpose keeps normals at right angles to the surface under uneven scaling.
    // With scale (2,1,1) a normal along (1,1,0) turns to (0.5,1,0), whereas the plain matrix would
    // give (2,1,0).
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(transform)));
    // A negative determinant means that the transform mirrors, which reverses the winding; b and c
    // are swapped below to make up for it.
    bool flip = glm::determinant(glm::mat3(transform)) < 0.0f;
    for (size_t i = 0; i < part.vertices.size(); ++i) {
        mesh_.vertices.push_back(Vec3(transform * Vec4(part.vertices[i], 1.0f)));
        mesh_.normals.push_back(i < part.normals.size() ? math::Normalized(nm * part.normals[i]) : Vec3{0, 1, 0});
        mesh_.uv.push_back(i < part.uv.size() ? part.uv[i] : Vec2{0.0f});
        // Missing values are filled in so that each array stays as long as the vertex list, even
        // when one part has uv2 or colours and another has none. Flatten relies on those equal
        // lengths.
        mesh_.uv2.push_back(i < part.uv2.size() ? part.uv2[i] : Vec2{0.0f});
        // Colours multiply, so tints add up through nested models: a part of grey 0.5 in a model
        // tinted 0.5 ends at 0.25.
        Color c = i < part.colors.size() ? part.colors[i] : Color::White();
        mesh_.colors.push_back({c.r * color.r, c.g * color.g, c.b * color.b, c.a * color.a});
    }
    for (size_t i = 0; i + 2 < part.triangles.size(); i += 3) {
        uint32_t a = part.triangles[i], b = part.triangles[i + 1], c = part.triangles[i + 2];
        if (flip) std::swap(b, c);
        mesh_.triangles.insert(mesh_.triangles.end(), {base + a, base + b, base + c});
    }
    return *this;
}

std::shared_ptr<Mesh> MeshBuilder::Build(std::string name) const {
    // Copies the builder's mesh, so more parts can be added and Build called again without
    // changing a mesh already handed out.
    auto m = std::make_shared<Mesh>(mesh_);
    m->name = std::move(name);
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> MeshBuilder::Box(Vec3 s) {
    Mesh m;
    Vec3 h = s * 0.5f;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (float sign : {1.0f, -1.0f}) {
            // The other two axes follow in cyclic order. Since n has a single nonzero component, n
            // * h is the centre of the face: for size (2,4,6) the +y face is centred at (0,2,0).
            // Each face has its own four vertices, which keeps the edges hard.
            Vec3 n = axes[a] * sign, u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
            Vec3 c = n * h;
            Vec3 du = u * h, dv = v * h;
            uint32_t i0 = Vert(m, c - du - dv, n, {0, 0}), i1 = Vert(m, c + du - dv, n, {1, 0});
            uint32_t i2 = Vert(m, c + du + dv, n, {1, 1}), i3 = Vert(m, c - du + dv, n, {0, 1});
            Quad(m, i0, i1, i2, i3);
        }
    return Finish(std::move(m), "Box");
}

std::shared_ptr<Mesh> MeshBuilder::Cylinder(float r, float height, int seg) {
    Mesh m;
    float y0 = -height * 0.5f, y1 = height * 0.5f;
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    // Bottom and top vertices alternate, so column i starts at base + 2 * i. The caps add rim
    // vertices of their own because their normals point up and down, not outwards.
    for (int i = 0; i <= seg; ++i) {
        float a = 2.0f * math::kPi * i / seg;
        Vec3 n{std::sin(a), 0.0f, std::cos(a)};
        Vert(m, {n.x * r, y0, n.z * r}, n, {static_cast<float>(i) / seg, 0});
        Vert(m, {n.x * r, y1, n.z * r}, n, {static_cast<float>(i) / seg, 1});
    }
    for (int i = 0; i < seg; ++i) Quad(m, base + 2 * i, base + 2 * i + 2, base + 2 * i + 3, base + 2 * i + 1);
    Cap(m, r, y1, 1.0f, seg);
    Cap(m, r, y0, -1.0f, seg);
    return Finish(std::move(m), "Cylinder");
}

std::shared_ptr<Mesh> MeshBuilder::Cone(float r, float height, int seg) {
    Mesh m;
    float y0 = -height * 0.5f, y1 = height * 0.5f;
    // In section the side runs along (-r, height), and (1, r / height) is at right angles to it.
    // With r = 0.5 and height = 1 that is (1, 0.5), and -0.5 * 1 + 1 * 0.5 = 0. The height must
    // not be zero, which BuildPart checks for described models.
    float slope = r / height;
    for (int i = 0; i < seg; ++i) {
        float a0 = 2.0f * math::kPi * i / seg, a1 = 2.0f * math::kPi * (i + 1) / seg, am = (a0 + a1) * 0.5f;
        auto nrm = [&](float a) { return math::Normalized(Vec3{std::sin(a), slope, std::cos(a)}); };
        uint32_t p0 = Vert(m, {r * std::sin(a0), y0, r * std::cos(a0)}, nrm(a0), {0, 0});
        uint32_t p1 = Vert(m, {r * std::sin(a1), y0, r * std::cos(a1)}, nrm(a1), {1, 0});
        // A tip for each triangle, with the normal of its middle angle, for the same reason as in
        // Lathe.
        uint32_t tip = Vert(m, {0.0f, y1, 0.0f}, nrm(am), {0.5f, 1});
        Tri(m, p0, p1, tip);
    }
    Cap(m, r, y0, -1.0f, seg);
    return Finish(std::move(m), "Cone");
}

std::shared_ptr<Mesh> MeshBuilder::Sphere(float r, int seg, int rings) {
    Mesh m;
    SphereBand(m, r, seg, rings, 0.0f, math::kPi, 0.0f, 1.0f, 0.0f);
    return Finish(std::move(m), "Sphere");
}

std::shared_ptr<Mesh> MeshBuilder::Hemisphere(float r, int seg, int rings) {
    Mesh m;
    // Stops at the equator and adds no cap, so the shape is open below.
    SphereBand(m, r, seg, rings, 0.0f, math::kPi * 0.5f, 0.0f, 1.0f, 0.0f);
    m.uv2.resize(m.vertices.size());
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        Vec3 d = m.vertices[i] / r;
        // atan2(x, z) undoes the sin/cos layout of SphereBand and gives -0.5 to 0.5 of a turn; the
        // next line lifts negatives into 0 to 1. A vertex at -x gives -0.25 and so 0.75. The
        // second coordinate is the height as a share of the radius.
        float az = std::atan2(d.x, d.z) / (2.0f * math::kPi);
        m.uv2[i] = {az < 0.0f ? az + 1.0f : az, d.y};
    }
    return Finish(std::move(m), "Hemisphere");
}

std::shared_ptr<Mesh> MeshBuilder::Capsule(float r, float height, int seg) {
    Mesh m;
    // Half the length of the straight side. With r = 0.5 and height = 2 it is 0.5; when the height
    // is less than two radii it is held at 0 and the shape becomes a sphere of radius r.
    float half = std::max(0.0f, height * 0.5f - r);
    int rings = std::max(2, seg / 2);
    // v is shared out from the top: 1 to 0.75 on this cap, 0.75 to 0.25 on the side, 0.25 to 0 on
    // the lower cap, so the texture meets at both joins.
    SphereBand(m, r, seg, rings, 0.0f, math::kPi * 0.5f, half, 1.0f, 0.75f);
    // Side between the two hemispheres.
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    for (int i = 0; i <= seg; ++i) {
        float a = 2.0f * math::kPi * i / seg;
        Vec3 n{std::sin(a), 0.0f, std::cos(a)};
        Vert(m, {n.x * r, -half, n.z * r}, n, {static_cast<float>(i) / seg, 0.25f});
        Vert(m, {n.x * r, half, n.z * r}, n, {static_cast<float>(i) / seg, 0.75f});
    }
    for (int i = 0; i < seg; ++i) Quad(m, base + 2 * i, base + 2 * i + 2, base + 2 * i + 3, base + 2 * i + 1);
    SphereBand(m, r, seg, rings, math::kPi * 0.5f, math::kPi, -half, 0.25f, 0.0f);
    return Finish(std::move(m), "Capsule");
}

std::shared_ptr<Mesh> MeshBuilder::Plane(float sx, float sz, int dx, int dz) {
    Mesh m;
    // Guards the divisions by dx and dz below against zero when the function is called directly.
    dx = std::max(1, dx);
    dz = std::max(1, dz);
    for (int j = 0; j <= dz; ++j)
        for (int i = 0; i <= dx; ++i) {
            float u = static_cast<float>(i) / dx, v = static_cast<float>(j) / dz;
            Vert(m, {(u - 0.5f) * sx, 0.0f, (v - 0.5f) * sz}, {0, 1, 0}, {u, v});
        }
    for (int j = 0; j < dz; ++j)
        for (int i = 0; i < dx; ++i) {
            // Rows hold dx + 1 vertices. With dx = 2, the cell at j = 1, i = 0 has the corners 3,
            // 4, 7, 6. Only the upper side gets triangles.
            uint32_t a = j * (dx + 1) + i;
            Quad(m, a, a + 1, a + dx + 2, a + dx + 1);
        }
    return Finish(std::move(m), "Plane");
}

std::shared_ptr<Mesh> ParseModel(std::string_view json, std::string_view source, std::string& error) {
    std::string src(source);
    auto j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded()) {
        error = src + ": not valid JSON";
        return nullptr;
    }
    // Stricter than the check for included models, which accepts an empty list.
    if (!j.is_object() || !j.contains("parts") || !j["parts"].is_array() || j["parts"].empty()) {
        error = src + ": needs a non-empty \"parts\" list";
        return nullptr;
    }
    auto mesh = BuildModel(j, src, 0, error);
    if (mesh && j.contains("name") && j["name"].is_string()) mesh->name = j["name"].get<std::string>();
    if (mesh && !t_coarse) {
        // The same description is built a second time with the flag set, which BuildPart reads at
        // each level of nesting. It is cleared right after the build, so later models on this
        // thread start at full detail.
        t_coarse = true;
        // The full build has already succeeded, so a failure here only means that there is no
        // coarse version; the caller is not told.
        std::string ignored;
        auto coarse = BuildModel(j, src, 0, ignored);
        t_coarse = false;
        // Kept only where it spares a good part of the triangles.
        if (coarse && !coarse->triangles.empty() && coarse->triangles.size() * 10 < mesh->triangles.size() * 7) {
            // Reached only with less than 70% of the full index count: of 300 indices, 210 is
            // refused and 207 is kept.
            coarse->name = mesh->name;
            mesh->coarse = coarse;
        }
    }
    return mesh;
}

std::shared_ptr<Mesh> LoadMesh(std::string_view name, std::string* error) {
    auto& cache = Cache();
    // Held while the file is read and parsed, so two threads asking for the same name build it
    // once, and requests for other names wait meanwhile.
    std::lock_guard lock(cache.mu);
    // Callers share one mesh per name, so a change made through the returned pointer is seen by
    // the others.
    if (auto it = cache.meshes.find(name); it != cache.meshes.end()) return it->second;
    std::shared_ptr<Mesh> mesh;
    if (name == "Hemisphere_Mesh") {
        mesh = MeshBuilder::Hemisphere(1.0f, 48, 16);
        mesh->name = "Hemisphere_Mesh";
    } else {
        std::string rel = "models/" + std::string(name) + ".json";
        auto text = files::ReadFile(files::AssetPath(rel));
        if (!text) {
            if (error) *error = rel + ": no such model";
            return nullptr;
        }
        std::string err;
        mesh = ParseModel(*text, rel, err);
        if (!mesh) {
            // `error` may be null, so the message is first collected in a local string.
            if (error) *error = err;
            return nullptr;
        }
    }
    // Only successes are stored. A name that failed is tried again on the next call, so a file
    // added later will be found.
    cache.meshes.emplace(std::string(name), mesh);
    return mesh;
}

}  // namespace tb

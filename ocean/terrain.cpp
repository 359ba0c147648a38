#include "ocean/terrain.h"

#include <algorithm>
#include <cmath>

#include "platform/render.h"

namespace tb {
namespace {

// Integer hash to [0, 1): the islands must come out the same on every run and every machine, whatever the
// game's random source was seeded with.
float Hash(uint32_t a, uint32_t b, uint32_t seed) {
    uint32_t h = a * 0x8da6b343u ^ b * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return static_cast<float>(h >> 8) / 16777216.0f;
}

float Smooth(float e0, float e1, float x) {
    float t = math::Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// Value noise on a 1 m lattice scaled by `freq`: small bumps so that the land is not a turned pot.
float Bumps(Vec2 p, float freq, uint32_t seed) {
    Vec2 q = p * freq;
    float fx = std::floor(q.x), fz = std::floor(q.y);
    float tx = q.x - fx, tz = q.y - fz;
    tx = tx * tx * (3 - 2 * tx);
    tz = tz * tz * (3 - 2 * tz);
    auto at = [&](float x, float z) {
        return Hash(static_cast<uint32_t>(static_cast<int32_t>(x) + 4096), static_cast<uint32_t>(static_cast<int32_t>(z) + 4096), seed);
    };
    float a = at(fx, fz), b = at(fx + 1, fz), c = at(fx, fz + 1), d = at(fx + 1, fz + 1);
    return (a + (b - a) * tx + (c - a) * tz + (a - b - c + d) * tx * tz) * 2.0f - 1.0f;
}

// Where a ray from the centre leaves one lobe (the centre is inside it).
float LobeExit(const IslandLobe& l, Vec2 dir) {
    float b = glm::dot(l.at, dir);
    float c = glm::dot(l.at, l.at) - l.radius * l.radius;
    return b + std::sqrt(std::max(b * b - c, 0.0f));
}

float Dome(float dist, float radius) {
    float t = dist / radius;
    if (t >= 1.0f) return 0.0f;
    float u = 1.0f - t * t;
    return u * u;
}

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a;
    float len2 = glm::dot(ab, ab);
    float t = len2 > 0.0f ? math::Clamp01(glm::dot(p - a, ab) / len2) : 0.0f;
    return glm::length(p - (a + ab * t));
}

// Below the waterline the ground keeps falling at the beach's own slope, so the shore has no crease.
constexpr float kUnderwaterSlope = 0.3f;

}  // namespace

Color TerrainColor(float height, float normalY, float jitter, float islandHeight, const TerrainLook& look) {
    if (height < -0.05f) return look.seabed;
    if (height < look.wetLine) return look.wetSand;
    if (normalY < look.rockSlope || height > look.rockLine * islandHeight) return jitter > 0.0f ? look.rock : look.rockDark;
    if (height < look.grassLine + jitter * look.grassJitter) return look.sand;
    return jitter > 0.35f ? look.grassDry : look.grass;
}

float CoastDistance(const IslandShape& shape, float angle) {
    Vec2 dir{std::cos(angle), std::sin(angle)};
    float r = 0.0f;
    for (const IslandLobe& l : shape.lobes) r = std::max(r, LobeExit(l, dir));
    // A few harmonics with seeded phases: periodic in the angle, so the coast closes on itself.
    static constexpr int kHarmonics[] = {2, 3, 5, 7, 11};
    static constexpr float kWeights[] = {1.0f, 0.7f, 0.45f, 0.3f, 0.15f};
    float n = 0.0f, total = 0.0f;
    for (int i = 0; i < 5; ++i) {
        float phase = Hash(static_cast<uint32_t>(i), 17u, shape.seed) * 2.0f * math::kPi;
        n += kWeights[i] * std::sin(static_cast<float>(kHarmonics[i]) * angle + phase);
        total += kWeights[i];
    }
    return r * (1.0f + shape.coastNoise * n / total);
}

float TerrainHeight(const IslandShape& shape, Vec2 p) {
    float r = glm::length(p);
    float coast = CoastDistance(shape, std::atan2(p.y, p.x));
    float d = r / coast;
    if (d >= 1.0f) return -(r - coast) * kUnderwaterSlope;
    // The beach rises fastest at the water and levels off inland.
    float s = math::Clamp01((1.0f - d) / shape.beachWidth);
    float shore = shape.beachHeight * (0.5f * s + 0.5f * (1.0f - (1.0f - s) * (1.0f - s)));
    float inland = Smooth(1.0f - shape.beachWidth * 0.6f, 1.0f - shape.beachWidth - 0.12f, d);
    if (inland <= 0.0f) return shore;
    float hills = 0.0f;
    for (const IslandHill& h : shape.hills) hills = std::max(hills, h.height * Dome(glm::length(p - h.at), h.radius));
    for (const IslandRidge& g : shape.ridges)
        hills = std::max(hills, g.height * Dome(SegmentDistance(p, g.from, g.to), g.width));
    float rise = shape.height - shape.beachHeight;
    return shore + inland * (rise * hills + 0.35f * Bumps(p, 0.11f, shape.seed));
}

TerrainGeometry BuildTerrainGeometry(const IslandShape& shape, float skirtDepth) {
    // Rings as shares of the coast's distance: fine over the beach, where the colours change and the player
    // walks out of the water, coarse inland and under the sea. Inner rings have fewer segments.
    struct Ring {
        float t;
        int div;  // segments = shape.segments / div
    };
    static constexpr Ring kRings[] = {{0.16f, 4}, {0.32f, 2}, {0.47f, 2}, {0.61f, 1}, {0.72f, 1}, {0.81f, 1},
                                      {0.875f, 1}, {0.925f, 1}, {0.96f, 1}, {0.984f, 1}, {1.0f, 1}, {1.05f, 1}, {1.14f, 1},
                                      {1.3f, 1}};
    int coastRing = 0;
    while (kRings[coastRing].t < 1.0f) ++coastRing;
    const int segs = std::max(16, shape.segments / 4 * 4);

    TerrainGeometry g;
    g.vertices.push_back({0.0f, TerrainHeight(shape, {0.0f, 0.0f}), 0.0f});
    std::vector<uint32_t> first;  // index of each ring's first vertex
    std::vector<int> counts;
    const int ringCount = static_cast<int>(std::size(kRings));
    for (int r = 0; r <= ringCount; ++r) {
        const bool skirt = r == ringCount;
        const Ring& ring = kRings[skirt ? ringCount - 1 : r];
        const int n = segs / ring.div;
        first.push_back(static_cast<uint32_t>(g.vertices.size()));
        counts.push_back(n);
        for (int i = 0; i < n; ++i) {
            if (skirt) {
                Vec3 v = g.vertices[first[ringCount - 1] + static_cast<uint32_t>(i)];
                g.vertices.push_back({v.x, -skirtDepth, v.z});
                continue;
            }
            // A little irregularity in every corner, so the facets do not line up like a turned bowl; the
            // coast ring keeps its distance so that the waterline is the ring itself.
            const uint32_t ri = static_cast<uint32_t>(r);
            float a = 2.0f * math::kPi * (static_cast<float>(i) + (Hash(ri, static_cast<uint32_t>(i), shape.seed) - 0.5f) * 0.5f) / n;
            float t = ring.t;
            if (r != coastRing) t += (Hash(ri + 100u, static_cast<uint32_t>(i), shape.seed) - 0.5f) * 0.02f;
            float dist = t * CoastDistance(shape, a);
            Vec2 p{std::cos(a) * dist, std::sin(a) * dist};
            float h = r == coastRing ? 0.0f : TerrainHeight(shape, p);
            g.vertices.push_back({p.x, h, p.y});
        }
    }

    auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        const Vec3 &va = g.vertices[a], &vb = g.vertices[b], &vc = g.vertices[c];
        Vec3 n = glm::cross(vb - va, vc - va);
        // Ground faces up; the skirt's walls face out to sea.
        Vec3 mid = (va + vb + vc) / 3.0f;
        float facing = std::fabs(n.y) > 1e-4f * glm::length(n) ? n.y : n.x * mid.x + n.z * mid.z;
        if (facing < 0.0f) std::swap(b, c);
        g.triangles.insert(g.triangles.end(), {a, b, c});
    };
    auto at = [&](int r, int i) { return first[static_cast<size_t>(r)] + static_cast<uint32_t>(i % counts[static_cast<size_t>(r)]); };
    for (int i = 0; i < counts[0]; ++i) tri(0, at(0, i), at(0, i + 1));
    for (int r = 0; r < ringCount; ++r) {
        const int n = counts[static_cast<size_t>(r)];
        if (counts[static_cast<size_t>(r) + 1] == n) {
            for (int i = 0; i < n; ++i) {
                tri(at(r, i), at(r + 1, i), at(r + 1, i + 1));
                tri(at(r, i), at(r + 1, i + 1), at(r, i + 1));
            }
        } else {  // twice as many outside: three faces per inner segment
            for (int i = 0; i < n; ++i) {
                tri(at(r, i), at(r + 1, 2 * i), at(r + 1, 2 * i + 1));
                tri(at(r, i), at(r + 1, 2 * i + 1), at(r, i + 1));
                tri(at(r, i + 1), at(r + 1, 2 * i + 1), at(r + 1, 2 * i + 2));
            }
        }
    }
    return g;
}

std::shared_ptr<Mesh> BuildTerrainMesh(const TerrainGeometry& g, const IslandShape& shape, const TerrainLook& look) {
    auto m = std::make_shared<Mesh>();
    m->name = "Terrain";
    const size_t n = g.triangles.size();
    m->vertices.reserve(n);
    m->normals.reserve(n);
    m->colors.reserve(n);
    for (size_t t = 0; t < n; t += 3) {
        const Vec3 &a = g.vertices[g.triangles[t]], &b = g.vertices[g.triangles[t + 1]], &c = g.vertices[g.triangles[t + 2]];
        Vec3 normal = math::Normalized(glm::cross(b - a, c - a));
        const uint32_t face = static_cast<uint32_t>(t / 3);
        // Borders follow a slow noise over the ground with a little of each face's own: ragged, but in
        // patches rather than a chequerboard.
        const Vec3 mid = (a + b + c) / 3.0f;
        float jitter = math::Clamp(Bumps({mid.x, mid.z}, 0.16f, shape.seed + 7u) * 1.3f + (Hash(face, 3u, shape.seed) - 0.5f) * 0.5f,
                                   -1.0f, 1.0f);
        Color col = TerrainColor(mid.y, normal.y, jitter, shape.height, look);
        // Each face a shade lighter or darker: painted, not printed.
        float shade = 0.95f + 0.1f * Hash(face, 5u, shape.seed);
        col = Color{col.r * shade, col.g * shade, col.b * shade, 1.0f};
        for (const Vec3* v : {&a, &b, &c}) {
            m->triangles.push_back(static_cast<uint32_t>(m->vertices.size()));
            m->vertices.push_back(*v);
            m->normals.push_back(normal);
            m->colors.push_back(col);
        }
    }
    m->RecalculateBounds();
    return m;
}

}  // namespace tb

#pragma once
// An island's ground: a height field over a coastline (a union of round lobes roughened by a seeded noise),
// rising from the sea over a beach to hills and ridges, meshed on rings that follow the coast so that the
// waterline is one ring and the triangle count stays small. The same triangles feed the drawn mesh (flat
// shaded, coloured wet sand, sand, grass and rock by height and slope), the collider and the navigation mesh.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.h"

namespace tb {

class Mesh;

/// A round part of the coastline, offset from the island's centre (which must lie inside it).
struct IslandLobe {
    Vec2 at{0.0f};
    float radius = 20.0f;
};

/// A dome; `height` is a fraction of the island's rise above its beach.
struct IslandHill {
    Vec2 at{0.0f};
    float radius = 8.0f;
    float height = 1.0f;
};

/// A long hill between two points.
struct IslandRidge {
    Vec2 from{0.0f}, to{0.0f};
    float width = 5.0f;
    float height = 1.0f;
};

/// Everything that decides an island's shape. Offsets are metres from the centre on the sea plane (x, z).
struct IslandShape {
    std::vector<IslandLobe> lobes;
    std::vector<IslandHill> hills;
    std::vector<IslandRidge> ridges;
    /// Top of the highest hill above the sea (metres).
    float height = 8.0f;
    /// Height of the land where the beach ends.
    float beachHeight = 1.3f;
    /// Share of the coast's distance from the centre that is beach.
    float beachWidth = 0.22f;
    /// How far the coastline wanders in and out, as a share of its distance.
    float coastNoise = 0.15f;
    /// Fixed per island, so that the same data always gives the same island.
    uint32_t seed = 1;
    /// Segments around the outer rings.
    int segments = 64;
};

/// The terrain's colours and where each begins.
struct TerrainLook {
    Color seabed{0.76f, 0.64f, 0.42f, 1.0f};
    Color wetSand{0.71f, 0.6f, 0.4f, 1.0f};
    Color sand{0.89f, 0.78f, 0.56f, 1.0f};
    Color grass{0.33f, 0.55f, 0.23f, 1.0f};
    Color grassDry{0.52f, 0.6f, 0.28f, 1.0f};
    Color rock{0.56f, 0.53f, 0.47f, 1.0f};
    Color rockDark{0.4f, 0.37f, 0.33f, 1.0f};
    /// Metres above the sea that stay wet.
    float wetLine = 0.3f;
    /// Where sand gives way to grass (metres), give or take `grassJitter`.
    float grassLine = 1.5f;
    float grassJitter = 0.35f;
    /// Faces whose normal's y is below this are bare rock.
    float rockSlope = 0.74f;
    /// Share of an island's height above which the land is rock.
    float rockLine = 0.86f;
};

/// The colour of a face whose centre stands `height` above the sea with a normal of y `normalY`; `jitter` in
/// [-1, 1] moves the sand line and picks between the two shades so that borders are ragged, not rings.
Color TerrainColor(float height, float normalY, float jitter, float islandHeight, const TerrainLook& look);

/// Distance from the centre to the coast in direction `angle` (radians, from +x towards +z).
float CoastDistance(const IslandShape& shape, float angle);
/// Height of the ground at offset `p` from the centre (below 0 under the sea).
float TerrainHeight(const IslandShape& shape, Vec2 p);

/// Indexed triangles in the island's own frame (centre at the origin), counter-clockwise seen from above.
struct TerrainGeometry {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> triangles;
    int triangleCount() const { return static_cast<int>(triangles.size() / 3); }
};

/// Rings from the centre out past the coast, then a skirt that drops straight to `skirtDepth` below the sea so
/// that no edge of the ground shows through the water.
TerrainGeometry BuildTerrainGeometry(const IslandShape& shape, float skirtDepth = 8.0f);
/// The drawn mesh: every face with its own corners, its normal and its colour.
std::shared_ptr<Mesh> BuildTerrainMesh(const TerrainGeometry& g, const IslandShape& shape, const TerrainLook& look);

}  // namespace tb

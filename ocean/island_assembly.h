#pragma once
// The archipelago from authored data (assets/world/islands.json, format in assets/world/FORMAT.md): each
// island's ground (tag "Island", layer 13, drawn, solid), rocks and bushes, the named places that other
// subsystems fill (chests, the old-key door, the gate, the quest giver, the portal, palm positions), the
// object tagged "Map" with the animals' spawn points, the trigger tagged "QIsland" round the quest island,
// and the navigation mesh baked from the islands (cached in the data folder by the geometry's hash).

#include <iosfwd>
#include <string>
#include <vector>

#include "core/math.h"
#include "ocean/terrain.h"

namespace tb {

class Scene;
struct NavMeshGeometry;
struct NavMeshBuildStats;

/// One authored thing on an island. `kind` decides what is built: "chest" (model, lid, solid, tagged),
/// "door" (model, solid, tag "Door" unless given), "gate" (model, solid, with "<name>Broken" hidden beside
/// it), "palisade" (a wall of logs from `at` to `to`), "portal" (the object tagged "Evil" with the island
/// portal as its inactive child 0, 3 m along its facing), "marker" (an empty object).
struct IslandObject {
    std::string name;
    std::string kind;
    std::string tag;
    Vec2 at{0.0f};
    Vec2 to{0.0f};
    /// Degrees about y; 0 faces +z.
    float facing = 0.0f;
};

struct IslandDef {
    std::string name;
    /// World position of the centre on the sea plane (x, z).
    Vec2 center{0.0f};
    IslandShape shape;
    /// The quest giver's island: a trigger tagged "QIsland" covers it.
    bool quest = false;
    /// Offsets from the centre, as every position below.
    std::vector<Vec2> palms;
    std::vector<IslandObject> objects;
    std::vector<Vec2> bearSpawns, boarSpawns, friendlySpawns, spiderSpawns;
    int rocks = 0;
    int bushes = 0;
};

struct WorldData {
    TerrainLook look;
    std::vector<IslandDef> islands;
};

/// Where the debris current runs: the spawn points (world) and the raft they drift towards. Islands must
/// keep `margin` metres of sea between their shores and every line from a spawn point to the raft.
struct CurrentPath {
    std::vector<Vec3> spawns;
    Vec3 raft{0.0f};
    float margin = 8.0f;
};

/// Parses and checks the data; throws std::runtime_error naming `file` and the entry at fault. Palette names
/// in "terrain.colors" are looked up in assets/palette.json.
WorldData ParseWorldData(const std::string& jsonText, const std::string& file, const CurrentPath* current = nullptr);
/// Reads assets/world/islands.json (or `path`).
WorldData LoadWorldData(const CurrentPath* current = nullptr);
WorldData LoadWorldData(const std::string& path, const CurrentPath* current);

/// Farthest the coast reaches from the centre (metres).
float CoastReach(const IslandShape& shape);

/// Builds "Islands" with one child per island and "Map" (tag "Map"), and bakes the navigation mesh when the
/// scene has a navigation system. Call after BuildWorld.
void BuildIslands(Scene& scene, const WorldData& data);
/// The walkable ground above the beach's wet line and the solid things standing on it, in world space.
NavMeshGeometry IslandNavGeometry(const WorldData& data);
/// Hands the islands to the scene's navigation system (bake, or the cached bake). Nothing without one.
NavMeshBuildStats BakeIslandNavMesh(Scene& scene, const WorldData& data);

/// The "dump world" lines: each island (name, centre, size, top), the Map's spawn points, the placeholders.
void DumpWorld(Scene& scene, std::ostream& out);

}  // namespace tb

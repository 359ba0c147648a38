#pragma once
// The debris of the sea: the kinds registered as templates under "FloatItems/" + name and the spawner that
// releases them upstream of the raft, all from authored data (assets/ocean/debris.json, spawner.json).

#include <string>
#include <vector>

#include "core/math.h"

namespace tb {

class Scene;
class GameObject;

/// One kind of floating debris as authored.
struct DebrisKind {
    std::string name;   // template name: "FloatItems/" + name
    std::string tag;    // what the pickup trigger goes by ("Wood", "Box", ...)
    std::string model;  // model description under assets/models/
    int layer = 0;
    /// Box collider (full size, centre) unless `sphereRadius` > 0.
    Vec3 boxSize{1.0f};
    Vec3 boxCenter{0.0f};
    float sphereRadius = 0.0f;
    float mass = 1.0f;        // kg
    float density = 500.0f;   // kg/m³
    float speed = 0.0f;       // m/s with the current
    float lifeTime = 120.0f;  // s
    int slicesPerAxis = 2;
    int voxelsLimit = 16;
    float drag = 0.0f;  // linear, per second: the water's resistance beyond the buoyancy damping
    float angularDrag = 0.05f;
    float grain = 0.0f;  // wood grain of the material, 0 = none
};

/// The spawner's authored values.
struct SpawnerConfig {
    float spawnTimer = 25.0f;
    /// Kind names in spawn-index order (index 6 and 8 matter: 8 waits for 80 hours, 6 stands in).
    std::vector<std::string> items;
    /// Offsets from the raft (the object named "Raft"; the origin without one).
    std::vector<Vec3> spawnpoints;
};

/// Reads and checks the kinds; throws std::runtime_error naming the file and the entry.
std::vector<DebrisKind> LoadDebrisKinds(const std::string& path);
/// Reads and checks the spawner; every item must be one of `kinds`. Throws like LoadDebrisKinds.
SpawnerConfig LoadSpawnerConfig(const std::string& path, const std::vector<DebrisKind>& kinds);

/// Registers one template "FloatItems/" + kind.name: model, collider, rigid body and Float. Returns it.
GameObject* RegisterDebrisTemplate(Scene& scene, const DebrisKind& kind);

/// Both files, checked against each other.
struct DebrisData {
    std::vector<DebrisKind> kinds;
    SpawnerConfig spawner;
};
/// Reads assets/ocean/debris.json and spawner.json (or the given files); throws like LoadDebrisKinds.
DebrisData LoadDebrisData();
DebrisData LoadDebrisData(const std::string& kindsPath, const std::string& spawnerPath);

/// Registers every debris template and creates "FloatItemSpawner" with its spawn points ("DebrisSpawn i",
/// placed relative to "Raft"). Resets the class-wide hook speed. Call after BuildWorld.
void BuildDebris(Scene& scene, const DebrisData& data);
/// Reads the shipped data and builds it.
void BuildDebris(Scene& scene);
/// The same from other files (tests, previews).
void BuildDebris(Scene& scene, const std::string& kindsPath, const std::string& spawnerPath);

}  // namespace tb

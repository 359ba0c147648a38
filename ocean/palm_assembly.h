#pragma once
// Palms as authored (assets/ocean/palms.json): the tree templates "Prefabs/PalmTreeNew" and its three numbered
// saplings, the hanging coconut, the axe's chip decal and splinters, the blood burst, the palm positions on the
// islands, and the tree in every palm stand.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/math.h"

namespace tb {

class GameObject;
class Inventory;
class Scene;

/// One trunk shape: its model, and where and how steeply its crown sits.
struct PalmVariant {
    std::string trunk;  // model under assets/models/
    std::string trunkFar;  // the trunk drawn from beyond the crown's far distance (empty: none)
    Vec3 top{0.0f, 4.0f, 0.0f};
    float tilt = 0.0f;  // degrees the crown leans forwards (+z)
};

struct PalmData {
    float treeSpeed = 1.0f;
    float coconutTimer = 10.0f;
    float coconutSpawnRange = 0.3f;
    /// Fallen coconuts a tree leaves lying before it grows another.
    int fallenCoconuts = 3;
    /// Scale of the tree a spawner plants and of the tree a new palm stand comes with.
    float saplingScale = 0.1f;
    std::string crown = "palm_crown";
    /// The crown as drawn from beyond `crownFarDistance` metres (empty: the crown at every distance); the
    /// variants' far trunks are swapped in there too.
    std::string crownFar = "palm_crown_far";
    float crownFarDistance = 60.0f;
    std::string breakEnd = "palm_break";  // the torn foot of a felled trunk
    /// [0] is the spawner's tree, [1..3] the saplings "Prefabs/PalmTreeNew1".."3".
    std::vector<PalmVariant> variants;
    // The felled trunk as debris.
    float mass = 90.0f, density = 450.0f, speed = 0.5f, lifeTime = 120.0f;
    float chipsTime = 0.9f, bloodTime = 0.8f;
    /// Palm positions on the islands (may be empty).
    std::vector<Vec3> islands;
};

/// Layer of standing palms; the axe's ray looks only at it.
constexpr int kPalmLayer = 18;
/// Static friction that marks a collider as wood for the chip decal.
constexpr float kWoodFriction = 0.55f;

/// Reads and checks the file; throws std::runtime_error naming the file and the entry.
PalmData LoadPalmData(const std::string& path);
PalmData LoadPalmData();
/// Every model the data names loads; faults go to `errors` as "models/NAME.json: message".
std::vector<std::string> CheckPalmModels(const PalmData& data);

/// Registers the templates. Call before BuildPalmSpots.
void RegisterPalmTemplates(Scene& scene, const PalmData& data);
/// One palm position at `at` with its spawner. A position whose store key holds growth gets its tree now, so
/// that the tree (not the spawner, which plants only on empty positions) restores it.
GameObject* BuildPalmSpot(Scene& scene, const Vec3& at, const std::string& name);
/// The island positions of the data.
void BuildPalmSpots(Scene& scene, const PalmData& data);
/// Puts a sapling into the "Prefabs/PalmStand" template; false (with one log line) when there is none.
bool AddPalmToStand(Scene& scene, const PalmData& data);
/// Gives the inventory its chip decal, splinters and blood.
void LinkPalmEffects(Scene& scene, Inventory& inventory);

/// "palm POSITION growth G coconut hanging|none strokes N [felled]" for every tree, after a count line.
void DumpPalms(const Scene& scene, std::ostream& out);

}  // namespace tb

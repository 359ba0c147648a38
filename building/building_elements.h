#pragma once
// The building elements as authored in assets/building/elements.json (see assets/building/FORMAT.md), and the
// templates made from them: the placed structure "Prefabs/<name>" and its preview "Previews/<name>".

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "building/building.h"
#include "core/math.h"

namespace tb {

class ContentErrors;
class Scene;
struct CollisionMesh;

/// A box in the tile frame: full size, centre and Euler turn (degrees), metres.
struct TileBox {
    Vec3 size{1.0f};
    Vec3 center{0.0f};
    Vec3 rotation{0.0f};
};

struct ElementDesc {
    std::string name;
    std::string model;  // assets/models/<model>.json
    ObjectSorts sort = ObjectSorts::normal;
    int layer = kStructureLayer;  // of the placed structure's colliders
    std::vector<TileBox> colliders;
    TileBox main;     // the preview's volume that must be clear
    TileBox support;  // the preview's probe for what carries it
};

struct BuildingElements {
    std::vector<ElementDesc> list;
};

/// Reads the elements from JSON text. Every fault goes to `errors`, naming `file` and the element; nothing is
/// returned when there was one. With `checkModels`, each model must load.
std::optional<BuildingElements> ParseBuildingElements(std::string_view json, const std::string& file,
                                                      ContentErrors& errors, bool checkModels = true);
/// Reads assets/building/elements.json.
std::optional<BuildingElements> LoadBuildingElements(ContentErrors& errors);

/// The sort's name in the file ("foundation"), or null for a value out of range.
const char* SortName(ObjectSorts sort);

/// A tile-frame box as a convex hull in the lattice frame (the tile frame turned 45 degrees about y).
std::shared_ptr<const CollisionMesh> LatticeHull(const TileBox& box);

/// The preview materials "Materials/PreviewGreen" and "Materials/PreviewRed": see-through, unlit.
void RegisterPreviewMaterials();

/// Registers the structure and preview templates of every element and returns the element list in order.
std::vector<buildingObjects> BuildElementTemplates(Scene& scene, const BuildingElements& elements);

}  // namespace tb

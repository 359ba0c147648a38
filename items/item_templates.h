#pragma once
// Builds the item template objects from the catalogue: one interface object per id, registered under
// "Items/" + its counter key, with its icon, its count label (first child) and its DragHandler.

#include <vector>

#include "core/ref.h"

namespace tb {

class GameObject;
class ItemCatalogue;
class Scene;
class UiSystem;

/// Templates by id. With `ui` each copy draws its icon when it first comes to life; without, items are plain
/// colour squares.
std::vector<Ref<GameObject>> BuildItemTemplates(Scene& scene, const ItemCatalogue& catalogue, UiSystem* ui);

}  // namespace tb

#pragma once
// The crafting window's contents: three tabs of scrolling recipe lists, the entry and cost-icon templates and the
// recipes handed to the Crafting component that builds the entries.

#include <vector>

namespace tb {
class Scene;
class GameObject;
class ItemCatalogue;
class Crafting;
struct CraftItem;

void BuildCraftingWindow(Scene& scene, const ItemCatalogue& catalogue, std::vector<CraftItem> recipes, GameObject* window,
                         Crafting& crafting);
}  // namespace tb

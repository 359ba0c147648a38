#pragma once
// The crafting window's contents: three tabs of scrolling recipe lists, the entry and cost-icon templates and the
// recipe list from assets/building/recipes.json, handed to the Crafting component that builds the entries.

namespace tb {
class Scene;
class GameObject;
class ItemCatalogue;
class Crafting;

void BuildCraftingWindow(Scene& scene, const ItemCatalogue& catalogue, GameObject* window, Crafting& crafting);
}  // namespace tb

#pragma once
// The crafting window's contents, wired to the Crafting component: the three tabs over their scrolling recipe
// lists, the entry and cost-icon templates the component copies (all built from assets/ui/crafting.json), and
// the recipes with their pictures.

#include <vector>

#include "platform/ui/layout.h"

namespace tb {
class ItemCatalogue;
class Crafting;
class Inventory;
struct CraftItem;

/// The window's named components ("ResourceUpdate" on a cost icon's count).
ui::LayoutComponents CraftingWindowComponents();
/// What the window's buttons do; the tabs switch the lists of `window`. All may be null when a file is only
/// checked.
ui::LayoutActions CraftingWindowActions(Inventory* inventory, Crafting* crafting, const ui::BuiltLayout* window);

/// Hands the built window's lists and templates, and the recipes with their pictures, to `crafting`.
void SetUpCraftingWindow(const ui::BuiltLayout& window, const ItemCatalogue& catalogue, std::vector<CraftItem> recipes,
                         Crafting& crafting, UiSystem* ui);
}  // namespace tb

#pragma once
// The action buttons of the tools in hand (axe, spear, crowbar, rifle, knife, unlocker, binoculars), each with
// the tool's picture, their hints above the hotbar, and the binoculars' view.

#include <optional>

#include "platform/ui/layout.h"

namespace tb {

class ContentErrors;
class ItemCatalogue;
class Scene;

struct ToolsLayout {
    ui::LayoutDocument doc;
};

std::optional<ToolsLayout> LoadToolsLayout(ContentErrors& errors);

/// Builds the buttons into the HUD and points the inventory's button fields at them. Needs the inventory and the
/// tool hint (built by the hook); call before the hands, which hold some models while a button shows.
void BuildToolButtons(Scene& scene, const ToolsLayout& layout, const ItemCatalogue* catalogue);

}  // namespace tb

/*
 * Connects a built crafting layout to the Crafting component. The layout takes its named
 * components and button actions from the first two functions, and SetUpCraftingWindow then hands
 * over templates, list contents, recipes and pictures. Crafting reads these in Start, so the
 * hand-over has to come first.
 */
#include "building/crafting_window.h"

#include "building/crafting.h"
#include "core/scene.h"
#include "items/icon_image.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "items/resource_update.h"
#include "platform/ui.h"

namespace tb {
namespace {

// Indexed by the tab number passed to `show`. The tabs switch these lists, while entries go into
// the "Content" child of each.
const char* const kLists[] = {"Canvas/Panels/CraftsPanel/ComponentsList", "Canvas/Panels/CraftsPanel/ToolsList",
                              "Canvas/Panels/CraftsPanel/UpgradesList"};

}  // namespace

ui::LayoutComponents CraftingWindowComponents() {
    ui::LayoutComponents c;
    c.Add("ResourceUpdate", [](ui::ComponentParams&) -> ui::ComponentAdder {
        return [](GameObject& o) { o.AddComponent<ResourceUpdate>(); };
    });
    return c;
}

ui::LayoutActions CraftingWindowActions(Inventory* inventory, Crafting* crafting, const ui::BuiltLayout* window) {
    // A tab shows its list alone; the counts are read afresh, as the player may have picked things up.
    GameObject* lists[3] = {};
    // Without a window all three stay null, and `show` skips them.
    for (int t = 0; window && t < 3; ++t) lists[t] = window->Find(kLists[t]);
    auto show = [crafting, lists](int t) {
        for (int k = 0; k < 3; ++k)
            if (lists[k]) lists[k]->SetActive(k == t);
        crafting->UpdateResourcesCount();
    };
    ui::LayoutActions a;
    a.Add("ShowComponents", [show] { show(0); });
    a.Add("ShowTools", [show] { show(1); });
    a.Add("ShowUpgrades", [show] { show(2); });
    a.Add("CloseCrafts", [inventory] { inventory->CloseCrafts(); });
    a.Add("HookCraft", [crafting] { crafting->HookCraft(); });
    return a;
}

// Recipes arrive by value, so flags change on a private copy. One whose item is not in the
// catalogue is hidden, not erased, which keeps the indexes of the others.
void SetUpCraftingWindow(const ui::BuiltLayout& window, const ItemCatalogue& catalogue, std::vector<CraftItem> recipes,
                         Crafting& crafting, UiSystem* ui) {
    // Pictures drawn when an entry first shows (most tabs are never opened in a session).
    for (auto& r : recipes)
        if (const ItemInfo* info = catalogue.ById(r.inventoryID); !info) r.includeToCrafts = false;
    crafting.componentEntryTemplate = window.Template("UI/CraftEntryComponent");
    crafting.toolEntryTemplate = window.Template("UI/CraftEntryTool");
    crafting.costIconTemplate = window.Template("UI/CostIcon");
    crafting.componentsPanel = window.Find(std::string(kLists[0]) + "/Content");
    crafting.toolsPanel = window.Find(std::string(kLists[1]) + "/Content");
    crafting.upgradesPanel = window.Find(std::string(kLists[2]) + "/Content");
    // An unknown name still adds an empty sprite to hold its place in cost order. Without a UI
    // system nothing is added, and BuildPanel leaves the cost images as they are.
    if (ui)
        for (const char* key : {"Leaves", "Ropes", "Metal", "Wood", "BigWood", "PalmBob", "Antenna", "AnimalSkin"})
            crafting.resourceSprites.push_back(catalogue.ByName(key) ? ui->Icon(ItemIconDesc(*catalogue.ByName(key), 34)) : Sprite{});
    // `recipes` is moved from here on, so the loop below reads crafting.crafts.
    crafting.crafts = std::move(recipes);
    crafting.itemIcons.clear();
    for (const auto& r : crafting.crafts) {
        const ItemInfo* info = catalogue.ById(r.inventoryID);
        // One description per recipe, empty if need be, as BuildPanel looks them up by recipe
        // index.
        crafting.itemIcons.push_back(info ? ItemIconDesc(*info, 72) : IconDesc{});
    }
}

}  // namespace tb

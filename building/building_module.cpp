// Building: the recipes and the crafting window, and the crafting component on the GameController.

#include <optional>
#include <vector>

#include "building/crafting.h"
#include "building/crafting_window.h"
#include "core/game_module.h"
#include "core/scene.h"
#include "items/icon_image.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "items/slot.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "quests/game_layouts.h"

namespace tb {
namespace {

struct Recipes {
    std::vector<CraftItem> list;
};

struct CraftingLayout {
    ui::LayoutDocument window;
};

void BuildCrafting(Scene& scene, const ItemCatalogue& catalogue, const Recipes& recipes, const ui::LayoutDocument& layout) {
    Inventory* inventory = Inventory::OfScene(scene);
    if (!scene.Find("Canvas/Panels") || !inventory) return;

    // The window: the hammer opens it, the cross closes it.
    ui::BuiltLayout window = BuildGameLayout(scene, layout, CraftingWindowComponents());
    auto* crafting = inventory->gameObject().AddComponent<Crafting>();
    // A crafted item may land on any hotbar position but the hammer's, or in the grid, as a pickup may.
    std::vector<Slot*> hotbar = inventory->HotbarSlots();
    for (size_t i = 1; i < hotbar.size(); ++i) crafting->slots.emplace_back(hotbar[i]);
    for (Slot* s : inventory->GridSlots()) crafting->slots.emplace_back(s);
    SetUpCraftingWindow(window, catalogue, recipes.list, *crafting, scene.GetSystem<UiSystem>());
    inventory->craftsPanel = window.Find("Canvas/Panels/CraftsPanel");
    // The free hook shows the hook itself, the cross is a picture too.
    if (auto* ui = scene.GetSystem<UiSystem>())
        if (GameObject* close = window.Find("Canvas/Panels/CraftsPanel/CloseCrafts"))
            if (Sprite pic = InterfacePicture(*ui, "Close", IconDesc::Shape::Circle, Color{0.25f, 0.3f, 0.36f, 1}, 96))
                close->GetComponent<Image>()->sprite = pic;
    if (auto* ui = scene.GetSystem<UiSystem>())
        if (const ItemInfo* hook = catalogue.ByName("Hook"))
            if (GameObject* icon = window.Find("Canvas/Panels/CraftsPanel/HookCraft/Icon"))
                icon->GetComponent<Image>()->sprite = ui->Icon(ItemIconDesc(*hook, 64));
    BindGameLayout(window, CraftingWindowActions(inventory, crafting, &window));
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(building) {
    GameModule m{"building"};
    m.after = {"items"};
    m.load = [](ContentContext& c) {
        if (auto r = c.errors.Load("building/recipes.json", [] {
                return std::optional(Recipes{Crafting::LoadRecipes(files::AssetPath("building/recipes.json"))});
            }))
            c.content.Put(std::move(*r));
        if (auto window = LoadGameLayout("ui/crafting.json", CraftingWindowComponents(),
                                         CraftingWindowActions(nullptr, nullptr, nullptr), c.errors))
            c.content.Put(CraftingLayout{std::move(*window)});
    };
    m.build = [](Scene& s, const Content& c) {
        const auto* catalogue = c.Get<ItemCatalogue>();
        const auto* recipes = c.Get<Recipes>();
        const auto* layout = c.Get<CraftingLayout>();
        if (catalogue && recipes && layout) BuildCrafting(s, *catalogue, *recipes, layout->window);
    };
    return m;
}

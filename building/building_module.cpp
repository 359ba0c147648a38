// Building: the recipes and the crafting window, and the crafting component on the GameController.

#include <optional>
#include <vector>

#include "building/crafting.h"
#include "building/crafting_window.h"
#include "core/game_module.h"
#include "core/scene.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "items/slot.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "quests/ui_labels.h"

namespace tb {
namespace {

struct Recipes {
    std::vector<CraftItem> list;
};

void BuildCrafting(Scene& scene, const ItemCatalogue& catalogue, const Recipes& recipes) {
    auto* ui = scene.GetSystem<UiSystem>();
    Sprite rounded = ui ? ui->RoundedSprite() : Sprite{};
    GameObject* panels = scene.Find("Canvas/Panels");
    Inventory* inventory = nullptr;
    for (Inventory* inv : scene.FindObjectsOfType<Inventory>(true))
        if (inv->gameObject().name() == "GameController") inventory = inv;
    if (!panels || !inventory) return;

    // The window: the hammer opens it, the cross closes it.
    Image* crafts = ui::CreateImage(panels, "CraftsPanel", Color{0.06f, 0.1f, 0.15f, 0.88f}, rounded);
    ui::Rect(crafts->gameObject()).Place({0.5f, 0.55f}, {0, 0}, {860, 540});
    Text* craftsTitle = LocalizedLabel(&crafts->gameObject(), "Title", "Crafts", 34, TextAnchor::MiddleCenter);
    ui::Rect(craftsTitle->gameObject()).Place({0.5f, 1}, {0, -14}, {400, 50});
    IconDesc closeIcon{IconDesc::Shape::Circle, Color::White(), Color{0.25f, 0.3f, 0.36f, 1}, "X"};
    Button* closeCrafts = IconButton(scene, &crafts->gameObject(), "CloseCrafts", closeIcon);
    ui::Rect(closeCrafts->gameObject()).Place({1, 1}, {-14, -14}, {56, 56});
    crafts->gameObject().SetActive(false);

    auto* crafting = inventory->gameObject().AddComponent<Crafting>();
    // A crafted item may land on any hotbar position but the hammer's, or in the grid, as a pickup may.
    std::vector<Slot*> hotbar = inventory->HotbarSlots();
    for (size_t i = 1; i < hotbar.size(); ++i) crafting->slots.emplace_back(hotbar[i]);
    for (Slot* s : inventory->GridSlots()) crafting->slots.emplace_back(s);
    BuildCraftingWindow(scene, catalogue, recipes.list, &crafts->gameObject(), *crafting);
    inventory->craftsPanel = &crafts->gameObject();
    closeCrafts->onClick.AddListener([inventory] { inventory->CloseCrafts(); });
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
    };
    m.build = [](Scene& s, const Content& c) {
        const auto* catalogue = c.Get<ItemCatalogue>();
        const auto* recipes = c.Get<Recipes>();
        if (catalogue && recipes) BuildCrafting(s, *catalogue, *recipes);
    };
    return m;
}

// Items: the catalogue and its templates, the hotbar, the inventory window with the bin, the object
// "GameController" with the inventory, the desktop shortcuts and the pickup trigger on the player.

#include <optional>
#include <ostream>

#include "core/game_module.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "items/desktop_controls.h"
#include "items/drag_handler.h"
#include "items/inventory.h"
#include "items/item_abserb.h"
#include "items/item_catalogue.h"
#include "items/item_templates.h"
#include "items/slot.h"
#include "items/trash.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "quests/ui_labels.h"

namespace tb {
namespace {

constexpr int kHotbarSize = 8;
constexpr int kGridColumns = 6;
constexpr int kGridRows = 4;

Slot* MakeSlot(GameObject* parent, const std::string& name, Sprite rounded) {
    Image* img = ui::CreateImage(parent, name, Color{1, 1, 1, 0.35f}, rounded);
    img->GetComponent<RectTransform>()->SetSizeDelta({84, 84});
    auto* s = img->gameObject().AddComponent<Slot>();
    s->empty = Color{0.75f, 0.85f, 0.95f, 0.22f};
    s->full = Color{0.95f, 0.97f, 1.0f, 0.55f};
    return s;
}

const IconDesc kCloseIcon{IconDesc::Shape::Circle, Color::White(), Color{0.25f, 0.3f, 0.36f, 1}, "X"};

// Hotbar positions, the inventory window and the (still inactive) GameController with its inventory; the
// building module adds the crafting window and the crafting component before everything comes to life.
void BuildInventory(Scene& scene, const ItemCatalogue& catalogue) {
    auto* ui = scene.GetSystem<UiSystem>();
    Sprite rounded = ui ? ui->RoundedSprite() : Sprite{};
    GameObject* hotbar = scene.Find("Canvas/Hotbar");
    GameObject* panels = scene.Find("Canvas/Panels");
    GameObject* buttons = scene.Find("Canvas/ButtonsPanel");
    if (!hotbar || !panels || !buttons) return;

    auto templates = BuildItemTemplates(scene, catalogue, ui);
    for (const auto& item : catalogue.items()) PrefsStore::RememberKeyName(item.name);  // dumps show names
    for (int i = 0; i < kHotbarSize; ++i) MakeSlot(hotbar, "Slot " + std::to_string(i), rounded);

    // The inventory window: a grid of slots, the bin and a close button.
    Image* window = ui::CreateImage(panels, "InventoryPanel", Color{0.06f, 0.1f, 0.15f, 0.88f}, rounded);
    const Vec2 gridSize{kGridColumns * 96.0f - 12, kGridRows * 96.0f - 12};
    // Place() pins an object by the corner (or edge) it is anchored to.
    ui::Rect(window->gameObject()).Place({0.5f, 0.55f}, {0, 0}, {gridSize.x + 48, gridSize.y + 160});
    GameObject* inv = &window->gameObject();
    Text* title = LocalizedLabel(inv, "Title", "Inventory", 34, TextAnchor::MiddleCenter);
    ui::Rect(title->gameObject()).Place({0.5f, 1}, {0, -14}, {400, 50});
    GameObject* grid = ui::CreateObject(scene, "InventoryGrid", inv);
    ui::Rect(*grid).Place({0.5f, 1}, {0, -76}, gridSize);
    auto* gl = grid->AddComponent<GridLayout>();
    gl->cellSize = {84, 84};
    gl->spacing = {12, 12};
    gl->columns = kGridColumns;
    for (int i = 0; i < kGridColumns * kGridRows; ++i) MakeSlot(grid, "Cell " + std::to_string(i), rounded);
    IconDesc binIcon{IconDesc::Shape::Rounded, Color{1, 0.92f, 0.9f, 1}, Color{0.62f, 0.16f, 0.14f, 1}, "Bin"};
    Button* bin = IconButton(scene, inv, "Trash", binIcon);
    ui::Rect(bin->gameObject()).Place({1, 0}, {-24, 12}, {64, 64});
    // Its lid lifts while an item hovers over it.
    Image* lid = ui::CreateImage(&bin->gameObject(), "Lid", Color{0.5f, 0.12f, 0.1f, 1}, rounded);
    ui::Rect(lid->gameObject()).Place({0.5f, 0.5f}, {0, 26}, {70, 12});
    lid->raycastTarget = false;
    auto* lidAnimator = bin->gameObject().AddConfigured<Animator>([](Animator& a) {
        a.motions.push_back({"State", LoadAnimationClip("bin", "LidTilt"), {}});
    });
    bin->gameObject().AddConfigured<Trash>([&](Trash& t) { t.trashAnimator = lidAnimator; });
    Button* close = IconButton(scene, inv, "CloseInventory", kCloseIcon);
    ui::Rect(close->gameObject()).Place({1, 1}, {-14, -14}, {56, 56});
    inv->SetActive(false);

    // The object named "GameController" carries the inventory and the crafting component.
    GameObject* gc = scene.CreateObject("GameController", nullptr, false);
    gc->SetTag("GameController");
    auto* inventory = gc->AddComponent<Inventory>();
    inventory->itemPanel = hotbar;
    inventory->slotsPanel = grid;
    inventory->inventoryPanel = inv;
    inventory->buttonsPanel = buttons;
    inventory->statsPanel = scene.Find("Canvas/StatsPanel");
    inventory->itemTemplates = templates;
    close->onClick.AddListener([inventory] { inventory->CloseInventory(); });
}

Inventory* FindInventory(Scene& scene) {
    for (Inventory* inv : scene.FindObjectsOfType<Inventory>(true))
        if (inv->gameObject().name() == "GameController") return inv;
    return nullptr;
}

// The pickup trigger on the player's second child, and the double-barrel offer.
void BuildPickup(Scene& scene, GameObject* craftsWindow) {
    auto* ui = scene.GetSystem<UiSystem>();
    Sprite rounded = ui ? ui->RoundedSprite() : Sprite{};
    GameObject* player = scene.FindWithTag("Player");
    GameObject* panels = scene.Find("Canvas/Panels");
    if (!player || !panels) return;
    Image* offer = ui::CreateImage(panels, "BarrelPanel", Color{0.06f, 0.1f, 0.15f, 0.9f}, rounded);
    ui::Rect(offer->gameObject()).Place({0.5f, 0.5f}, {0, 0}, {520, 220});
    GameObject* op = &offer->gameObject();
    Button* no = CaptionButton(op, "BarrelNo", "No", Color{0.45f, 0.3f, 0.3f, 1}, rounded);
    ui::Rect(no->gameObject()).Place({0, 0}, {40, 30}, {200, 80});
    Button* yes = CaptionButton(op, "BarrelYes", "Yes", Color{0.2f, 0.55f, 0.3f, 1}, rounded);
    ui::Rect(yes->gameObject()).Place({1, 0}, {-40, 30}, {200, 80});
    Text* hint = LocalizedLabel(op, "Hint", "Barrel", 26, TextAnchor::MiddleCenter);
    ui::Rect(hint->gameObject()).Place({0.5f, 1}, {0, -20}, {480, 80});
    op->SetActive(false);

    GameObject* pickup = scene.CreateObject("Pickup", player, false);
    pickup->SetSiblingIndex(1);
    pickup->transform().SetLocalPosition({0, 0.9f, 0});
    auto* trigger = pickup->AddComponent<SphereCollider>(1.1f);
    trigger->SetTrigger(true);
    auto* absorb = pickup->AddConfigured<ItemAbserb>([&](ItemAbserb& a) {
        a.barrelPanel = op;
        a.craftsPanel = craftsWindow;
    });
    pickup->SetActive(true);
    no->onClick.AddListener([absorb] { absorb->DropBarrel(); });
    yes->onClick.AddListener([absorb] { absorb->ShowVideoAd(); });
}

// Everything the other modules hung on the GameController is there now: it comes to life.
void LinkInventory(Scene& scene) {
    Inventory* inventory = FindInventory(scene);
    if (!inventory) return;
    GameObject* hotbar = inventory->itemPanel.get();
    GameObject* buttons = inventory->buttonsPanel.get();
    inventory->gameObject().SetActive(true);
    // Tapping a hotbar position uses its item.
    for (int i = 0; hotbar && i < hotbar->childCount(); ++i) {
        auto* b = hotbar->GetChild(i)->AddComponent<Button>();
        b->onClick.AddListener([inventory, i] { inventory->ItemPanelSelect(i); });
    }
    // The hammer sits at position 0 from the start.
    if (hotbar && inventory->itemTemplates.size() > 1 && inventory->itemTemplates[1])
        scene.Instantiate(*inventory->itemTemplates[1].get(), hotbar->GetChild(0), false);
    inventory->gameObject().AddConfigured<DesktopControls>([&](DesktopControls& d) { d.inventory = inventory; });
    if (buttons) {
        IconDesc bagIcon{IconDesc::Shape::Rounded, Color{1.0f, 0.95f, 0.85f, 1}, Color{0.45f, 0.3f, 0.16f, 1}, "Inv"};
        Button* openInv = IconButton(scene, buttons, "InventoryButton", bagIcon);
        openInv->onClick.AddListener([inventory] { inventory->OpenInventory(); });
    }
    BuildPickup(scene, inventory->craftsPanel.get());
}

void DumpSlots(std::ostream& out, const char* what, const std::vector<Slot*>& slots) {
    for (size_t i = 0; i < slots.size(); ++i) {
        GameObject* item = slots[i]->item();
        if (!item) continue;
        // Items in a hidden panel have not come to life yet, so go by the object's name.
        std::string name = TemplateName(item->name());
        out << what << " " << i << " " << name << " " << PrefsStore::GetInt(name) << "\n";
    }
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(items) {
    GameModule m{"items"};
    m.after = {"feedback", "quests"};
    m.load = [](ContentContext& c) {
        if (auto cat = c.errors.Load("items/items.json", [] { return std::optional(ItemCatalogue::LoadDefault()); }))
            c.content.Put(std::move(*cat));
    };
    m.build = [](Scene& s, const Content& c) {
        if (const auto* catalogue = c.Get<ItemCatalogue>()) BuildInventory(s, *catalogue);
    };
    m.link = [](Scene& s, const Content&) { LinkInventory(s); };
    m.reset = [] {
        DragHandler::ResetStatics();
        ItemAbserb::ResetStatics();
        Inventory::isBuilding = false;
    };
    m.commands = [](ScriptCommands& cmds) {
        cmds.Add("dump items", "dump items", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                std::string& error) {
            Inventory* inv = FindInventory(scene);
            if (!inv) {
                error = "no inventory in this scene";
                return false;
            }
            DumpSlots(out, "hotbar", inv->HotbarSlots());
            DumpSlots(out, "grid", inv->GridSlots());
            return true;
        });
    };
    return m;
}

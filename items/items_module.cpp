// Items: the catalogue and its templates, the hotbar, the inventory window with the bin, the object
// "GameController" with the inventory, the desktop shortcuts and the pickup trigger on the player.

#include <optional>
#include <tuple>
#include <ostream>

#include "core/game_module.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/text.h"
#include "items/desktop_controls.h"
#include "items/drag_handler.h"
#include "items/icon_image.h"
#include "items/grant.h"
#include "items/hook_aim.h"
#include "items/inventory.h"
#include "platform/ui_pointer.h"
#include "items/item_abserb.h"
#include "items/item_catalogue.h"
#include "items/item_templates.h"
#include "items/slot.h"
#include "items/trash.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "quests/game_layouts.h"

namespace tb {
namespace {

// The hotbar's slots, the inventory window and its button; the barrel offer, made in the link step.
struct ItemLayouts {
    ui::LayoutDocument inventory, barrel;
};

ui::LayoutComponents Components() {
    ui::LayoutComponents c;
    AddSlotLayoutComponent(c);
    // The bin; its lid lifts while an item hovers over it.
    c.Add("Trash", [](ui::ComponentParams&) -> ui::ComponentAdder {
        return [](GameObject& o) {
            auto* lid = o.AddConfigured<Animator>([](Animator& a) {
                a.motions.push_back({"State", LoadAnimationClip("bin", "LidTilt"), {}});
            });
            o.AddConfigured<Trash>([&](Trash& t) { t.trashAnimator = lid; });
        };
    });
    return c;
}

// What the inventory's buttons do (the inventory is still inactive while they are made).
ui::LayoutActions InventoryActions(Inventory* inventory) {
    ui::LayoutActions a;
    a.AddIndexed("ItemPanelSelect", [inventory](int i) { inventory->ItemPanelSelect(i); });
    a.Add("OpenInventory", [inventory] { inventory->OpenInventory(); });
    a.Add("CloseInventory", [inventory] { inventory->CloseInventory(); });
    return a;
}

// The barrel offer: keep the mix, or watch a video for double.
ui::LayoutActions BarrelActions(ItemAbserb* absorb) {
    ui::LayoutActions a;
    a.Add("DropBarrel", [absorb] { absorb->DropBarrel(); });
    a.Add("ShowVideoAd", [absorb] { absorb->ShowVideoAd(); });
    return a;
}

// Hotbar positions, the inventory window and the (still inactive) GameController with its inventory; the
// building module adds the crafting window and the crafting component before everything comes to life.
void BuildInventory(Scene& scene, const ItemCatalogue& catalogue, const ui::LayoutDocument& layout) {
    auto* ui = scene.GetSystem<UiSystem>();
    GameObject* hotbar = scene.Find("Canvas/Hotbar");
    GameObject* buttons = scene.Find("Canvas/ButtonsPanel");
    if (!hotbar || !buttons || !scene.Find("Canvas/Panels")) return;

    auto templates = BuildItemTemplates(scene, catalogue, ui);
    for (const auto& item : catalogue.items()) PrefsStore::RememberKeyName(item.name);  // dumps show names
    ui::BuiltLayout built = BuildGameLayout(scene, layout, Components());

    // The object named "GameController" carries the inventory and the crafting component.
    GameObject* gc = scene.CreateObject("GameController", nullptr, false);
    gc->SetTag("GameController");
    auto* inventory = gc->AddComponent<Inventory>();
    inventory->itemPanel = hotbar;
    inventory->slotsPanel = built.Find("Canvas/Panels/InventoryPanel/InventoryGrid");
    inventory->inventoryPanel = built.Find("Canvas/Panels/InventoryPanel");
    inventory->buttonsPanel = buttons;
    inventory->statsPanel = scene.Find("Canvas/StatsPanel");
    inventory->itemTemplates = templates;
    BindGameLayout(built, InventoryActions(inventory));
    // The bag, the bin and the cross are pictures, like the items, not letters.
    if (auto* ui = scene.GetSystem<UiSystem>())
        for (auto [path, name, shape, bg] :
             {std::tuple{"Canvas/ButtonsPanel/InventoryButton", "Inventory", IconDesc::Shape::Rounded, Color{0.45f, 0.3f, 0.16f, 1}},
              std::tuple{"Canvas/Panels/InventoryPanel/Trash", "Bin", IconDesc::Shape::Rounded, Color{0.62f, 0.16f, 0.14f, 1}},
              std::tuple{"Canvas/Panels/InventoryPanel/CloseInventory", "Close", IconDesc::Shape::Circle,
                         Color{0.25f, 0.3f, 0.36f, 1}}})
            if (GameObject* o = built.Find(path))
                if (Sprite pic = InterfacePicture(*ui, name, shape, bg, 96)) o->GetComponent<Image>()->sprite = pic;
}

// The pickup trigger on the player's second child, and the double-barrel offer.
void BuildPickup(Scene& scene, GameObject* craftsWindow, const ui::LayoutDocument& layout) {
    GameObject* player = scene.FindWithTag("Player");
    if (!player || !scene.Find("Canvas/Panels")) return;
    ui::BuiltLayout built = BuildGameLayout(scene, layout, Components());
    GameObject* offer = built.Find("Canvas/Panels/BarrelPanel");

    GameObject* pickup = scene.CreateObject("Pickup", player, false);
    pickup->SetSiblingIndex(1);
    pickup->transform().SetLocalPosition({0, 0.9f, 0});
    auto* trigger = pickup->AddComponent<SphereCollider>(1.1f);
    trigger->SetTrigger(true);
    auto* absorb = pickup->AddConfigured<ItemAbserb>([&](ItemAbserb& a) {
        a.barrelPanel = offer;
        a.craftsPanel = craftsWindow;
    });
    pickup->SetActive(true);
    BindGameLayout(built, BarrelActions(absorb));
}

// Everything the other modules hung on the GameController is there now: it comes to life.
void LinkInventory(Scene& scene, const ItemLayouts& layouts) {
    Inventory* inventory = Inventory::OfScene(scene);
    if (!inventory) return;
    GameObject* hotbar = inventory->itemPanel.get();
    inventory->gameObject().SetActive(true);
    // The hammer sits at position 0 from the start.
    if (hotbar && inventory->itemTemplates.size() > 1 && inventory->itemTemplates[1])
        scene.Instantiate(*inventory->itemTemplates[1].get(), hotbar->GetChild(0), false);
    inventory->gameObject().AddConfigured<DesktopControls>([&](DesktopControls& d) { d.inventory = inventory; });
    BuildPickup(scene, inventory->craftsPanel.get(), layouts.barrel);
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
        if (auto cat = c.errors.Load("items/items.json", [] { return std::optional(ItemCatalogue::LoadDefault()); })) {
            // Every item needs its picture; the drawings are checked against the catalogue's names.
            std::vector<std::string> names;
            for (const auto& item : cat->items()) names.push_back(item.name);
            for (const auto& e : CheckItemIcons(files::AssetPath("items/icons.json"), names))
                c.errors.Add("items/icons.json", "", e);
            c.content.Put(std::move(*cat));
        }
        auto inventory = LoadGameLayout("ui/inventory.json", Components(), InventoryActions(nullptr), c.errors);
        auto barrel = LoadGameLayout("ui/barrel.json", Components(), BarrelActions(nullptr), c.errors);
        if (inventory && barrel) c.content.Put(ItemLayouts{std::move(*inventory), std::move(*barrel)});
    };
    m.build = [](Scene& s, const Content& c) {
        const auto* catalogue = c.Get<ItemCatalogue>();
        const auto* layouts = c.Get<ItemLayouts>();
        if (catalogue && layouts) BuildInventory(s, *catalogue, layouts->inventory);
    };
    m.link = [](Scene& s, const Content& c) {
        if (const auto* layouts = c.Get<ItemLayouts>()) LinkInventory(s, *layouts);
    };
    m.commands = [](ScriptCommands& cmds) {
        AddHookAimCommands(cmds);
        cmds.Add("dump items", "dump items", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                std::string& error) {
            Inventory* inv = Inventory::OfScene(scene);
            if (!inv) {
                error = "no inventory in this scene";
                return false;
            }
            DumpSlots(out, "hotbar", inv->HotbarSlots());
            DumpSlots(out, "grid", inv->GridSlots());
            return true;
        });
        // A bot cannot know which position a pickup took: this taps the hotbar position holding the item.
        cmds.Add("choose", "choose ITEM", [](Scene& scene, const std::vector<std::string>& args, std::ostream&,
                                             std::string& error) {
            Inventory* inv = Inventory::OfScene(scene);
            auto* pointer = scene.GetSystem<UiPointerInjector>();
            if (args.size() != 1) {
                error = "choose ITEM";
                return false;
            }
            if (!inv || !pointer) {
                error = "no hotbar in this scene";
                return false;
            }
            const auto slots = inv->HotbarSlots();
            for (size_t i = 0; i < slots.size(); ++i) {
                GameObject* item = slots[i]->item();
                if (!item || TemplateName(item->name()) != args[0]) continue;
                return pointer->Tap(slots[i]->gameObject(), error);
            }
            error = "no " + args[0] + " in the hotbar";
            return false;
        });
        // For pictures and checks of one thing: hands an item over as a pickup would, feed line included.
        cmds.Add("give", "give ITEM COUNT", [](Scene& scene, const std::vector<std::string>& args, std::ostream&,
                                               std::string& error) {
            Inventory* inv = Inventory::OfScene(scene);
            int n = 0;
            const ItemInfo* info = args.size() == 2 ? ItemCatalogue::Shared().ByName(args[0]) : nullptr;
            if (!inv) {
                error = "no inventory in this scene";
                return false;
            }
            if (!info || !ParseInt(args[1], n) || n < 1) {
                error = args.size() == 2 && !info ? "no item named \"" + args[0] + "\"" : "give ITEM COUNT (1 or more)";
                return false;
            }
            if (!GrantItem(*inv, info->id, info->name, n, info->announce).granted) {
                error = "no room for " + info->name;
                return false;
            }
            return true;
        });
    };
    return m;
}

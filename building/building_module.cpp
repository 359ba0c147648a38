// Building: the recipes and the crafting window, and the crafting component on the GameController; the
// building elements, their templates, the structure save file and the placement on the player.

#include <charconv>
#include <cmath>
#include <optional>
#include <ostream>
#include <vector>

#include "building/build_puff.h"
#include "building/building.h"
#include "building/building_elements.h"
#include "building/crafting.h"
#include "building/crafting_window.h"
#include "building/destroy_craft.h"
#include "building/destroy_objects.h"
#include "building/foundation_hp.h"
#include "building/preview_object.h"
#include "building/save_manager.h"
#include "core/game_module.h"
#include "core/position_text.h"
#include "core/scene.h"
#include "core/text.h"
#include "items/icon_image.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "items/slot.h"
#include "items/tool_hint.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/ui_pointer.h"
#include "platform/ui_scroll.h"
#include "player/first_person_controller.h"
#include "player/look_at.h"
#include "quests/game_layouts.h"

namespace tb {
namespace {

struct Recipes {
    std::vector<CraftItem> list;
};

struct CraftingLayout {
    ui::LayoutDocument window;
};

struct BuildingLayout {
    ui::LayoutDocument doc;
};

ui::LayoutActions BuildingActions(Building* building, Inventory* inventory) {
    ui::LayoutActions a;
    a.Add("Build", [building] { building->Build(); });
    a.Add("ChangeRotation", [building] { building->ChangeRotation(); });
    a.Add("HammerClick", [inventory] { inventory->HammerClick(); });
    return a;
}

// The rotate button's circling arrow and the build button's arrow onto a plank, on the 64-unit canvas.
std::shared_ptr<const IconPicture> RotatePicture() {
    auto p = std::make_shared<IconPicture>();
    IconShape arc;
    arc.kind = IconShape::Kind::Line;
    arc.width = 6;
    for (int a = 40; a <= 300; a += 20) {
        float r = math::kDeg2Rad * static_cast<float>(a);
        arc.points.push_back({32 + 17 * std::sin(r), 32 - 17 * std::cos(r)});
    }
    p->shapes.push_back(arc);
    IconShape head;
    head.points = {{10, 14}, {25, 24}, {9, 30}};
    p->shapes.push_back(head);
    return p;
}

std::shared_ptr<const IconPicture> PlacePicture() {
    auto p = std::make_shared<IconPicture>();
    IconShape plank;
    plank.kind = IconShape::Kind::Rect;
    plank.points = {{32, 48}};
    plank.radii = {20, 5};
    plank.corner = 2;
    plank.colour = Color{0.86f, 0.68f, 0.45f, 1};
    p->shapes.push_back(plank);
    IconShape shaft;
    shaft.kind = IconShape::Kind::Line;
    shaft.width = 7;
    shaft.points = {{32, 10}, {32, 28}};
    p->shapes.push_back(shaft);
    IconShape head;
    head.points = {{20, 26}, {44, 26}, {32, 39}};
    p->shapes.push_back(head);
    return p;
}

void ButtonPicture(UiSystem* ui, GameObject* button, IconDesc d) {
    if (!ui || !button) return;
    if (GameObject* icon = button->FindChild("Icon")) icon->GetComponent<Image>()->sprite = ui->Icon(d);
}

// The placement on the player, its buttons, and the hotbar's way into building mode.
void BuildPlacement(Scene& scene, const BuildingElements& elements, const BuildingLayout* layout,
                    const ItemCatalogue* catalogue) {
    GameObject* player = scene.FindWithTag("Player");
    if (!player) return;
    std::vector<buildingObjects> list;
    for (const ElementDesc& e : elements.list) {
        buildingObjects b;
        b.name = e.name;
        b.structure = scene.LoadTemplate("Prefabs/" + e.name);
        b.preview = scene.LoadTemplate("Previews/" + e.name);
        b.sort = static_cast<int>(e.sort);
        list.push_back(std::move(b));
    }
    GameObject* puff = scene.LoadTemplate("Effects/BuildPuff");
    auto* building = player->AddConfigured<Building>([&](Building& b) {
        b.buildingElements = std::move(list);
        b.buildEffect = puff;
    });
    Inventory* inventory = Inventory::OfScene(scene);
    if (!layout || !inventory || !scene.Find("Canvas/ButtonsPanel")) return;
    ui::BuiltLayout built = BuildGameLayout(scene, layout->doc, {});
    building->buildButton = built.Find("Canvas/ButtonsPanel/BuildButton");
    building->rotateButton = built.Find("Canvas/ButtonsPanel/RotateButton");
    inventory->hammerButton = built.Find("Canvas/ButtonsPanel/HammerButton");
    UiSystem* ui = scene.GetSystem<UiSystem>();
    IconDesc d;
    d.shape = IconDesc::Shape::Circle;
    d.bg = Color{0.2f, 0.5f, 0.3f, 1};
    d.pixels = 96;
    d.picture = PlacePicture();
    ButtonPicture(ui, building->buildButton.get(), d);
    d.bg = Color{0.25f, 0.3f, 0.36f, 1};
    d.picture = RotatePicture();
    ButtonPicture(ui, building->rotateButton.get(), d);
    if (const ItemInfo* hammer = catalogue ? catalogue->ByName("Hammer") : nullptr)
        ButtonPicture(ui, inventory->hammerButton.get(), ItemIconDesc(*hammer, 96));
    if (GameObject* hintObj = scene.Find("Canvas/ToolHint"))
        if (auto* hint = hintObj->GetComponent<ToolHint>()) hint->hints.push_back({inventory->hammerButton, "BuildHint"});
    BindGameLayout(built, BuildingActions(building, inventory));
}

// Numbers as the save file holds them: the shortest text that reads back as the same float.
std::string Shortest(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// What a preview volume touches, for a bot to see why it is red: " (Sea, Floor(Clone))".
std::string Names(const PreviewObject* p) {
    if (!p || p->col.empty()) return {};
    std::string s = " (";
    for (const auto& c : p->col) {
        if (s.size() > 2) s += ", ";
        s += c ? c->gameObject().name() : std::string("gone");
    }
    return s + ")";
}

Building* PlayerBuilding(Scene& scene, std::string& error) {
    GameObject* player = scene.FindWithTag("Player");
    Building* b = player ? player->GetComponent<Building>() : nullptr;
    if (!b) error = "no building on the player in this scene";
    return b;
}

void AddBuildingCommands(ScriptCommands& cmds) {
    // What a bite or a bomb does, for checks and pictures of a damaged raft.
    cmds.Add("damage", "damage X Y Z AMOUNT", [](Scene& scene, const std::vector<std::string>& args, std::ostream& out,
                                                 std::string& error) {
        Vec3 p;
        int amount = 0;
        if (args.size() != 4 || !ParseFloat(args[0], p.x) || !ParseFloat(args[1], p.y) || !ParseFloat(args[2], p.z) ||
            !ParseInt(args[3], amount)) {
            error = "damage X Y Z AMOUNT";
            return false;
        }
        FoundationHP* nearest = nullptr;
        float best = 0.6f * 0.6f;
        for (FoundationHP* hp : scene.FindObjectsOfType<FoundationHP>()) {
            const Vec3 d = hp->transform().position() - p;
            if (float d2 = glm::dot(d, d); d2 < best) {
                best = d2;
                nearest = hp;
            }
        }
        if (!nearest) {
            error = "no structure with hit points within 0.6 of that point";
            return false;
        }
        nearest->SetHP(nearest->HP() - amount);
        out << "damage " << nearest->gameObject().name() << " hp " << nearest->HP() << "\n";
        return true;
    });
    cmds.Add("dump structures", "dump structures", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                      std::string& error) {
        SaveManager* sm = SaveManager::OfScene(scene);
        if (!sm) {
            error = "no structure record in this scene";
            return false;
        }
        out << "structures count " << sm->sv.savedObjects.size() << "\n";
        for (const Info& i : sm->sv.savedObjects) {
            out << "structure " << i.name;
            for (float v : i.pos) out << " " << Shortest(v);
            for (float v : i.rot) out << " " << Shortest(v);
            out << "\n";
        }
        return true;
    });
    cmds.Add("dump building", "dump building", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                  std::string& error) {
        Building* b = PlayerBuilding(scene, error);
        if (!b) return false;
        PreviewObject* p = b->previewObject();
        int n = p ? static_cast<int>(p->col.size()) : 0;
        int c = p && p->childCollider ? static_cast<int>(p->childCollider->col.size()) : 0;
        out << "building mode " << (Building::isBuilding ? "on" : "off") << " element " << b->currentIndex << " "
            << b->currentObject.name << " preview "
            << (b->currentPreview ? PositionText(b->currentPreview->transform().position()) : std::string("none"))
            << " rotation " << FormatFixed(b->currentRotation.y, 0) << " buildable "
            << (p && p->isBuildable ? "yes" : "no") << " main " << n << Names(p) << " support " << c
            << (p ? Names(p->childCollider.get()) : std::string()) << " aim "
            << (b->hit.collider ? b->hit.collider->gameObject().name() + " at " + PositionText(b->hit.point)
                                : std::string("none"))
            << "\n";
        return true;
    });
    cmds.Add("dump placed", "dump placed", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                              std::string& error) {
        // The placed structures standing in the scene, in scene order: copies of the element templates.
        Building* b = PlayerBuilding(scene, error);
        if (!b) return false;
        std::vector<std::string> lines;
        for (GameObject* o : scene.objects()) {
            if (!o || o->destroyed() || o->parent() || !o->activeInHierarchy()) continue;
            for (const buildingObjects& e : b->buildingElements)
                if (o->name() == e.name + "(Clone)") {
                    Vec3 p = o->transform().position();
                    lines.push_back("placed " + e.name + " " + Shortest(p.x) + " " + Shortest(p.y) + " " +
                                    Shortest(p.z) + " " + FormatFixed(o->transform().eulerAngles().y, 0));
                }
        }
        out << "placed count " << lines.size() << "\n";
        for (const auto& l : lines) out << l << "\n";
        return true;
    });
    cmds.Add("look at placed", "look at placed NAME [HEIGHT]", [](Scene& scene, const std::vector<std::string>& args,
                                                                   std::ostream& out, std::string& error) {
        // The nearest standing structure of that name, HEIGHT metres above its base (default 0.5): a bot finds a
        // station another stretch placed as a player finds it, by seeing it.
        Building* b = PlayerBuilding(scene, error);
        if (!b) return false;
        float height = 0.5f;
        if (args.empty() || args.size() > 2 || (args.size() == 2 && !ParseFloat(args[1], height))) {
            error = "look at placed NAME [HEIGHT]";
            return false;
        }
        GameObject* player = scene.FindWithTag("Player");
        const Vec3 from = player ? player->transform().position() : Vec3{0.0f};
        GameObject* best = nullptr;
        for (GameObject* o : scene.objects()) {
            if (!o || o->destroyed() || o->parent() || !o->activeInHierarchy() || o->name() != args[0] + "(Clone)")
                continue;
            if (!best || math::Distance(o->transform().position(), from) < math::Distance(best->transform().position(), from))
                best = o;
        }
        if (!best) {
            error = "no " + args[0] + " standing";
            return false;
        }
        const Vec3 at = best->transform().position() + Vec3{0.0f, height, 0.0f};
        out << "placed " << args[0] << " at " << PositionText(at) << " distance "
            << FormatFixed(math::Distance(at, from), 1) << "\n";
        return LookAtPoint(scene, at, error);
    });
    cmds.Add("craft", "craft RECIPE", [](Scene& scene, const std::vector<std::string>& args, std::ostream&,
                                         std::string& error) {
        // Taps the create button of the recipe's entry in the crafting window, as a player does.
        Inventory* inv = Inventory::OfScene(scene);
        Crafting* crafting = inv ? inv->GetComponent<Crafting>() : nullptr;
        auto* pointer = dynamic_cast<UiPointerInjector*>(scene.GetSystem<UiSystem>());
        if (args.size() != 1 || !crafting || !pointer) {
            error = args.size() != 1 ? "craft RECIPE" : "no crafting window in this scene";
            return false;
        }
        for (int i = 0; i < static_cast<int>(crafting->crafts.size()); ++i) {
            if (crafting->crafts[static_cast<size_t>(i)].name != args[0]) continue;
            auto it = crafting->textUpdate.find(i);
            GameObject* entry = it != crafting->textUpdate.end() && it->second ? it->second->gameObject().parent() : nullptr;
            if (!entry || entry->childCount() < 4) break;
            if (!entry->activeInHierarchy()) {
                error = "the entry of " + args[0] + " is not shown";
                return false;
            }
            // An entry scrolled out of the list is scrolled to, as a player drags the list before tapping. The
            // list's own rectangle would catch a tap on a masked entry: the button must lie inside it.
            GameObject* create = entry->GetChild(3);
            auto* scroll = entry->GetComponentInParent<ScrollRect>();
            auto* view = scroll ? scroll->gameObject().GetComponent<RectTransform>() : nullptr;
            auto* button = create->GetComponent<RectTransform>();
            UiSystem* ui = scene.GetSystem<UiSystem>();
            auto inView = [&] {
                ui->UpdateLayout();
                Vec3 c = button->worldCenter();
                return !view || view->ContainsWorldPoint({c.x, c.y});
            };
            if (!button || inView()) return pointer->Tap(*create, error);
            const float start = scroll->offset();
            for (float off = 0; off <= scroll->maxOffset() + 1; off += 20) {
                scroll->SetOffset(off);
                if (inView()) return pointer->Tap(*create, error);
            }
            scroll->SetOffset(start);
            ui->UpdateLayout();
            error = "the entry of " + args[0] + " does not scroll into the list's view";
            return false;
        }
        if (error.empty()) error = "no crafting entry \"" + args[0] + "\"";
        return false;
    });
    cmds.Add("look at", "look at X Y Z", [](Scene& scene, const std::vector<std::string>& args, std::ostream&,
                                            std::string& error) {
        Vec3 target;
        if (args.size() != 3 || !ParseFloat(args[0], target.x) || !ParseFloat(args[1], target.y) ||
            !ParseFloat(args[2], target.z)) {
            error = "look at X Y Z";
            return false;
        }
        return LookAtPoint(scene, target, error);
    });
}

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

// What lets a placed structure end: floors carry hit points for the shark; every structure can be torn down for
// half of what it cost; a catcher under the sea forgets what falls onto it.
void DressForTheirEnd(Scene& scene, const BuildingElements& elements, const Recipes& recipes) {
    for (const ElementDesc& e : elements.list) {
        GameObject* t = scene.LoadTemplate("Prefabs/" + e.name);
        if (!t) continue;
        if (e.sort == ObjectSorts::foundation) {
            t->SetTag("Foundation");
            t->AddComponent<FoundationHP>();
        } else if (e.name == "FishTrap") {
            t->SetTag("Trap");
            t->AddComponent<FoundationHP>();
        }
        const CraftItem* recipe = nullptr;
        for (const CraftItem& r : recipes.list)
            if (r.prefsTag == e.name) recipe = &r;
        auto* refund = t->AddConfigured<DestroyCraft>([&](DestroyCraft& d) {
            if (!recipe) return;
            d.leaves = recipe->leavesCount / 2;
            d.scrap = recipe->scrapCount / 2;
            d.log = recipe->legCount / 2;
            d.ropes = recipe->ropesCount / 2;
            d.wood = recipe->woodCount / 2;
        });
        refund->SetEnabled(false);  // the delete button turns it on
    }
    // Its own layer, which meets only falling structures.
    GameObject* catcher = scene.CreateObject("StructureCatcher");
    catcher->SetLayer(kCatcherLayer);
    if (PhysicsWorld* world = Physics::World(scene))
        for (int layer = 0; layer < kLayerCount; ++layer) world->IgnoreLayerCollision(kCatcherLayer, layer, layer != 9);
    catcher->transform().SetPosition({0.0f, -12.0f, 0.0f});
    catcher->AddComponent<BoxCollider>(Vec3{6000.0f, 2.0f, 6000.0f})->SetTrigger(true);
    catcher->AddComponent<DestroyObjects>();
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(building) {
    GameModule m{"building"};
    m.after = {"items", "ocean"};  // the tool hint comes with the hook
    m.load = [](ContentContext& c) {
        if (auto r = c.errors.Load("building/recipes.json", [] {
                return std::optional(Recipes{Crafting::LoadRecipes(files::AssetPath("building/recipes.json"))});
            }))
            c.content.Put(std::move(*r));
        if (auto window = LoadGameLayout("ui/crafting.json", CraftingWindowComponents(),
                                         CraftingWindowActions(nullptr, nullptr, nullptr), c.errors))
            c.content.Put(CraftingLayout{std::move(*window)});
        if (auto elements = LoadBuildingElements(c.errors)) {
            // Every structure item of the catalogue selects an element by its place in the list (a catalogue
            // that did not load has its own error).
            if (const auto* catalogue = c.content.Get<ItemCatalogue>())
                for (int id = 0; id < catalogue->size(); ++id)
                    if (int e = catalogue->ElementOf(id); e >= static_cast<int>(elements->list.size()))
                        c.errors.Add("building/elements.json", "",
                                     "item " + catalogue->ById(id)->name + " selects element " + std::to_string(e) +
                                         ", which is not in the list");
            c.content.Put(std::move(*elements));
        }
        if (auto config = LoadStructureSaveConfig(c.errors)) c.content.Put(std::move(*config));
        if (auto layout = LoadGameLayout("ui/building.json", {}, BuildingActions(nullptr, nullptr), c.errors))
            c.content.Put(BuildingLayout{std::move(*layout)});
    };
    m.build = [](Scene& s, const Content& c) {
        const auto* catalogue = c.Get<ItemCatalogue>();
        const auto* recipes = c.Get<Recipes>();
        const auto* layout = c.Get<CraftingLayout>();
        if (catalogue && recipes && layout) BuildCrafting(s, *catalogue, *recipes, layout->window);
        // The templates first, so that every module's link step finds the structures it dresses.
        if (const auto* elements = c.Get<BuildingElements>()) {
            RegisterPreviewMaterials();
            BuildElementTemplates(s, *elements);
            if (recipes) DressForTheirEnd(s, *elements, *recipes);
            BuildPuff::CreateTemplate(s);
        }
    };
    // The placement buttons sit among the tool buttons, which later modules lay out. The structure record goes
    // on the GameController once it is active (it is found by its tag), after the templates it rebuilds from.
    m.link = [](Scene& s, const Content& c) {
        if (const auto* elements = c.Get<BuildingElements>()) BuildPlacement(s, *elements, c.Get<BuildingLayout>(), c.Get<ItemCatalogue>());
        if (const auto* config = c.Get<StructureSaveConfig>()) BuildStructureSave(s, *config);
        // After a tear-down building mode starts again from the first element.
        if (SaveManager* sm = SaveManager::OfScene(s)) {
            if (GameObject* player = s.FindWithTag("Player"))
                if (Building* b = player->GetComponent<Building>()) {
                    Ref<Building> ref = b;
                    sm->onDeleted = [ref] {
                        if (Building* bb = ref.get()) bb->ChangeCurrentBuilding(0);
                    };
                }
        }
    };
    m.commands = AddBuildingCommands;
    return m;
}

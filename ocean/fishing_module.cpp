// Fishing: the rod in the player's hand with its float, line and catch button, and the fish trap on the placed
// trap's template, with the script command that shows both.

#include <iostream>
#include <optional>
#include <ostream>
#include <vector>

#include "core/game_module.h"
#include "core/position_text.h"
#include "core/scene.h"
#include "core/text.h"
#include "ocean/fish_grant.h"
#include "ocean/fish_trap.h"
#include "ocean/fishing_assembly.h"
#include "ocean/fishing_rod.h"
#include "ocean/palm_assembly.h"
#include "items/icon_image.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "items/tool_hint.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "quests/game_layouts.h"

namespace tb {
namespace {

// Gives the parsed layout a type of its own: load puts it into the content under this type and
// link asks for it by the same type.
struct FishingLayout {
    ui::LayoutDocument doc;
};

constexpr const char* kLayoutFile = "ui/fishing.json";
// Where the rod model's tip is, along its length (assets/models/tool_fishing_rod.json).
constexpr Vec3 kRodTip{0.0f, 0.0f, 1.3f};

// Called twice: with null at load, when no rod exists yet, and with the real rod at link. The
// handler tests the pointer on each press, so a scene without a rod still gets a "CatchFish"
// action that does nothing.
ui::LayoutActions FishingActions(FishingRod* rod) {
    ui::LayoutActions a;
    a.Add("CatchFish", [rod] {
        if (rod) rod->CatchFish();
    });
    return a;
}

// Turns the inventory's rod object into a working rod, and returns null when that object or the
// catch button is missing. Both are checked before anything is created, so a refusal leaves the
// scene as it was.
FishingRod* BuildRod(Scene& scene, const ui::BuiltLayout& built) {
    Inventory* inventory = Inventory::OfScene(scene);
    GameObject* rodObject = inventory ? inventory->fishRodObject.get() : nullptr;
    GameObject* button = built.Find("Canvas/ButtonsPanel/FishCatchButton");
    if (!rodObject || !button) {
        std::cerr << "fishing: no rod in hand or no catch button in this scene; the rod does not fish\n";
        return nullptr;
    }
    if (auto* ui = scene.GetSystem<UiSystem>())
        if (const ItemInfo* fish = ItemCatalogue::Shared().ById(kRawFishId))
            if (GameObject* icon = button->FindChild("Icon")) icon->GetComponent<Image>()->sprite = ui->Icon(ItemIconDesc(*fish, 96));
    // A child of the rod, so the point follows the hand; FishingRod::Update reads its position
    // each frame as the near end of the line.
    GameObject* tip = scene.CreateObject("RodTip", rodObject);
    tip->transform().SetLocalPosition(kRodTip);
    auto* line = rodObject->AddComponent<LineRenderer>();
    line->startWidth = 0.004f;
    line->endWidth = 0.003f;
    line->startColor = line->endColor = Color{0.92f, 0.9f, 0.82f, 1.0f};
    // Off until there is something to draw to: FishingRod::Update switches it on while a float or
    // a reeled fish exists.
    line->SetEnabled(false);
    GameObject* floatTpl = FloatTemplate(scene);
    GameObject* catchTpl = CatchTemplate(scene);
    // The player and the animation manager are not set here; FishingRod::Awake looks them up
    // through the "Player" tag.
    auto* rod = rodObject->AddConfigured<FishingRod>([&](FishingRod& r) {
        r.floatPrefab = floatTpl;
        r.catchPrefab = catchTpl;
        r.rodPoint = tip;
        r.fishButton = button;
        r.line = line;
        r.inventory = inventory;
    });
    if (GameObject* hintObj = scene.Find("Canvas/ToolHint"))
        if (auto* hint = hintObj->GetComponent<ToolHint>()) hint->hints.push_back({rodObject, "FishHint"});
    return rod;
}

// The traps' lines of "dump fishing", on their own for "dump traps".
void DumpTraps(Scene& scene, std::ostream& out) {
    auto traps = scene.FindObjectsOfType<FishTrap>();
    out << "traps count " << traps.size() << "\n";
    // A trap 112.5 s into its 225 s reads "filling progress 0.500 fish 0". At 0.98
    // FishTrap::Update sets the value to 1, so a waiting fish reads "full progress 1.000 fish 1".
    for (FishTrap* t : traps)
        out << "trap " << PositionText(t->transform().position()) << " " << t->StateName() << " progress "
            << FormatFixed(t->progressValue, 3) << " fish " << (t->FishShown() ? 1 : 0) << " video "
            << (t->waitingForVideo() ? "showing" : "none") << "\n";
}

// The layout is built first because both halves draw on it: the rod needs its catch button, the
// traps its panel template. The actions are bound only after BuildRod, since they capture the rod
// it returns. A null rod does not stop the traps from being outfitted.
void LinkFishing(Scene& scene, const FishingLayout& layout) {
    ui::BuiltLayout built = BuildGameLayout(scene, layout.doc, {});
    FishingRod* rod = BuildRod(scene, built);
    BindGameLayout(built, FishingActions(rod));
    GameObject* trap = scene.LoadTemplate("Prefabs/FishTrap");
    if (!trap) {
        std::cerr << "fishing: no template \"Prefabs/FishTrap\" yet; placed traps do not fish\n";
        return;
    }
    // The template itself is changed, so traps placed from it carry the zone and the FishTrap
    // component; each then copies the panel for itself in FishTrap::Awake.
    OutfitTrap(scene, *trap, built.Template("Fishing/TrapPanel"));
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(fishing) {
    GameModule m{"fishing"};
    m.after = {"building", "items", "player"};
    m.load = [](ContentContext& c) {
        // The content is stored only if the layout loads. Without it the link step does nothing,
        // for the rod and the traps alike.
        if (auto d = LoadGameLayout(kLayoutFile, {}, FishingActions(nullptr), c.errors)) c.content.Put(FishingLayout{std::move(*d)});
        // Loading the models here turns a bad one into a content error under its file name, and
        // the loop goes on so that one run reports them all.
        for (const char* model : {"fishing_float", "fishing_ripple", "fishing_fish_hooked", "food_fish"}) {
            std::string error;
            if (!LoadMesh(model, &error)) c.errors.Add(std::string("models/") + model + ".json", "", error);
        }
    };
    // The rod in hand comes with the player's hands and the trap's template with the building elements.
    m.link = [](Scene& s, const Content& c) {
        if (const auto* layout = c.Get<FishingLayout>()) LinkFishing(s, *layout);
    };
    m.commands = [](ScriptCommands& cmds) {
        cmds.Add("fishing timer", "fishing timer S", [](Scene& scene, const std::vector<std::string>& args, std::ostream&,
                                                        std::string& error) {
            FishingRod* rod = scene.FindObjectOfType<FishingRod>(true);
            float seconds = 0.0f;
            // Exactly one non-negative number is accepted; anything else answers with the usage
            // text and leaves the rod alone.
            if (args.size() != 1 || !ParseFloat(args[0], seconds) || seconds < 0.0f) {
                error = "fishing timer S";
                return false;
            }
            if (!rod) {
                error = "no fishing rod in this scene";
                return false;
            }
            // Only the clock moves. With a float out, a value from kBiteAt up to kEscapeAt makes
            // the fish bite at the next update, and one past kEscapeAt loses it there. If a cast
            // is still due, Cast sets the clock back to 0.
            rod->timer = seconds;
            return true;
        });
        cmds.Add("dump fishing", "dump fishing", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                    std::string&) {
            FishingRod* rod = scene.FindObjectOfType<FishingRod>(true);
            if (rod) {
                // The float exists only between a cast and its catch, escape or snapped line, so
                // its position is printed as "none" the rest of the time.
                GameObject* f = rod->fl.get();
                out << "rod state " << rod->StateName() << " in hand " << (rod->gameObject().activeInHierarchy() ? "yes" : "no")
                    << " timer " << FormatFixed(rod->timer, 2) << " float "
                    << (f ? PositionText(f->transform().position()) : std::string("none")) << " button "
                    << (rod->fishButton && rod->fishButton->activeSelf() ? "shown" : "hidden") << "\n";
            } else {
                out << "rod none\n";
            }
            DumpTraps(scene, out);
            return true;
        });
        cmds.Add("dump traps", "dump traps", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                std::string&) {
            DumpTraps(scene, out);
            return true;
        });
        // The palms under the other name players know them by: the same lines as "dump palms".
        cmds.Add("dump trees", "dump trees", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                std::string&) {
            DumpPalms(scene, out);
            return true;
        });
    };
    return m;
}

// Fishing: the rod in the player's hand with its float, line and catch button, and the fish trap on the placed
// trap's template, with the script command that shows both.

#include <iostream>
#include <optional>
#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "building/foundation_hp.h"
#include "core/game_module.h"
#include "core/position_text.h"
#include "core/scene.h"
#include "core/text.h"
#include "fishing/fish_grant.h"
#include "fishing/fish_trap.h"
#include "fishing/fishing_rod.h"
#include "items/icon_image.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "items/tool_hint.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "quests/game_layouts.h"

namespace tb {
namespace {

struct FishingLayout {
    ui::LayoutDocument doc;
};

constexpr const char* kLayoutFile = "ui/fishing.json";
constexpr const char* kTrapModel = "structure_fish_trap";
constexpr const char* kFishModel = "food_fish";
// Where the rod model's tip is, along its length (assets/models/tool_fishing_rod.json).
constexpr Vec3 kRodTip{0.0f, 0.0f, 1.3f};
// The thrown hook's layer: the float meets the sea and the raft as the hook does.
constexpr int kFloatLayer = 10;

ui::LayoutActions FishingActions(FishingRod* rod) {
    ui::LayoutActions a;
    a.Add("CatchFish", [rod] {
        if (rod) rod->CatchFish();
    });
    return a;
}

std::shared_ptr<Material> Lit(const char* name) {
    auto m = std::make_shared<Material>(shaders::kLit);
    m->name = name;
    return m;
}

// The float: a light ball on a body that stays upright; a trigger, so that it never shoves the player.
GameObject* FloatTemplate(Scene& scene) {
    GameObject* t = scene.CreateTemplate("Prefabs/FishingFloat", "FishingFloat");
    t->SetLayer(kFloatLayer);
    t->AddComponent<SphereCollider>(0.07f)->SetTrigger(true);
    auto* rb = t->AddComponent<Rigidbody>();
    // A 1 kg float: the cast's impulse of 7 throws it some 4 m out from the raft.
    rb->SetMass(1.0f);
    rb->SetFreezeRotation(true);
    t->AddComponent<Bobber>()->radius = 0.07f;
    GameObject* model = scene.CreateObject("Model", t);
    model->SetLayer(kFloatLayer);
    model->AddComponent<MeshRenderer>(LoadMesh("fishing_float"), Lit("FishingFloat"));
    return t;
}

GameObject* CatchTemplate(Scene& scene) {
    GameObject* t = scene.CreateTemplate("Prefabs/FishOnLine", "FishOnLine");
    t->AddComponent<MeshRenderer>(LoadMesh("fishing_fish_hooked"), Lit("FishOnLine"));
    t->AddComponent<ReeledFish>();
    return t;
}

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
    GameObject* tip = scene.CreateObject("RodTip", rodObject);
    tip->transform().SetLocalPosition(kRodTip);
    auto* line = rodObject->AddComponent<LineRenderer>();
    line->startWidth = 0.004f;
    line->endWidth = 0.003f;
    line->startColor = line->endColor = Color{0.92f, 0.9f, 0.82f, 1.0f};
    line->SetEnabled(false);
    GameObject* floatTpl = FloatTemplate(scene);
    GameObject* catchTpl = CatchTemplate(scene);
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

// Where the trap model's catch stands, taken out of the model so that it shows only while a fish waits.
struct CatchPlace {
    Vec3 position{0.0f}, rotation{0.0f}, scale{1.0f};
};

Vec3 VecOr(const nlohmann::json& p, const char* k, Vec3 def) {
    if (!p.contains(k) || !p[k].is_array() || p[k].size() != 3) return def;
    return {p[k][0].get<float>(), p[k][1].get<float>(), p[k][2].get<float>()};
}

std::shared_ptr<Mesh> EmptyCage(std::optional<CatchPlace>& place) {
    const std::string rel = std::string("models/") + kTrapModel + ".json";
    auto text = files::ReadFile(files::AssetPath(rel));
    if (!text) return nullptr;
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.contains("parts") || !j["parts"].is_array()) return nullptr;
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& p : j["parts"]) {
        if (!place && p.contains("model") && p["model"] == kFishModel) {
            place = CatchPlace{VecOr(p, "position", Vec3{0.0f}), VecOr(p, "rotation", Vec3{0.0f}), VecOr(p, "scale", Vec3{1.0f})};
            continue;
        }
        kept.push_back(p);
    }
    j["parts"] = kept;
    std::string error;
    auto mesh = ParseModel(j.dump(), rel, error);
    if (!mesh) std::cerr << "fishing: " << error << "\n";
    return mesh;
}

// Makes the placed trap's template a fish trap: its tag and hit points for the shark, the catch and the small
// fish in the cage, and the zone that shows its card.
void OutfitTrap(Scene& scene, GameObject& trap, GameObject* panelTemplate) {
    trap.SetTag("Trap");
    if (!trap.GetComponent<FoundationHP>()) trap.AddComponent<FoundationHP>();
    // The building module draws the whole model on "Model", in the tile frame.
    GameObject* body = trap.FindChild("Model");
    if (!body) {
        body = scene.CreateObject("Model", &trap);
        body->transform().SetLocalRotation(math::Euler(0.0f, 45.0f, 0.0f));
        body->AddComponent<MeshRenderer>(LoadMesh(kTrapModel), Lit("Structure"));
    }
    std::optional<CatchPlace> place;
    if (auto cage = EmptyCage(place))
        if (auto* r = body->GetComponent<MeshRenderer>()) r->mesh = cage;
    if (!place) place = CatchPlace{{0.05f, -0.5f, -0.05f}, {0.0f, 70.0f, 10.0f}, {1.4f, 1.4f, 1.4f}};
    auto fishMesh = LoadMesh(kFishModel);
    auto fishMat = Lit("TrapFish");
    GameObject* fish = scene.CreateObject("Fish", body);
    fish->transform().SetLocalPosition(place->position);
    fish->transform().SetLocalRotation(math::Euler(place->rotation));
    fish->transform().SetLocalScale(place->scale);
    fish->AddComponent<MeshRenderer>(fishMesh, fishMat);
    fish->SetActive(false);

    // Two small fish circling inside the cage, nose along their circle.
    GameObject* pivot = scene.CreateObject("Swimmers", body);
    pivot->transform().SetLocalPosition({0.0f, -0.4f, 0.0f});
    std::vector<Ref<GameObject>> swimmers;
    for (int i = 0; i < 2; ++i) {
        GameObject* s = scene.CreateObject("Swimmer", pivot);
        const float side = i == 0 ? 1.0f : -1.0f;
        s->transform().SetLocalPosition({0.17f * side, i * 0.08f, 0.0f});
        s->transform().SetLocalRotation(math::Euler(0.0f, i == 0 ? 0.0f : 180.0f, 0.0f));
        s->transform().SetLocalScale(Vec3{0.55f});
        s->AddComponent<MeshRenderer>(fishMesh, fishMat);
        s->SetActive(false);
        swimmers.emplace_back(s);
    }

    // The zone: a trigger around the trap, on the default layer, which the hit points' ray past a broken
    // foundation does not see.
    GameObject* zone = scene.CreateObject("Zone", &trap);
    zone->SetTag("FishTrap");
    zone->SetLayer(0);
    zone->transform().SetLocalPosition({0.0f, 0.8f, 0.0f});
    zone->AddComponent<BoxCollider>(Vec3{2.4f, 2.2f, 2.4f})->SetTrigger(true);
    scene.CreateObject("Anchor", zone);

    trap.AddConfigured<FishTrap>([&](FishTrap& t) {
        t.fish = fish;
        t.swimmers = std::move(swimmers);
        t.panelTemplate = panelTemplate;
    });
}

void LinkFishing(Scene& scene, const FishingLayout& layout) {
    ui::BuiltLayout built = BuildGameLayout(scene, layout.doc, {});
    FishingRod* rod = BuildRod(scene, built);
    BindGameLayout(built, FishingActions(rod));
    GameObject* trap = scene.LoadTemplate("Prefabs/FishTrap");
    if (!trap) {
        std::cerr << "fishing: no template \"Prefabs/FishTrap\" yet; placed traps do not fish\n";
        return;
    }
    OutfitTrap(scene, *trap, built.Template("Fishing/TrapPanel"));
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(fishing) {
    GameModule m{"fishing"};
    m.after = {"building", "items", "player"};
    m.load = [](ContentContext& c) {
        if (auto d = LoadGameLayout(kLayoutFile, {}, FishingActions(nullptr), c.errors)) c.content.Put(FishingLayout{std::move(*d)});
        for (const char* model : {"fishing_float", "fishing_fish_hooked", kFishModel}) {
            std::string error;
            if (!LoadMesh(model, &error)) c.errors.Add(std::string("models/") + model + ".json", "", error);
        }
    };
    // The rod in hand comes with the player's hands and the trap's template with the building elements.
    m.link = [](Scene& s, const Content& c) {
        if (const auto* layout = c.Get<FishingLayout>()) LinkFishing(s, *layout);
    };
    m.commands = [](ScriptCommands& cmds) {
        cmds.Add("dump fishing", "dump fishing", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                    std::string&) {
            FishingRod* rod = scene.FindObjectOfType<FishingRod>(true);
            if (rod) {
                GameObject* f = rod->fl.get();
                out << "rod state " << rod->StateName() << " in hand " << (rod->gameObject().activeInHierarchy() ? "yes" : "no")
                    << " timer " << FormatFixed(rod->timer, 2) << " float "
                    << (f ? PositionText(f->transform().position()) : std::string("none")) << " button "
                    << (rod->fishButton && rod->fishButton->activeSelf() ? "shown" : "hidden") << "\n";
            } else {
                out << "rod none\n";
            }
            auto traps = scene.FindObjectsOfType<FishTrap>();
            out << "traps count " << traps.size() << "\n";
            for (FishTrap* t : traps)
                out << "trap " << PositionText(t->transform().position()) << " " << t->StateName() << " progress "
                    << FormatFixed(t->progressValue, 3) << " fish " << (t->FishShown() ? 1 : 0) << " video "
                    << (t->waitingForVideo() ? "showing" : "none") << "\n";
            return true;
        });
    };
    return m;
}

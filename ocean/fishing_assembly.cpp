#include "ocean/fishing_assembly.h"

#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "building/foundation_hp.h"
#include "core/scene.h"
#include "ocean/fish_trap.h"
#include "ocean/fishing_rod.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace tb {
namespace {

constexpr const char* kTrapModel = "structure_fish_trap";
constexpr const char* kFishModel = "food_fish";
// The layer the rod's and the bottle's look at the sea passes through: re-choosing the rod while looking at
// the float must still find the water behind it.
constexpr int kFloatLayer = 11;

std::shared_ptr<Material> Lit(const char* name) {
    auto m = std::make_shared<Material>(shaders::kLit);
    m->name = name;
    return m;
}

// The float: a light ball on a body that stays upright; a trigger, so that it never shoves the player.
}  // namespace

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
    // Drawn a size up: at a cast's distance the real size is a speck.
    model->transform().SetLocalScale(Vec3{1.35f});
    GameObject* ripple = scene.CreateObject("Ripple", t);
    ripple->SetLayer(kFloatLayer);
    ripple->AddComponent<MeshRenderer>(LoadMesh("fishing_ripple"), Lit("FishingRipple"));
    ripple->SetActive(false);
    return t;
}

GameObject* CatchTemplate(Scene& scene) {
    GameObject* t = scene.CreateTemplate("Prefabs/FishOnLine", "FishOnLine");
    t->AddComponent<MeshRenderer>(LoadMesh("fishing_fish_hooked"), Lit("FishOnLine"));
    t->AddComponent<ReeledFish>();
    return t;
}

namespace {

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

}  // namespace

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

}  // namespace tb

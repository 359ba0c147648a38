/*
 * Builds the shared templates a cannon needs and assembles the gun's object tree on a placed
 * structure. BuildCannonKit has to run first, because OutfitCannon hands the references in its kit
 * to the Cannon component. The authored model is split into a still base and a turning carriage,
 * with the barrel as a third mesh, and these hang on a Gun, Barrel, Muzzle chain so that moving a
 * parent carries its children along. If one of the meshes is missing, the chain is still made and
 * the model keeps its undivided mesh.
 */
#include "stations/cannon_assembly.h"

#include <iostream>

#include <nlohmann/json.hpp>

#include "core/scene.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "quests/game_layouts.h"
#include "stations/cannon.h"
#include "stations/cannon_smoke.h"
#include "stations/cannonball.h"

namespace tb {
namespace {

constexpr const char* kModel = "structure_cannon";
constexpr const char* kBarrelModel = "structure_part_b_cannon_barrel";
// Where the barrel's trunnions sit on the carriage, and the muzzle ahead of them along the barrel (model frame).
const Vec3 kTrunnions{0.0f, 0.73f, 0.02f};
const Vec3 kMuzzle{0.0f, 0.0f, 0.7f};

struct CannonMeshes {
    std::shared_ptr<Mesh> base, carriage, barrel;
};

// The parts up to the pivot pin are the turntable the carriage turns on; the barrel is a model of its own.
CannonMeshes SplitModel() {
    CannonMeshes out;
    const std::string rel = std::string("models/") + kModel + ".json";
    auto text = files::ReadFile(files::AssetPath(rel));
    if (!text) return out;
    // With no callback and exceptions turned off, malformed text comes back as a discarded value,
    // which the next line tests.
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.contains("parts") || !j["parts"].is_array()) return out;
    // Both halves start as full copies so that whatever the model holds outside "parts" stays in
    // each; only the part lists are emptied and dealt out again.
    nlohmann::json base = j, carriage = j;
    base["parts"] = nlohmann::json::array();
    carriage["parts"] = nlohmann::json::array();
    bool onBase = true;
    for (const auto& p : j["parts"]) {
        // The barrel gets an object of its own; left in here it would be drawn a second time and
        // would not tilt.
        if (p.contains("model") && p["model"] == kBarrelModel) continue;
        (onBase ? base : carriage)["parts"].push_back(p);
        // The flag changes after the part has been added, so the pin itself belongs to the base:
        // parts A, pivot pin, B give a base of A and the pin, and a carriage of B.
        if (p.contains("comment") && p["comment"] == "pivot pin") onBase = false;
    }
    // Still set after the loop means no pin was met. The three meshes are returned null, and
    // OutfitCannon then leaves the whole model as it is.
    if (onBase) {
        std::cerr << "cannon: " << rel << " has no \"pivot pin\" part; the whole carriage stands still\n";
        return out;
    }
    std::string error;
    out.base = ParseModel(base.dump(), rel, error);
    out.carriage = ParseModel(carriage.dump(), rel, error);
    out.barrel = LoadMesh(kBarrelModel, &error);
    if (!error.empty()) std::cerr << "cannon: " << error << "\n";
    return out;
}

GameObject* CannonballTemplate(Scene& scene) {
    // An existing template is returned unchanged, so a repeated call does not build a second one.
    if (GameObject* made = scene.LoadTemplate("Prefabs/Cannonball")) return made;
    GameObject* t = scene.CreateTemplate("Prefabs/Cannonball", "Cannonball");
    t->SetTag("Core");
    t->SetLayer(kCannonballLayer);
    t->AddComponent<SphereCollider>(0.11f);
    auto* rb = t->AddComponent<Rigidbody>();
    rb->SetMass(6.0f);
    auto iron = std::make_shared<Material>(shaders::kLit);
    iron->name = "Cannonball";
    iron->SetFloat("_Grain", 0.1f);
    std::string error;
    if (auto mesh = LoadMesh("cannonball", &error))
        t->AddComponent<MeshRenderer>(mesh, iron);
    else
        std::cerr << "cannon: " << error << "\n";
    t->AddComponent<Cannonball>();
    return t;
}

}  // namespace

CannonKit BuildCannonKit(Scene& scene, const ui::LayoutDocument& layout) {
    ui::BuiltLayout built = BuildGameLayout(scene, layout, {});
    CannonKit kit;
    kit.buttonTemplate = built.Template("Cannon/Button");
    kit.panelTemplate = built.Template("Cannon/Panel");
    kit.corePrefab = CannonballTemplate(scene);
    kit.smokePrefab = CannonSmoke::CreateTemplate(scene);
    // The balls' own layer is in the list too, so two balls in flight pass through each other.
    if (PhysicsWorld* world = Physics::World(scene)) {
        // Fired from the raft or a gun platform, a ball must leave through the cannon's own deck and walls.
        for (int layer : {9, 20, 21, kCannonballLayer}) world->IgnoreLayerCollision(kCannonballLayer, layer);
    }
    return kit;
}

Cannon* OutfitCannon(Scene& scene, GameObject& root, const CannonKit& kit) {
    root.SetTag("Gun");
    GameObject* model = root.FindChild("Model");
    const CannonMeshes meshes = SplitModel();
    auto* body = model ? model->GetComponent<MeshRenderer>() : nullptr;
    // The carriage turns in the frame the model is authored in (the tile frame, turned like the model).
    GameObject* gun = scene.CreateObject("Gun", &root);
    gun->SetLayer(root.layer());
    gun->transform().SetLocalRotation(model ? model->transform().localRotation() : Quat{1, 0, 0, 0});
    GameObject* barrel = scene.CreateObject("Barrel", gun);
    barrel->transform().SetLocalPosition(kTrunnions);
    GameObject* muzzle = scene.CreateObject("Muzzle", barrel);
    // The position is relative to the barrel, so the muzzle follows its tilt. With the barrel
    // level it lies at (0, 0.73, 0.72) in the gun's frame, since 0.02 + 0.7 = 0.72.
    muzzle->transform().SetLocalPosition(kMuzzle);
    // All or nothing: giving the body the base mesh without the other two would make the carriage
    // or the barrel vanish from view.
    if (body && meshes.base && meshes.carriage && meshes.barrel) {
        body->mesh = meshes.base;
        auto mat = body->sharedMaterial();
        scene.CreateObject("Carriage", gun)->AddComponent<MeshRenderer>(meshes.carriage, mat);
        barrel->AddComponent<MeshRenderer>(meshes.barrel, mat);
    }
    AudioSource* sound = nullptr;
    if (AudioSystem* audio = scene.GetSystem<AudioSystem>()) {
        if (AudioClip clip = audio->Clip("CannonShot")) {
            sound = root.AddComponent<AudioSource>(clip);
            sound->minDistance = 4.0f;
            sound->maxDistance = 120.0f;
        }
    }
    return root.AddConfigured<Cannon>([&](Cannon& c) {
        c.GunPosition = gun;
        c.barrel = barrel;
        c.spawnCore = muzzle;
        c.gunSound = sound;
        c.corePrefab = kit.corePrefab;
        c.smokePrefab = kit.smokePrefab;
        c.buttonTemplate = kit.buttonTemplate;
        c.panelTemplate = kit.panelTemplate;
    });
}

}  // namespace tb

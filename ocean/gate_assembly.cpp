#include "ocean/gate_assembly.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "core/scene.h"
#include "ocean/gate.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace tb {
namespace {

constexpr int kGroundLayerMask = 1 << 13;
constexpr int kBuildSurfaceLayer = 20;
// Structures stand 0.25 below the top of what carries them (a foundation's deck), on whole metres.
constexpr float kDeckAboveStand = 0.25f;

// The islands' places, found by name among their children (hidden ones included).
GameObject* Place(Scene& scene, const std::string& name) {
    GameObject* root = scene.Find("Islands");
    if (!root) return nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (GameObject* o = root->GetChild(i)->FindChild(name)) return o;
    return nullptr;
}

float GroundAt(Scene& scene, Vec3 p, float fallback) {
    RaycastHit hit;
    if (Physics::Raycast(scene, p + Vec3{0.0f, 30.0f, 0.0f}, Vec3{0.0f, -1.0f, 0.0f}, &hit, 60.0f, kGroundLayerMask))
        return hit.point.y;
    return fallback;
}

}  // namespace

GateTrigger* OutfitGate(Scene& scene) {
    GameObject* gate = Place(scene, "Gate");
    if (!gate) return nullptr;
    GameObject* broken = Place(scene, "GateBroken");
    // Deeper than the gate's solid logs, so that a ball is inside it a few steps before it strikes them.
    auto* box = gate->AddComponent<BoxCollider>(Vec3{3.8f, 3.8f, 1.8f}, Vec3{0.0f, 1.9f, 0.0f});
    box->SetTrigger(true);
    // What the cannon aims at: it stands behind the gate (the gate's front faces the beach) and goes with it.
    GameObject* mark = scene.CreateObject("GateTarget", gate);
    mark->SetTag("Enemy");
    mark->transform().SetLocalPosition({0.0f, kGateMarkHeight, -kGateMarkBehind});
    return gate->AddConfigured<GateTrigger>([&](GateTrigger& g) { g.gateDestroy = broken; });
}

void BuildGunPlatform(Scene& scene) {
    GameObject* spot = Place(scene, "GunPlatform");
    if (!spot) return;
    const Vec3 at = spot->transform().position();
    float high = -1e9f;
    for (float dx : {-1.5f, 0.0f, 1.5f})
        for (float dz : {-1.5f, 0.0f, 1.5f}) high = std::max(high, GroundAt(scene, at + Vec3{dx, 0.0f, dz}, at.y));
    // A whole-metre stand height, with the deck clear of the highest sand under it.
    const float stand = std::ceil(high - kDeckAboveStand + 0.05f);
    const float top = stand + kDeckAboveStand;
    // On whole metres in x and z too, so that the building grid's cells fall on the deck.
    const Vec3 centre{std::round(at.x), top, std::round(at.z)};
    GameObject* deck = scene.CreateObject("GunPlatformDeck", spot);
    deck->SetLayer(kBuildSurfaceLayer);
    deck->transform().SetPosition(centre);
    deck->transform().SetRotation(Quat{1, 0, 0, 0});
    deck->AddComponent<BoxCollider>(Vec3{3.0f, 0.4f, 3.0f}, Vec3{0.0f, -0.2f, 0.0f});
    for (int k = 1; k <= 4; ++k) {
        // The steps down the west side: a tread every 0.3 m, each box reaching down into the sand.
        const float x = -1.5f - 0.35f * static_cast<float>(k) + 0.175f, h = 0.3f * static_cast<float>(k);
        deck->AddComponent<BoxCollider>(Vec3{0.35f, 1.0f, 1.2f}, Vec3{x, -h - 0.5f, 0.0f});
    }
    auto wood = std::make_shared<Material>(shaders::kLit);
    wood->name = "GunPlatform";
    wood->SetFloat("_Grain", 0.6f);
    std::string error;
    if (auto mesh = LoadMesh("world_gun_platform", &error))
        deck->AddComponent<MeshRenderer>(mesh, wood);
    else
        std::cerr << "gate: " << error << "\n";
}

}  // namespace tb

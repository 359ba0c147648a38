/*
 * Builds both ends of the crossing from shared steps. RingModel supplies the stones, AddRing hangs
 * the light, the turning arms and the trigger on the model, and Sound adds the hum and the
 * crossing sound. The Outfit functions then add a Portal that records its kind and its whoosh, and
 * the raft one also gets an arrival point; `spawn` stays unset here. A missing light mesh or sound
 * clip leaves out that piece and the portal is still made.
 */
#include "ocean/portal_assembly.h"

#include <iostream>

#include <nlohmann/json.hpp>

#include "core/scene.h"
#include "ocean/portal.h"
#include "ocean/portal_gateway.h"
#include "ocean/portal_swirl.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace tb {
namespace {

constexpr const char* kModel = "structure_portal";
constexpr const char* kGlowModel = "structure_part_b_portal_glow";
// The ring's centre above the portal's foot, in the model's frame.
const Vec3 kRingCentre{0.0f, 1.16f, 0.0f};

// The portal's stones and ring without the glowing disc, which the swirl draws instead.
std::shared_ptr<Mesh> RingModel() {
    // Built once, on first use; a failed load is kept as well, so the file is not tried again and
    // callers go on getting null.
    static std::shared_ptr<Mesh> made = [] {
        const std::string rel = std::string("models/") + kModel + ".json";
        auto text = files::ReadFile(files::AssetPath(rel));
        if (!text) return std::shared_ptr<Mesh>{};
        // Parsed without exceptions: broken text comes back as a discarded value, caught by the
        // check below.
        nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
        if (j.is_discarded() || !j.contains("parts")) return std::shared_ptr<Mesh>{};
        nlohmann::json kept = nlohmann::json::array();
        // A part without a model name is kept; that check comes first because a const JSON object
        // must not be indexed by a missing key.
        for (const auto& p : j["parts"])
            if (!(p.contains("model") && p["model"] == kGlowModel)) kept.push_back(p);
        j["parts"] = kept;
        std::string error;
        auto mesh = ParseModel(j.dump(), rel, error);
        if (!mesh) std::cerr << "portal: " << error << "\n";
        return mesh;
    }();
    return made;
}

std::shared_ptr<Material> Glow() {
    static auto m = [] {
        auto mat = std::make_shared<Material>(shaders::kUnlit);
        mat->name = "PortalGlow";
        return mat;
    }();
    return m;
}

// Returns null without an audio system or the clip, so a portal may have no whoosh. The looping
// source starts by itself and has the shorter reach, 18 m against 40 m.
AudioSource* Sound(Scene& scene, GameObject& on, const char* clip, bool loop) {
    AudioSystem* audio = scene.GetSystem<AudioSystem>();
    AudioClip c = audio ? audio->Clip(clip) : AudioClip{};
    if (!c) return nullptr;
    auto* s = on.AddComponent<AudioSource>(c, loop);
    s->playOnAwake = loop;
    s->minDistance = 2.0f;
    s->maxDistance = loop ? 18.0f : 40.0f;
    s->SetVolume(loop ? 0.5f : 0.9f);
    return s;
}

// The lit disc with the turning arms over it, and the trigger: `front` alone for the raft portal (its ring
// stands in solid stones and the player arrives behind it), both faces for the island one.
void AddRing(Scene& scene, GameObject& model, bool frontOnly) {
    GameObject* glow = scene.CreateObject("Glow", &model);
    glow->SetLayer(kIgnoreRaycastLayer);
    glow->transform().SetLocalPosition(kRingCentre);
    if (auto mesh = LoadMesh(kGlowModel)) glow->AddComponent<MeshRenderer>(mesh, Glow());
    GameObject* frame = scene.CreateObject("SwirlFrame", glow);
    // The stretch sits on a parent of the turning object, so the oval stays upright while the arms
    // turn. It cannot go on the glow, whose scale PortalSwirl rewrites each frame.
    frame->transform().SetLocalScale({1.0f, 1.3f, 1.0f});  // the ring's oval
    GameObject* swirl = scene.CreateObject("Swirl", frame);
    if (auto mesh = LoadMesh("portal_swirl")) swirl->AddComponent<MeshRenderer>(mesh, Glow());
    swirl->AddConfigured<PortalSwirl>([&](PortalSwirl& s) { s.disc = glow; });

    GameObject* gate = scene.CreateObject("Gateway", &model);
    gate->SetLayer(kIgnoreRaycastLayer);
    // Raft: centre (0.25 + 0.65) / 2 = 0.45 and depth 0.4, so z runs from 0.25 to 0.65. Island:
    // centre 0 and depth 0.8, so z runs from -0.4 to 0.4.
    const float z0 = frontOnly ? 0.25f : -0.4f, z1 = 0.65f;
    gate->transform().SetLocalPosition({0.0f, kRingCentre.y, frontOnly ? (z0 + z1) * 0.5f : 0.0f});
    auto* box = gate->AddComponent<BoxCollider>(Vec3{1.0f, 1.5f, frontOnly ? z1 - z0 : 0.8f});
    box->SetTrigger(true);
    gate->AddComponent<PortalGateway>();
}

}  // namespace

Portal* OutfitRaftPortal(Scene& scene, GameObject& root) {
    root.SetTag("PortalRaft");
    GameObject* model = root.FindChild("Model");
    if (!model) model = scene.CreateObject("Model", &root);
    // When RingModel fails, the template keeps the mesh it came with.
    if (auto* r = model->GetComponent<MeshRenderer>())
        if (auto ring = RingModel()) r->mesh = ring;
    AddRing(scene, *model, true);
    GameObject* arrival = scene.CreateObject("Arrival", model);
    arrival->transform().SetLocalPosition({0.0f, 0.0f, -0.6f});
    Sound(scene, root, "PortalHum", true);
    AudioSource* whoosh = Sound(scene, root, "PortalWhoosh", false);
    return root.AddConfigured<Portal>([&](Portal& p) {
        p.islandPortal = false;
        p.arrival = arrival;
        p.whoosh = whoosh;
    });
}

Portal* OutfitIslandPortal(Scene& scene, GameObject& evil) {
    GameObject* island = evil.GetChild(0);
    if (!island) {
        island = scene.CreateObject("IslandPortal", &evil, false);
        island->transform().SetLocalPosition({0.0f, 0.0f, 3.0f});
    }
    // On the ground where it stands, which is not the height of the "Evil" place 3 m away.
    const Vec3 at = island->transform().position();
    RaycastHit hit;
    // The ray starts 20 m above the portal and reaches 20 m below it; with no hit the portal keeps
    // its height. Ground at 1.8 puts its foot at 1.55.
    if (Physics::Raycast(scene, at + Vec3{0.0f, 20.0f, 0.0f}, Vec3{0.0f, -1.0f, 0.0f}, &hit, 40.0f, 1 << 13))
        island->transform().SetPosition({at.x, hit.point.y - 0.25f, at.z});  // the plinth set into the sand
    GameObject* model = scene.CreateObject("Model", island);
    auto stone = std::make_shared<Material>(shaders::kLit);
    stone->name = "IslandPortal";
    if (auto ring = RingModel()) model->AddComponent<MeshRenderer>(ring, stone);
    AddRing(scene, *model, false);
    Sound(scene, *island, "PortalHum", true);
    AudioSource* whoosh = Sound(scene, *island, "PortalWhoosh", false);
    return island->AddConfigured<Portal>([&](Portal& p) {
        p.islandPortal = true;
        p.whoosh = whoosh;
    });
}

}  // namespace tb

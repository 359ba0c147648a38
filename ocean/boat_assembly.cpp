#include "ocean/boat_assembly.h"

#include <iostream>

#include "core/scene.h"
#include "ocean/boat.h"
#include "ocean/boat_wake.h"
#include "ocean/pier.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace tb {
namespace {

// Metres the hull is lifted above the height it was placed at.
constexpr float kRide = 0.12f;

GameObject* TileChild(Scene& scene, const char* name, GameObject* parent, Vec3 tileLocal) {
    // The structures' models and hulls lie in the tiles' frame, turned from the structure's own.
    const Quat turn = math::Euler(0.0f, Boat::kTileTurn, 0.0f);
    GameObject* o = scene.CreateObject(name, parent);
    o->transform().SetLocalPosition(turn * tileLocal);
    o->transform().SetLocalRotation(turn);
    return o;
}

AudioClip ClipOrNothing(AudioSystem* audio, const char* name) {
    if (!audio) return {};
    if (!audio->bank().Get(name)) {
        std::cerr << "boat: no sound \"" << name << "\": the boat goes without it\n";
        return {};
    }
    return audio->Clip(name);
}

}  // namespace

Boat* OutfitBoat(Scene& scene, GameObject& t, const BoatParts& parts) {
    t.SetTag("Boat");
    // Moved by its transform; a body lets its zone see the raft and the islands, which are static.
    auto* rb = t.AddComponent<Rigidbody>();
    rb->SetKinematic(true);
    rb->SetUseGravity(false);
    // The seat: the stern thwart, facing the bow; the feet just over the hull's top, clear of the water.
    // It rides a little higher than it was built, so that the swell does not wash over the floorboards.
    if (GameObject* model = t.GetChild(0)) model->transform().SetLocalPosition(model->transform().localPosition() + Vec3{0.0f, kRide, 0.0f});
    GameObject* seat = TileChild(scene, "Seat", &t, {0.0f, 0.22f + kRide, -1.0f});
    AudioSystem* audio = scene.GetSystem<AudioSystem>();
    auto* strokes = t.AddComponent<AudioSource>();
    strokes->minDistance = 2.0f;
    strokes->maxDistance = 40.0f;
    auto* boat = t.AddConfigured<Boat>([&](Boat& b) {
        b.pos = seat;
        b.left = parts.left;
        b.right = parts.right;
        b.buttonTemplate = parts.boatButton;
        b.strokeClip = ClipOrNothing(audio, "PaddleStroke");
        b.strokeSource = strokes;
    });
    // The zone: the hull and a little round it, from below the keel to above the gunwales.
    GameObject* zone = TileChild(scene, "Zone", &t, Vec3{0.0f});
    zone->SetLayer(kIgnoreRaycastLayer);
    // It reaches up round the seated player, whose leaving it ends the ride.
    zone->AddComponent<BoxCollider>(Vec3{1.3f, 1.2f, 2.95f}, Vec3{0.0f, 0.3f, 0.05f})->SetTrigger(true);
    zone->AddConfigured<BoatZone>([&](BoatZone& z) { z.boat = boat; });
    if (AudioClip wash = ClipOrNothing(audio, "BoatWash")) {
        auto* s = zone->AddComponent<AudioSource>(wash, true);
        s->minDistance = 2.0f;
        s->maxDistance = 30.0f;
        s->SetVolume(0.7f);
        boat->washSource = s;
    }
    GameObject* wake = scene.CreateObject("Wake", &t);
    auto foam = std::make_shared<Material>(shaders::kUnlit);
    foam->name = "BoatWake";
    foam->renderQueue = kRenderQueueTransparent;
    foam->doubleSided = true;
    wake->AddComponent<MeshRenderer>(nullptr, foam);
    wake->AddConfigured<BoatWake>([&](BoatWake& w) { w.boat = boat; });
    return boat;
}

Pier* OutfitPier(Scene& scene, GameObject& t, const BoatParts& parts) {
    t.SetTag("Pier");
    // Beside the deck on the mooring post's side, the hull along the deck, clear of it.
    GameObject* mooring = scene.CreateObject("Mooring", &t);
    mooring->transform().SetLocalPosition(math::Euler(0.0f, Boat::kTileTurn, 0.0f) * Vec3{1.45f, 0.0f, 0.0f});
    return t.AddConfigured<Pier>([&](Pier& p) {
        p.placeBoat = mooring;
        p.buttonTemplate = parts.pierButton;
    });
}

}  // namespace tb

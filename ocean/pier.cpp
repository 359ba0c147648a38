#include "ocean/pier.h"

#include "core/game_object.h"
#include "core/scene.h"
#include "ocean/boat.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace tb {
namespace {

constexpr int kObstacleLayers = (1 << 0) | (1 << 9) | (1 << 13) | (1 << 20);

// Whether a boat laid at `at`, its hull along `along`, would have anything solid in its zone but itself and the
// player.
bool Clear(Scene& scene, const Boat& boat, Vec3 at, Vec3 along) {
    PhysicsWorld* world = Physics::World(scene);
    if (!world) return true;
    for (float s : {-0.9f, 0.0f, 0.9f})
        for (Collider* c : world->OverlapSphere(at + along * s, 0.62f, kObstacleLayers, QueryTriggerInteraction::Ignore))
            if (boat.IsObstacle(*c)) return false;
    return true;
}

}  // namespace

void Pier::Awake() {
    if (button || !buttonTemplate) return;
    GameObject& self = gameObject();
    // The pickup zone finds a zone's button as the first child of the structure's second child.
    if (self.childCount() == 0) scene().CreateObject("Body", &self);
    GameObject* canvas = ui::CreateCanvas(scene(), "PierUi", 1);
    canvas->SetParent(&self, false);
    canvas->SetSiblingIndex(1);
    GameObject* b = scene().Instantiate(*buttonTemplate.get(), canvas, false);
    b->SetName("PierButton");
    b->SetActive(false);
    Ref<Pier> me(this);
    if (auto* btn = b->GetComponent<Button>()) btn->onClick.AddListener([me] {
            if (Pier* p = me.get()) p->BoatFind();
        });
    button = b;
}

void Pier::BoatFind() {
    GameObject* found = scene().FindWithTag("Boat");
    Boat* boat = found ? found->GetComponent<Boat>() : nullptr;
    GameObject* place = placeBoat.get();
    if (!found || !place) return;
    // On the sea, whatever height the pier was built at.
    Vec3 at = place->transform().position();
    at.y = 0.0f;
    const Quat turn = place->transform().rotation();
    if (boat) {
        const Vec3 along = turn * math::Euler(0.0f, Boat::kTileTurn, 0.0f) * math::kForward;
        const Vec3 mirrored = 2.0f * transform().position() - at;
        if (!Clear(scene(), *boat, at, along) && Clear(scene(), *boat, {mirrored.x, 0.0f, mirrored.z}, along))
            at = {mirrored.x, 0.0f, mirrored.z};
    }
    found->transform().SetPositionAndRotation(at, turn);
    if (GameObject* b = button.get()) b->SetActive(false);
}

void Pier::RemapReferences(const CloneMap& map) {
    map.Remap(placeBoat);
    map.Remap(button);
}

}  // namespace tb

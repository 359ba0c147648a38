/*
 * Looks for a hoist platform straight above or below a probe point and calls it to that point's
 * height. Enabling the station searches once to decide whether the button shows; a press searches
 * again, because the platform may have moved since, and then hides the button.
 */
#include "stations/hoist_call.h"

#include "core/game_object.h"
#include "core/scene.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "stations/hoist.h"

namespace tb {
namespace {

// Far beyond the hoist's own 3 m probe, so a platform many floors away can be called.
constexpr float kReach = 512.0f;

}  // namespace

void HoistCall::Awake() {
    if (callButton || !buttonTemplate) return;
    GameObject* canvas = ui::CreateCanvas(scene(), "HoistCallUi", 1);
    canvas->SetParent(&gameObject(), false);
    GameObject* b = scene().Instantiate(*buttonTemplate.get(), canvas, false);
    b->SetName("CallButton");
    b->SetActive(false);
    Ref<HoistCall> me(this);
    if (auto* btn = b->GetComponent<Button>()) btn->onClick.AddListener([me] {
            if (HoistCall* c = me.get()) c->CallElevator();
        });
    callButton = b;
}

Hoist* HoistCall::Found(int ray) const {
    GameObject* probe = raycast.get();
    if (!probe) return nullptr;
    Vec3 from = probe->transform().position();
    RaycastHit hit;
    // Solid parts only: the hoist's stop plates are triggers in the shaft.
    if (!Physics::Raycast(scene(), from, ray == 0 ? Vec3{0, 1, 0} : Vec3{0, -1, 0}, &hit, kReach,
                          kDefaultRaycastLayers, QueryTriggerInteraction::Ignore))
        return nullptr;
    GameObject* o = hit.gameObject();
    if (!o || o == &gameObject() || o->tag() != "Hoist") return nullptr;
    // A platform already at this floor needs no call; one a floor away, 2 m, passes.
    if (glm::length(o->transform().position() - from) <= 1.0f) return nullptr;
    // The ray meets the platform, but the Hoist component sits on its parent, so the search
    // climbs.
    for (GameObject* p = o; p; p = p->parent())
        if (auto* h = p->GetComponent<Hoist>()) return h;
    return nullptr;
}

void HoistCall::OnEnable() {
    for (int ray = 0; ray < 2; ++ray)
        if (Found(ray))
            if (GameObject* b = callButton.get()) b->SetActive(true);
}

void HoistCall::OnDisable() {
    if (GameObject* b = callButton.get()) b->SetActive(false);
}

void HoistCall::CallElevator() {
    GameObject* probe = raycast.get();
    if (!probe) return;
    for (int ray = 0; ray < 2; ++ray)
        if (Hoist* h = Found(ray)) {
            h->HoistCall(probe->transform().position().y);
            if (GameObject* b = callButton.get()) b->SetActive(false);
        }
}

void HoistCall::RemapReferences(const CloneMap& m) {
    m.Remap(raycast);
    m.Remap(callButton);
}

}  // namespace tb

/*
 * Drives a platform between stops by height alone. Start and Arrived probe downward, then upward,
 * then check the ground, which sets the buttons and leaves the next target in pointPosition. A
 * button press or HoistCall sets isMove; Update then moves the platform a little each frame until
 * its height equals the target, and Arrived ends the ride and probes again.
 */
#include "stations/hoist.h"

#include "core/game_object.h"
#include "core/scene.h"
#include "core/time.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace tb {
namespace {

// Reaches the next floor but not the one after: from a probe 0.22 above the platform, a stop 2 m
// up is about 1.8 m away, one 4 m up about 3.8 m.
constexpr float kProbe = 3.0f;

void Show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get(); g && g->activeSelf() != on) g->SetActive(on);
}

bool Tagged(const GameObject* o, std::initializer_list<const char*> tags) {
    if (!o) return false;
    for (const char* t : tags)
        if (o->tag() == t) return true;
    return false;
}

}  // namespace

void Hoist::Awake() {
    if (!animation) animation = GetComponent<Animation>();
    Rigidbody* p = platform.get();
    if (upButton || !buttonsTemplate || !p) return;
    GameObject* canvas = ui::CreateCanvas(scene(), "HoistUi", 1);
    canvas->SetParent(&p->gameObject(), false);
    // The platform already has other children, so the canvas has to be moved into second place.
    canvas->SetSiblingIndex(1);
    GameObject* group = scene().Instantiate(*buttonsTemplate.get(), canvas, false);
    group->SetName("HoistButtons");
    group->SetActive(false);
    upButton = group->FindChild("HoistUp");
    downButton = group->FindChild("HoistDown");
    Ref<Hoist> me(this);
    if (auto* b = upButton ? upButton->GetComponent<Button>() : nullptr) b->onClick.AddListener([me] {
            if (Hoist* h = me.get()) h->arrowUp();
        });
    if (auto* b = downButton ? downButton->GetComponent<Button>() : nullptr) b->onClick.AddListener([me] {
            if (Hoist* h = me.get()) h->arrowDown();
        });
}

void Hoist::Start() {
    SetClipSpeed(0.2f);
    if (Animation* a = animation.get()) a->Stop();
    CheckPlatformDown();
    CheckPlatformUp();
    GroundCHeck();
    isMove = false;
}

void Hoist::SetClipSpeed(float speed) {
    if (Animation* a = animation.get())
        if (AnimationState* s = a->defaultState()) s->speed = speed;
}

float Hoist::PlatformY() const {
    const Rigidbody* p = platform.get();
    return p ? p->transform().position().y : 0.0f;
}

void Hoist::arrowUp() {
    Animation* a = animation.get();
    if (a && a->IsPlaying("HoistMove")) return;
    SetClipSpeed(0.1f);
    if (a) a->Play("HoistMove");
    CheckPlatformUp();
    isMove = true;
}

void Hoist::arrowDown() {
    Animation* a = animation.get();
    if (a && a->IsPlaying("HoistMove")) return;
    // A negative speed runs the same clip backwards on the way down.
    SetClipSpeed(-0.1f);
    if (a) a->Play("HoistMove");
    CheckPlatformDown();
    isMove = true;
}

// Both buttons come on without a probe; Arrived probes again when the ride ends.
void Hoist::HoistCall(float posY) {
    pointPosition.y = posY;
    Show(upButton, true);
    Show(downButton, true);
    isMove = true;
}

// The stops are trigger plates: the probes look for them, and the ground check for the solid floor.
void Hoist::CheckPlatformUp() {
    // Only the nearest hit is tested, so an object on these layers without the tag hides a stop
    // behind it.
    GameObject* probe = raycast.get();
    RaycastHit hit;
    if (probe && Physics::Raycast(scene(), probe->transform().position(), transform().up(), &hit, kProbe,
                                  (1 << kStopLayer) | (1 << kPassedStopLayer), QueryTriggerInteraction::Collide) &&
        Tagged(hit.gameObject(), {"HoistTrigger"})) {
        Show(upButton, true);
        // Takes the stop's origin, not the point hit on its underside, so the platform's origin
        // ends level with it.
        pointPosition.y = hit.transform()->position().y;
        return;
    }
    Show(upButton, false);
}

// Start and Arrived call this before CheckPlatformUp: both write the same target, so a stop above
// wins over one below. A miss leaves the old target standing.
void Hoist::CheckPlatformDown() {
    GameObject* probe = raycast.get();
    RaycastHit hit;
    if (probe && Physics::Raycast(scene(), probe->transform().position(), -transform().up(), &hit, kProbe,
                                  1 << kStopLayer, QueryTriggerInteraction::Collide) &&
        Tagged(hit.gameObject(), {"HoistTrigger", "Foundation", "Roof"}))
        pointPosition.y = hit.transform()->position().y;
}

void Hoist::GroundCHeck() {
    GameObject* probe = raycast.get();
    RaycastHit hit;
    if (!probe || !Physics::Raycast(scene(), probe->transform().position(), -transform().up(), &hit, kInfinity,
                                    kDefaultRaycastLayers, QueryTriggerInteraction::Ignore))
        return;
    if (!Tagged(hit.gameObject(), {"Foundation", "Roof"})) return;
    const Rigidbody* p = platform.get();
    Vec3 at = p ? p->transform().position() : transform().position();
    // With the floor's top 0.2 above the platform's lowest position, the distance there is 0.2 and
    // the button hides; one floor up it is 1.8 and the button shows.
    Show(downButton, glm::length(at - hit.point) > 1.0f);
}

void Hoist::Update() {
    if (!isMove) return;
    Rigidbody* p = platform.get();
    if (!p) return;
    if (AudioSource* s = hoistSound.get(); s && !s->isPlaying()) s->Play();
    Transform& t = p->transform();
    Vec3 at = t.position();
    // The step is cut short at the target, so the exact comparison below can succeed. At 1.2 m/s a
    // 0.02 s frame moves 0.024 m.
    t.SetPosition(math::MoveTowards(at, Vec3{at.x, pointPosition.y, at.z}, kSpeed * Time::deltaTime));
    if (t.position().y == pointPosition.y) Arrived();
}

void Hoist::Arrived() {
    if (AudioSource* s = hoistSound.get()) s->Stop();
    // The probes below write the next stop's height into the target; with isMove still set, Update
    // would carry on to it.
    isMove = false;
    if (Animation* a = animation.get()) a->Stop();
    CheckPlatformDown();
    CheckPlatformUp();
    GroundCHeck();
}

void Hoist::RemapReferences(const CloneMap& m) {
    m.Remap(animation);
    m.Remap(platform);
    m.Remap(upButton);
    m.Remap(downButton);
    m.Remap(raycast);
    m.Remap(hoistSound);
}

}  // namespace tb

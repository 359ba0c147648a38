/*
 * Moves a player who enters to the destination's arrival point and sounds the whoosh at both ends.
 * OnEnable picks the destination and starts the arming delay, before which Enter ignores everyone.
 * A portal not marked islandPortal also switches on the first child of the "Evil" object, and
 * OnDestroy switches it off.
 */
#include "ocean/portal.h"

#include "core/scene.h"
#include "core/time.h"
#include "platform/audio.h"
#include "platform/physics.h"

namespace tb {
namespace {

// A player set down exactly on the ground would start the next step inside it.
constexpr float kStandClear = 0.3f;

}  // namespace

Vec3 Portal::ArrivalPoint(const GameObject& to) {
    Vec3 p = to.transform().position();
    // A destination without a Portal, or whose Portal has no arrival set, is entered at its own
    // origin.
    if (auto* portal = to.GetComponent<Portal>())
        if (GameObject* a = portal->arrival.get()) p = a->transform().position();
    return p + Vec3{0.0f, kStandClear, 0.0f};
}

void Portal::Awake() { go = scene().FindWithTag("Evil"); }

void Portal::OnEnable() {
    armedAt_ = Time::time + kArmDelay;
    if (islandPortal) {
        spawn = scene().FindWithTag("PortalRaft");
        return;
    }
    GameObject* evil = go.get();
    if (!evil) evil = scene().FindWithTag("Evil");
    go = evil;
    if (!evil) return;
    if (GameObject* island = evil->GetChild(0)) island->SetActive(true);
    spawn = evil;
}

void Portal::Enter(Collider& other) {
    GameObject& o = other.gameObject();
    GameObject* to = spawn.get();
    // With no destination found, or one since destroyed, the player stays put.
    if (!o.CompareTag("Player") || !to || to->destroyed() || Time::time < armedAt_) return;
    const Vec3 dest = ArrivalPoint(*to);
    if (auto* w = whoosh.get()) {
        w->PlayOneShot(w->clip());
        if (auto* audio = scene().GetSystem<AudioSystem>(); audio && w->clip()) audio->PlayClipAtPoint(w->clip(), dest);
    }
    o.transform().SetPosition(dest);
    ++crossings_;
}

void Portal::OnDestroy() {
    // An island portal never switched the child on, so it leaves it alone.
    if (islandPortal) return;
    GameObject* evil = go.get();
    if (!evil || evil->destroyed()) return;
    if (GameObject* island = evil->GetChild(0)) island->SetActive(false);
}

void Portal::RemapReferences(const CloneMap& m) {
    m.Remap(arrival);
    m.Remap(whoosh);
}

}  // namespace tb

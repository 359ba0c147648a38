/*
 * Outfit turns a one-piece door model into a fixed frame and a hinged leaf, and adds the component
 * that opens it. The opened state is kept in the prefs store under the object's name: Open writes
 * it and plays the swing, and Start reads it back and poses the leaf open. Both go through
 * MarkOpen, so the flag and the tag change together.
 */
#include "creatures/door.h"

#include "core/prefs_store.h"
#include "core/scene.h"
#include "items/message_array.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "quests/localization.h"

namespace tb {
namespace {

// The hinge in the door model's frame: the leaf's left edge, in its plane (assets/models/world_door.json).
constexpr Vec3 kHinge{-0.6f, 0.0f, 0.2f};

}  // namespace

// Doors with the same object name share one flag: opening one leaves the others open at their next
// start.
std::string OldKeyDoor::Key(const std::string& name) { return "DoorOpened" + name; }

OldKeyDoor* OldKeyDoor::Outfit(Scene& scene, GameObject& door, const AnimationClip& open) {
    if (auto* done = door.GetComponent<OldKeyDoor>()) return done;
    auto* whole = door.GetComponent<MeshRenderer>();
    auto frame = LoadMesh("world_door_frame"), leafMesh = LoadMesh("world_door_leaf");
    // Checked before anything is changed, so a missing part leaves the door whole and without the
    // component.
    if (!whole || !frame || !leafMesh || !open) return nullptr;
    whole->mesh = frame;
    GameObject* leaf = scene.CreateObject("Leaf", &door);
    // The leaf's origin sits on the hinge, so a turn of the leaf swings it about its edge.
    leaf->transform().SetLocalPosition(kHinge);
    leaf->AddComponent<MeshRenderer>(leafMesh, whole->sharedMaterial());
    auto* anim = leaf->AddConfigured<Animation>([&](Animation& a) {
        a.clip = open;
        a.playAutomatically = false;
    });
    AudioClip groan;
    if (auto* audio = scene.GetSystem<AudioSystem>()) groan = audio->Clip("DoorOpen");
    auto* source = leaf->AddComponent<AudioSource>(groan);
    source->minDistance = 3.0f;
    return door.AddConfigured<OldKeyDoor>([&](OldKeyDoor& d) {
        d.animation = anim;
        d.audioSource = source;
    });
}

OldKeyDoor* OldKeyDoor::Nearest(Scene& scene, const Vec3& at) {
    OldKeyDoor* best = nullptr;
    // Starting at kReach makes it the limit: of doors at 5, 3.5 and 2 m, the first is passed over
    // and the last wins.
    float bestDistance = kReach;
    for (OldKeyDoor* d : scene.FindObjectsOfType<OldKeyDoor>()) {
        const float distance = glm::distance(d->transform().position(), at);
        if (!d->isOpen() && distance <= bestDistance) {
            best = d;
            bestDistance = distance;
        }
    }
    return best;
}

bool OldKeyDoor::Open() {
    if (open_) return false;
    if (PrefsStore::GetInt("OldKey") < 1) {
        MessageArray::Post(Localization::GetText("NEED_KEY"));
        return false;
    }
    PrefsStore::SetInt(Key(gameObject().name()), 1);
    MarkOpen();
    if (Animation* a = animation.get()) a->Play();
    if (AudioSource* s = audioSource.get()) s->Play();
    MessageArray::Post(Localization::GetText("DOOR_OPENED"));
    return true;
}

void OldKeyDoor::Start() {
    if (PrefsStore::GetInt(Key(gameObject().name())) < 1) return;
    MarkOpen();
    // Opened in an earlier game: standing open from the first frame, without the swing or the groan.
    if (Animation* a = animation.get()) a->clip.SampleAnimation(a->gameObject(), a->clip.length());
}

void OldKeyDoor::RemapReferences(const CloneMap& map) {
    map.Remap(animation);
    map.Remap(audioSource);
}

void OldKeyDoor::MarkOpen() {
    open_ = true;
    // The pickup zone offers nothing more here: no button, no "NEED_KEY".
    gameObject().SetTag("Untagged");
}

}  // namespace tb

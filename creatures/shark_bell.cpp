#include "creatures/shark_bell.h"

#include "core/game_object.h"
#include "creatures/shark_ai.h"
#include "platform/animation.h"
#include "platform/audio.h"

namespace tb {

void SharkBell::Awake() {
    if (!animation)
        if (GameObject* first = gameObject().GetChild(0)) animation = first->GetComponent<Animation>();
    if (!audioSource) audioSource = GetComponent<AudioSource>();
}

void SharkBell::Update() {
    Animation* a = animation.get();
    AudioSource* s = audioSource.get();
    if (SharkAI::isAttack) {
        if (a && !a->IsPlaying("Bell")) {
            if (AnimationState* st = a->State("Bell")) st->speed = 0.5f;
            a->Play("Bell");
            if (s) s->Play();
        } else if (!a && s && !s->isPlaying()) {
            s->Play();  // a bell without its swing still rings
        }
    } else if (a && a->IsPlaying("Bell")) {
        // Back to the first pose at once, not where the swing happened to be.
        a->Rewind("Bell");
        a->Play("Bell");
        a->Sample();
        a->Stop("Bell");
        if (s) s->Stop();
    } else if (!a && s && s->isPlaying()) {
        s->Stop();
    }
}

void SharkBell::RemapReferences(const CloneMap& map) {
    map.Remap(animation);
    map.Remap(audioSource);
}

}  // namespace tb

#include "creatures/shark_bell.h"

#include <memory>

#include "core/game_object.h"
#include "core/scene.h"
#include "creatures/shark_ai.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/render.h"

namespace tb {
namespace {

// Where the bell hangs in the model's frame (assets/models/shark_bell_swing.json and structure_shark_bell.json).
constexpr Vec3 kHanger{0.36f, 1.71f, 0.0f};

}  // namespace

void SharkBell::OutfitTemplate(Scene& scene, GameObject& bell) {
    if (bell.FindChild("Swing")) return;
    GameObject* model = bell.FindChild("Model");
    auto* frame = model ? model->GetComponent<MeshRenderer>() : nullptr;
    auto swingMesh = LoadMesh("shark_bell_swing"), clapperMesh = LoadMesh("shark_bell_clapper");
    auto frameMesh = LoadMesh("shark_bell_frame");
    if (!frame || !swingMesh || !clapperMesh || !frameMesh) return;
    frame->mesh = frameMesh;
    // The clip turns the swing about its own axes from rest: the model's quarter turn is baked into the meshes
    // instead of the swing's rotation, which the clip would overwrite.
    const Quat turn = model->transform().localRotation();
    const Mat4 baked = glm::mat4_cast(turn);
    GameObject* swing = scene.CreateObject("Swing", &bell);
    swing->SetLayer(bell.layer());
    swing->SetSiblingIndex(0);
    swing->transform().SetLocalPosition(model->transform().localPosition() + turn * kHanger);
    swing->AddComponent<MeshRenderer>(MeshBuilder().Add(*swingMesh, baked).Build("SharkBellSwing"), frame->sharedMaterial());
    GameObject* clapper = scene.CreateObject("Clapper", swing);
    clapper->SetLayer(bell.layer());
    clapper->AddComponent<MeshRenderer>(MeshBuilder().Add(*clapperMesh, baked).Build("SharkBellClapper"), frame->sharedMaterial());
    swing->AddConfigured<Animation>([](Animation& a) { a.playAutomatically = false; });
}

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

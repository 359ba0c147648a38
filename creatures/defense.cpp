#include "creatures/defense.h"

#include "core/random.h"
#include "core/scene.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "player/player_stats.h"

namespace tb {
namespace {

// The floating beam's axis in the model's frame (assets/models/defense_roller.json).
constexpr Vec3 kBeamAxis{0.0f, -0.157f, 0.0f};

AudioSource* CreakOf(GameObject& defense) {
    GameObject* spikes = defense.FindChild("Model/Spikes");
    return spikes ? spikes->GetComponent<AudioSource>() : nullptr;
}

}  // namespace

void Defense::OutfitTemplate(Scene& scene, GameObject& defense, const AnimationClip& spin) {
    GameObject* model = defense.FindChild("Model");
    if (!model || model->FindChild("Spikes") || !spin) return;
    auto* whole = model->GetComponent<MeshRenderer>();
    auto roller = LoadMesh("defense_roller");
    if (!whole || !roller) return;
    GameObject* spikes = scene.CreateObject("Spikes", model);
    spikes->SetLayer(model->layer());
    spikes->transform().SetLocalPosition(kBeamAxis);
    spikes->AddComponent<MeshRenderer>(roller, whole->sharedMaterial());
    // The model's own drawing moves to the turning child; its object keeps the quarter turn of every structure.
    whole->visible = false;
    spikes->AddConfigured<Animation>([&](Animation& a) {
        a.clip = spin;
        a.playAutomatically = false;
    });
    AudioClip creak;
    if (auto* audio = scene.GetSystem<AudioSystem>()) creak = audio->Clip("DefenseCreak");
    auto* source = spikes->AddComponent<AudioSource>(creak, true);
    source->minDistance = 2.0f;
    source->maxDistance = 18.0f;
}

void Defense::Awake() {
    if (GameObject* b = scene().FindWithTag("BloodSplat"))
        if (GameObject* first = b->GetChild(0)) bloodSplat = first->GetComponent<Image>();
    if (GameObject* p = scene().FindWithTag("Player")) playerStats = p->GetComponent<PlayerStats>();
}

void Defense::Start() {
    Animation* a = animationComponent.get();
    if (!a) return;
    if (AnimationState* s = a->defaultState()) s->speed = -0.05f;
    a->Play();
    if (AudioSource* creak = CreakOf(gameObject())) creak->Play();
}

void Defense::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    PlayerStats* ps = playerStats.get();
    if (!ps || ps->currentHealth <= 0.0f) return;
    if (Image* img = bloodSplat.get()) {
        img->SetEnabled(true);
        img->color.a = Random::Range(0.6f, 0.8f);
    }
    ps->currentHealth -= kPlayerHurt;
    StartRoutine(Hurt());
}

Routine Defense::Hurt() {
    co_await WaitForSeconds(0.5f);
    // Clear rather than switch off: the bites and the player's own hurt flash only set the alpha of this same
    // image, and would never show again on a disabled one.
    if (Image* img = bloodSplat.get()) img->color.a = 0.0f;
}

void Defense::RemapReferences(const CloneMap& map) { map.Remap(animationComponent); }

}  // namespace tb

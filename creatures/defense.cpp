#include "creatures/defense.h"

#include "core/random.h"
#include "core/scene.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "player/player_stats.h"

namespace tb {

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

/*
 * Times when the shark may attack the raft and turns contacts of its head into bites. Awake closes
 * the raft to attack, Update opens it after the cooldown, and OnTriggerEnter then starts the
 * attack that SharkAI carries on. A bite on the player instead depends on the hunt flag and also
 * starts the blood routine.
 */
#include "creatures/shark_head_trigger.h"

#include "building/foundation_hp.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "creatures/shark_ai.h"
#include "feedback/camera_shake.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "player/player_stats.h"

namespace tb {
namespace {

// A bit mask, not a layer number: bit 12 stands for the layer of the shark's "Hit" box and must
// change with it.
constexpr int kSharkMask = 1 << 12;

}  // namespace

void SharkHeadTrigger::Awake() {
    canAttack = false;
    attckTimer = 0.0f;
    if (GameObject* cam = scene().FindWithTag("MainCamera")) cameraObject = cam;
    if (GameObject* b = scene().FindWithTag("BloodSplat"))
        if (GameObject* first = b->GetChild(0)) bloodSplat = first->GetComponent<Image>();
    if (GameObject* p = scene().FindWithTag("Player")) playerStats = p->GetComponent<PlayerStats>();
}

void SharkHeadTrigger::Update() {
    // The timer rests at zero while attacks are allowed, so a later reset of canAttack by SharkAI
    // waits the full 180 s again.
    if (canAttack) return;
    attckTimer += Time::deltaTime;
    if (attckTimer >= kCooldown) {
        canAttack = true;
        attckTimer = 0.0f;
    }
}

void SharkHeadTrigger::OnTriggerEnter(Collider& other) {
    GameObject& o = other.gameObject();
    if ((o.CompareTag("Foundation") || o.CompareTag("Trap")) && canAttack && !SharkAI::isObstacle &&
        SharkAI::spearCount <= 4 && SharkAI::health > 0) {
        // canAttack stays set, so each new contact bites again: a foundation with 20 hit points
        // would be at 0 after four.
        SharkAI::isAttack = true;
        if (auto* hp = o.GetComponent<FoundationHP>()) hp->SetHP(hp->HP() - kRaftBite);
        CameraShake::Shake(0.5f, 0.03f, ShakeMode::XY);
        if (AudioSource* s = audioSource.get(); s && s->clip()) s->PlayOneShot(s->clip());
    }
    if (o.CompareTag("Player") && SharkAI::isAttackPlayer && !SharkAI::isObstacle) {
        if (PlayerStats* ps = playerStats.get(); ps && ps->currentHealth > 0.0f) ps->currentHealth -= kPlayerBite;
        if (AudioSource* s = audioSource.get(); s && s->clip()) s->PlayOneShot(s->clip());
        StartRoutine(BloodSplatRoutine());
    }
}

void SharkHeadTrigger::SetSplatAlpha(float a) {
    if (Image* img = bloodSplat.get()) img->color.a = a;
}

Routine SharkHeadTrigger::BloodSplatRoutine() {
    SetSplatAlpha(Random::Range(0.3f, 0.8f));
    co_await WaitForSeconds(0.5f);
    GameObject* cam = cameraObject.get();
    RaycastHit hit;
    // The ray decides how long the blood stays: with no "Hit" box within 5 m of the camera's view
    // it clears after 0.5 s, otherwise after 1.8 s in all.
    if (!cam || !Physics::Raycast(scene(), cam->transform().position(), cam->transform().forward(), &hit, 5.0f,
                                  kSharkMask)) {
        // Nothing later in this routine would clear it: the splat would stay on screen until the next hurt.
        SetSplatAlpha(0.0f);
        co_return;
    }
    SetSplatAlpha(Random::Range(0.6f, 0.9f));
    co_await WaitForSeconds(0.3f);
    SetSplatAlpha(Random::Range(0.5f, 0.9f));
    co_await WaitForSeconds(1.0f);
    SetSplatAlpha(0.0f);
}

// The other references lie outside the shark and are found by tag in Awake.
void SharkHeadTrigger::RemapReferences(const CloneMap& map) { map.Remap(audioSource); }

}  // namespace tb

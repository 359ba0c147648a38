/*
 * Follows a ball until something ends its flight: the sea, its age, a living shark's trigger or a
 * solid body. Each of these ends in Spend, which records the reason and has the object destroyed.
 * Update and both contact callbacks test that record first, so a ball deals its damage only once
 * even if more contacts arrive before it is gone.
 */
#include "stations/cannonball.h"

#include "core/scene.h"
#include "core/time.h"
#include "creatures/animal_ai.h"
#include "creatures/shark_ai.h"
#include "platform/audio.h"
#include "platform/physics.h"

namespace tb {
namespace {

void PlayAt(Scene& scene, const char* clip, const Vec3& at, float volume) {
    if (auto* audio = scene.GetSystem<AudioSystem>())
        if (AudioClip c = audio->Clip(clip)) audio->PlayClipAtPoint(c, at, volume);
}

}  // namespace

void Cannonball::Start() { age_ = 0.0f; }

void Cannonball::Spend(const char* what) {
    // An empty string starts with the terminating zero, so a nonzero first character means already
    // spent. The pointer is kept, not the text, so callers pass string literals.
    if (*struck_) return;
    struck_ = what;
    scene().Destroy(&gameObject());
}

void Cannonball::Update() {
    age_ += Time::deltaTime;
    if (*struck_) return;
    if (transform().position().y < seaLevel) {
        PlayAt(scene(), "Splash", transform().position(), 1.0f);
        Spend("sea");
    } else if (age_ > lifetime) {
        Spend("nothing");
    }
}

void Cannonball::OnTriggerEnter(Collider& other) {
    if (*struck_) return;
    GameObject& o = other.gameObject();
    if (o.CompareTag("Shark") && SharkAI::health > 0) {
        SharkAI::health = SharkAI::health - sharkDamage;
        SharkAI::spearCount = SharkAI::spearCount + sharkHits;
        PlayAt(scene(), "CannonHit", transform().position(), 1.0f);
        Spend("shark");
    }
}

void Cannonball::OnCollisionEnter(const Collision& c) {
    if (*struck_ || !c.gameObject) return;
    GameObject& o = *c.gameObject;
    PlayAt(scene(), "CannonHit", transform().position(), 0.8f);
    // An "Enemy" without an AnimalAI falls through and counts as ground.
    if (o.CompareTag("Enemy"))
        if (auto* animal = o.GetComponent<AnimalAI>()) {
            static_cast<Damageable*>(animal)->SetDamage(damage);
            Spend("animal");
            return;
        }
    Spend("ground");
}

}  // namespace tb

/*
 * Drives one animal: it wanders between random points it can reach, chases and strikes the player,
 * and dies when its health runs out. Awake finds the components and scene objects, and Start sets
 * the state and the first waypoint. Update then picks the mode each frame, with the player taking
 * precedence over wandering. Whatever takes time runs in routines: the wait at a waypoint, the
 * widened attack range after a hit, the blood overlay and the removal of the carcass. Once `death`
 * is set, Update and SetDamage return at once, so the death steps run a single time.
 */
#include "creatures/animal_ai.h"

#include <algorithm>
#include <string>

#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "creatures/animal_generator.h"
#include "feedback/camera_shake.h"
#include "platform/animation.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "player/player_stats.h"

namespace tb {
namespace {

// Tries for each centre in RandomPoint, which has two centres and so makes at most 60.
constexpr int kTries = 30;
constexpr float kWanderReach = 20.0f;
constexpr float kSampleReach = 5.0f;
constexpr float kStrikeReach = 2.0f;

// `o` itself counts as within `root`; a null `o` gives false.
bool Within(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

}  // namespace

const char* AnimalClassName(AnimalClass c) {
    switch (c) {
        case AnimalClass::bear: return "bear";
        case AnimalClass::boar: return "boar";
        case AnimalClass::rabbit: return "rabbit";
        case AnimalClass::stag: return "stag";
        case AnimalClass::spider: return "spider";
    }
    return "?";
}

const char* AnimalAI::ModeName(Mode m) {
    switch (m) {
        case Mode::Wander: return "wander";
        case Mode::Idle: return "idle";
        case Mode::Chase: return "chase";
        case Mode::Strike: return "strike";
        case Mode::Dead: return "dead";
    }
    return "?";
}

// References that are already set are kept. Without an object tagged "Player" the animal has
// nobody to chase and only wanders or idles.
void AnimalAI::Awake() {
    if (!agent) agent = GetComponent<NavMeshAgent>();
    if (!animation) animation = GetComponentInChildren<Animation>();
    if (!audioSource) audioSource = GetComponent<AudioSource>();
    if (GameObject* p = scene().FindWithTag("Player")) {
        player = p;
        playerStats = p->GetComponent<PlayerStats>();
    }
    if (GameObject* map = scene().FindWithTag("Map")) generator = map->GetComponent<AnimalGenerator>();
}

void AnimalAI::Start() {
    death = false;
    mode_ = Mode::Wander;
    currentAttackRange = attackRadius;
    dropCount = animalClass == AnimalClass::bear ? 2 : 1;
    // Comes before the first waypoint, because RandomPoint asks the agent for paths.
    KeepOnMesh();
    waypoints = RandomPoint(transform().position());
    if (GameObject* b = scene().FindWithTag("BloodSplat"))
        if (GameObject* first = b->GetChild(0)) bloodSplat = first->GetComponent<Image>();
}

void AnimalAI::KeepOnMesh() {
    NavMeshAgent* a = agent.get();
    const auto* nav = scene().GetSystem<NavigationSystem>();
    if (!a || !nav || a->isOnNavMesh()) return;
    // Outside the agent's own reach it would stand frozen for good, never given a destination.
    NavMeshHit hit;
    if (nav->navMesh().SamplePosition(transform().position(), hit, kRescueReach)) a->Warp(hit.position);
}

// Takes a random offset of up to kWanderReach, snaps it to the mesh within kSampleReach and
// accepts it only if the agent has a full path there. The second centre, the animal's own
// position, is tried only when the first yields nothing.
Vec3 AnimalAI::RandomPoint(const Vec3& center) {
    const auto* nav = scene().GetSystem<NavigationSystem>();
    NavMeshAgent* a = agent.get();
    if (!nav || !a) return transform().position();
    const NavMesh& mesh = nav->navMesh();
    for (const Vec3& around : {center, transform().position()})
        for (int i = 0; i < kTries; ++i) {
            NavMeshHit hit;
            if (!mesh.SamplePosition(around + Random::InsideUnitSphere() * kWanderReach, hit, kSampleReach, 1)) continue;
            NavMeshPath path;
            // With a partial path the animal could stop short of the waypoint, and Update would
            // keep walking it there without ever going idle.
            if (a->CalculatePath(hit.position, path) && path.status == NavMeshPathStatus::PathComplete)
                return hit.position;
        }
    // Nowhere to go (off the mesh, or on a speck of it): stand here, and the idle wait tries again.
    return transform().position();
}

bool AnimalAI::Playing(const char* clip) const {
    const Animation* a = animation.get();
    return a && a->IsPlaying(clip);
}

// Update calls this every frame, so a clip that is already playing must not be started again.
void AnimalAI::Play(const char* clip) {
    if (Animation* a = animation.get(); a && !a->IsPlaying(clip)) a->Play(clip);
}

// Falls back to one second without the clip, so strikes stay spaced out.
float AnimalAI::ClipLength(const char* clip) const {
    const Animation* a = animation.get();
    const AnimationState* st = a ? a->State(clip) : nullptr;
    return st ? st->length() : 1.0f;
}

void AnimalAI::OneShot(const AudioClip& clip) {
    if (AudioSource* s = audioSource.get(); s && clip) s->PlayOneShot(clip);
}

// Turns by a fraction deltaTime of the remaining angle: a 0.02 s frame covers 2 % of it, so the
// turn slows as it nears the target.
void AnimalAI::Face(const Vec3& target) {
    Vec3 to = target - transform().position();
    to.y = 0.0f;  // upright: an animal below a standing player does not tip back
    // Closer than about a millimetre there is no usable direction to normalise.
    if (to.x * to.x + to.z * to.z < 1e-6f) return;
    transform().SetRotation(math::Slerp(transform().rotation(), math::LookRotation(math::Normalized(to)), Time::deltaTime));
}

void AnimalAI::Update() {
    if (death) return;
    strikeRest_ -= Time::deltaTime;
    NavMeshAgent* a = agent.get();
    const Vec3 own = transform().position();
    if (GameObject* p = player.get()) {
        const Vec3 pp = p->transform().position();
        const float d = math::Distance(pp, own);
        // A player more than one unit above the animal is ignored, however near. Otherwise, beyond
        // attackDistance the animal chases, and within it strikes.
        if (d < currentAttackRange && pp.y <= own.y + 1.0f) {
            if (d > attackDistance) {
                mode_ = Mode::Chase;
                Face(pp);
                if (a) a->SetDestination(pp);
                Play("Run");
                if (shakeEffect) CameraShake::Shake(0.06f, 0.06f, ShakeMode::XY);
                // A speed other than runSpeed marks the start of a run, so the sound plays once
                // per chase. Wandering sets walkSpeed and striking sets 0, so it sounds again
                // after either.
                if (a && a->speed != runSpeed) {
                    OneShot(runSound);
                    a->speed = runSpeed;
                }
            } else if (canAttack) {
                mode_ = Mode::Strike;
                Face(pp);
                if (a) a->speed = 0.0f;
                // strikeRest_ counts down in Update and is refilled with the clip's length, so the
                // next strike waits until this one, or a flinch, is over.
                if (strikeRest_ <= 0.0f && !Playing("GetHit") && !Playing("Attack1") && !Playing("Attack2") &&
                    !Playing("Attack3")) {
                    const std::string clip = "Attack" + std::to_string(Random::Range(1, 4));
                    Play(clip.c_str());
                    strikeRest_ = ClipLength(clip.c_str());
                    if (!attackSounds.empty())
                        OneShot(attackSounds[static_cast<size_t>(Random::Range(0, static_cast<int>(attackSounds.size())))]);
                    if (shakeEffect) CameraShake::Shake(0.08f, 0.08f, ShakeMode::XY);
                    StrikeTest();
                }
            }
            // Keeps the wandering code below from overriding the destination, speed and clip just
            // set.
            return;
        }
    }
    // Height is left out, so a waypoint above or below the animal's origin can still be reached.
    Vec3 flat = waypoints - own;
    flat.y = 0.0f;
    if (math::SqrMagnitude(flat) < distanceToWaypoint * distanceToWaypoint) {
        mode_ = Mode::Idle;
        Play("Idle");
        // This branch runs each frame while idle; waiting_ keeps it to one wait at a time.
        if (!waiting_) StartRoutine(NewWaypoint());
    } else {
        mode_ = Mode::Wander;
        Face(waypoints);
        if (a) {
            a->SetDestination(waypoints);
            a->speed = walkSpeed;
        }
        Play("Walk");
    }
}

// Casts a ray kStrikeReach long from 0.4 above the animal's origin and takes the hits in the order
// returned. The animal's own colliders and untagged triggers are passed over, any other untagged
// hit blocks the strike, and the first object tagged "ItemAbserb" ends the search, so one strike
// hurts at most once.
void AnimalAI::StrikeTest() {
    const Vec3 from = transform().position() + Vec3{0.0f, 0.4f, 0.0f};
    for (const RaycastHit& h : Physics::RaycastAll(scene(), from, transform().forward(), kStrikeReach,
                                                   kDefaultRaycastLayers, QueryTriggerInteraction::Collide)) {
        GameObject* o = h.gameObject();
        if (!o || Within(o, &gameObject())) continue;
        if (!o->CompareTag("ItemAbserb")) {
            if (h.collider && h.collider->isTrigger()) continue;  // zones of stations and items do not shield
            return;
        }
        PlayerStats* ps = playerStats.get();
        if (ps && ps->currentHealth > 0.0f) {
            ps->currentHealth -= damage;
            StartRoutine(HurtOverlay());
        } else if (AudioSource* s = audioSource.get()) {
            s->Stop();
        }
        return;
    }
}

void AnimalAI::SetDamage(int dmg) {
    if (death) return;
    animalHealth -= static_cast<float>(dmg);
    if (Animation* anim = animation.get()) {
        anim->Stop("GetHit");  // a second hit restarts the flinch
        anim->Play("GetHit");
    }
    // Takes the longer rest: with 0.3 s left and a flinch of 0.8 s it becomes 0.8, while 1.1 s
    // left stays 1.1.
    strikeRest_ = std::max(strikeRest_, ClipLength("GetHit"));
    if (animalHealth > 0.0f) {
        StartRoutine(Alert(Random::Range(3, 7)));
        return;
    }
    // Set before the rest, so that Update no longer moves the animal or replaces the "Death" clip.
    death = true;
    mode_ = Mode::Dead;
    if (NavMeshAgent* a = agent.get()) a->SetEnabled(false);
    if (Animation* anim = animation.get()) anim->Play("Death");
    if (deathSound) {
        if (AudioSource* s = audioSource.get()) {
            s->Stop();
            s->PlayOneShot(deathSound);
        }
    }
    gameObject().SetTag("EnemyDeath");
    if (AnimalGenerator* g = generator.get()) g->GenerateAnimals(static_cast<int>(animalClass));
    StartRoutine(Remove());
}

Routine AnimalAI::NewWaypoint() {
    waiting_ = true;
    co_await WaitForSeconds(Random::Range(5.0f, 8.0f));
    waiting_ = false;
    // The animal may have been killed during the wait.
    if (!death) waypoints = RandomPoint(transform().position());
}

// With an attackRadius of 6 the animal notices the player within 30 until the seconds have passed,
// then within 6 again.
Routine AnimalAI::Alert(int seconds) {
    currentAttackRange = attackRadius * 5.0f;
    for (int i = 0; i < seconds; ++i) co_await WaitForSeconds(1.0f);
    currentAttackRange = attackRadius;
}

// Shows the overlay at one random strength for 0.7 s and at another for 1 s, then hides it.
Routine AnimalAI::HurtOverlay() {
    Image* img = bloodSplat.get();
    if (!img) co_return;
    img->color.a = Random::Range(0.2f, 0.8f);
    co_await WaitForSeconds(0.7f);
    // The image is fetched anew after each wait, since it may have been destroyed meanwhile.
    if ((img = bloodSplat.get())) img->color.a = Random::Range(0.5f, 0.8f);
    co_await WaitForSeconds(1.0f);
    if ((img = bloodSplat.get())) img->color.a = 0.0f;
}

Routine AnimalAI::Remove() {
    co_await WaitForSeconds(kCarcassLife);
    scene().Destroy(&gameObject());
}

// Points a copy at its own components. Awake looks up only null references, so one still set to
// the original's component would stay that way. The player and the generator are looked up by tag
// in Awake instead.
void AnimalAI::RemapReferences(const CloneMap& map) {
    map.Remap(agent);
    map.Remap(animation);
    map.Remap(audioSource);
}

}  // namespace tb

/*
 * Runs the shark as a state machine that moves its own transform. Each frame the current state's
 * step may set a waypoint, Move swims to it, and the shared flags then pick the next state, so a
 * state chosen there first acts a frame later. SharkHeadTrigger raises isAttack and OnTriggerEnter
 * turns it into the Attack state; a structure met without it makes the shark dive. Health, hits
 * and flags are class-wide, so the Start of a replacement resets them for the whole scene.
 */
#include "creatures/shark_ai.h"

#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "creatures/shark_head_trigger.h"
#include "items/message_array.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "quests/localization.h"

namespace tb {
namespace {

constexpr int kRaftLayer = 9;
constexpr int kSolidLayer = 20;

bool ObstacleLayer(int layer) { return layer == kRaftLayer || layer == kSolidLayer; }

}  // namespace

const char* SharkAI::StateName(SharkState s) {
    switch (s) {
        case SharkState::Idle: return "Idle";
        case SharkState::Attack: return "Attack";
        case SharkState::AttackPlayer: return "AttackPlayer";
        case SharkState::Die: return "Die";
    }
    return "?";
}

void SharkAI::Awake() {
    if (!collider) collider = GetComponent<Collider>();
    // BuildSharkTemplate makes "Head" first and "Body" second, so child 1 is the visible model.
    // Another order there would make this line and Respawn switch the wrong object.
    if (GameObject* second = SecondChild()) second->SetActive(true);
    if (!animation) animation = GetComponent<Animation>();
    if (GameObject* p = scene().FindWithTag("Player")) player = p;
}

void SharkAI::Start() {
    sharkState = SharkState::Idle;
    health = 120;
    spearCount = 0;
    isAttack = isAttackPlayer = isObstacle = false;
    if (GameObject* w = woodParticle.get()) w->SetActive(false);
}

GameObject* SharkAI::SecondChild() const { return gameObject().GetChild(1); }

bool SharkAI::Playing(const char* clip) const {
    const Animation* a = animation.get();
    return a && a->IsPlaying(clip);
}

void SharkAI::PlayClip(const char* clip, float speed) {
    Animation* a = animation.get();
    if (!a) return;
    if (AnimationState* s = a->State(clip)) s->speed = speed;
    a->Play(clip);
}

void SharkAI::Update() {
    switch (sharkState) {
        case SharkState::Idle: IdleStep(); break;
        case SharkState::Attack: AttackStep(); break;
        case SharkState::AttackPlayer: AttackPlayerStep(); break;
        case SharkState::Die: DieStep(); break;
    }

    Move();
    if (isAttackPlayer) {
        isAttack = false;
        sharkState = SharkState::AttackPlayer;
    } else if (!isAttack) {
        if (!Playing("Idle") && health > 0) sharkState = SharkState::Idle;
        TurnTowards(newWaypointlocation, true);
    }
    if (health < 1) {
        health = 0;
        sharkState = SharkState::Die;
    }
    // Comes last so that it wins over the states chosen above. Clearing canAttack restarts the 180
    // s cooldown in SharkHeadTrigger. isAttackPlayer is left alone, so a hunt resumes on the next
    // frame; if the fifth hit also kills, Die follows one frame late.
    if (spearCount > 4) {
        isAttack = false;
        SharkHeadTrigger::canAttack = false;
        sharkState = SharkState::Idle;
        spearCount = 0;
    }
}

void SharkAI::IdleStep() {
    if (GameObject* w = woodParticle.get(); w && w->activeSelf()) w->SetActive(false);
    waypointTimer -= Time::deltaTime;
    // The distance includes height. While the shark dives at y -2, a waypoint at -0.25 is already
    // 1.75 away, so it must come within about 0.97 sideways to draw a new one before the 15 s run
    // out.
    if (waypointTimer <= 0.0f || math::Distance(transform().position(), newWaypointlocation) < 2.0f) {
        waypointTimer = 15.0f;
        const Vec3 around = player ? player->transform().position() : transform().position();
        const int r = Random::Range(25, 50);
        newWaypointlocation = around + Random::InsideUnitSphere() * static_cast<float>(r);
        newWaypointlocation.y = -0.25f;
    }
    if (!Playing("Idle")) PlayClip("Idle", sharkSpeed / 20.0f);
}

void SharkAI::AttackStep() {
    if (Playing("Attack")) return;
    const Vec3 p = transform().position();
    newWaypointlocation = {p.x, 0.37f, p.z};
    PlayClip("Attack", 1.0f);
    MessageArray::Post(Localization::GetText("RaftDmg"));
    if (GameObject* w = woodParticle.get()) w->SetActive(true);
    if (AudioSource* s = audioSource.get(); s && s->clip()) s->PlayOneShot(s->clip(), 0.7f);
}

void SharkAI::AttackPlayerStep() {
    const Vec3 own = transform().position();
    const Vec3 target = player ? player->transform().position() : own;
    const float d = math::Distance(target, own);
    if (d >= 2.5f) {
        newWaypointlocation = {target.x, -0.4f, target.z + 1.9f};
    } else {
        if (isObstacle) {
            isAttackPlayer = false;
            sharkState = SharkState::Idle;
        } else {
            // Stopping 1.9 away along z keeps the shark in lunge range: under the limit of 2.5,
            // the heights may still differ by about 1.6.
            newWaypointlocation = {target.x, 0.05f, target.z + 1.9f};
        }
        if (!Playing("Attack")) {
            PlayClip("Attack", 1.0f);
            if (AudioSource* s = audioSource.get(); s && s->clip()) s->PlayOneShot(s->clip(), 0.5f);
        }
    }
    TurnTowards({target.x, newWaypointlocation.y, target.z}, false);
}

void SharkAI::DieStep() {
    if (Playing("SharkDie")) return;
    PlayClip("SharkDie", 1.0f);
    const Vec3 p = transform().position();
    newWaypointlocation = {p.x, -1.0f, p.z};
    spearCount = 0;
    isAttack = isAttackPlayer = false;
    if (!respawning_) {
        respawning_ = true;
        StartRoutine(Respawn());
    }
}

void SharkAI::Move() {
    const float dt = Time::deltaTime;
    const Vec3 p = transform().position();
    // Only the depth is replaced, so the shark passes under the structure towards the same x and
    // z, at 7.5 m/s instead of 5 with the default speed. This holds in every state, dying
    // included.
    if (isObstacle)
        transform().SetPosition(math::MoveTowards(
            p, {newWaypointlocation.x, -2.0f, newWaypointlocation.z}, sharkSpeed * 1.5f * dt));
    else
        transform().SetPosition(math::MoveTowards(p, newWaypointlocation, sharkSpeed * dt));
}

void SharkAI::TurnTowards(const Vec3& target, bool smooth) {
    const Vec3 to = target - transform().position();
    // Without a horizontal part the look rotation has no heading (a zero vector even gives the identity, a
    // snap to the north): hold the heading while it rises to gnaw or sinks dead.
    if (to.x * to.x + to.z * to.z < 1e-4f) return;
    const Quat look = math::LookRotation(math::Normalized(to));
    const float dt = Time::deltaTime;
    // Slerp closes a share of the angle still left, so the turn eases out: at speed 5 and 30
    // frames a second, about a sixth each frame. The hunting turn keeps a constant 150 degrees a
    // second.
    if (smooth)
        transform().SetRotation(math::Slerp(transform().rotation(), look, sharkSpeed * dt));
    else
        transform().SetRotation(math::RotateTowards(transform().rotation(), look, sharkSpeed * kHuntTurnPerSpeed * dt));
}

void SharkAI::OnTriggerEnter(Collider& other) {
    GameObject& o = other.gameObject();
    const bool defense = o.CompareTag("Defense");
    // The head must have bitten first: only with isAttack set does this contact start the gnawing.
    if ((o.layer() == kRaftLayer && !isObstacle && !defense) || o.layer() == kSolidLayer) {
        if (isAttack) {
            isObstacle = false;
            sharkState = SharkState::Attack;
        } else {
            isObstacle = true;
        }
    }
    // Runs after the layer test so that it overrides its result. At 4 health an entry, 30 entries
    // use up the full 120.
    if (defense) {
        health = health - 4;
        isAttack = false;
        isAttackPlayer = false;
        isObstacle = true;
        sharkState = SharkState::Idle;
    }
}

void SharkAI::OnTriggerExit(Collider& other) {
    if (ObstacleLayer(other.gameObject().layer())) isObstacle = false;
}

Routine SharkAI::Respawn() {
    co_await WaitForSeconds(3.0f);
    if (Collider* c = collider.get()) c->SetEnabled(false);
    if (GameObject* meat = scene().LoadTemplate("FloatItems/SharkMeat"))
        scene().Instantiate(*meat, transform().position(), Quat{1, 0, 0, 0});
    if (GameObject* second = SecondChild()) second->SetActive(false);
    co_await WaitForSeconds(5.0f);
    if (GameObject* prefab = sharkPrefab.get()) {
        const float a = static_cast<float>(Random::Range(20, 40));
        const float b = static_cast<float>(Random::Range(20, 40));
        scene().Instantiate(*prefab, Vec3{a, -2.5f, b}, Quat{1, 0, 0, 0});
    }
    scene().Destroy(&gameObject());
}

// sharkPrefab is not remapped: in the template it points to the template itself, and a remapped
// copy would build its replacement from the dying shark. Awake finds the player again for each
// copy.
void SharkAI::RemapReferences(const CloneMap& map) {
    map.Remap(animation);
    map.Remap(collider);
    map.Remap(woodParticle);
    map.Remap(audioSource);
}

}  // namespace tb

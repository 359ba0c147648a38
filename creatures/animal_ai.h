#pragma once
// An island animal: walks between random reachable points of the islands' navigation mesh, runs at the player
// who comes near on its own level and strikes in melee, notices from farther for a few seconds after a hit, and
// dies into a carcass that stays for butchering while the generator sends a replacement.

#include <vector>

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"
#include "core/routine.h"
#include "platform/ui.h"
#include "creatures/damageable.h"
#include "platform/audio.h"

namespace tb {

class Animation;
class AnimalGenerator;
class NavMeshAgent;
class PlayerStats;

enum class AnimalClass { bear = 0, boar = 1, rabbit = 2, stag = 3, spider = 4 };

/// "bear", "boar", ...; "?" outside the five.
const char* AnimalClassName(AnimalClass c);

class AnimalAI : public Component, public Damageable {
    TB_COMPONENT(AnimalAI)
public:
    enum class Mode { Wander, Idle, Chase, Strike, Dead };

    AnimalClass animalClass = AnimalClass::boar;
    float animalHealth = 100.0f;
    /// Agent speeds, metres per second.
    float walkSpeed = 1.0f, runSpeed = 2.0f;
    /// False: it chases but never strikes.
    bool canAttack = true;
    /// Noticing distance; striking distance; arrival distance at a waypoint (metres).
    float attackRadius = 5.0f, attackDistance = 2.0f, distanceToWaypoint = 2.0f;
    /// Health taken from the player per strike that lands.
    float damage = 10.0f;
    bool shakeEffect = false;
    std::vector<AudioClip> attackSounds;
    AudioClip runSound, deathSound;
    /// Butchering yield: 2 for a bear, 1 otherwise (set before the first frame).
    int dropCount = 1;
    bool death = false;
    float currentAttackRange = 5.0f;
    /// The current wandering target.
    Vec3 waypoints{0.0f};

    Ref<NavMeshAgent> agent;
    Ref<Animation> animation;
    Ref<AudioSource> audioSource;
    Ref<GameObject> player;
    Ref<PlayerStats> playerStats;
    Ref<Image> bloodSplat;
    Ref<AnimalGenerator> generator;

    /// Seconds a carcass lies before it goes.
    static constexpr float kCarcassLife = 270.0f;
    /// How far a point may lie from the mesh and still count as on it, for a spawn that missed the mesh.
    static constexpr float kRescueReach = 12.0f;

    /// A hit with a weapon's damage; ignored once dead.
    void SetDamage(int dmg) override;
    /// A reachable point of the mesh around `center`; where the animal stands when none is found.
    Vec3 RandomPoint(const Vec3& center);
    Mode mode() const { return mode_; }
    static const char* ModeName(Mode m);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void RemapReferences(const CloneMap& map) override;

private:
    void Face(const Vec3& target);
    void Play(const char* clip);
    bool Playing(const char* clip) const;
    void OneShot(const AudioClip& clip);
    /// Seconds of the named clip; 1 without one.
    float ClipLength(const char* clip) const;
    void StrikeTest();
    /// Puts an agent that missed the mesh back on it (a spawn point or a shove off the edge).
    void KeepOnMesh();
    Routine NewWaypoint();
    Routine Alert(int seconds);
    Routine HurtOverlay();
    Routine Remove();

    Mode mode_ = Mode::Wander;
    // One idle wait at a time: a wait started on every frame at the waypoint would move it again and again.
    bool waiting_ = false;
    // Seconds until the next strike may start: as long as the attack clip (or the flinch) just begun. A chase
    // frame plays the run clip, which stops the attack clip early, so the clip alone does not pace the strikes.
    float strikeRest_ = 0.0f;
};

}  // namespace tb

#pragma once
// The shark: circles the player, gnaws the raft once its head has bitten a foundation, hunts the swimming
// player, dives under structures it is not attacking, and dies and is replaced. Most of its state is class-wide
// because the sea, the weapons and broken structures write it without a reference to the shark.

#include "core/class_wide.h"
#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"
#include "core/routine.h"

namespace tb {

class Animation;
class AudioSource;
class Collider;

enum class SharkState { Idle = 0, Attack = 1, AttackPlayer = 2, Die = 3 };

class SharkAI : public Component {
    TB_COMPONENT(SharkAI)
public:
    static inline ClassWide<int> health{120};
    /// Weapon hits since the last reset; at 5 or more the shark gives up its raft attack.
    static inline ClassWide<int> spearCount{0};
    /// The body is inside a structure it is not attacking, or has just hit a defence: it dives.
    static inline ClassWide<bool> isObstacle{false};
    /// Attacking the raft (set by a bite on a foundation).
    static inline ClassWide<bool> isAttack{false};
    /// Set after every three seconds the player swims; cleared once the player stands on ground out of the sea.
    static inline ClassWide<bool> isAttackPlayer{false};

    SharkState sharkState = SharkState::Idle;
    /// Metres per second; also sets how fast it turns.
    float sharkSpeed = 5.0f;
    /// The replacement shark, created 8 s after death.
    Ref<GameObject> sharkPrefab;
    /// Seconds until the next wandering waypoint.
    float waypointTimer = 0.0f;
    Vec3 newWaypointlocation{0.0f};
    Ref<GameObject> player;
    Ref<Animation> animation;
    /// The body trigger.
    Ref<Collider> collider;
    /// Splinters shown while it gnaws the raft.
    Ref<GameObject> woodParticle;
    /// Plays the splash when it starts a gnawing or hunting lunge.
    Ref<AudioSource> audioSource;

    /// The turn towards the swimming player runs at this many degrees a second per unit of sharkSpeed: 30, so
    /// that at the game's 30 frames a second it turns sharkSpeed degrees a frame, at any frame rate.
    static constexpr float kHuntTurnPerSpeed = 30.0f;

    static const char* StateName(SharkState s);
    bool respawning() const { return respawning_; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void RemapReferences(const CloneMap& map) override;

private:
    void IdleStep();
    void AttackStep();
    void AttackPlayerStep();
    void DieStep();
    void Move();
    /// Turns towards a point; a point straight above, below or at the shark has no heading and leaves it as is.
    void TurnTowards(const Vec3& target, bool smooth);
    bool Playing(const char* clip) const;
    void PlayClip(const char* clip, float speed);
    GameObject* SecondChild() const;
    Routine Respawn();

    // The death step runs again whenever the death clip is not playing (no clip player, a clip that ends): the
    // replacement must still come once.
    bool respawning_ = false;
};

}  // namespace tb

#pragma once
// The rifle in the player's hands: a shot uses two bullets, hits what lies under the screen centre within
// `attackRange` (the shark, an island animal, a water bomb, or anything solid), and is followed by a 3 s reload.

#include <ostream>

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class AnimationManager;
class Inventory;
class ScriptCommands;
class Scene;

class Rifle : public Component {
    TB_COMPONENT(Rifle)
public:
    /// Bullets a shot uses; the counter key and item id of the bullets.
    static constexpr int kBulletsPerShot = 2;
    static constexpr const char* kBulletsKey = "Bullets";
    static constexpr int kBulletsId = 61;
    /// Damage of a hit on the shark or an animal; weapon hits a shark hit counts for (5 ends a raft attack).
    static constexpr int kDamage = 50;
    static constexpr int kSharkHits = 5;
    /// Seconds the muzzle flash stays up: two frames at the game's 30 a second.
    static constexpr float kFlashTime = 0.07f;

    /// The muzzle flash.
    Ref<GameObject> flash;
    /// Impact effects: blood on a creature, sparks on anything else solid (templates; either may be missing).
    Ref<GameObject> sparks, blood;
    /// Metres a shot reaches.
    float attackRange = 60.0f;
    /// Reloading: shot, and the reload time has not passed.
    bool isActive = false;
    /// Seconds since the shot.
    float timer = 0.0f;
    /// Reload time in seconds; set to 3 before the first frame.
    float length = 3.0f;
    Ref<Inventory> inventory;
    Ref<AnimationManager> animationManager;

    /// The fire button: nothing while reloading or with fewer than two bullets.
    void RifleFire();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void RemapReferences(const CloneMap& map) override;

private:
    void Hit();
    float flashLeft_ = 0.0f;
};

/// Puts the rifle component, its muzzle flash and the sparks template on the inventory's rifle in hand. Call
/// after the hands are built.
void BuildRifle(Scene& scene);
/// "rifle bullets N reload yes|no timer T range R", then the bombs afloat (one line each).
void DumpWeapons(const Scene& scene, std::ostream& out);
/// "dump weapons".
void AddRifleCommands(ScriptCommands& cmds);

}  // namespace tb

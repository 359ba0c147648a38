#pragma once
// The shark's head: the raft-attack cooldown, its bites on foundations, traps and the swimming player, and the
// blood on the screen after a bite.

#include "core/class_wide.h"
#include "core/component.h"
#include "core/ref.h"
#include "core/routine.h"
#include "platform/ui.h"

namespace tb {

class AudioSource;
class Collider;
class PlayerStats;

class SharkHeadTrigger : public Component {
    TB_COMPONENT(SharkHeadTrigger)
public:
    /// The raft-attack cooldown has passed.
    static inline ClassWide<bool> canAttack{false};
    /// Seconds a new shark waits before it may bite the raft.
    static constexpr float kCooldown = 180.0f;
    /// Hit points a bite takes off a foundation or trap; health it takes off the player.
    static constexpr int kRaftBite = 5;
    static constexpr float kPlayerBite = 8.0f;

    /// Seconds counted towards the cooldown.
    float attckTimer = 0.0f;
    Ref<GameObject> cameraObject;
    /// The full-screen blood image (child 0 of the object tagged "BloodSplat").
    Ref<Image> bloodSplat;
    Ref<PlayerStats> playerStats;
    /// The crunch of a bite.
    Ref<AudioSource> audioSource;

    /// The blood on screen after a bite: its alpha rises, stays while the camera looks at the shark, then clears.
    Routine BloodSplatRoutine();

protected:
    void Awake() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void RemapReferences(const CloneMap& map) override;

private:
    void SetSplatAlpha(float a);
};

}  // namespace tb

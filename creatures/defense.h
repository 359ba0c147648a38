#pragma once
// The defence structure in the water: its spikes turn slowly, and it hurts the player who swims into it. The
// shark's side of the contact is in SharkAI.

#include "core/component.h"
#include "core/ref.h"
#include "core/routine.h"
#include "platform/ui.h"

namespace tb {

class Animation;
class Collider;
class PlayerStats;

class Defense : public Component {
    TB_COMPONENT(Defense)
public:
    Ref<Animation> animationComponent;
    Ref<Image> bloodSplat;
    Ref<PlayerStats> playerStats;
    static constexpr float kPlayerHurt = 10.0f;

protected:
    void Awake() override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void RemapReferences(const CloneMap& map) override;

private:
    Routine Hurt();
};

}  // namespace tb

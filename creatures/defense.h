#pragma once
// The defence structure in the water: its spikes turn slowly, and it hurts the player who swims into it. The
// shark's side of the contact is in SharkAI.

#include "core/component.h"
#include "core/ref.h"
#include "core/routine.h"
#include "platform/animation.h"
#include "platform/ui.h"

namespace tb {

class Collider;
class PlayerStats;
class Scene;

class Defense : public Component {
    TB_COMPONENT(Defense)
public:
    Ref<Animation> animationComponent;
    Ref<Image> bloodSplat;
    Ref<PlayerStats> playerStats;
    static constexpr float kPlayerHurt = 10.0f;

    /// Readies the template "Prefabs/Defense" for its turn: the stakes move to a child "Model/Spikes" (pivot on
    /// the beam) with a clip player whose default clip is `spin`, and a creaking sound source beside it that
    /// plays while the stakes turn. Idempotent.
    static void OutfitTemplate(Scene& scene, GameObject& defense, const AnimationClip& spin);

protected:
    void Awake() override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void RemapReferences(const CloneMap& map) override;

private:
    Routine Hurt();
};

}  // namespace tb

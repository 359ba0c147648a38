#pragma once
// The shark bell on the raft: swings and rings while the shark attacks the raft, and returns to rest at once
// when the attack ends.

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class Animation;
class AudioSource;
class Scene;

class SharkBell : public Component {
    TB_COMPONENT(SharkBell)
public:
    /// The clip player of child 0, with the clip "Bell".
    Ref<Animation> animation;
    Ref<AudioSource> audioSource;

    /// Readies the bell template "Prefabs/SharkBell" for the swing: its bell and clapper hang from a child 0
    /// "Swing" (pivot on the hanger) with a clip player, and its model keeps only the frame. Idempotent.
    static void OutfitTemplate(Scene& scene, GameObject& bell);

protected:
    void Awake() override;
    void Update() override;
    void RemapReferences(const CloneMap& map) override;
};

}  // namespace tb

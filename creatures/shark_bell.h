#pragma once
// The shark bell on the raft: swings and rings while the shark attacks the raft, and returns to rest at once
// when the attack ends.

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class Animation;
class AudioSource;

class SharkBell : public Component {
    TB_COMPONENT(SharkBell)
public:
    /// The clip player of child 0, with the clip "Bell".
    Ref<Animation> animation;
    Ref<AudioSource> audioSource;

protected:
    void Awake() override;
    void Update() override;
    void RemapReferences(const CloneMap& map) override;
};

}  // namespace tb

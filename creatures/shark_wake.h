#pragma once
// The foam where the dorsal fin cuts the sea: kept on the surface at the fin, shown only while the fin's base
// is under water and its tip above it.

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class SharkWake : public Component {
    TB_COMPONENT(SharkWake)
public:
    /// The fin object, whose origin is the fin's base; the tip stands `finHeight` above it.
    Ref<GameObject> fin;
    float finHeight = 0.55f;
    /// The foam, a child of the shark's root that this component moves.
    Ref<GameObject> foam;

protected:
    void LateUpdate() override;
    void RemapReferences(const CloneMap& map) override;
};

}  // namespace tb

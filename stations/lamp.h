#pragma once
// A lamp on the raft (tagged "Light"): its first child is the lit glass and the light it throws, switched by
// the generator. A lamp placed while a generator stands takes the generator's state.

#include "core/component.h"

namespace tb {

class Light;

class Lamp : public Component {
    TB_COMPONENT(Lamp)
public:
    /// The light the lamp throws while lit (on its first child), or null.
    Light* light() const;
    bool lit() const;

protected:
    void Start() override;
};

}  // namespace tb

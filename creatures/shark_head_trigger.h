#pragma once
// The shark's head: the raft-attack cooldown and its bites.

#include "core/class_wide.h"
#include "core/component.h"

namespace tb {

class SharkHeadTrigger : public Component {
    TB_COMPONENT(SharkHeadTrigger)
public:
    /// The raft-attack cooldown has passed.
    static inline ClassWide<bool> canAttack{false};
};

}  // namespace tb

#pragma once
// The shark. So far only its class-wide hunting flag, which the sea raises while the player swims.

#include "core/class_wide.h"
#include "core/component.h"

namespace tb {

class SharkAI : public Component {
    TB_COMPONENT(SharkAI)
public:
    /// Set after every three seconds the player swims; cleared once the player stands on ground out of the sea.
    static inline ClassWide<bool> isAttackPlayer{false};
};

}  // namespace tb

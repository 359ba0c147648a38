#pragma once
// The shark. So far only its class-wide state, which other parts (the sea, weapons, broken structures) write
// without a reference to the shark.

#include "core/class_wide.h"
#include "core/component.h"

namespace tb {

class SharkAI : public Component {
    TB_COMPONENT(SharkAI)
public:
    static inline ClassWide<int> health{120};
    /// Weapon hits since the last reset; at 5 or more the shark gives up its raft attack.
    static inline ClassWide<int> spearCount{0};
    static inline ClassWide<bool> isObstacle{false};
    /// Attacking the raft (set by a bite on a foundation).
    static inline ClassWide<bool> isAttack{false};
    /// Set after every three seconds the player swims; cleared once the player stands on ground out of the sea.
    static inline ClassWide<bool> isAttackPlayer{false};
};

}  // namespace tb

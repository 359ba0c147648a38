#pragma once
// The player's vitals. So far only the game-over flag that every saving component reads; the vitals
// themselves arrive with their own step.

#include "core/component.h"

namespace tb {

class PlayerStats : public Component {
    TB_COMPONENT(PlayerStats)
public:
    /// Set after death until the game is reloaded; while set, components do not save their state.
    bool gameOver = false;
};

}  // namespace tb

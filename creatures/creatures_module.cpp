// The creatures: for now the shark's class-wide warning state, read by the swimming player.

#include "core/game_module.h"
#include "creatures/shark_ai.h"

TB_GAME_MODULE(creatures) {
    GameModule m{"creatures"};
    m.reset = [] { SharkAI::ResetStatics(); };
    return m;
}

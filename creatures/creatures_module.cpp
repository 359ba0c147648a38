// The creatures: for now only the shark's class-wide warning (a ClassWide field, reset by itself); the shark,
// the animals and their data come here.

#include "core/game_module.h"
#include "creatures/shark_ai.h"

TB_GAME_MODULE(creatures) {
    GameModule m{"creatures"};
    return m;
}

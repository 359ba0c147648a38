#pragma once
// Script commands for the player's body:
//   dump player          "player position -6.00 0.20 5.00 grounded yes swimming no shark no"
//   place player X Y Z   put the player's feet at a point (the next move starts from there)

namespace tb {
void RegisterPlayerScriptCommands();
}

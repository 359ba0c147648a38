#pragma once
// Script commands that show the raft's side of the shark fight: the hit points of every bitten structure, the
// bell's swing and the defences' turn.

namespace tb {

class ScriptCommands;

/// "dump raft": `raft pieces N`, then `piece NAME (x, y, z) hp H` for each structure with hit points.
/// "dump bells": `bell (x, y, z) swinging yes|no ringing yes|no angle A` for each bell, then
/// `defense (x, y, z) turning yes|no creak yes|no angle A` for each defence (angles in degrees, from rest).
void AddDefenseCommands(ScriptCommands& cmds);

}  // namespace tb

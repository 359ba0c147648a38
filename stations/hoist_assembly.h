#pragma once
// Putting the hoist and its call stations together on the placed structures' templates, and "dump hoist".

namespace tb {

class GameObject;
class Scene;
class ScriptCommands;
struct PowerKit;

/// Makes `root` (the hoist's structure) a hoist: its frame, the moving platform (tagged "Hoist", its second
/// child the buttons' canvas) with its probe and stop trigger, the stop 2 m up, the winch clip and the motor.
void OutfitHoist(Scene& scene, GameObject& root, const PowerKit& kit);
/// Makes `root` (a hoist stop) a call station: tagged "HoistCall", probing the tile in front of it.
void OutfitHoistStop(Scene& scene, GameObject& root, const PowerKit& kit);

/// "dump hoist".
void AddHoistCommands(ScriptCommands& cmds);

}  // namespace tb

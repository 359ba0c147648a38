#pragma once
// Putting the generator and the lamps together on the placed structures' templates, and the script command
// that lists every point light.

#include "core/ref.h"
#include "platform/ui/layout.h"

namespace tb {

class GameObject;
class Scene;
class ScriptCommands;

/// Templates of assets/ui/power.json the generator, the hoist and the call stations copy.
struct PowerKit {
    Ref<GameObject> switchTemplate, hoistButtonsTemplate, callButtonTemplate;
};
PowerKit BuildPowerKit(Scene& scene, const ui::LayoutDocument& layout);

/// Makes `root` (the generator's structure) a generator: its tag, lever and flywheel, clips, sound, switch.
void OutfitGenerator(Scene& scene, GameObject& root, const PowerKit& kit);

/// How a lamp's lit glass and light sit in its model (the tile frame the art is made in).
struct LampLook {
    const char* glow;    // model of the lit glass
    Vec3 at;             // the glass, in the model's frame
    Vec3 lightAt;        // the light, from the glass
    Color color;
    float intensity, range;
    float halo;          // radius of the glow round the glass, metres
};
/// Makes `root` a lamp: tagged "Light", its first child the lit glass with its light and glow, dark at first.
void OutfitLamp(Scene& scene, GameObject& root, const LampLook& look);
/// The lamps the raft can carry, by element name ("Lamp", "Lantern").
const LampLook* LampLookOf(const char* element);

/// Outfits the generator's, the lamps', the hoist's and the call stations' templates (those that exist).
void LinkPower(Scene& scene, const ui::LayoutDocument& layout);

/// "dump lights".
void AddLightCommands(ScriptCommands& cmds);

}  // namespace tb

#include "game/scene_assembly.h"

#include "core/game_module.h"
#include "core/scene.h"

namespace tb {

void RegisterScenes(Scene& scene, const ModuleRegistry& modules, const Content& content) {
    // Class-wide fields start afresh with every load of scene 0.
    scene.OnSceneLoad([&modules] { modules.ResetAll(); });
    scene.SetSceneBuilder(0, [&modules, &content](Scene& s) { modules.BuildScene(s, content); });
}

}  // namespace tb

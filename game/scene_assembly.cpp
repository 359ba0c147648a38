#include "game/scene_assembly.h"

#include "core/game_module.h"
#include "core/scene.h"
#include "quests/game_menu.h"
#include "quests/main_menu.h"

namespace tb {

void RegisterScenes(Scene& scene, const ModuleRegistry& modules, const Content& content) {
    // Class-wide fields start afresh with every load of scene 0.
    scene.OnSceneLoad([&modules] { modules.ResetAll(); });
    scene.SetSceneBuilder(0, [&modules, &content](Scene& s) { modules.BuildScene(s, content); });
    // The main menu is no module's scene: it borrows the world, the sky and the interface files they read.
    scene.SetSceneBuilder(GameMenu::kMainMenuScene, [&content](Scene& s) { BuildMainMenuScene(s, content); });
}

}  // namespace tb

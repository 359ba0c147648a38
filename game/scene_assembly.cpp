#include "game/scene_assembly.h"

#include "core/scene.h"
#include "game/app.h"

namespace tb {

void RegisterScenes(Scene& scene, const GameOptions& options) {
    (void)options;
    scene.SetSceneBuilder(0, [](Scene& s) {
        // The subsystems add their parts of the scene here as they arrive.
        s.CreateObject("GameController")->SetTag("GameController");
    });
}

}  // namespace tb

#include "game/systems.h"

#include "core/scene.h"
#include "game/app.h"

namespace tb {

bool AddSystems(Scene& scene, const GameOptions& options, std::string& error) {
    (void)scene;
    if (!options.headless) {
        error = "no window backend is built in yet; use --headless";
        return false;
    }
    return true;
}

}  // namespace tb

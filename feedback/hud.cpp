/*
 * Builds the frame with the interface library's own loader, without the component table the
 * feedback module passes.
 */
#include "feedback/hud.h"

#include <cstdio>

#include "core/scene.h"
#include "platform/ui/layout.h"

namespace tb {

bool BuildHud(Scene& scene) {
    ui::BuiltLayout hud = ui::LoadAndBuildLayout(scene, "ui/hud.json");
    if (!hud.ok()) std::fprintf(stderr, "%s", hud.ErrorText().c_str());
    return hud.ok();
}

}  // namespace tb

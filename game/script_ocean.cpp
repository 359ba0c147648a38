/*
 * Registers one script command that gathers the scene's Float components, leaves out the disabled,
 * hooked and destroyed ones, and prints the rest.
 */
#include "game/script_ocean.h"

#include <ostream>
#include <vector>

#include "core/position_text.h"
#include "core/scene.h"
#include "game/script_runner.h"
#include "ocean/float.h"

namespace tb {

void RegisterOceanScriptCommands() {
    ScriptRunner::AddExtension("dump debris", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                 std::string&) {
        // Pieces on a hook have their Float switched off; the hook itself is not debris.
        std::vector<Float*> pieces;
        for (Float* f : scene.FindObjectsOfType<Float>())
            if (f->enabled() && !f->itHook && !f->gameObject().destroyed()) pieces.push_back(f);
        // The pieces are collected first because their count has to be printed ahead of them; with
        // none left the output is just "debris count 0".
        out << "debris count " << pieces.size() << "\n";
        for (Float* f : pieces)
            out << "debris " << TemplateName(f->gameObject().name()) << " " << PositionText(f->transform().position())
                << "\n";
        return true;
    });
}

}  // namespace tb

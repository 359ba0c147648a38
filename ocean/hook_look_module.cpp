// Turning the view to the thrown hook, as a player follows a throw with the eyes: where it lies, and how far from
// the thrower across the water. A throw that caught on something aboard lies a step or two away; one that reached
// the sea glides on, several metres out.

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/game_module.h"
#include "core/scene.h"
#include "ocean/hook.h"
#include "player/look_at.h"

namespace tb {
namespace {

bool LookAtHook(Scene& scene, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
    if (!args.empty()) {
        error = "look at hook";
        return false;
    }
    GameObject* player = scene.FindWithTag("Player");
    Hook* hook = scene.FindObjectOfType<Hook>(true);
    GameObject* thrown = hook ? hook->hookInstance.get() : nullptr;
    if (!player || !thrown || thrown->destroyed()) {
        out << "hook none distance 9999\n";
        return true;
    }
    const Vec3 at = thrown->transform().position();
    const Vec3 d = at - player->transform().position();
    char line[128];
    std::snprintf(line, sizeof line, "hook at (%.1f, %.1f, %.1f) distance %.1f\n", static_cast<double>(at.x),
                  static_cast<double>(at.y), static_cast<double>(at.z), static_cast<double>(std::hypot(d.x, d.z)));
    out << line;
    return LookAtPoint(scene, at, error);
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(hook_look) {
    tb::GameModule m{"hook_look"};
    m.after = {"ocean"};
    m.commands = [](tb::ScriptCommands& cmds) { cmds.Add("look at hook", "look at hook", tb::LookAtHook); };
    return m;
}

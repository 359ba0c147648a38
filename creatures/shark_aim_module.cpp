// Turning the view to the shark, as a player turns to what gnaws at the raft: the middle of its hit box, where a
// stroke of the spear or the axe finds it. It says how far that is, so a bot knows when a stroke reaches.

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/game_module.h"
#include "core/scene.h"
#include "creatures/shark_ai.h"
#include "player/look_at.h"

namespace tb {
namespace {

bool LookAtShark(Scene& scene, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
    if (!args.empty()) {
        error = "look at shark";
        return false;
    }
    SharkAI* shark = scene.FindObjectOfType<SharkAI>();
    GameObject* cam = scene.FindWithTag("MainCamera");
    if (!shark || !cam || shark->sharkState == SharkState::Die) {
        out << "shark none distance 9999\n";
        return true;
    }
    GameObject* hit = shark->gameObject().FindChild("Hit");
    const Vec3 at = hit ? hit->transform().position() : shark->transform().position();
    const Vec3 d = at - cam->transform().position();
    char line[128];
    std::snprintf(line, sizeof line, "shark at (%.1f, %.1f, %.1f) distance %.1f\n", static_cast<double>(at.x),
                  static_cast<double>(at.y), static_cast<double>(at.z), static_cast<double>(std::sqrt(glm::dot(d, d))));
    out << line;
    return LookAtPoint(scene, at, error);
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(shark_aim) {
    tb::GameModule m{"shark_aim"};
    m.after = {"creatures"};
    m.commands = [](tb::ScriptCommands& cmds) { cmds.Add("look at shark", "look at shark", tb::LookAtShark); };
    return m;
}

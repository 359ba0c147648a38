// Turning the view to a palm, as a player turns to the tree they mean to fell or the trunk they mean to pick
// up: the nearest standing tree grown enough for the axe (its trunk, at chest height), or the nearest felled
// trunk (its middle). It says where that is and how far, so a bot knows when to strike or to keep walking.

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/game_module.h"
#include "core/scene.h"
#include "ocean/palm_tree.h"
#include "player/look_at.h"

namespace tb {
namespace {

// The axe takes hit points only from a tree taller than half its full size.
constexpr float kAxeGrowth = 0.5f;
// Chest height on a standing trunk, where a level stroke meets it.
constexpr float kStrokeHeight = 1.0f;
// A felled trunk lies along its own up axis; its middle is about this far from its foot at full size.
constexpr float kTrunkMiddle = 1.5f;

bool LookAtPalm(Scene& scene, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
    if (args.size() != 1 || (args[0] != "standing" && args[0] != "felled")) {
        error = "look at palm standing|felled";
        return false;
    }
    GameObject* player = scene.FindWithTag("Player");
    if (!player) {
        error = "no player in this scene";
        return false;
    }
    const bool felled = args[0] == "felled";
    const Vec3 me = player->transform().position();
    PalmTree* best = nullptr;
    float bestDistance = 0.0f;
    for (PalmTree* p : scene.FindObjectsOfType<PalmTree>()) {
        if (p->felled() != felled) continue;
        if (!felled && (p->hpTree <= 0 || p->transform().localScale().y <= kAxeGrowth)) continue;
        const Vec3 d = p->transform().position() - me;
        const float distance = std::hypot(d.x, d.z);
        if (!best || distance < bestDistance) best = p, bestDistance = distance;
    }
    if (!best) {
        out << "palm none distance 9999\n";
        return true;
    }
    const Transform& t = best->transform();
    const Vec3 at = felled ? t.position() + t.up() * (kTrunkMiddle * t.localScale().y)
                           : t.position() + Vec3{0.0f, kStrokeHeight, 0.0f};
    char line[160];
    std::snprintf(line, sizeof line, "palm %s at (%.1f, %.1f, %.1f) distance %.1f\n", args[0].c_str(),
                  static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
                  static_cast<double>(bestDistance));
    out << line;
    return LookAtPoint(scene, at, error);
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(palm_aim) {
    tb::GameModule m{"palm_aim"};
    m.after = {"ocean"};
    m.commands = [](tb::ScriptCommands& cmds) { cmds.Add("look at palm", "look at palm standing|felled", tb::LookAtPalm); };
    return m;
}

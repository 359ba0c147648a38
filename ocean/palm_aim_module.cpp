// Turning the view to a palm, as a player turns to the tree they mean to fell or the trunk they mean to pick
// up: the nearest standing tree grown enough for the axe (its trunk, level with the eye), or the nearest felled
// trunk (its middle). It says where that is, how far on the map and how far from the eye, so a bot knows when
// to strike or to keep walking.
// Only palms within reach count (the island the player walks on, not one across the sea), so that a bot on a
// stripped island waits for the saplings instead of swimming off after a tree it cannot see.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/game_module.h"
#include "core/scene.h"
#include "core/text.h"
#include "ocean/palm_tree.h"
#include "player/look_at.h"

namespace tb {
namespace {

// The axe takes hit points only from a tree taller than half its full size.
constexpr float kAxeGrowth = 0.5f;
// The stroke meets a standing trunk level with the eye, between chest height and the low part of the trunk
// that still stands straight above its foot (the trunk bends away higher up). Level: a stroke aimed down at a
// tree below the player meets the ground, or whatever lies at its foot, first.
constexpr float kStrokeLow = 1.0f;
constexpr float kStrokeHigh = 2.0f;
// A felled trunk lies along its own up axis; its middle is about this far from its foot at full size.
constexpr float kTrunkMiddle = 1.5f;
// Metres: the width of the biggest island, so that any palm on the one the player is on is within it.
constexpr float kDefaultReach = 40.0f;

bool LookAtPalm(Scene& scene, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
    float reach = kDefaultReach;
    if (args.empty() || args.size() > 2 || (args[0] != "standing" && args[0] != "felled") ||
        (args.size() == 2 && (!ParseFloat(args[1], reach) || !(reach > 0.0f)))) {
        error = "look at palm standing|felled [REACH]";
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
        if (distance > reach) continue;
        if (!best || distance < bestDistance) best = p, bestDistance = distance;
    }
    if (!best) {
        out << "palm none distance 9999 eye 9999\n";
        return true;
    }
    const Transform& t = best->transform();
    const GameObject* camera = scene.FindWithTag("MainCamera");
    const Vec3 eye = camera ? camera->transform().position() : me;
    Vec3 at = t.position() + t.up() * (kTrunkMiddle * t.localScale().y);
    if (!felled) {
        at = t.position();
        at.y = std::clamp(eye.y, at.y + kStrokeLow, at.y + kStrokeHigh * t.localScale().y);
    }
    // From the eye to that point: an axe stroke reaches 1.5 m, so a player on a rock above the tree's foot is
    // close on the map yet out of reach.
    const float fromEye = math::Distance(eye, at);
    char line[192];
    std::snprintf(line, sizeof line, "palm %s at (%.1f, %.1f, %.1f) distance %.1f eye %.1f\n", args[0].c_str(),
                  static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
                  static_cast<double>(bestDistance), static_cast<double>(fromEye));
    out << line;
    return LookAtPoint(scene, at, error);
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(palm_aim) {
    tb::GameModule m{"palm_aim"};
    m.after = {"ocean"};
    m.commands = [](tb::ScriptCommands& cmds) { cmds.Add("look at palm", "look at palm standing|felled [REACH]", tb::LookAtPalm); };
    return m;
}

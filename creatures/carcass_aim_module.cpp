// Turning the view to the nearest dead animal not yet cut, as a player looks down at what they have struck: where the knife's
// cut (a ray along the view) finds the carcass. It says how far that is.

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/game_module.h"
#include "core/scene.h"
#include "creatures/animal_ai.h"
#include "platform/physics.h"
#include "player/look_at.h"

namespace tb {
namespace {

bool LookAtCarcass(Scene& scene, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
    if (!args.empty()) {
        error = "look at carcass";
        return false;
    }
    GameObject* player = scene.FindWithTag("Player");
    if (!player) {
        error = "no player in this scene";
        return false;
    }
    const Vec3 me = player->transform().position();
    AnimalAI* best = nullptr;
    float bestDistance = 0.0f;
    for (AnimalAI* a : scene.FindObjectsOfType<AnimalAI>()) {
        // A carcass already cut is retagged and goes a moment later.
        if (a->mode() != AnimalAI::Mode::Dead || a->gameObject().destroyed() || !a->gameObject().CompareTag("EnemyDeath"))
            continue;
        const Vec3 d = a->transform().position() - me;
        const float distance = std::hypot(d.x, d.z);
        if (!best || distance < bestDistance) best = a, bestDistance = distance;
    }
    if (!best) {
        out << "carcass none distance 9999\n";
        return true;
    }
    const auto* body = best->gameObject().GetComponent<BoxCollider>();
    const Vec3 at = body ? best->transform().TransformPoint(body->center()) : best->transform().position();
    char line[160];
    std::snprintf(line, sizeof line, "carcass %s at (%.1f, %.1f, %.1f) distance %.1f\n",
                  AnimalClassName(best->animalClass), static_cast<double>(at.x), static_cast<double>(at.y),
                  static_cast<double>(at.z), static_cast<double>(bestDistance));
    out << line;
    return LookAtPoint(scene, at, error);
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(carcass_aim) {
    tb::GameModule m{"carcass_aim"};
    m.after = {"creatures"};
    m.commands = [](tb::ScriptCommands& cmds) { cmds.Add("look at carcass", "look at carcass", tb::LookAtCarcass); };
    return m;
}

// Turning the view to an animal, as a player turns to face what charges at them: the nearest living one of a
// kind, or the nearest one that is after the player (chasing or striking: "hostile"). It says where that is and
// how far, so a bot knows when to strike or to keep walking.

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

bool LookAtAnimal(Scene& scene, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
    if (args.size() != 1) {
        error = "look at animal KIND|hostile";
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
        if (a->mode() == AnimalAI::Mode::Dead) continue;
        // A rabbit runs at the player too, but cannot strike: it is no threat to fend off.
        const bool hostile =
            a->canAttack && (a->mode() == AnimalAI::Mode::Chase || a->mode() == AnimalAI::Mode::Strike);
        if (args[0] == "hostile" ? !hostile : args[0] != AnimalClassName(a->animalClass)) continue;
        const Vec3 d = a->transform().position() - me;
        const float distance = std::hypot(d.x, d.z);
        if (!best || distance < bestDistance) best = a, bestDistance = distance;
    }
    if (!best) {
        out << "animal none distance 9999 drop 0\n";
        return true;
    }
    // The middle of its body, not its feet: a strike goes along the view, and a short one.
    const auto* body = best->gameObject().GetComponent<BoxCollider>();
    const Vec3 at = body ? best->transform().TransformPoint(body->center()) : best->transform().position();
    // How far its feet are below the player's: one standing on a deck above it cannot be struck from there.
    const float drop = me.y - best->transform().position().y;
    char line[160];
    std::snprintf(line, sizeof line, "animal %s at (%.1f, %.1f, %.1f) distance %.1f drop %.1f\n", args[0].c_str(),
                  static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
                  static_cast<double>(bestDistance), static_cast<double>(drop));
    out << line;
    return LookAtPoint(scene, at, error);
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(animal_aim) {
    tb::GameModule m{"animal_aim"};
    m.after = {"creatures"};
    m.commands = [](tb::ScriptCommands& cmds) { cmds.Add("look at animal", "look at animal KIND", tb::LookAtAnimal); };
    return m;
}

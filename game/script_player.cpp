/*
 * Registers two script commands that look the player up by tag on each call: one prints its
 * position and state as a single line, the other moves it. Both report trouble by filling the
 * error text and returning false.
 */
#include "game/script_player.h"

#include <ostream>

#include "core/game_object.h"
#include "core/scene.h"
#include "core/text.h"
#include "creatures/shark_ai.h"
#include "game/script_runner.h"
#include "platform/physics.h"
#include "player/water.h"

namespace tb {
namespace {

const char* YesNo(bool b) { return b ? "yes" : "no"; }

}  // namespace

void RegisterPlayerScriptCommands() {
    ScriptRunner::AddExtension("dump player", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                 std::string& error) {
        GameObject* player = scene.FindWithTag("Player");
        if (!player) {
            error = "no player in this scene";
            return false;
        }
        const auto* cc = player->GetComponent<CharacterController>();
        // The sea is optional: without a tagged object or its Water component the line says
        // "swimming no" instead of failing.
        GameObject* sea = scene.FindWithTag("Water");
        const Water* water = sea ? sea->GetComponent<Water>() : nullptr;
        Vec3 p = player->transform().position();
        // The runner's "near" condition reads the three numbers after "position", so that word and
        // the x y z order must stay.
        out << "player position " << FormatFixed(p.x, 2) << " " << FormatFixed(p.y, 2) << " " << FormatFixed(p.z, 2)
            << " grounded " << YesNo(cc && cc->isGrounded()) << " swimming " << YesNo(water && water->isWater)
            << " shark " << YesNo(SharkAI::isAttackPlayer) << "\n";
        return true;
    });
    ScriptRunner::AddExtension("place player", [](Scene& scene, const std::vector<std::string>& args, std::ostream&,
                                                  std::string& error) {
        GameObject* player = scene.FindWithTag("Player");
        Vec3 p;
        if (!player || args.size() != 3 || !ParseFloat(args[0], p.x) || !ParseFloat(args[1], p.y) ||
            !ParseFloat(args[2], p.z)) {
            error = player ? "place player X Y Z" : "no player in this scene";
            return false;
        }
        // Reached only once all three numbers have parsed, so a bad argument moves nothing.
        player->transform().SetPosition(p);
        return true;
    });
}

}  // namespace tb

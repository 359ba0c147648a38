#include "items/hook_aim.h"

#include <cmath>
#include <ostream>
#include <vector>

#include "core/position_text.h"
#include "core/scene.h"
#include "core/script_commands.h"
#include "core/text.h"
#include "ocean/float.h"
#include "ocean/hook.h"
#include "player/look_at.h"

namespace tb {

std::optional<HookAim> NextHookAim(Scene& scene, const std::string& name, const Vec3& from, float distance) {
    const Vec3 along = math::Normalized(Vec3{Float::kCurrent.x, 0.0f, Float::kCurrent.z});
    const Vec3 across{along.z, 0.0f, -along.x};
    std::optional<HookAim> best;
    for (Float* f : scene.FindObjectsOfType<Float>()) {
        // Pieces on a hook have their Float switched off; beached or trapped pieces do not drift.
        if (!f->enabled() || f->itHook || f->itBomb || f->isTrap || f->onIsland || f->speed <= 0.0f) continue;
        if (f->gameObject().destroyed() || TemplateName(f->gameObject().name()) != name) continue;
        const Vec3 at = f->transform().position();
        const Vec3 rel{at.x - from.x, 0.0f, at.z - from.z};
        const float side = glm::dot(rel, across);
        if (std::abs(side) > distance) continue;
        // Downstream of its closest pass: a throw that way is carried on by the current, away from the raft
        // the thrower stands on, where a throw against the current would fall short onto the deck.
        const float meet = std::sqrt(distance * distance - side * side);
        const float now = glm::dot(rel, along);
        if (now >= meet) continue;
        const float seconds = (meet - now) / f->speed;
        if (best && best->seconds <= seconds) continue;
        const Vec3 point = at + along * (meet - now);
        best = HookAim{at, Vec3{point.x, 0.0f, point.z}, seconds};
    }
    return best;
}

void AddHookAimCommands(ScriptCommands& cmds) {
    cmds.Add("aim hook", "aim hook NAME REACH DRIFT", [](Scene& scene, const std::vector<std::string>& args,
                                                         std::ostream& out, std::string& error) {
        float reach = 0.0f, drift = 0.0f;
        if (args.size() != 3 || !ParseFloat(args[1], reach) || !(reach > 0.0f) || !ParseFloat(args[2], drift) ||
            drift < 0.0f) {
            error = "aim hook NAME REACH DRIFT";
            return false;
        }
        GameObject* cam = scene.FindWithTag("MainCamera");
        GameObject* player = scene.FindWithTag("Player");
        Hook* hook = scene.FindObjectOfType<Hook>(true);
        if (!cam || !player || !hook) {
            error = "no player with a camera and a hook in this scene";
            return false;
        }
        // A thrown hook goes REACH m along the view and, while in the air, DRIFT m down the current: it lands
        // on the course where that course passes REACH m from the throw's origin moved down the current.
        const Vec3 along = math::Normalized(Vec3{Float::kCurrent.x, 0.0f, Float::kCurrent.z});
        const Vec3 origin = hook->transform().position() + along * drift;
        auto aim = NextHookAim(scene, args[0], origin, reach);
        if (!aim) {
            // A number after "in" all the same, so that a script can wait on it.
            out << "aim none in 9999\n";
            return true;
        }
        // Level, turned the way the throw must go from where the hook leaves.
        const Vec3 way = aim->meeting - origin;
        if (!LookAtPoint(scene, cam->transform().position() + Vec3{way.x, 0.0f, way.z}, error)) return false;
        out << "aim " << args[0] << " at " << PositionText(aim->piece) << " course " << PositionText(aim->meeting)
            << " in " << FormatFixed(aim->seconds, 1) << "\n";
        return true;
    });
}

}  // namespace tb

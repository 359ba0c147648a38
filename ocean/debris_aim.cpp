/*
 * Finds which drifting piece of a given name will soonest cross a circle of a given radius round a
 * point, and offers this to scripts as a command that turns the view there. The search works in
 * the horizontal plane, splitting each piece's offset into a part along the current and a part
 * across it. The command passes the player's position as the centre, aims the camera at the
 * crossing and prints the wait in seconds.
 */
#include "ocean/debris_aim.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "core/game_module.h"
#include "core/position_text.h"
#include "core/scene.h"
#include "core/text.h"
#include "ocean/float.h"
#include "player/look_at.h"

namespace tb {

std::optional<DebrisCourse> NextDebrisCourse(Scene& scene, const std::string& name, const Vec3& from, float reach) {
    const Vec3 along = math::Normalized(Vec3{Float::kCurrent.x, 0.0f, Float::kCurrent.z});
    const Vec3 across{along.z, 0.0f, -along.x};
    std::optional<DebrisCourse> best;
    for (Float* f : scene.FindObjectsOfType<Float>()) {
        // Pieces on a hook have their Float switched off; the hook and bombs are not taken in.
        if (!f->enabled() || f->itHook || f->itBomb || f->isTrap || f->onIsland || f->speed <= 0.0f) continue;
        if (f->gameObject().destroyed() || TemplateName(f->gameObject().name()) != name) continue;
        const Vec3 at = f->transform().position();
        const Vec3 rel{at.x - from.x, 0.0f, at.z - from.z};
        const float side = glm::dot(rel, across);
        // A course further off than the reach never meets the circle. Leaving here also keeps the
        // square root below from a negative argument.
        if (std::abs(side) > reach) continue;
        // With a reach of 5 and a side of 3 this is -4. A piece at -20 moving at 2 m/s then has 16
        // m to go and arrives in 8 s.
        const float meet = -std::sqrt(reach * reach - side * side);  // upstream of the closest approach
        const float now = glm::dot(rel, along);
        if (now >= meet) continue;
        const float seconds = (meet - now) / f->speed;
        if (best && best->seconds <= seconds) continue;
        const Vec3 point = at + along * (meet - now);
        best = DebrisCourse{at, Vec3{point.x, 0.0f, point.z}, seconds};
    }
    return best;
}

void AddDebrisAimCommands(ScriptCommands& cmds) {
    cmds.Add("look at debris", "look at debris NAME REACH (turns the view to where NAME's course passes REACH m away)",
             [](Scene& scene, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
                 float reach = 0.0f;
                 // Written as !(reach > 0) so that NaN is refused too.
                 if (args.size() != 2 || !ParseFloat(args[1], reach) || !(reach > 0.0f)) {
                     error = "look at debris NAME REACH";
                     return false;
                 }
                 GameObject* cam = scene.FindWithTag("MainCamera");
                 GameObject* player = scene.FindWithTag("Player");
                 if (!cam || !player) {
                     error = "no player with a camera in this scene";
                     return false;
                 }
                 auto course = NextDebrisCourse(scene, args[0], player->transform().position(), reach);
                 if (!course) {
                     // A number after "in" all the same, so that a script can wait on it.
                     out << "debris none in 9999\n";
                     return true;
                 }
                 // Taking the camera's own height keeps the view from tilting down to the sea.
                 const Vec3 level{course->meeting.x, cam->transform().position().y, course->meeting.z};
                 if (!LookAtPoint(scene, level, error)) return false;
                 out << "debris " << args[0] << " at " << PositionText(course->piece) << " course "
                     << PositionText(course->meeting) << " in " << FormatFixed(course->seconds, 1) << "\n";
                 return true;
             });
}

}  // namespace tb

// Turning the view to open sea, as a player on a crowded raft turns to where nothing stands between them and
// the water before dipping a bottle or casting a rod: the bottle and the rod take the sea only where the view's
// first hit within their reach is the water itself, and a raft grown with stations, pillars and a boat alongside
// leaves only some directions clear.

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/game_module.h"
#include "core/scene.h"
#include "core/text.h"
#include "platform/physics.h"
#include "player/look_at.h"

namespace tb {
namespace {

// The bottle's and the rod's own view test skips layer 11 (the hands).
constexpr int kSeaLookLayers = ~(1 << 11);

bool LookAtSea(Scene& scene, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
    float reach = 7.0f;
    if (args.size() > 1 || (args.size() == 1 && (!ParseFloat(args[0], reach) || !(reach > 0.0f)))) {
        error = "look at sea [REACH]";
        return false;
    }
    GameObject* cam = scene.FindWithTag("MainCamera");
    if (!cam) {
        error = "no camera in this scene";
        return false;
    }
    const Vec3 eye = cam->transform().position();
    const Vec3 fwd = cam->transform().forward();
    // From the way the view faces now, round both ways, so that a view already on open sea stays there.
    const float facing = std::atan2(fwd.x, fwd.z);
    constexpr int kTurns = 24;
    // Farthest first: water well out is clear of the deck's edge and what stands on it.
    for (float share : {0.85f, 0.65f, 0.45f, 0.3f}) {
        const float far = share * reach;
        if (far <= std::abs(eye.y)) continue;
        const float flat = std::sqrt(far * far - eye.y * eye.y);
        for (int k = 0; k < kTurns; ++k) {
            const int step = (k + 1) / 2 * (k % 2 ? 1 : -1);
            const float a = facing + 6.2831853f * static_cast<float>(step) / kTurns;
            const Vec3 point{eye.x + flat * std::sin(a), 0.0f, eye.z + flat * std::cos(a)};
            RaycastHit hit;
            if (!Physics::Raycast(scene, eye, point - eye, &hit, reach, kSeaLookLayers)) continue;
            if (!hit.collider || !hit.collider->gameObject().CompareTag("Water")) continue;
            char line[120];
            std::snprintf(line, sizeof line, "sea at (%.1f, %.1f, %.1f) distance %.1f\n",
                          static_cast<double>(hit.point.x), static_cast<double>(hit.point.y),
                          static_cast<double>(hit.point.z), static_cast<double>(hit.distance));
            out << line;
            return LookAtPoint(scene, hit.point, error);
        }
    }
    // A number after "distance" all the same, so that a script can test it.
    out << "sea none distance 9999\n";
    return true;
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(sea_aim) {
    tb::GameModule m{"sea_aim"};
    m.after = {"items"};
    m.commands = [](tb::ScriptCommands& cmds) { cmds.Add("look at sea", "look at sea [REACH]", tb::LookAtSea); };
    return m;
}

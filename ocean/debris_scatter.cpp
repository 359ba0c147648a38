/*
 * Fills a ring of sea with debris at once, using the templates of the scene's spawner in turn and
 * drawing random places until one is clear of island ground. A script command wraps this with
 * checked limits and centres the ring on the raft's fixed position.
 */
#include "ocean/debris_scatter.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "core/game_module.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/text.h"
#include "ocean/float_item_spawner.h"
#include "ocean/world.h"
#include "platform/physics.h"

namespace tb {
namespace {
constexpr int kIslandGroundLayer = 13;
}

int ScatterDebris(Scene& scene, const Vec3& centre, int count, float inner, float outer) {
    auto* spawner = scene.FindObjectOfType<FloatItemSpawner>();
    if (!spawner || count <= 0) return 0;
    std::vector<GameObject*> kinds;
    for (size_t i = 0; i < spawner->items.size(); ++i) {
        // With nine items, the kind at index 6 is entered twice and so gets two of every nine
        // pieces.
        size_t k = i == 8 ? 6 : i;  // as the spawner does before the rare kind's hours
        if (k >= spawner->items.size()) continue;
        if (GameObject* kind = spawner->items[k].get())
            if (GameObject* t = scene.LoadTemplate("FloatItems/" + kind->name())) kinds.push_back(t);
    }
    if (kinds.empty()) return 0;
    PhysicsWorld* physics = scene.GetSystem<PhysicsWorld>();
    const int island = 1 << kIslandGroundLayer;
    for (int i = 0; i < count; ++i) {
        Vec3 at = centre;
        // A few tries for open water; a crowded archipelago may leave the last try where it fell.
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Distance is drawn evenly, not by area, so pieces lie denser towards the inner edge.
            // Each retry takes two more random numbers, which shifts all later places.
            float angle = Random::Range(0.0f, 6.2831853f), dist = Random::Range(inner, outer);
            at = centre + Vec3{std::cos(angle) * dist, 0.2f, std::sin(angle) * dist};
            // With no physics there is no ground to test against, so the first draw stands.
            if (!physics) break;
            // The ray starts 60 m above the place and ends 20 m below it, finding ground over or
            // under it; the sphere finds shores beside it.
            bool ashore = physics->Raycast(at + Vec3{0, 60, 0}, {0, -1, 0}, nullptr, 80.0f, island,
                                           QueryTriggerInteraction::Ignore) ||
                          !physics->OverlapSphere(at, 5.0f, island, QueryTriggerInteraction::Ignore).empty();
            if (!ashore) break;
        }
        // Kinds go round in order: with three of them, pieces 0, 1, 2, 3 get kinds 0, 1, 2, 0.
        scene.Instantiate(*kinds[static_cast<size_t>(i) % kinds.size()], at, Quat{1, 0, 0, 0});
    }
    return count;
}

void AddDebrisScatterCommands(ScriptCommands& cmds) {
    cmds.Add("scatter debris",
             "scatter debris COUNT INNER OUTER (places COUNT pieces INNER..OUTER m round the raft; for benchmarks, "
             "not play-throughs)",
             [](Scene& scene, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
                 int count = 0;
                 float inner = 0.0f, outer = 0.0f;
                 if (args.size() != 3 || !ParseInt(args[0], count) || !ParseFloat(args[1], inner) ||
                     !ParseFloat(args[2], outer) || count < 1 || count > 5000 || inner < 0.0f || outer < inner ||
                     outer > 1000.0f) {
                     error = "scatter debris COUNT INNER OUTER (1 <= COUNT <= 5000, 0 <= INNER <= OUTER <= 1000)";
                     return false;
                 }
                 int placed = ScatterDebris(scene, kRaftPosition, count, inner, outer);
                 // COUNT is at least 1 by now, so 0 cannot stem from an empty request.
                 if (placed == 0) {
                     error = "no debris spawner in this scene";
                     return false;
                 }
                 out << "debris scattered " << placed << "\n";
                 return true;
             });
}

}  // namespace tb

// Turning the view to the free side of a station, as a player picks the spot beside a grill that is not also
// beside the mill: stations on neighbouring tiles put both buttons in the same place, and only the top one can
// be tapped. The spot is on firm deck, where the player's pickup zone would reach that station and no other.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "building/building.h"
#include "core/game_module.h"
#include "core/scene.h"
#include "core/text.h"
#include "platform/physics.h"
#include "player/look_at.h"

namespace tb {
namespace {

// Every object whose zone shows a button of its own when the player walks into it.
bool HasZoneButton(const GameObject& o) {
    for (const char* t : {"WaterFilter", "Cooking", "Mill", "Stove", "FishTrap", "Hoist", "Gun", "Bed", "Sawmill", "Boat", "Pier"})
        if (o.CompareTag(t)) return true;
    return false;
}

float Flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

GameObject* Root(GameObject* o) {
    while (o && o->parent()) o = o->parent();
    return o;
}

// Deck under a point: a walkable top of a structure, not a station's own top; its height.
bool DeckUnder(Scene& scene, const Vec3& p, float* height = nullptr) {
    RaycastHit hit;
    const int mask = (1 << kStructureLayer) | (1 << kSolidSurfaceLayer);
    if (!Physics::Raycast(scene, Vec3{p.x, 2.5f, p.z}, Vec3{0.0f, -1.0f, 0.0f}, &hit, 4.0f, mask,
                          QueryTriggerInteraction::Ignore))
        return false;
    GameObject* o = Root(hit.gameObject());
    if (!o || HasZoneButton(*o) || hit.normal.y < 0.7f || hit.point.y > 0.8f) return false;
    if (height) *height = hit.point.y;
    return true;
}

// What the player's pickup zone would touch standing at `p` on a deck of that height: whether it reaches the
// target, and how many other objects with a button of their own.
int OthersInReach(Scene& scene, const Vec3& p, float deck, const GameObject* target, bool& reachesTarget) {
    // The zone is a 1.1 m ball 0.9 m above the player's origin, which stands a little above the deck.
    const Vec3 centre{p.x, deck + 0.07f + 0.9f, p.z};
    reachesTarget = false;
    std::vector<GameObject*> seen;
    PhysicsWorld* world = Physics::World(scene);
    if (!world) return 0;
    for (Collider* c : world->OverlapSphere(centre, 1.1f, kAllLayers, QueryTriggerInteraction::Ignore)) {
        GameObject* o = Root(&c->gameObject());
        if (!o) continue;
        if (o == target)
            reachesTarget = true;
        else if (HasZoneButton(*o) && std::find(seen.begin(), seen.end(), o) == seen.end())
            seen.push_back(o);
    }
    return static_cast<int>(seen.size());
}

bool LookAtFreeSide(Scene& scene, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
    // With STEP the spot is simply that far out, wherever the deck allows: walking out there and back into the
    // zone shows a button again that something taken in hand has hidden.
    float step = 0.0f;
    if (args.empty() || args.size() > 2 || (args.size() == 2 && (!ParseFloat(args[1], step) || step <= 0.0f))) {
        error = "look at free side NAME [STEP]";
        return false;
    }
    GameObject* player = scene.FindWithTag("Player");
    if (!player) {
        error = "no player in this scene";
        return false;
    }
    const Vec3 me = player->transform().position();
    GameObject* target = nullptr;
    for (GameObject* o : scene.objects()) {
        if (!o || o->destroyed() || o->parent() || !o->activeInHierarchy() || o->name() != args[0] + "(Clone)")
            continue;
        if (!target || Flat(o->transform().position(), me) < Flat(target->transform().position(), me)) target = o;
    }
    if (!target) {
        error = "no " + args[0] + " standing";
        return false;
    }
    const Vec3 c = target->transform().position();
    const bool leaving = args.size() == 2;
    constexpr int kDirections = 16;
    // Firm deck this far all round the spot: a player standing at a tile's edge slides off into the sea.
    constexpr float kMargin = 0.25f;
    Vec3 best = c;
    int bestOthers = 0;
    float bestWalk = 0.0f;
    bool found = false;
    for (float r : leaving ? std::vector<float>{step} : std::vector<float>{0.75f, 0.9f, 1.05f}) {
        for (int i = 0; i < kDirections; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / kDirections;
            const Vec3 p{c.x + r * std::sin(a), c.y, c.z + r * std::cos(a)};
            float deck = 0.0f;
            bool firm = DeckUnder(scene, p, &deck);
            for (int k = 0; k < 8 && firm; ++k) {
                const float b = 0.7853982f * static_cast<float>(k);
                firm = DeckUnder(scene, p + Vec3{kMargin * std::sin(b), 0.0f, kMargin * std::cos(b)});
            }
            if (!firm) continue;
            bool reaches = false;
            const int others = OthersInReach(scene, p, deck, target, reaches);
            if (!leaving && !reaches) continue;
            // Fewest other buttons first, then the shortest walk.
            const float walk = Flat(p, me);
            if (!found || others < bestOthers || (others == bestOthers && walk < bestWalk))
                best = p, bestOthers = others, bestWalk = walk, found = true;
        }
    }
    if (!found) {
        error = "no deck beside the " + args[0];
        return false;
    }
    char line[160];
    std::snprintf(line, sizeof line, "side %s at (%.1f, %.1f, %.1f) distance %.2f others %d\n", args[0].c_str(),
                  static_cast<double>(best.x), static_cast<double>(best.y), static_cast<double>(best.z),
                  static_cast<double>(bestWalk), bestOthers);
    out << line;
    return LookAtPoint(scene, best + Vec3{0.0f, 0.5f, 0.0f}, error);
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(station_aim) {
    tb::GameModule m{"station_aim"};
    m.after = {"stations"};
    m.commands = [](tb::ScriptCommands& cmds) {
        cmds.Add("look at free side", "look at free side NAME [STEP]", tb::LookAtFreeSide);
    };
    return m;
}

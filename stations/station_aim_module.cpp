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
#include "items/item_abserb.h"
#include "platform/physics.h"
#include "player/look_at.h"

namespace tb {
namespace {

// Every object whose zone shows a button of its own when the player walks into it.
bool HasZoneButton(const GameObject& o) { return IsStationTag(o.tag()); }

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
// target, and how many other objects with a button of their own (their names added to `names`).
int OthersInReach(Scene& scene, const Vec3& p, float deck, const GameObject* target, bool& reachesTarget,
                  std::string* names = nullptr) {
    // The zone is a 1.1 m ball 0.9 m above the player's origin, which stands a little above the deck.
    const Vec3 centre{p.x, deck + 0.07f + 0.9f, p.z};
    reachesTarget = false;
    std::vector<GameObject*> seen;
    PhysicsWorld* world = Physics::World(scene);
    if (!world) return 0;
    for (Collider* c : world->OverlapSphere(centre, 1.1f, kAllLayers, QueryTriggerInteraction::Ignore)) {
        GameObject* o = Root(&c->gameObject());
        if (!o) continue;
        if (o == target) {
            reachesTarget = true;
        } else if (HasZoneButton(*o) && std::find(seen.begin(), seen.end(), o) == seen.end()) {
            seen.push_back(o);
            if (names) *names += (names->empty() ? "" : ", ") + o->name();
        }
    }
    return static_cast<int>(seen.size());
}

// The player's body is this wide: a line that passes a pillar by a hand's breadth still catches the shoulder.
constexpr float kBodyRadius = 0.3f;
// Heights above the deck the body is tested at, knees to head: a pillar that holds up an upper floor can stand
// clear of the knees and still stop the player.
constexpr float kBodyHeights[] = {0.55f, 1.1f, 1.6f};

// Whether the walk from `from` to `to` across the deck is open: nothing solid within the body's width and
// height on the way.
bool OpenWalk(Scene& scene, const Vec3& from, const Vec3& to, float deck) {
    const float length = Flat(from, to);
    if (length < 0.05f) return true;
    const Vec3 d = Vec3{to.x - from.x, 0.0f, to.z - from.z} / length;
    // The sweep skips what it starts inside, the player's own body among it. It is a little wider than the
    // body: the walker keeps a skin of room round itself and stops that far short of a post.
    for (float h : kBodyHeights)
        if (Physics::SphereCast(scene, Vec3{from.x, deck + h, from.z}, kBodyRadius + 0.02f, d, nullptr, length,
                                kAllLayers, QueryTriggerInteraction::Ignore))
            return false;
    return true;
}

// A standing place on the deck: firm all round and clear of anything solid the body would touch.
bool Walkable(Scene& scene, const Vec3& p) {
    float deck = 0.0f;
    if (!DeckUnder(scene, p, &deck)) return false;
    for (const Vec3 d : {Vec3{0.2f, 0, 0}, Vec3{-0.2f, 0, 0}, Vec3{0, 0, 0.2f}, Vec3{0, 0, -0.2f}})
        if (!DeckUnder(scene, p + d)) return false;
    PhysicsWorld* world = Physics::World(scene);
    if (!world) return true;
    const int mask = (1 << kStructureLayer) | (1 << kSolidSurfaceLayer);
    return world->OverlapSphere(Vec3{p.x, deck + 0.6f, p.z}, kBodyRadius, mask, QueryTriggerInteraction::Ignore)
        .empty();
}

// Standing places round a station on a grid, flooded breadth first from the player: how many steps each is
// away and where each step came from.
struct Field {
    static constexpr float kCell = 0.3f;
    static constexpr int kHalf = 10;  // 3 m each way
    static constexpr int kSide = 2 * kHalf + 1;
    Vec3 centre{0.0f};
    std::vector<int> came = std::vector<int>(kSide * kSide, -2);  // -2 not reached, -1 the start
    std::vector<int> steps = std::vector<int>(kSide * kSide, -1);

    Vec3 At(int n) const {
        return Vec3{centre.x + (n % kSide - kHalf) * kCell, centre.y, centre.z + (n / kSide - kHalf) * kCell};
    }
    int CellOf(const Vec3& p) const {
        const int i = static_cast<int>(std::lround((p.x - centre.x) / kCell)) + kHalf;
        const int j = static_cast<int>(std::lround((p.z - centre.z) / kCell)) + kHalf;
        return i >= 0 && j >= 0 && i < kSide && j < kSide ? j * kSide + i : -1;
    }
    /// Steps from the player to the cell of `p`, or to a standing place within half a metre of it (a spot at a
    /// station's side is closer to it than the grid's clearance), or -1 where no walk leads.
    int StepsTo(const Vec3& p) const { return Nearest(p, nullptr); }
    /// The reached cell nearest `p` within half a metre, and the steps to `p` through it.
    int Nearest(const Vec3& p, int* cell) const {
        const int n = CellOf(p);
        if (n < 0) return -1;
        int best = -1;
        for (int dj = -2; dj <= 2; ++dj)
            for (int di = -2; di <= 2; ++di) {
                const int i = n % kSide + di, j = n / kSide + dj;
                if (i < 0 || j < 0 || i >= kSide || j >= kSide) continue;
                const int m = j * kSide + i;
                if (steps[static_cast<size_t>(m)] < 0) continue;
                const int total = steps[static_cast<size_t>(m)] + std::max(std::abs(di), std::abs(dj));
                if (best < 0 || total < best) {
                    best = total;
                    if (cell) *cell = m;
                }
            }
        return best;
    }
};

Field Flood(Scene& scene, const Vec3& from, const Vec3& centre) {
    Field f;
    f.centre = centre;
    const int start = f.CellOf(from);
    if (start < 0) return f;
    // Each cell is tested once: 0 untested, 1 walkable, 2 not.
    std::vector<char> open(static_cast<size_t>(Field::kSide * Field::kSide), 0);
    auto walkable = [&](int i, int j) {
        if (i < 0 || j < 0 || i >= Field::kSide || j >= Field::kSide) return false;
        char& o = open[static_cast<size_t>(j * Field::kSide + i)];
        if (!o) o = Walkable(scene, f.At(j * Field::kSide + i)) ? 1 : 2;
        return o == 1;
    };
    std::vector<int> queue{start};
    f.came[static_cast<size_t>(start)] = -1;
    f.steps[static_cast<size_t>(start)] = 0;
    for (size_t q = 0; q < queue.size(); ++q) {
        const int cur = queue[q];
        const int ci = cur % Field::kSide, cj = cur / Field::kSide;
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                const int ni = ci + di, nj = cj + dj;
                if ((!di && !dj) || ni < 0 || nj < 0 || ni >= Field::kSide || nj >= Field::kSide) continue;
                const int n = nj * Field::kSide + ni;
                if (f.came[static_cast<size_t>(n)] != -2 || !walkable(ni, nj)) continue;
                f.came[static_cast<size_t>(n)] = cur;
                f.steps[static_cast<size_t>(n)] = f.steps[static_cast<size_t>(cur)] + 1;
                queue.push_back(n);
            }
    }
    return f;
}

// The next point to walk to straight on the way to `to`: the farthest point of the flooded path in open sight.
Vec3 NextStep(Scene& scene, const Field& f, const Vec3& from, const Vec3& to, float deck) {
    // The reached cell closest to the goal itself: one only near it in steps may lie across a post from it.
    int goal = -1;
    float gap = 0.0f;
    for (int n = 0; n < Field::kSide * Field::kSide; ++n) {
        if (f.steps[static_cast<size_t>(n)] < 0) continue;
        const float g = Flat(f.At(n), to);
        if (goal < 0 || g < gap) goal = n, gap = g;
    }
    if (goal < 0) return to;
    std::vector<int> path;
    for (int n = goal; n >= 0; n = f.came[static_cast<size_t>(n)]) path.push_back(n);
    // The path runs from the goal back to the start: the first point in open sight is the farthest along.
    for (size_t k = 0; k + 1 < path.size(); ++k)
        if (OpenWalk(scene, from, f.At(path[k]), deck)) return f.At(path[k]);
    return path.size() > 1 ? f.At(path[path.size() - 2]) : to;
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
    const Field field = Flood(scene, me, c);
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
            // A spot a walk leads to first, then the fewest other buttons, then the shortest walk.
            const int steps = field.StepsTo(p);
            const float walk = steps < 0 ? 1000.0f + Flat(p, me) : steps * Field::kCell;
            const bool reachable = steps >= 0, bestReachable = bestWalk < 1000.0f;
            if (!found || (reachable && !bestReachable) ||
                (reachable == bestReachable && (others < bestOthers || (others == bestOthers && walk < bestWalk))))
                best = p, bestOthers = others, bestWalk = walk, found = true;
        }
    }
    if (!found) {
        // A number after "distance" all the same, so that a script can test for a station hemmed in all round.
        out << "side " << args[0] << " none distance 9999\n";
        return true;
    }
    // Whatever stands in the way (the station itself, its neighbours), the view turns to the farthest point of
    // a path round it over firm, open deck that can be walked to straight: a player walks round things.
    float deck = 0.0f;
    DeckUnder(scene, me, &deck);
    const Vec3 look = OpenWalk(scene, me, best, deck) ? best : NextStep(scene, field, me, best, deck);
    std::string names;
    if (bestOthers > 0) {
        bool reaches = false;
        float at = 0.0f;
        DeckUnder(scene, best, &at);
        OthersInReach(scene, best, at, target, reaches, &names);
        names = " (" + names + ")";
    }
    char line[300];
    std::snprintf(line, sizeof line, "side %s at (%.1f, %.1f, %.1f) distance %.2f others %d%s via (%.1f, %.1f)\n",
                  args[0].c_str(), static_cast<double>(best.x), static_cast<double>(best.y),
                  static_cast<double>(best.z), static_cast<double>(bestWalk), bestOthers, names.c_str(),
                  static_cast<double>(look.x), static_cast<double>(look.z));
    out << line;
    return LookAtPoint(scene, look + Vec3{0.0f, 0.5f, 0.0f}, error);
}

// Turning the view to the next straight stretch of a walk over the deck to a spot on it, round what stands in
// the way: the walk to the middle of a raft grown with stations and pillars.
bool LookAtDeck(Scene& scene, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
    float x = 0.0f, z = 0.0f;
    if (args.size() != 2 || !ParseFloat(args[0], x) || !ParseFloat(args[1], z)) {
        error = "look at deck X Z";
        return false;
    }
    GameObject* player = scene.FindWithTag("Player");
    if (!player) {
        error = "no player in this scene";
        return false;
    }
    const Vec3 me = player->transform().position();
    const Vec3 goal{x, me.y, z};
    float deck = 0.0f;
    DeckUnder(scene, me, &deck);
    const Field field = Flood(scene, me, goal);
    const int steps = field.StepsTo(goal);
    const float walk = steps < 0 ? 1000.0f + Flat(goal, me) : Flat(goal, me);
    const Vec3 look = OpenWalk(scene, me, goal, deck) ? goal : NextStep(scene, field, me, goal, deck);
    char line[160];
    std::snprintf(line, sizeof line, "deck at (%.1f, %.1f) distance %.2f via (%.1f, %.1f)\n", static_cast<double>(x),
                  static_cast<double>(z), static_cast<double>(walk), static_cast<double>(look.x),
                  static_cast<double>(look.z));
    out << line;
    return LookAtPoint(scene, Vec3{look.x, me.y + 0.5f, look.z}, error);
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(station_aim) {
    tb::GameModule m{"station_aim"};
    m.after = {"stations"};
    m.commands = [](tb::ScriptCommands& cmds) {
        cmds.Add("look at free side", "look at free side NAME [STEP]", tb::LookAtFreeSide);
        cmds.Add("look at deck", "look at deck X Z", tb::LookAtDeck);
    };
    return m;
}

/*
 * Registers script commands that report where a point, the boat or the raft lies and, for the
 * "look at" ones, turn the player's view there. Two pure geometry functions do the horizontal
 * maths: TurnTowards feeds the course dump and BoatSide picks the spot for "look at boat side".
 * The handlers capture nothing and look their objects up by tag or type on each call, so no state
 * is carried between commands. A handler that returns false has set `error` itself or passes on
 * the result of LookAtPoint.
 */
#include "ocean/boat_course.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "building/foundation_hp.h"
#include "core/scene.h"
#include "core/script_commands.h"
#include "core/text.h"
#include "items/item_abserb.h"
#include "ocean/boat.h"
#include "player/look_at.h"

namespace tb {

float TurnTowards(const Vec3& heading, const Vec3& from, const Vec3& target) {
    const float dx = target.x - from.x, dz = target.z - from.z;
    // Closer than 0.1 mm on the flat there is no meaningful bearing, so the turn is 0; height is
    // ignored.
    if (dx * dx + dz * dz < 1e-8f) return 0.0f;
    // Bearings measured from +z towards +x, the way a positive turn about y goes.
    const float want = std::atan2(dx, dz), have = std::atan2(heading.x, heading.z);
    // Each bearing is within -180..180, so the difference can reach 360 either way and must be
    // wrapped to the shorter turn. Heading 170 with the target at -170 gives -340, which becomes
    // 20: a small turn to the right.
    float turn = math::kRad2Deg * (want - have);
    while (turn > 180.0f) turn -= 360.0f;
    while (turn < -180.0f) turn += 360.0f;
    return turn;
}

Vec3 BoatSide(const Vec3& at, const Vec3& heading, const std::vector<Vec3>& others, const Vec3& player) {
    // A heading with no horizontal length cannot be normalised, so a fixed forward stands in for
    // it.
    const Vec3 fwd = math::SqrMagnitude(Vec3{heading.x, 0.0f, heading.z}) > 1e-8f
                         ? math::Normalized(Vec3{heading.x, 0.0f, heading.z})
                         : math::kForward;
    // Same handedness as TurnTowards: with the bow along +z, right is +x.
    const Vec3 right{fwd.z, 0.0f, -fwd.x};
    auto flat = [](const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); };
    // The hull is 1.3 m wide and 2.95 m long; the zone reaches 1.1 m from the player.
    const float side = 1.2f, end = 2.2f, corner = 0.85f;
    // Distances from the boat's middle are 1.2 m at the sides, 2.2 m at the ends and about 1.5 m
    // at the corners (0.85 * 1.25 = 1.06 along each axis).
    const Vec3 spots[] = {at + right * side,           at - right * side,
                          at + fwd * end,              at - fwd * end,
                          at + (right + fwd) * corner * 1.25f, at + (right - fwd) * corner * 1.25f,
                          at - (right + fwd) * corner * 1.25f, at - (right - fwd) * corner * 1.25f};
    constexpr float kOutOfReach = 3.0f;
    Vec3 best = spots[0];
    float bestMargin = -1e9f, bestWalk = 0.0f;
    for (const Vec3& s : spots) {
        // The margin is how much farther the closest rival is from the spot than the boat is;
        // negative means the rival is nearer. With a rival 2 m to the right, the right side scores
        // 0.8 - 1.2 = -0.4 and the left side 3.2 - 1.2 = 2.0, so the left wins.
        float margin = kOutOfReach;
        for (const Vec3& o : others) margin = std::min(margin, flat(o, s) - flat(at, s));
        const float walk = flat(s, player);
        // Margins within 1 cm count as equal and the shorter walk decides. With no rivals every
        // spot scores 3, so the one nearest the player is taken.
        if (margin > bestMargin + 0.01f || (margin > bestMargin - 0.01f && walk < bestWalk))
            best = s, bestMargin = margin, bestWalk = walk;
    }
    return Vec3{best.x, at.y, best.z};
}

void AddBoatCourseCommands(ScriptCommands& cmds) {
    cmds.Add("dump boat course", "dump boat course X Z",
             [](Scene& scene, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
                 float x = 0.0f, z = 0.0f;
                 if (args.size() != 2 || !ParseFloat(args[0], x) || !ParseFloat(args[1], z)) {
                     error = "dump boat course X Z";
                     return false;
                 }
                 GameObject* o = scene.FindWithTag("Boat");
                 const Boat* b = o ? o->GetComponent<Boat>() : nullptr;
                 // No boat is a valid answer here, not a failure; the "look at boat" commands
                 // treat it as an error.
                 if (!b) {
                     out << "boat none\n";
                     return true;
                 }
                 const Vec3 at = b->transform().position();
                 const Vec3 target{x, at.y, z};
                 char line[96];
                 // A boat at the origin heading along +z, asked about 3 4, reports turn 36.9
                 // distance 5.0.
                 std::snprintf(line, sizeof line, "boat course turn %.1f distance %.1f\n",
                               static_cast<double>(TurnTowards(b->Heading(), at, target)),
                               static_cast<double>(std::hypot(x - at.x, z - at.z)));
                 out << line;
                 return true;
             });
    cmds.Add("look at raft", "look at raft",
             [](Scene& scene, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
                 GameObject* player = scene.FindWithTag("Player");
                 if (!args.empty() || !player) {
                     error = args.empty() ? "no player in this scene" : "look at raft";
                     return false;
                 }
                 // The nearest piece of deck still afloat: where one who fell off climbs back on.
                 const Vec3 me = player->transform().position();
                 const FoundationHP* best = nullptr;
                 float bestDistance = 0.0f;
                 for (FoundationHP* f : scene.FindObjectsOfType<FoundationHP>()) {
                     // Pieces with no hit points left are passed over even if their objects are
                     // still in the scene.
                     if (f->hp <= 0) continue;
                     const Vec3 d = f->transform().position() - me;
                     const float distance = std::hypot(d.x, d.z);
                     // The first live piece is taken whatever its distance, so the initial 0 in
                     // `bestDistance` is never compared against.
                     if (!best || distance < bestDistance) best = f, bestDistance = distance;
                 }
                 if (!best) {
                     // The line keeps a numeric distance, far larger than a real one, and the
                     // command succeeds with the view left as it was.
                     out << "raft none distance 9999\n";
                     return true;
                 }
                 const Vec3 at = best->transform().position() + Vec3{0.0f, 0.9f, 0.0f};
                 char line[96];
                 std::snprintf(line, sizeof line, "raft at (%.1f, %.1f, %.1f) distance %.1f\n", static_cast<double>(at.x),
                               static_cast<double>(at.y), static_cast<double>(at.z), static_cast<double>(bestDistance));
                 out << line;
                 return LookAtPoint(scene, at, error);
             });
    cmds.Add("look at boat", "look at boat",
             [](Scene& scene, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
                 GameObject* o = scene.FindWithTag("Boat");
                 if (!args.empty() || !o) {
                     error = args.empty() ? "no boat in this scene" : "look at boat";
                     return false;
                 }
                 // Its seat's height, level with the view, so a walk towards it keeps the stick ahead.
                 const Vec3 at = o->transform().position() + Vec3{0.0f, 0.5f, 0.0f};
                 // How far off it lies, over the water: one standing on the hull is at 0 and must step down.
                 if (GameObject* player = scene.FindWithTag("Player")) {
                     // Only the report needs the player; without one, no line is written and the
                     // call to LookAtPoint still decides the result.
                     const Vec3 me = player->transform().position();
                     char line[96];
                     std::snprintf(line, sizeof line, "boat at (%.1f, %.1f, %.1f) distance %.1f\n", static_cast<double>(at.x),
                                   static_cast<double>(at.y), static_cast<double>(at.z),
                                   static_cast<double>(std::hypot(at.x - me.x, at.z - me.z)));
                     out << line;
                 }
                 return LookAtPoint(scene, at, error);
             });
    cmds.Add("look at boat side", "look at boat side",
             [](Scene& scene, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
                 GameObject* o = scene.FindWithTag("Boat");
                 GameObject* player = scene.FindWithTag("Player");
                 const Boat* b = o ? o->GetComponent<Boat>() : nullptr;
                 if (!args.empty() || !b || !player) {
                     error = !args.empty() ? "look at boat side" : !b ? "no boat in this scene" : "no player in this scene";
                     return false;
                 }
                 // Whatever else shows a button when walked up to: a station beside the moored boat takes its place.
                 std::vector<Vec3> others;
                 for (GameObject* s : scene.objects()) {
                     // The boat must not count as its own rival: its margin would be 0 at every
                     // spot, capping them all there and hiding how clear each one is of the
                     // stations.
                     if (!s || s == o || s->destroyed() || !s->activeInHierarchy()) continue;
                     if (IsStationTag(s->tag())) others.push_back(s->transform().position());
                 }
                 const Vec3 me = player->transform().position();
                 // BoatSide returns the boat's own height; the added half metre matches the aim of
                 // "look at boat".
                 const Vec3 spot = BoatSide(b->transform().position(), b->Heading(), others, me) + Vec3{0.0f, 0.5f, 0.0f};
                 char line[96];
                 std::snprintf(line, sizeof line, "boat side at (%.1f, %.1f, %.1f) distance %.1f\n", static_cast<double>(spot.x),
                               static_cast<double>(spot.y), static_cast<double>(spot.z),
                               static_cast<double>(std::hypot(spot.x - me.x, spot.z - me.z)));
                 out << line;
                 return LookAtPoint(scene, spot, error);
             });
}

}  // namespace tb

/*
 * Turns a JSON description of islands into checked data and then into a scene: ground, colliders,
 * scattered rocks and bushes, placed objects, spawn markers and a navigation mesh. The parsing
 * half throws at the first broken rule, so the building half takes its data as valid and does not
 * check it again. Colliders and navigation obstacles are both computed from that data by the same
 * functions, which keeps what stops the player in step with what animals walk round. Positions
 * within an island are 2D offsets from its centre, whose second component is world z. The text
 * dump at the end reads the finished scene instead of the data.
 */
#include "ocean/island_assembly.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>

#include "core/game_object.h"
#include "core/json_file.h"
#include "core/position_text.h"
#include "core/scene.h"
#include "core/text.h"
#include "ocean/egg_nest.h"
#include "ocean/palm_assembly.h"
#include "platform/files.h"
#include "platform/navigation.h"
#include "building/destroy_objects.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace tb {
namespace {

using nlohmann::json;

/// The ground's layer: a landed hook holds on it at the water's edge, like on the sea.
constexpr int kGroundLayer = 13;
/// Land lower than this is beach the sea washes over: nothing authored stands there.
constexpr float kDryLand = 0.4f;
/// The island portal stands this far from where arrivals are put, so they do not walk straight back in.
constexpr float kPortalStep = 3.0f;
// Length in metres of one palisade piece. It sets the number of pieces, the width of each collider
// and the shortest wall ReadObject accepts, whose error message spells out the 2 m.
constexpr float kPalisadeSegment = 2.0f;

// The readers below report bad input by throwing from here, so a caller gets either complete data
// or an exception, not a half-read island.
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw std::runtime_error(where + ": " + what); }

// The type test comes first because get<double>() throws on a value that is not a number. The
// bound also turns away infinities, and NaN fails the comparison, so accepted values narrow to
// float without trouble.
bool Sane(const json& v) { return v.is_number() && std::fabs(v.get<double>()) <= 1e5; }

// Makes a misspelt optional key an error; otherwise the default would be used silently. The caller
// must have made sure that o is an object, since key() is not available when iterating an array. A
// "comment" field is let through wherever this check is used.
void KnownFields(const json& o, std::initializer_list<const char*> known, const std::string& where) {
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool ok = it.key() == "comment";
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) Fail(where, "unknown field \"" + it.key() + "\"");
    }
}

// The second number is z in the file but lands in the Vec2's y, so for offsets in this code y
// means world z, not height.
Vec2 ReadVec2(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 2 || !Sane(v[0]) || !Sane(v[1])) Fail(where, "expected [x, z] in metres");
    return {v[0].get<float>(), v[1].get<float>()};
}

// A missing key returns def without testing it against lo and hi. ReadShape uses that for a lobe's
// radius, where the default lies outside the range on purpose of the check that follows.
float ReadNumber(const json& o, const char* key, float def, float lo, float hi, const std::string& where) {
    auto it = o.find(key);
    if (it == o.end()) return def;
    if (!Sane(*it) || it->get<float>() < lo || it->get<float>() > hi)
        Fail(where, std::string("\"") + key + "\" must be a number from " + FormatFixed(lo, 2) + " to " + FormatFixed(hi, 2));
    return it->get<float>();
}

// Whole numbers written as 3.0 are accepted, 3.5 is refused. As in ReadNumber, the default for a
// missing key is not range-checked.
int ReadInt(const json& o, const char* key, int def, int lo, int hi, const std::string& where) {
    auto it = o.find(key);
    if (it == o.end()) return def;
    // Something that is not a number becomes a value just under the range, so the single test
    // below rejects it too. The test is made on the double, so an oversized value is refused
    // before the cast to int, which could not represent it.
    double v = it->is_number() ? it->get<double>() : lo - 1.0;
    if (!(v >= lo && v <= hi) || v != std::floor(v))
        Fail(where, std::string("\"") + key + "\" must be a whole number " + std::to_string(lo) + ".." + std::to_string(hi));
    return static_cast<int>(v);
}

// With required set to false only a missing key is excused and gives an empty string; a key that
// is present must still hold non-empty text.
std::string ReadString(const json& o, const char* key, const std::string& where, bool required = true) {
    auto it = o.find(key);
    if (it == o.end() && !required) return {};
    if (it == o.end() || !it->is_string() || it->get<std::string>().empty())
        Fail(where, std::string("\"") + key + "\" must be a non-empty text");
    return it->get<std::string>();
}

// A missing list is the same as an empty one. Each point's index goes into its error text, as in
// "palms[3]".
std::vector<Vec2> ReadPoints(const json& o, const char* key, const std::string& where) {
    std::vector<Vec2> out;
    auto it = o.find(key);
    if (it == o.end()) return out;
    if (!it->is_array()) Fail(where, std::string("\"") + key + "\" must be a list of [x, z]");
    for (size_t i = 0; i < it->size(); ++i)
        out.push_back(ReadVec2((*it)[i], where + ": " + key + "[" + std::to_string(i) + "]"));
    return out;
}

// Colours by name from the game's palette, so the ground matches every model.
std::map<std::string, Color> Palette() {
    // Nothing here throws: an unreadable or malformed palette gives an empty map, and entries that
    // are not colours are left out. The problem shows up in ReadLook, as soon as a colour is asked
    // for by name.
    std::map<std::string, Color> out;
    auto text = files::ReadFile(files::AssetPath("palette.json"));
    if (!text) return out;
    json doc = json::parse(*text, nullptr, false);
    if (!doc.is_object() || !doc.contains("colors") || !doc["colors"].is_object()) return out;
    for (auto it = doc["colors"].begin(); it != doc["colors"].end(); ++it) {
        if (!it->is_string()) continue;
        std::string s = it->get<std::string>();
        unsigned r, g, b;
        // Accepts # followed by six hex digits: "#ff8000" reads as 255, 128, 0 and is stored as
        // 1.0, 0.50, 0.0 with full alpha.
        if (s.size() == 7 && std::sscanf(s.c_str(), "#%2x%2x%2x", &r, &g, &b) == 3)
            out[it.key()] = Color{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
    }
    return out;
}

TerrainLook ReadLook(const json& t, const std::string& where) {
    // Starts from the defaults in TerrainLook, which also serve as the fallback for each field the
    // file leaves out.
    TerrainLook look;
    if (!t.is_object()) Fail(where, "expected an object");
    KnownFields(t, {"colors", "wetLine", "grassLine", "grassJitter", "rockSlope", "rockLine"}, where);
    look.wetLine = ReadNumber(t, "wetLine", look.wetLine, 0.0f, 3.0f, where);
    // The wet line just read is the lower bound here, so wetLine has to be read first: with a wet
    // line of 0.8, a given grass line of 0.5 is refused.
    look.grassLine = ReadNumber(t, "grassLine", look.grassLine, look.wetLine, 20.0f, where);
    look.grassJitter = ReadNumber(t, "grassJitter", look.grassJitter, 0.0f, 3.0f, where);
    look.rockSlope = ReadNumber(t, "rockSlope", look.rockSlope, 0.0f, 1.0f, where);
    look.rockLine = ReadNumber(t, "rockLine", look.rockLine, 0.0f, 2.0f, where);
    if (auto c = t.find("colors"); c != t.end()) {
        const std::string cw = where + ": colors";
        if (!c->is_object()) Fail(cw, "expected an object of palette names");
        KnownFields(*c, {"seabed", "wetSand", "sand", "grass", "grassDry", "rock", "rockDark"}, cw);
        const auto palette = Palette();
        // Pairs each key with the member it fills. A new colour needs an entry here and in the
        // KnownFields list above, or the file is refused for using it.
        std::pair<const char*, Color*> slots[] = {{"seabed", &look.seabed}, {"wetSand", &look.wetSand},
                                                  {"sand", &look.sand},     {"grass", &look.grass},
                                                  {"grassDry", &look.grassDry}, {"rock", &look.rock},
                                                  {"rockDark", &look.rockDark}};
        for (auto [key, slot] : slots) {
            if (!c->contains(key)) continue;
            std::string name = ReadString(*c, key, cw);
            auto p = palette.find(name);
            if (p == palette.end()) Fail(cw + "." + key, "no colour \"" + name + "\" in palette.json");
            *slot = p->second;
        }
    }
    return look;
}

// Reads the outline and relief of one island. The lobes, hills and ridges are in metres from the
// island's centre, so moving the centre leaves the shape as it is.
IslandShape ReadShape(const json& j, const std::string& where) {
    IslandShape s;
    s.height = ReadNumber(j, "height", s.height, 1.0f, 60.0f, where);
    s.beachHeight = ReadNumber(j, "beachHeight", s.beachHeight, 0.5f, 4.0f, where);
    // Compares the final values, so it also catches a height given in the file that falls to or
    // below the default beach height.
    if (s.beachHeight >= s.height) Fail(where, "\"beachHeight\" must be below \"height\"");
    s.beachWidth = ReadNumber(j, "beachWidth", s.beachWidth, 0.05f, 0.5f, where);
    s.coastNoise = ReadNumber(j, "coastNoise", s.coastNoise, 0.0f, 0.4f, where);
    s.seed = static_cast<uint32_t>(ReadInt(j, "seed", 1, 0, 1 << 30, where));
    s.segments = ReadInt(j, "segments", s.segments, 16, 256, where);
    if (s.segments % 4) Fail(where, "\"segments\" must be a multiple of 4");
    // A plain "radius" is short for one lobe at the centre. If "lobes" is given too, its entries
    // are added to this one and do not replace it.
    if (j.contains("radius")) s.lobes.push_back({{0.0f, 0.0f}, ReadNumber(j, "radius", 20.0f, 3.0f, 200.0f, where)});
    if (auto it = j.find("lobes"); it != j.end()) {
        if (!it->is_array()) Fail(where, "\"lobes\" must be a list");
        for (size_t i = 0; i < it->size(); ++i) {
            const json& l = (*it)[i];
            std::string lw = where + ": lobes[" + std::to_string(i) + "]";
            if (!l.is_object()) Fail(lw, "expected an object");
            KnownFields(l, {"at", "radius"}, lw);
            // A lobe without a radius gets 0, which the test below turns away because no distance
            // is less than 0. For a lobe at [10, 0], a radius of 10.5 is refused (10 >= 9.975) and
            // 11 is accepted (10 < 10.45).
            IslandLobe lobe{l.contains("at") ? ReadVec2(l["at"], lw + ": at") : Vec2{0.0f}, ReadNumber(l, "radius", 0.0f, 3.0f, 200.0f, lw)};
            // The rings are laid out from the centre: every lobe must see it.
            if (glm::length(lobe.at) >= lobe.radius * 0.95f) Fail(lw, "the island's centre must lie inside every lobe");
            s.lobes.push_back(lobe);
        }
    }
    // Checked only after both ways of giving an outline have been read, since either one is
    // enough.
    if (s.lobes.empty()) Fail(where, "needs a \"radius\" or \"lobes\"");
    if (auto it = j.find("hills"); it != j.end()) {
        if (!it->is_array()) Fail(where, "\"hills\" must be a list");
        for (size_t i = 0; i < it->size(); ++i) {
            const json& h = (*it)[i];
            std::string hw = where + ": hills[" + std::to_string(i) + "]";
            if (!h.is_object()) Fail(hw, "expected an object");
            KnownFields(h, {"at", "radius", "height"}, hw);
            s.hills.push_back({h.contains("at") ? ReadVec2(h["at"], hw + ": at") : Vec2{0.0f},
                               ReadNumber(h, "radius", 8.0f, 1.0f, 200.0f, hw), ReadNumber(h, "height", 1.0f, 0.0f, 1.0f, hw)});
        }
    }
    if (auto it = j.find("ridges"); it != j.end()) {
        if (!it->is_array()) Fail(where, "\"ridges\" must be a list");
        for (size_t i = 0; i < it->size(); ++i) {
            const json& r = (*it)[i];
            std::string rw = where + ": ridges[" + std::to_string(i) + "]";
            if (!r.is_object() || !r.contains("from") || !r.contains("to")) Fail(rw, "expected {\"from\", \"to\", ...}");
            KnownFields(r, {"from", "to", "width", "height"}, rw);
            s.ridges.push_back({ReadVec2(r["from"], rw + ": from"), ReadVec2(r["to"], rw + ": to"),
                                ReadNumber(r, "width", 5.0f, 1.0f, 100.0f, rw), ReadNumber(r, "height", 1.0f, 0.0f, 1.0f, rw)});
        }
    }
    return s;
}

// Name and kind are read first so that later errors can quote the name. The tag is optional at
// this point; the rules for each kind then fill it in, restrict it or leave it free.
IslandObject ReadObject(const json& o, const std::string& where) {
    static const std::set<std::string> kKinds = {"chest", "door", "gate", "palisade", "portal", "marker", "nest"};
    if (!o.is_object()) Fail(where, "expected an object");
    KnownFields(o, {"name", "kind", "tag", "at", "to", "facing"}, where);
    IslandObject obj;
    obj.name = ReadString(o, "name", where);
    obj.kind = ReadString(o, "kind", where + " (" + obj.name + ")");
    const std::string w = where + " (" + obj.name + ")";
    // A kind added to the list also needs its place in BuildObject, and in FootprintOf if it is to
    // be solid. Without those it becomes a bare, tagged object, which is just what a "marker" is.
    if (!kKinds.count(obj.kind)) Fail(w, "unknown kind \"" + obj.kind + "\"");
    obj.tag = ReadString(o, "tag", w, false);
    if (!o.contains("at")) Fail(w, "needs \"at\"");
    obj.at = ReadVec2(o["at"], w + ": at");
    obj.facing = ReadNumber(o, "facing", 0.0f, -360.0f, 360.0f, w);
    if (obj.kind == "palisade") {
        if (!o.contains("to")) Fail(w, "a palisade needs \"to\"");
        obj.to = ReadVec2(o["to"], w + ": to");
        // Ensures at least one full piece, and a wall with a direction from which PalisadePieces
        // can take its yaw.
        if (glm::length(obj.to - obj.at) < kPalisadeSegment) Fail(w, "a palisade must be at least 2 m long");
    } else if (o.contains("to")) {
        Fail(w, "only a palisade has \"to\"");
    }
    // A chest gets no default tag and must say which of the two it is, while a door or portal
    // without a tag is given one below.
    if (obj.kind == "chest" && obj.tag != "KeyChest" && obj.tag != "LockChest") Fail(w, "a chest is tagged \"KeyChest\" or \"LockChest\"");
    if (obj.kind == "door" && obj.tag.empty()) obj.tag = "Door";
    // Any tag with "Door" in it will do, so doors can be told apart by tag, for example "Door" and
    // "CaveDoor".
    if (obj.kind == "door" && obj.tag.find("Door") == std::string::npos) Fail(w, "a door's tag must contain \"Door\"");
    if (obj.kind == "portal") {
        if (obj.tag.empty()) obj.tag = "Evil";
        if (obj.tag != "Evil") Fail(w, "the portal's place is tagged \"Evil\"");
    }
    return obj;
}

// The line between a spawn point and the raft that the current carries debris along.
float SegmentDistance2D(Vec2 p, Vec2 a, Vec2 b) {
    // Projects p onto the line and clamps to the ends, so beyond an end the distance is to that
    // end. For a = (0, 0), b = (10, 0) and p = (13, 4), t is 1.3, clamped to 1, and the result is
    // 5. When a and b coincide, t stays 0 to avoid dividing by zero, and the distance is to that
    // point.
    Vec2 ab = b - a;
    float len2 = glm::dot(ab, ab);
    float t = len2 > 0.0f ? math::Clamp01(glm::dot(p - a, ab) / len2) : 0.0f;
    return glm::length(p - (a + ab * t));
}

Vec2 XZ(const Vec3& v) { return {v.x, v.z}; }

}  // namespace

// Radius of a circle round the island's centre that stands in for the coast in distance checks. It
// is the largest of 256 sampled directions, about 1.4 degrees apart.
float CoastReach(const IslandShape& shape) {
    float r = 0.0f;
    for (int i = 0; i < 256; ++i) r = std::max(r, CoastDistance(shape, 2.0f * math::kPi * static_cast<float>(i) / 256.0f));
    return r;
}

// The file argument is used only in error messages. Without a current, the checks against the
// debris lines and the raft are skipped; the rest of the rules still apply.
WorldData ParseWorldData(const std::string& text, const std::string& file, const CurrentPath* current) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) Fail(file, "does not parse");
    if (!doc.is_object() || !doc.contains("islands") || !doc["islands"].is_array()) Fail(file, "expected {\"islands\": [...]}");
    KnownFields(doc, {"terrain", "islands"}, file);
    WorldData data;
    if (doc.contains("terrain")) data.look = ReadLook(doc["terrain"], file + ": terrain");
    std::set<std::string> names;
    int questIslands = 0;
    for (size_t i = 0; i < doc["islands"].size(); ++i) {
        const json& j = doc["islands"][i];
        std::string where = file + ": islands[" + std::to_string(i) + "]";
        if (!j.is_object()) Fail(where, "expected an object");
        IslandDef isle;
        isle.name = ReadString(j, "name", where);
        where += " (" + isle.name + ")";
        KnownFields(j, {"name", "center", "radius", "lobes", "height", "beachHeight", "beachWidth", "coastNoise", "seed",
                        "segments", "hills", "ridges", "quest", "palms", "objects", "spawns", "rocks", "bushes"},
                    where);
        // Compares only with islands already accepted. The current one joins the list at the end
        // of the loop, so it is not compared with itself and each pair is looked at once.
        for (const IslandDef& other : data.islands)
            if (other.name == isle.name) Fail(where, "the name is used twice");
        if (!j.contains("center")) Fail(where, "needs \"center\"");
        isle.center = ReadVec2(j["center"], where + ": center");
        isle.shape = ReadShape(j, where);
        if (auto q = j.find("quest"); q != j.end()) {
            if (!q->is_boolean()) Fail(where, "\"quest\" must be true or false");
            isle.quest = q->get<bool>();
        }
        // Adds 0 or 1. The count can be judged only after the loop, once the last island has been
        // read.
        questIslands += isle.quest;
        isle.rocks = ReadInt(j, "rocks", 0, 0, 64, where);
        isle.bushes = ReadInt(j, "bushes", 0, 0, 64, where);

        // Everything authored stands on dry land.
        auto onLand = [&](Vec2 p, const std::string& what) {
            // Reads isle.shape through the reference capture, so the shape must be filled in
            // before the first call. Points are offsets from the island's centre, as the terrain
            // function is given them elsewhere.
            float h = TerrainHeight(isle.shape, p);
            if (h < kDryLand)
                Fail(what, "stands in the sea or on the wet beach (ground " + FormatFixed(h, 2) + " m); move it inland");
        };
        isle.palms = ReadPoints(j, "palms", where);
        for (size_t p = 0; p < isle.palms.size(); ++p) onLand(isle.palms[p], where + ": palms[" + std::to_string(p) + "]");
        if (auto s = j.find("spawns"); s != j.end()) {
            const std::string sw = where + ": spawns";
            if (!s->is_object()) Fail(sw, "expected {\"bear\": [...], ...}");
            KnownFields(*s, {"bear", "boar", "friendly", "spider"}, sw);
            std::pair<const char*, std::vector<Vec2>*> lists[] = {{"bear", &isle.bearSpawns}, {"boar", &isle.boarSpawns},
                                                                  {"friendly", &isle.friendlySpawns}, {"spider", &isle.spiderSpawns}};
            for (auto [key, list] : lists) {
                *list = ReadPoints(*s, key, sw);
                for (size_t p = 0; p < list->size(); ++p)
                    onLand((*list)[p], sw + ": " + key + "[" + std::to_string(p) + "]");
            }
        }
        if (auto o = j.find("objects"); o != j.end()) {
            if (!o->is_array()) Fail(where, "\"objects\" must be a list");
            for (size_t k = 0; k < o->size(); ++k) {
                const std::string ow = where + ": objects[" + std::to_string(k) + "]";
                IslandObject obj = ReadObject((*o)[k], ow);
                // Placeholders are found by name: one of each in the whole world.
                if (!names.insert(obj.name).second) Fail(ow + " (" + obj.name + ")", "the name is used twice");
                // A palisade runs out into the water to close the way round it.
                if (obj.kind != "palisade") onLand(obj.at, ow + " (" + obj.name + ")");
                isle.objects.push_back(std::move(obj));
            }
        }
        // From here on the island counts as a circle. Where the coast is indented, the checks
        // therefore demand more room than the real outline would need.
        const float reach = CoastReach(isle.shape);
        // With reaches of 30 m and 25 m, the two centres must be at least 65 m apart.
        for (const IslandDef& other : data.islands)
            if (glm::length(other.center - isle.center) < reach + CoastReach(other.shape) + 10.0f)
                Fail(where, "lies within 10 m of \"" + other.name + "\"");
        if (current) {
            // Debris drifts in from the spawn points; an island on that line would beach it before it arrives.
            for (size_t s = 0; s < current->spawns.size(); ++s) {
                // The sea left between the drift line and the coast. If the line passes 50 m from
                // the centre of an island with a reach of 30 m, the gap is 20 m, and a margin of
                // 25 refuses the island. A line that crosses the circle gives a negative gap.
                float gap = SegmentDistance2D(isle.center, XZ(current->spawns[s]), XZ(current->raft)) - reach;
                if (gap < current->margin)
                    Fail(where, "stands in the debris current between spawn point " + std::to_string(s) +
                                    " and the raft (" + FormatFixed(gap, 1) + " m of sea, " +
                                    FormatFixed(current->margin, 1) + " needed)");
            }
            // Leaves at least 20 m of water between the coast circle and the raft, even where the
            // debris margin is smaller.
            if (glm::length(isle.center - XZ(current->raft)) < reach + 20.0f) Fail(where, "lies too close to the raft");
        }
        data.islands.push_back(std::move(isle));
    }
    if (data.islands.empty()) Fail(file, "no islands");
    // Neither none nor two will do: BuildIsland makes the zone tagged "QIsland" for each quest
    // island, so this check is what keeps that zone single.
    if (questIslands != 1) Fail(file, "exactly one island must be the quest island (\"quest\": true), not " + std::to_string(questIslands));
    return data;
}

WorldData LoadWorldData(const CurrentPath* current) { return LoadWorldData(files::AssetPath("world/islands.json"), current); }

WorldData LoadWorldData(const std::string& path, const CurrentPath* current) {
    auto text = files::ReadFile(path);
    if (!text) throw std::runtime_error(path + ": cannot be read");
    return ParseWorldData(*text, path, current);
}

}  // namespace tb

// ------------------------------------------------------------------------------------------------ building

namespace tb {
namespace {

float Hash01(uint32_t a, uint32_t b, uint32_t seed) {
    uint32_t h = a * 0x9e3779b1u ^ (b + 0x7f4a7c15u) * 0x85ebca77u ^ seed * 0xc2b2ae3du;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return static_cast<float>(h >> 8) / 16777216.0f;
}

// A solid thing on an island: what its collider is and what the navigation mesh walks round.
struct Solid {
    Vec3 center;  // world
    // Full edge lengths along the box's own axes, before the yaw turns it.
    Vec3 size;
    // Degrees about the vertical axis, where a positive yaw turns +z towards +x.
    float yaw;
};

// A rock or a bush, scattered by the island's seed.
struct Prop {
    const char* model;
    Vec3 at;  // world, base of the model
    float yaw, scale;
    // Rocks get a collider and a navigation obstacle; bushes are only drawn, so players and
    // animals pass through them.
    bool rock;
};

// centerY is half the collider's height for the solid kinds, so that the box rests on the base of
// the model.
struct Footprint {
    Vec3 size;      // collider
    float centerY;  // collider centre above the base
};

// Kinds not named here, such as a portal, marker or nest, get a zero size, which ObjectSolids
// takes to mean that there is no collider.
Footprint FootprintOf(const std::string& kind) {
    if (kind == "chest") return {{0.9f, 0.62f, 0.58f}, 0.31f};
    if (kind == "door") return {{3.2f, 2.7f, 0.7f}, 1.35f};
    if (kind == "gate") return {{3.4f, 3.2f, 0.5f}, 1.6f};
    if (kind == "palisade") return {{kPalisadeSegment, 3.0f, 0.45f}, 1.5f};
    return {{0.0f, 0.0f, 0.0f}, 0.0f};
}

Quat Yaw(float degrees) { return math::Euler(0.0f, degrees, 0.0f); }

// The ground under a footprint: its lowest point for walls and posts, which go on into the ground, so that
// nothing hangs over a slope; the mean for a chest, which would otherwise sink into the uphill side.
float GroundUnder(const IslandShape& s, Vec2 at, Vec2 half, float yaw, bool lowest = true) {
    // Samples the centre and, below, the four corners of the turned footprint. The sum starts with
    // the centre, hence the division by five at the end.
    float h = TerrainHeight(s, at), sum = h;
    const float c = std::cos(yaw * math::kDeg2Rad), sn = std::sin(yaw * math::kDeg2Rad);
    for (Vec2 k : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{-1, 1}, Vec2{1, 1}}) {
        Vec2 local{k.x * half.x, k.y * half.y};
        // Yaw turns +z towards +x.
        Vec2 world{local.x * c + local.y * sn, -local.x * sn + local.y * c};
        float g = TerrainHeight(s, at + world);
        h = std::min(h, g);
        sum += g;
    }
    // With 1.0 m at the centre and corners at 0.8, 0.8, 1.3 and 1.3, a wall stands at 0.8 and a
    // chest at 1.04.
    return lowest ? h : sum / 5.0f;
}

struct PalisadePiece {
    Vec2 at;  // offset from the island's centre
    float yaw;
};

// Divides the line into n equal shares and centres one piece in each, so the pieces overlap a
// little when the length is not a multiple of the segment. A 5 m wall gets three pieces, centred
// at 0.83, 2.5 and 4.17 m.
std::vector<PalisadePiece> PalisadePieces(const IslandObject& o) {
    Vec2 d = o.to - o.at;
    float len = glm::length(d);
    // The 0.05 forgives a small excess, which would otherwise cost a whole extra piece: 4.08 m
    // gives 1.99, rounded up to 2 pieces spaced 2.04 m apart.
    int n = std::max(1, static_cast<int>(std::ceil(len / kPalisadeSegment - 0.05f)));
    // A piece is long along its own x axis, and a positive yaw turns +x towards -z, hence the
    // minus sign. A wall running along +z gets -90 degrees.
    float yaw = std::atan2(-d.y, d.x) * math::kRad2Deg;
    std::vector<PalisadePiece> out;
    for (int i = 0; i < n; ++i) out.push_back({o.at + d * ((static_cast<float>(i) + 0.5f) / static_cast<float>(n)), yaw});
    return out;
}

// Heights need no offset, because BuildIsland puts the island object at y = 0.
Vec3 World(const IslandDef& isle, Vec2 offset, float y) { return {isle.center.x + offset.x, y, isle.center.y + offset.y}; }

// Used by BuildObject for the colliders and by IslandNavGeometry for the obstacles, so a change
// here reaches both. An empty result means that the kind has no collider.
std::vector<Solid> ObjectSolids(const IslandDef& isle, const IslandObject& o) {
    std::vector<Solid> out;
    Footprint f = FootprintOf(o.kind);
    if (f.size.x <= 0.0f) return out;
    if (o.kind == "palisade") {
        for (const PalisadePiece& p : PalisadePieces(o)) {
            // Each piece finds its own ground, so a wall follows a slope in steps.
            float g = GroundUnder(isle.shape, p.at, Vec2{f.size.x, f.size.z} * 0.5f, p.yaw);
            out.push_back({World(isle, p.at, g + f.centerY), f.size, p.yaw});
        }
        return out;
    }
    float g = GroundUnder(isle.shape, o.at, Vec2{f.size.x, f.size.z} * 0.5f, o.facing, o.kind != "chest");
    out.push_back({World(isle, o.at, g + f.centerY), f.size, o.facing});
    return out;
}

// Tries hashed positions and keeps those that suit the ground and stand clear of what is already
// there. BuildIsland and IslandNavGeometry each call this and rely on getting the same list, so it
// may depend on nothing but its arguments. Moving a palm or an object can shift the props, since
// it changes which tries are turned away.
std::vector<Prop> Scatter(const IslandDef& isle, const TerrainLook& look) {
    std::vector<Vec2> taken = isle.palms;
    for (const IslandObject& o : isle.objects) {
        // Nests lie in the open, among the bushes, where seabirds nest.
        if (o.kind == "nest") continue;
        taken.push_back(o.at);
        // Keep the way to a door, a gate or a chest clear.
        const float f = o.facing * math::kDeg2Rad;
        // Two points ahead of the object, in the direction it faces. With 2.6 m kept clear round
        // each, they join into a lane: a facing of 90 degrees keeps it open towards +x.
        for (float step : {2.0f, 4.0f}) taken.push_back(o.at + Vec2{std::sin(f), std::cos(f)} * step);
        if (o.kind == "palisade")
            for (const PalisadePiece& p : PalisadePieces(o)) taken.push_back(p.at);
    }
    // Spawn points count as occupied as well, so no rock or bush comes within 2.6 m of one.
    for (const auto* list : {&isle.bearSpawns, &isle.boarSpawns, &isle.friendlySpawns, &isle.spiderSpawns})
        taken.insert(taken.end(), list->begin(), list->end());
    std::vector<Prop> out;
    const uint32_t seed = isle.shape.seed;
    auto place = [&](int count, bool rock) {
        int placed = 0;
        // Gives up after 60 tries for each prop wanted, for instance 600 for ten rocks. A small or
        // crowded island therefore ends up with fewer props than asked for, and the loop still
        // ends.
        for (uint32_t k = 0; placed < count && k < static_cast<uint32_t>(count) * 60u; ++k) {
            // Rocks use odd keys and bushes even ones, so the two passes do not try the same
            // spots. The hash's second argument separates the draws within one try: 1 angle, 2
            // distance, 3 size, 4 model, 5 turn.
            const uint32_t key = k * 2u + (rock ? 1u : 0u);
            float a = Hash01(key, 1u, seed) * 2.0f * math::kPi;
            // The square root spreads the tries evenly over the area; without it they would crowd
            // round the centre. A draw of 0.25 lands at 0.5 * 0.86 = 0.43 of the way to the coast
            // in that direction, and no try goes past 0.86.
            float t = std::sqrt(Hash01(key, 2u, seed)) * 0.86f;
            Vec2 p = Vec2{std::cos(a), std::sin(a)} * (t * CoastDistance(isle.shape, a));
            float h = TerrainHeight(isle.shape, p);
            // Slope from the neighbours: bushes keep to the gentle grass.
            float dx = TerrainHeight(isle.shape, p + Vec2{0.7f, 0.0f}) - TerrainHeight(isle.shape, p - Vec2{0.7f, 0.0f});
            float dz = TerrainHeight(isle.shape, p + Vec2{0.0f, 0.7f}) - TerrainHeight(isle.shape, p - Vec2{0.0f, 0.7f});
            // The upright part of the ground's normal, from height differences across 1.4 m: 1 on
            // level ground, 0.71 where it rises 1.4 m over that distance.
            float ny = 1.0f / std::sqrt(1.0f + (dx * dx + dz * dz) / (1.4f * 1.4f));
            // Rocks need only ground at 0.6 m or higher, whatever the slope. Bushes must be 0.4 m
            // above the grass line and on ground whose normal is at least as upright as rockSlope.
            if (rock ? h < kDryLand + 0.2f : (h < look.grassLine + 0.4f || ny < look.rockSlope)) continue;
            bool clear = true;
            // Accepted props are added to this list too, so they keep the same distance from each
            // other.
            for (Vec2 q : taken) clear = clear && glm::length(q - p) > 2.6f;
            if (!clear) continue;
            taken.push_back(p);
            // Rocks come out at 0.6 to 1.6 times their model's size, bushes at 0.75 to 1.25.
            float scale = rock ? 0.6f + 1.0f * Hash01(key, 3u, seed) : 0.75f + 0.5f * Hash01(key, 3u, seed);
            const char* model = rock ? (Hash01(key, 4u, seed) < 0.5f ? "world_rock_a" : "world_rock_b") : "world_bush";
            // The base is set below the ground so that no edge hangs free on a slope: 0.24 m for
            // the largest rocks, 5 cm for a bush. A rock's collider is measured up from this
            // sunken base.
            out.push_back({model, World(isle, p, h - (rock ? 0.15f * scale : 0.05f)), Hash01(key, 5u, seed) * 360.0f, scale, rock});
            ++placed;
        }
    };
    // Rocks go first and the bushes are fitted round them. Swapping the calls would give existing
    // islands a different layout.
    place(isle.rocks, true);
    place(isle.bushes, false);
    return out;
}

// A rock's collider at scale 1 (the models are about this big), base at the model's origin.
constexpr Vec3 kRockBox{1.1f, 0.75f, 0.95f};

// Scales a unit cube to size, turns it, then moves it into place; in any other order the turn
// would skew the box or swing it away from its centre.
void AddBox(NavMeshGeometry& g, const Solid& s) {
    static const std::shared_ptr<Mesh> box = MeshBuilder::Box({1.0f, 1.0f, 1.0f});
    Mat4 m = glm::translate(Mat4(1.0f), s.center) * glm::mat4_cast(Yaw(s.yaw)) * glm::scale(Mat4(1.0f), s.size);
    g.Add(box->vertices, box->triangles, m);
}

std::shared_ptr<Material> LitMaterial(const char* name, float grain) {
    auto m = std::make_shared<Material>(shaders::kLit);
    m->name = name;
    if (grain > 0.0f) m->SetFloat("_Grain", grain);
    return m;
}

// Created once in BuildIslands and handed to each island by reference, so the islands share these
// materials.
struct Materials {
    std::shared_ptr<Material> ground = [] {
        // The ground lies square to the high sun, where the props' sides do not: a shade darker, so that
        // the sand does not burn out to white at noon.
        auto m = LitMaterial("Island", 0.0f);
        m->SetColor(Color{0.74f, 0.74f, 0.74f, 1.0f});
        return m;
    }();
    std::shared_ptr<Material> props = LitMaterial("IslandProps", 0.0f);
    std::shared_ptr<Material> wood = LitMaterial("IslandWood", 0.6f);
};

// The position and yaw are in world terms, so callers can pass the result of World() whatever the
// parent is.
GameObject* Placed(Scene& scene, GameObject* parent, const std::string& name, const Vec3& at, float yaw) {
    GameObject* o = scene.CreateObject(name, parent);
    o->transform().SetPosition(at);
    o->transform().SetRotation(Yaw(yaw));
    return o;
}

// A model that does not load is reported and skipped. The object stays, with its name, tag and
// colliders, so code that looks for it still finds it.
void AddModel(GameObject* o, const char* model, const std::shared_ptr<Material>& mat) {
    std::string error;
    if (auto mesh = LoadMesh(model, &error))
        o->AddComponent<MeshRenderer>(mesh, mat);
    else
        std::fprintf(stderr, "islands: %s\n", error.c_str());
}

// Call this after the object has been placed, since the centre is converted with its current
// transform. The size is not converted, so the object must already have the solid's yaw.
void AddSolid(GameObject* o, const Solid& s) {
    // The collider is given in the object's own frame; the object stands at the footprint's base.
    o->AddComponent<BoxCollider>(s.size, o->transform().InverseTransformPoint(s.center));
}

void BuildObject(Scene& scene, GameObject* island, const IslandDef& isle, const IslandObject& o, const Materials& mats) {
    std::vector<Solid> solids = ObjectSolids(isle, o);
    const Footprint f = FootprintOf(o.kind);
    if (o.kind == "palisade") {
        // One mesh for the whole wall (one draw), a collider per piece.
        const Vec2 mid = (o.at + o.to) * 0.5f;
        // The wall object is left unturned, so below its position is all that has to be subtracted
        // to bring a piece into its frame.
        GameObject* wall = Placed(scene, island, o.name, World(isle, mid, TerrainHeight(isle.shape, mid)), 0.0f);
        std::string error;
        auto piece = LoadMesh("world_palisade", &error);
        if (!piece) std::fprintf(stderr, "islands: %s\n", error.c_str());
        MeshBuilder b;
        for (const Solid& s : solids) {
            // Takes the centre height off again to get back to the ground level that ObjectSolids
            // found for this piece.
            const Vec3 base = s.center - Vec3{0.0f, f.centerY, 0.0f};
            GameObject* seg = Placed(scene, wall, "PalisadePiece", base, s.yaw);
            AddSolid(seg, s);
            if (piece)
                b.Add(*piece, glm::translate(Mat4(1.0f), base - wall->transform().position()) * glm::mat4_cast(Yaw(s.yaw)));
        }
        if (piece) wall->AddComponent<MeshRenderer>(b.Build("Palisade"), mats.wood);
        return;
    }
    // A solid object stands at the level worked out for its collider, so model and box share one
    // base. The others take the ground height at their point.
    float ground = solids.empty() ? TerrainHeight(isle.shape, o.at) : solids[0].center.y - f.centerY;
    GameObject* obj = Placed(scene, island, o.name, World(isle, o.at, ground), o.facing);
    if (!o.tag.empty()) obj->SetTag(o.tag);
    if (o.kind == "chest") {
        AddModel(obj, "world_chest", mats.wood);
        GameObject* lid = scene.CreateObject("Lid", obj);
        lid->transform().SetLocalPosition({0.0f, 0.46f, -0.27f});  // the hinge: back edge of the top
        AddModel(lid, "world_chest_lid", mats.wood);
    } else if (o.kind == "door") {
        AddModel(obj, "world_door", mats.wood);
    } else if (o.kind == "gate") {
        AddModel(obj, "world_gate", mats.wood);
        // The broken gate waits, inactive, in the same spot under the gate's name plus "Broken",
        // as in "NorthGateBroken". It has no collider of its own; the box belongs to the whole
        // gate.
        GameObject* broken = Placed(scene, island, o.name + "Broken", World(isle, o.at, ground), o.facing);
        AddModel(broken, "world_gate_broken", mats.wood);
        broken->SetActive(false);
    } else if (o.kind == "nest") {
        AddModel(obj, "world_nest", mats.props);
        obj->AddConfigured<EggNest>([&](EggNest& n) {
            n.eggMesh = LoadMesh("food_egg");
            n.eggMaterial = mats.props;
        });
    } else if (o.kind == "portal") {
        GameObject* portal = scene.CreateObject("IslandPortal", obj, false);
        portal->transform().SetLocalPosition({0.0f, 0.0f, kPortalStep});
    }
    for (const Solid& s : solids) AddSolid(obj, s);
}

void BuildIsland(Scene& scene, GameObject* root, const IslandDef& isle, const TerrainLook& look, const Materials& mats) {
    // The drawn mesh and the collision mesh are both made from this one geometry, so the ground
    // that is seen is the ground that is walked on.
    TerrainGeometry g = BuildTerrainGeometry(isle.shape);
    GameObject* island = scene.CreateObject(isle.name, root);
    island->SetTag("Island");
    island->SetLayer(kGroundLayer);
    // The height has to stay 0: World() and the navigation geometry take terrain heights as world
    // heights.
    island->transform().SetPosition({isle.center.x, 0.0f, isle.center.y});
    island->AddComponent<MeshRenderer>(BuildTerrainMesh(g, isle.shape, look), mats.ground);
    auto collision = std::make_shared<CollisionMesh>();
    collision->vertices = g.vertices;
    collision->triangles = g.triangles;
    island->AddComponent<MeshCollider>(std::move(collision));

    // Rocks and bushes in one mesh: one draw for all of them.
    std::vector<Prop> props = Scatter(isle, look);
    if (!props.empty()) {
        MeshBuilder b;
        GameObject* propObj = scene.CreateObject("Props", island);
        for (const Prop& p : props) {
            std::string error;
            auto mesh = LoadMesh(p.model, &error);
            if (!mesh) {
                std::fprintf(stderr, "islands: %s\n", error.c_str());
                continue;
            }
            // The merged mesh is drawn by an object left at the island's origin, so the world
            // position is brought back to an offset from the centre.
            Vec3 local = p.at - Vec3{isle.center.x, 0.0f, isle.center.y};
            b.Add(*mesh, glm::translate(Mat4(1.0f), local) * glm::mat4_cast(Yaw(p.yaw)) * glm::scale(Mat4(1.0f), Vec3{p.scale}));
            if (p.rock) {
                GameObject* rock = Placed(scene, propObj, "Rock", p.at, p.yaw);
                rock->SetLayer(kGroundLayer);
                // The model's origin is at its base, so the box is raised by half its height: at
                // scale 1.6 it is 1.2 m tall with its centre at 0.6. IslandNavGeometry repeats
                // this sum, and the two must change together.
                rock->AddComponent<BoxCollider>(kRockBox * p.scale, Vec3{0.0f, kRockBox.y * 0.5f * p.scale, 0.0f});
            }
        }
        propObj->AddComponent<MeshRenderer>(b.Build("IslandProps"), mats.props);
    }

    for (size_t i = 0; i < isle.palms.size(); ++i) {
        // A palm stands 0.55 above its position object (as in a planter): sink the position so that the
        // trunk's foot is in the sand.
        Vec2 p = isle.palms[i];
        // Sinking by 0.62 against a rise of 0.55 leaves the foot of the trunk 7 cm under the
        // surface.
        BuildPalmSpot(scene, World(isle, p, TerrainHeight(isle.shape, p) - 0.62f), "PalmSpot")->SetParent(island);
    }
    for (const IslandObject& o : isle.objects) BuildObject(scene, island, isle, o, mats);

    if (isle.quest) {
        // The quest counts the island as reached once the player is on its beach (the pickup zone touches this).
        GameObject* zone = scene.CreateObject("QuestIslandZone", island);
        zone->SetTag("QIsland");
        // The zone is a square box reaching 0.85 of the coast radius each way. For an island 10 m
        // high, tall is 16 and the centre lies at 6, so the box spans from 2 m below the sea's
        // level to 14 m above it.
        const float reach = CoastReach(isle.shape) * 0.85f, tall = isle.shape.height + 6.0f;
        auto* box = zone->AddComponent<BoxCollider>(Vec3{2.0f * reach, tall, 2.0f * reach}, Vec3{0.0f, tall * 0.5f - 2.0f, 0.0f});
        // As a trigger it reports contact without blocking anyone.
        box->SetTrigger(true);
    }
}

}  // namespace

// Works from the data alone, with no scene needed, and gives world coordinates. Bushes are left
// out, so animals walk through them.
NavMeshGeometry IslandNavGeometry(const WorldData& data) {
    NavMeshGeometry nav;
    for (const IslandDef& isle : data.islands) {
        TerrainGeometry g = BuildTerrainGeometry(isle.shape);
        // Only the dry land: animals keep out of the surf.
        std::vector<uint32_t> dry;
        for (size_t t = 0; t < g.triangles.size(); t += 3) {
            // A triangle is kept or dropped whole, by the mean height of its corners: 0.2, 0.5 and
            // 0.8 count as 0.5. The edge of the walkable land therefore follows the terrain's
            // triangles.
            float y = (g.vertices[g.triangles[t]].y + g.vertices[g.triangles[t + 1]].y + g.vertices[g.triangles[t + 2]].y) / 3.0f;
            if (y > data.look.wetLine) dry.insert(dry.end(), {g.triangles[t], g.triangles[t + 1], g.triangles[t + 2]});
        }
        // The terrain is relative to the island's centre and has to be moved, whereas the boxes
        // added below are already in world coordinates.
        nav.Add(g.vertices, dry, glm::translate(Mat4(1.0f), Vec3{isle.center.x, 0.0f, isle.center.y}));
        for (const IslandObject& o : isle.objects)
            for (const Solid& s : ObjectSolids(isle, o)) AddBox(nav, s);
        for (const Prop& p : Scatter(isle, data.look))
            if (p.rock) AddBox(nav, {p.at + Vec3{0.0f, kRockBox.y * 0.5f * p.scale, 0.0f}, kRockBox * p.scale, p.yaw});
    }
    return nav;
}

// A scene without a navigation system is not an error: nothing is baked and the returned stats are
// empty.
NavMeshBuildStats BakeIslandNavMesh(Scene& scene, const WorldData& data) {
    NavigationSystem* nav = scene.GetSystem<NavigationSystem>();
    if (!nav) return {};
    return nav->SetGeometry(IslandNavGeometry(data));
}

void BuildIslands(Scene& scene, const WorldData& data) {
    // The sea's swimming volume and the structure catcher are boxes kilometres wide: against the islands' triangle
    // meshes they cost every physics step a test per drowned triangle, for contacts nothing reads.
    if (PhysicsWorld* world = Physics::World(scene)) {
        world->IgnoreLayerCollision(kGroundLayer, 4);
        world->IgnoreLayerCollision(kGroundLayer, kCatcherLayer);
    }
    Materials mats;
    // DumpWorld finds the islands by this name, and the spawn points by the "Map" tag set below.
    GameObject* root = scene.CreateObject("Islands");
    for (const IslandDef& isle : data.islands) BuildIsland(scene, root, isle, data.look, mats);

    GameObject* map = scene.CreateObject("Map");
    map->SetTag("Map");
    // Kept outside the island loop so that the numbers run on through the world: after two bear
    // spawns on the first island, the next island's first one is "BearSpawn 3".
    int counts[4] = {0, 0, 0, 0};
    static const char* const kNames[4] = {"BearSpawn ", "BoarSpawn ", "FriendlySpawn ", "SpiderSpawn "};
    for (const IslandDef& isle : data.islands) {
        // The order must match kNames, because one index picks both the list and the name.
        const std::vector<Vec2>* lists[4] = {&isle.bearSpawns, &isle.boarSpawns, &isle.friendlySpawns, &isle.spiderSpawns};
        for (int k = 0; k < 4; ++k)
            for (Vec2 p : *lists[k])
                scene.CreateObject(kNames[k] + std::to_string(++counts[k]), map)
                    ->transform()
                    .SetPosition(World(isle, p, TerrainHeight(isle.shape, p) + 0.1f));
    }
    // The mesh is baked from the data, not from the objects just created, so later changes to
    // those objects do not reach it by themselves.
    BakeIslandNavMesh(scene, data);
}

// Prints the islands, then the spawn points, then the placed objects. It shows the scene's present
// state, so a gate swapped during play appears as it is now. Without an "Islands" object the spawn
// points are still listed.
void DumpWorld(Scene& scene, std::ostream& out) {
    GameObject* root = scene.Find("Islands");
    if (root) {
        for (int i = 0; i < root->childCount(); ++i) {
            GameObject* island = root->GetChild(i);
            auto* r = island->GetComponent<MeshRenderer>();
            if (!r || !r->mesh) continue;
            // The bounds start inside out so that the first vertex sets both. Vertices below sea
            // level are ignored, which makes the printed size that of the land and not of the
            // seabed round it.
            Vec3 lo{1e9f}, hi{-1e9f};
            for (const Vec3& v : r->mesh->vertices)
                if (v.y >= 0.0f) {
                    lo = glm::min(lo, v);
                    hi = glm::max(hi, v);
                }
            int palms = 0;
            // Three indices make a triangle. The props' merged mesh is added below; palms and
            // placed objects are not counted.
            size_t triangles = r->mesh->triangles.size() / 3;
            for (int c = 0; c < island->childCount(); ++c) {
                GameObject* child = island->GetChild(c);
                palms += child->name() == "PalmSpot";
                if (auto* pr = child->GetComponent<MeshRenderer>(); pr && pr->mesh && child->name() == "Props")
                    triangles += pr->mesh->triangles.size() / 3;
            }
            out << "island " << island->name() << " centre " << PositionText(island->transform().position()) << " size "
                << FormatFixed(hi.x - lo.x, 1) << " x " << FormatFixed(hi.z - lo.z, 1) << " top " << FormatFixed(hi.y, 1)
                << " palms " << palms << " triangles " << triangles << "\n";
        }
    }
    if (GameObject* map = scene.FindWithTag("Map"))
        for (int i = 0; i < map->childCount(); ++i)
            out << "spawn " << map->GetChild(i)->name() << " " << PositionText(map->GetChild(i)->transform().position()) << "\n";
    if (!root) return;
    for (int i = 0; i < root->childCount(); ++i) {
        GameObject* island = root->GetChild(i);
        for (int c = 0; c < island->childCount(); ++c) {
            GameObject* o = island->GetChild(c);
            const std::string& n = o->name();
            // Everything else directly under the island is listed, including the quest zone, which
            // is made by the code and not named in the file.
            if (n == "Props" || n == "PalmSpot") continue;
            out << "place " << n;
            // "Untagged" is treated like an empty tag, so only objects with a real tag show one.
            if (!o->tag().empty() && o->tag() != "Untagged") out << " tag " << o->tag();
            out << " on " << island->name() << " " << PositionText(o->transform().position())
                << (o->activeSelf() ? "" : " hidden") << "\n";
        }
    }
}

}  // namespace tb

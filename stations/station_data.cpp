/*
 * Reads the table of stations from JSON and refuses it with an exception at the first mistake, so
 * that a bad table does not reach the game half filled. StationTableFromJson walks the document
 * through Reader, which checks types and ranges and puts the file and the current entry into each
 * message, and it cross-checks recipes against the item catalogue and the station's own visuals.
 * LoadStationTable feeds it the real file and then checks that the meshes named there load. The
 * small lookups at the top serve both the loader's duplicate checks and users of the finished
 * table.
 */
#include "stations/station_data.h"

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/json_file.h"
#include "items/item_catalogue.h"
#include "platform/files.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace tb {
namespace {

using json = nlohmann::json;

// Keeps a reference to the file name, so that string must outlive the reader. `entry` is changed
// as the loader moves from station to station; while it is empty, messages name only the file.
struct Reader {
    const std::string& file;
    std::string entry;

    // Never returns, which lets callers use a value right after the check that guards it. With
    // entry "grill" a message reads: stations/stations.json: grill: missing "tag".
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error(file + ": " + (entry.empty() ? "" : entry + ": ") + what);
    }
    // A misspelt field must not fall back to a default without a word.
    void Only(const json& o, std::initializer_list<const char*> keys) const {
        // Also the guard against a list or plain value where an object belongs, so it is called
        // before any field of an object is read.
        if (!o.is_object()) Fail("expected an object");
        std::set<std::string> allowed(keys.begin(), keys.end());
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!allowed.count(it.key())) Fail("unknown field \"" + it.key() + "\"");
    }
    std::string Str(const json& o, const char* k, bool required = true) const {
        if (!o.contains(k)) {
            if (required) Fail(std::string("missing \"") + k + "\"");
            return {};
        }
        // A required text must not be empty; an optional one may be missing or empty, and both
        // give an empty string, but a value of another type still fails.
        if (!o[k].is_string() || (required && o[k].get<std::string>().empty()))
            Fail(std::string("\"") + k + "\" must be a text");
        return o[k].get<std::string>();
    }
    float Num(const json& o, const char* k, float def) const {
        if (!o.contains(k)) return def;
        if (!o[k].is_number()) Fail(std::string("\"") + k + "\" must be a number");
        // A number past a float's range would become infinite: a station that works for ever.
        const double v = o[k].get<double>();
        // Written as a negated comparison so that NaN, which compares false with everything, is
        // refused too. A value such as 1e39 is a valid double but lies beyond the float limit of
        // about 3.4e38, and it fails here before the cast.
        if (!(std::fabs(v) <= double(std::numeric_limits<float>::max())))
            Fail(std::string("\"") + k + "\" is out of range");
        return static_cast<float>(v);
    }
    bool Flag(const json& o, const char* k, bool def) const {
        if (!o.contains(k)) return def;
        if (!o[k].is_boolean()) Fail(std::string("\"") + k + "\" must be true or false");
        return o[k].get<bool>();
    }
    Vec3 Vec(const json& o, const char* k, Vec3 def) const {
        if (!o.contains(k)) return def;
        const json& v = o[k];
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
            Fail(std::string("\"") + k + "\" must be [x, y, z]");
        // Repacked as an object so that each component passes through Num and gets the same range
        // check as a single number.
        json parts = json::object({{"x", v[0]}, {"y", v[1]}, {"z", v[2]}});
        return {Num(parts, "x", 0.0f), Num(parts, "y", 0.0f), Num(parts, "z", 0.0f)};
    }
    std::vector<std::string> Strings(const json& o, const char* k) const {
        std::vector<std::string> out;
        if (!o.contains(k)) return out;
        if (!o[k].is_array()) Fail(std::string("\"") + k + "\" must be a list of texts");
        for (const auto& s : o[k]) {
            if (!s.is_string()) Fail(std::string("\"") + k + "\" must be a list of texts");
            out.push_back(s.get<std::string>());
        }
        return out;
    }
};

// Turns a name into an id or fails, so an id obtained here is known to belong to a catalogue item.
int ItemId(const Reader& r, const ItemCatalogue& items, const std::string& name) {
    const ItemInfo* info = items.ByName(name);
    if (!info) r.Fail("no item named \"" + name + "\"");
    return info->id;
}

// Reads the fields of every role alike and only afterwards checks what the role needs, so a work
// visual may carry an axis or speed without complaint.
StationVisual ReadVisual(const json& v, Reader& r) {
    r.Only(v, {"name", "part", "role", "at", "turn", "scale", "glow", "tint", "axis", "speed", "rise"});
    StationVisual s;
    s.name = r.Str(v, "name");
    s.part = r.Str(v, "part");
    std::string role = r.Str(v, "role");
    if (role == "work") s.role = StationVisual::Role::Work;
    else if (role == "result") s.role = StationVisual::Role::Result;
    else if (role == "done") s.role = StationVisual::Role::Done;
    else if (role == "spin") s.role = StationVisual::Role::Spin;
    else r.Fail("visual \"" + s.name + "\": role must be work, result, done or spin");
    s.at = r.Vec(v, "at", Vec3{0.0f});
    s.turn = r.Vec(v, "turn", Vec3{0.0f});
    s.scale = r.Num(v, "scale", 1.0f);
    s.glow = r.Flag(v, "glow", false);
    if (v.contains("tint")) {
        // The text is parsed only if the value is a string, and hasTint becomes true only when
        // parsing succeeds. A tint that is present but unreadable therefore fails instead of
        // leaving the part untinted.
        s.hasTint = v["tint"].is_string() && ParseHexColor(v["tint"].get<std::string>(), s.tint);
        if (!s.hasTint) r.Fail("visual \"" + s.name + "\": \"tint\" must be \"#RRGGBB\"");
    }
    s.axis = r.Vec(v, "axis", Vec3{0, 0, 1});
    s.speed = r.Num(v, "speed", 0.0f);
    s.rise = r.Num(v, "rise", 0.0f);
    if (s.scale <= 0) r.Fail("visual \"" + s.name + "\": \"scale\" must be above 0");
    // The axis defaults to z but the speed to 0, so a spinning visual has to state at least its
    // speed. A negative speed passes; an axis of almost no length is refused because it gives no
    // direction to turn about.
    if (s.role == StationVisual::Role::Spin && (s.speed == 0 || glm::length(s.axis) < 1e-4f))
        r.Fail("visual \"" + s.name + "\": a spinning part needs an axis and a speed");
    return s;
}

}  // namespace

// Gives a 0-based index, or -1 for none, whereas Station::currentId counts from 1 and uses 0 for
// none. The loader refuses repeated tags, so in a loaded table the first match is the only one.
int StationDef::RecipeByTag(std::string_view t) const {
    for (size_t i = 0; i < recipes.size(); ++i)
        if (recipes[i].tag == t) return static_cast<int>(i);
    return -1;
}

// Compares with the name a copied object carries: an input called Log is found as "Log(Clone)",
// not as "Log".
int StationDef::RecipeByDroppedName(std::string_view name) const {
    for (size_t i = 0; i < recipes.size(); ++i)
        if (name == recipes[i].input + "(Clone)") return static_cast<int>(i);
    return -1;
}

// The pointer leads into the `visuals` vector and is valid only until that vector changes or the
// definition is moved or destroyed.
const StationVisual* StationDef::Visual(std::string_view n) const {
    for (const auto& v : visuals)
        if (v.name == n) return &v;
    return nullptr;
}

// Points into the table's own list, so the table must outlive the result and must not grow
// meanwhile.
const StationDef* StationTable::ByKind(std::string_view kind) const {
    for (const auto& s : stations)
        if (s.kind == kind) return &s;
    return nullptr;
}

StationTable StationTableFromJson(std::string_view text, const ItemCatalogue& items, const std::string& file) {
    // Parsing is told not to throw; a broken text comes back as a discarded value and is reported
    // through Reader like other mistakes.
    json doc = json::parse(text, nullptr, false);
    Reader r{file, {}};
    if (doc.is_discarded()) r.Fail("does not parse");
    r.Only(doc, {"about", "seconds", "stations"});
    // One working time shared by all the stations, copied into each definition below.
    float seconds = r.Num(doc, "seconds", 20.0f);
    if (seconds <= 0) r.Fail("\"seconds\" must be above 0");
    if (!doc.contains("stations") || !doc["stations"].is_array() || doc["stations"].empty())
        r.Fail("\"stations\" must be a list of stations");
    StationTable table;
    std::set<std::string> kinds, keys, slots;
    for (size_t i = 0; i < doc["stations"].size(); ++i) {
        const json& s = doc["stations"][i];
        // A provisional name for messages until the kind has been read: the kind if it is a text,
        // otherwise the position counted from 0, such as "station 2".
        r.entry = s.is_object() && s.contains("kind") && s["kind"].is_string() ? s["kind"].get<std::string>()
                                                                               : "station " + std::to_string(i);
        r.Only(s, {"kind", "tag", "template", "model", "slot", "key", "recipeKey", "title", "countWhileWorking",
                   "recipes", "visuals", "cleanKeys", "cleanRecipeInput", "sound", "handOver", "quest", "questLogs"});
        StationDef d;
        d.kind = r.Str(s, "kind");
        r.entry = d.kind;
        d.tag = r.Str(s, "tag");
        d.templatePath = r.Str(s, "template");
        d.model = r.Str(s, "model");
        d.slotName = r.Str(s, "slot");
        d.key = r.Str(s, "key");
        d.recipeKey = r.Str(s, "recipeKey", false);
        d.title = r.Str(s, "title");
        d.seconds = seconds;
        d.countWhileWorking = r.Flag(s, "countWhileWorking", true);
        d.cleanKeys = r.Strings(s, "cleanKeys");
        d.cleanRecipeInput = r.Flag(s, "cleanRecipeInput", false);
        d.sound = r.Str(s, "sound", false);
        d.handOver = r.Str(s, "handOver", false);
        // Without a quest the value is -1, and the check on "questLogs" below applies only from 0
        // upwards.
        d.quest = static_cast<int>(r.Num(s, "quest", -1));
        d.questLogs = static_cast<int>(r.Num(s, "questLogs", 0));
        if (!kinds.insert(d.kind).second) r.Fail("a second station of this kind");
        // The key is the prefix under which a station's progress is stored together with its
        // position, so two kinds sharing one could read each other's progress.
        if (!keys.insert(d.key).second) r.Fail("key \"" + d.key + "\" is another station's");
        if (!slots.insert(d.slotName).second) r.Fail("slot \"" + d.slotName + "\" is another station's");
        if (d.quest >= 0 && d.questLogs < 1) r.Fail("a counted quest needs \"questLogs\" above 0");

        // A station may leave out its visuals altogether, but a field that is present must be a
        // list. They are read before the recipes because a recipe's visual is looked up among
        // them.
        if (!s.contains("visuals") || !s["visuals"].is_array()) {
            if (s.contains("visuals")) r.Fail("\"visuals\" must be a list");
        } else {
            for (const auto& v : s["visuals"]) {
                StationVisual sv = ReadVisual(v, r);
                if (d.Visual(sv.name)) r.Fail("a second visual named \"" + sv.name + "\"");
                d.visuals.push_back(std::move(sv));
            }
        }
        if (!s.contains("recipes") || !s["recipes"].is_array() || s["recipes"].empty())
            r.Fail("\"recipes\" must be a list of recipes");
        for (const auto& rj : s["recipes"]) {
            r.Only(rj, {"tag", "input", "output", "amount", "visual"});
            StationRecipe rec;
            rec.tag = r.Str(rj, "tag");
            rec.input = r.Str(rj, "input");
            rec.output = r.Str(rj, "output");
            rec.inputId = ItemId(r, items, rec.input);
            rec.outputId = ItemId(r, items, rec.output);
            // The cast drops the fraction before the check below: 2.7 becomes 2, while 0.5 becomes
            // 0 and is refused.
            rec.amount = static_cast<int>(r.Num(rj, "amount", 1));
            rec.visual = r.Str(rj, "visual", false);
            if (rec.amount < 1) r.Fail("recipe " + rec.tag + ": \"amount\" must be 1 or more");
            // The slot knows its input by the tag the item objects carry.
            if (items.ById(rec.inputId)->stationTag != rec.tag)
                r.Fail("recipe " + rec.tag + ": item \"" + rec.input + "\" does not carry the tag \"" + rec.tag + "\"");
            if (d.RecipeByTag(rec.tag) >= 0) r.Fail("a second recipe for \"" + rec.tag + "\"");
            if (!rec.visual.empty()) {
                const StationVisual* v = d.Visual(rec.visual);
                // Work and spin visuals are refused here, since a recipe's own visual shows its
                // result or its finished state.
                if (!v || (v->role != StationVisual::Role::Result && v->role != StationVisual::Role::Done))
                    r.Fail("recipe " + rec.tag + ": \"" + rec.visual + "\" is not a result or done visual");
            }
            d.recipes.push_back(std::move(rec));
        }
        // A station with one recipe can do without this key, as there is nothing to tell apart
        // after a restart.
        if (d.recipes.size() > 1 && d.recipeKey.empty())
            r.Fail("several recipes need a \"recipeKey\" to remember the one in progress");
        table.stations.push_back(std::move(d));
    }
    return table;
}

StationTable LoadStationTable(const ItemCatalogue& items) {
    const std::string file = "stations/stations.json";
    // Turned back into text so that the file takes the same path, with the same checks, as a table
    // passed in directly.
    std::string text = ReadJsonFile(files::AssetPath(file)).dump();
    StationTable t = StationTableFromJson(text, items, file);
    for (const auto& s : t.stations) {
        std::string error;
        // Meshes are checked here and not in StationTableFromJson, which can thus read a table
        // without loading models. A model that fails to load stops the loading with the station's
        // kind in the message, and for a visual its name as well.
        if (!LoadMesh(s.model, &error)) throw std::runtime_error(file + ": " + s.kind + ": " + error);
        for (const auto& v : s.visuals)
            if (!LoadMesh(v.part, &error)) throw std::runtime_error(file + ": " + s.kind + ": " + v.name + ": " + error);
    }
    return t;
}

}  // namespace tb

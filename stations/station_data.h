#pragma once
// The processing stations as data (assets/stations/stations.json): what each one takes, gives and shows. The
// rules they share are the Station component's.

#include <string>
#include <string_view>
#include <vector>

#include "core/math.h"

namespace tb {

class ItemCatalogue;

struct StationRecipe {
    std::string tag;     // scene tag of the input's item objects and of the placeholder ("WaterOb")
    std::string input;   // input counter key ("WaterSea")
    int inputId = -1;
    std::string output;  // output counter key ("WaterClear")
    int outputId = -1;
    int amount = 1;      // output units per input unit
    std::string visual;  // the visual this recipe shows ("" none)
};

struct StationVisual {
    /// work: shown while working only (fire, the log on the bench). result: shown while working and until the
    /// hand-over (the water, the food). done: shown from completion until the hand-over (the planks).
    /// spin: always shown, turning while working (sails, blade).
    enum class Role { Work, Result, Done, Spin };
    std::string name;
    std::string part;     // model name
    Role role = Role::Work;
    Vec3 at{0.0f};        // in the station model's frame; parts of the station's own model keep their own place
    Vec3 turn{0.0f};      // Euler degrees
    float scale = 1.0f;
    bool glow = false;    // drawn unlit
    bool hasTint = false;
    Color tint = Color::White();
    Vec3 axis{0, 0, 1};   // spin axis (local)
    float speed = 0.0f;   // spin, degrees a second
    float rise = 0.0f;    // metres the part climbs to its place as the work goes on
};

struct StationDef {
    std::string kind;          // "WaterFilter", "Cooking", "Stove", "Mill", "Sawmill"
    std::string tag;           // the station object's tag (its zone)
    std::string templatePath;  // placed structure template ("Prefabs/WaterFilter")
    std::string model;         // the station's whole model (its moving parts are taken out and shown on their own)
    std::string slotName;      // the slot object's name, which the drag rules know it by
    std::string key;           // progress key prefix
    std::string recipeKey;     // recipe key prefix ("" when the station has one recipe)
    std::string title;         // text key of the panel's title
    float seconds = 20.0f;
    bool countWhileWorking = true;
    std::vector<StationRecipe> recipes;
    std::vector<StationVisual> visuals;
    std::vector<std::string> cleanKeys;  // counters a fallen station deletes when they are 0 or less
    bool cleanRecipeInput = false;       // ... or the input counter of the recipe in its slot
    std::string sound;                   // clip looped at the station while it works ("" none)
    std::string handOver;                // text key announced as "+N " text at hand-over ("" none)
    int quest = -1;                      // quest counted by hand-overs
    int questLogs = 0;                   // hand-overs that complete it

    /// Index of the first recipe whose input tag is `tag`, or -1.
    int RecipeByTag(std::string_view tag) const;
    /// Index of the recipe whose dropped input object is named `name` ("WaterSea(Clone)"), or -1.
    int RecipeByDroppedName(std::string_view name) const;
    const StationVisual* Visual(std::string_view name) const;
};

struct StationTable {
    std::vector<StationDef> stations;
    const StationDef* ByKind(std::string_view kind) const;
};

/// Parses and checks the table against the item catalogue; throws std::runtime_error naming the file and the
/// station.
StationTable StationTableFromJson(std::string_view json, const ItemCatalogue& items,
                                  const std::string& file = "stations/stations.json");
/// Loads assets/stations/stations.json, checking every model named in it as well.
StationTable LoadStationTable(const ItemCatalogue& items);

}  // namespace tb

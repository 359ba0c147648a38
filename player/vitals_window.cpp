/*
 * Loads the vitals' tuning and window layout from JSON, then puts a PlayerStats on the player with
 * both applied. The two loads need no scene; BuildVitals takes their results later. A bad tuning
 * file throws, while layout faults go to the ContentErrors passed in. VitalsActions is used twice:
 * with null while the layout loads, and with the real component once it exists.
 */
#include "player/vitals_window.h"

#include <cmath>
#include <stdexcept>

#include "core/json_file.h"
#include "core/scene.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "player/player_stats.h"
#include "quests/game_layouts.h"

namespace tb {

VitalsTuning LoadVitalsTuning() { return LoadVitalsTuning(files::AssetPath("player/vitals.json")); }

// Starts from the defaults in VitalsTuning and overwrites only the keys present, so a file holding
// just time 2 changes the tick and nothing else. The range checks wait until the loop ends and so
// see defaults and file values together: a lone maxValue of 0 is refused against the default
// minValue of 0.
VitalsTuning LoadVitalsTuning(const std::string& path) {
    nlohmann::json j = ReadJsonFile(path);
    if (!j.is_object()) throw std::runtime_error(path + ": expected an object");
    VitalsTuning t;
    const std::pair<const char*, float*> fields[] = {{"powerHealth", &t.powerHealth}, {"powerHungry", &t.powerHungry},
                                                     {"powerThirst", &t.powerThirst}, {"time", &t.time},
                                                     {"minValue", &t.minValue},       {"maxValue", &t.maxValue}};
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "comment") continue;
        float* field = nullptr;
        for (const auto& [name, f] : fields)
            if (it.key() == name) field = f;
        if (!field) throw std::runtime_error(path + ": " + it.key() + ": unknown field");
        // The type is tested first, as get<double>() on a non-number would throw the JSON
        // library's own error without the path. The limit is tested in double, before narrowing to
        // float.
        if (!it->is_number() || !std::isfinite(it->get<double>()) || std::fabs(it->get<double>()) > 1e6)
            throw std::runtime_error(path + ": " + it.key() + ": expected a finite number");
        *field = it->get<float>();
    }
    // A tick of 0 or an empty range would end the game at its first frame.
    if (t.time <= 0.0f) throw std::runtime_error(path + ": time: must be more than 0 seconds");
    if (t.maxValue <= t.minValue) throw std::runtime_error(path + ": maxValue: must be more than minValue");
    for (const auto& [name, f] : fields)
        if (*f < 0.0f) throw std::runtime_error(path + ": " + name + ": must not be negative");
    return t;
}

namespace {

// The game-over window's three ways on: a video to revive, a new game, the last save.
ui::LayoutActions VitalsActions(PlayerStats* stats) {
    // Each lambda keeps the raw pointer, so a set made with null must not be run.
    ui::LayoutActions a;
    a.Add("Respawn", [stats] { stats->GameOver(1); });
    a.Add("NewGame", [stats] { stats->GameOver(0); });
    a.Add("Reload", [stats] { stats->GameOver(); });
    return a;
}

}  // namespace

std::optional<VitalsLayout> LoadVitalsLayout(ContentErrors& errors) {
    auto doc = LoadGameLayout("ui/vitals.json", {}, VitalsActions(nullptr), errors);
    if (!doc) return std::nullopt;
    return VitalsLayout{std::move(*doc)};
}

void BuildVitals(Scene& scene, const VitalsTuning& tuning, const VitalsLayout& layout) {
    GameObject* player = scene.FindWithTag("Player");
    if (!scene.Find("Canvas/Panels") || !player) return;

    // The overlay goes under the HUD. The sensitivity slider is the settings' (menus hands it over).
    ui::BuiltLayout built = BuildGameLayout(scene, layout.doc, {});

    GameObject* bars = scene.Find("Canvas/StatsPanel");
    auto bar = [&](const char* name) -> Image* {
        GameObject* b = bars ? bars->FindChild(std::string(name) + "/Fill") : nullptr;
        return b ? b->GetComponent<Image>() : nullptr;
    };
    auto* stats = player->AddConfigured<PlayerStats>([&](PlayerStats& ps) {
        ps.powerHealth = tuning.powerHealth;
        ps.powerHungry = tuning.powerHungry;
        ps.powerThirst = tuning.powerThirst;
        ps.time = tuning.time;
        ps.minValue = tuning.minValue;
        ps.maxValue = tuning.maxValue;
        ps.healthImage = bar("HealthBar");
        ps.hungryImage = bar("HungerBar");
        ps.thirstImage = bar("ThirstBar");
        ps.goPanel = built.Find("Canvas/Panels/GameOverPanel");
    });
    // Bound last, since the lambdas need the component made just above.
    BindGameLayout(built, VitalsActions(stats));
}

}  // namespace tb

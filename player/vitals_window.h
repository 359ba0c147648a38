#pragma once
// The vitals on the player: the HUD's three bars, the red overlay that flashes when hurt, the game-over window
// (the camera-sensitivity slider is in the settings, built by menus).

#include <optional>
#include <string>

#include "platform/ui/layout.h"

namespace tb {

class ContentErrors;
class Scene;

/// The vitals' tuning as authored in assets/player/vitals.json.
struct VitalsTuning {
    float powerHealth = 3.5f, powerHungry = 1.5f, powerThirst = 1.8f;
    float time = 1.0f;  // seconds between ticks
    float minValue = 0.0f, maxValue = 100.0f;
};

/// Reads and checks assets/player/vitals.json (or `path`); throws std::runtime_error naming the file and entry.
VitalsTuning LoadVitalsTuning();
VitalsTuning LoadVitalsTuning(const std::string& path);

/// The overlay, the game-over window and the slider, as authored in assets/ui/vitals.json.
struct VitalsLayout {
    ui::LayoutDocument doc;
};

/// Reads and checks assets/ui/vitals.json; faults go to `errors`, named by file and node.
std::optional<VitalsLayout> LoadVitalsLayout(ContentErrors& errors);

/// Puts PlayerStats on "Player" with its bars, overlay and game-over window. Needs the HUD frame, the
/// inventory window and the GameController alive.
void BuildVitals(Scene& scene, const VitalsTuning& tuning, const VitalsLayout& layout);

}  // namespace tb

#pragma once
// Putting a station together: the shared templates (zone button, panel, the inputs' placeholders) and the
// station component with its visuals on a placed structure's template.

#include <memory>
#include <vector>

#include "core/ref.h"
#include "platform/ui/layout.h"
#include "stations/station_data.h"

namespace tb {

class ItemCatalogue;
class Scene;
class Station;
class UiSystem;

/// Templates every station copies when it comes to life.
struct StationKit {
    Ref<GameObject> buttonTemplate, panelTemplate;
};

/// The components assets/ui/stations.json may name ("Slot").
ui::LayoutComponents StationLayoutComponents();
/// Builds the button and panel templates of assets/ui/stations.json.
StationKit BuildStationKit(Scene& scene, const ui::LayoutDocument& layout);

/// One placeholder template per recipe: the input's picture, carrying the input tag, its first child a "1".
std::vector<Ref<GameObject>> BuildPlaceholders(Scene& scene, const StationDef& def, const ItemCatalogue& items,
                                               UiSystem* ui);

/// Makes `root` (a template or a live object) a station: its tag, the visuals (the station's own model loses
/// its moving parts, which become children of their own), and the Station component.
Station* OutfitStation(Scene& scene, GameObject& root, std::shared_ptr<const StationDef> def, const StationKit& kit,
                       std::vector<Ref<GameObject>> placeholders);

}  // namespace tb

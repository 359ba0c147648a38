// Stations: the water filter, grill, stove, mill and sawmill on the placed structures' templates, their panels
// and the script command that shows what each one is doing.

#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "core/game_module.h"
#include "core/position_text.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/text.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "items/slot.h"
#include "platform/ui.h"
#include "platform/ui_pointer.h"
#include "quests/game_layouts.h"
#include "stations/spinner.h"
#include "stations/station.h"
#include "stations/station_assembly.h"
#include "stations/generator_assembly.h"
#include "stations/hoist_assembly.h"

namespace tb {
namespace {

// Loads the station table and two panel layouts into the game's content, then puts stations on the
// building templates when a scene is linked, and prints each live station's state for a script
// command. Loading and linking meet only through the stored content: linking looks up the station
// part and the power part separately and passes over one that is absent. The module comes after
// the building and items modules, because loading needs the item catalogue and linking needs the
// templates.
struct StationContent {
    std::vector<std::shared_ptr<const StationDef>> defs;
    ui::LayoutDocument layout;
};

// The generator's, the hoist's and the call stations' buttons.
struct PowerContent {
    ui::LayoutDocument layout;
};

// One kit, built from the layout, serves all the definitions, while the placeholders are built
// anew for each one.
void LinkStations(Scene& scene, const StationContent& content) {
    StationKit kit = BuildStationKit(scene, content.layout);
    const ItemCatalogue& items = ItemCatalogue::Shared();
    for (const auto& def : content.defs) {
        // A missing template is reported and skipped, so the remaining stations are still
        // outfitted.
        GameObject* t = scene.LoadTemplate(def->templatePath);
        if (!t) {
            std::cerr << "stations: no template \"" << def->templatePath << "\" yet; the " << def->kind
                      << " is left as it is\n";
            continue;
        }
        OutfitStation(scene, *t, def, kit, BuildPlaceholders(scene, *def, items, scene.GetSystem<UiSystem>()));
    }
}

// "+2" of input waiting in the slot, or the output waiting there.
std::string Waiting(const Station& s) {
    // The empty case has to be settled first: a null item compared with a null handle would
    // otherwise match and be reported as a placeholder or an output.
    Slot* slot = s.slot.get();
    GameObject* first = slot ? slot->item() : nullptr;
    if (!first) return "none";
    if (first == s.item.get()) return "placeholder";
    if (first == s.newitem.get()) return "output " + TemplateName(first->name());
    return TemplateName(first->name());
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(stations) {
    GameModule m{"stations"};
    m.after = {"building", "items"};
    m.load = [](ContentContext& c) {
        const auto* items = c.content.Get<ItemCatalogue>();
        if (!items) return;  // the items module has said why
        // The optional can be empty, so the table is tested below before its stations are taken.
        auto table = c.errors.Load("stations/stations.json", [&] { return std::optional(LoadStationTable(*items)); });
        auto layout = LoadGameLayout("ui/stations.json", StationLayoutComponents(), {}, c.errors);
        // Stored before the check below, so a bad station table or station layout doesn't take the
        // generator and hoist buttons away with it.
        if (auto power = LoadGameLayout("ui/power.json", {}, {}, c.errors)) c.content.Put(PowerContent{std::move(*power)});
        if (!table || !layout) return;
        StationContent content;
        // Each definition is moved out of the local table into its own shared, read-only object,
        // which is what OutfitStation receives.
        for (auto& d : table->stations) content.defs.push_back(std::make_shared<const StationDef>(std::move(d)));
        content.layout = std::move(*layout);
        c.content.Put(std::move(content));
    };
    // The structures' templates are made by the building module; their stations are added once it has built.
    m.link = [](Scene& s, const Content& c) {
        if (const auto* content = c.Get<StationContent>()) LinkStations(s, *content);
        if (const auto* power = c.Get<PowerContent>()) LinkPower(s, power->layout);
    };
    m.commands = [](ScriptCommands& cmds) {
        AddLightCommands(cmds);
        AddHoistCommands(cmds);
        cmds.Add("dump stations", "dump stations", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                      std::string&) {
            auto list = scene.FindObjectsOfType<Station>();
            out << "stations count " << list.size() << "\n";
            for (Station* s : list) {
                // Null when the station has no current recipe; the line then reads "recipe none".
                const StationRecipe* r = s->Recipe();
                out << "station " << s->def->kind << " " << PositionText(s->transform().position()) << " "
                    << s->StateName() << " progress " << FormatFixed(s->progressValue, 2) << " recipe "
                    << (r ? r->input + ">" + r->output : std::string("none")) << " slot " << Waiting(*s) << " panel "
                    << (s->PanelOpen() ? "open" : "closed") << " shows";
                int shown = 0;
                for (size_t i = 0; i < s->visuals.size(); ++i)
                    if (GameObject* v = s->visuals[i].get(); v && v->activeInHierarchy()) {
                        // The count is still 0 at the first name, which gets a space, and later
                        // names get a comma: "shows Sails,Flour(turning)".
                        out << (shown++ ? "," : " ") << v->name();
                        if (auto* sp = v->GetComponent<Spinner>(); sp && sp->on) out << "(turning)";
                    }
                if (!shown) out << " nothing";
                out << "\n";
            }
            return true;
        });
    };
    return m;
}

// fuzz-libs: tb_gameplay
// The station table read from damaged JSON against the game's own item catalogue: it either returns stations
// whose recipes name items of the catalogue, or throws std::runtime_error naming the file. Anything else is a
// fault.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "items/item_catalogue.h"
#include "stations/station_data.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "station_data_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tb::ItemCatalogue items = tb::ItemCatalogue::LoadDefault();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        tb::StationTable table = tb::StationTableFromJson(text, items);
        for (const auto& s : table.stations) {
            Check(table.ByKind(s.kind) != nullptr, "a station not found by its kind");
            Check(std::isfinite(s.seconds) && s.seconds > 0, "a station works for no time or forever");
            for (const auto& r : s.recipes) {
                Check(items.ById(r.inputId) && items.ById(r.outputId), "a recipe names an item not in the catalogue");
                Check(r.amount >= 1, "a recipe gives nothing");
                Check(s.RecipeByTag(r.tag) >= 0, "a recipe not found by its tag");
            }
            for (const auto& v : s.visuals) Check(s.Visual(v.name) != nullptr, "a visual not found by its name");
        }
    } catch (const std::runtime_error&) {
        // the documented refusal
    }
    return 0;
}

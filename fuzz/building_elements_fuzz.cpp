// fuzz-libs: tb_gameplay
// The building elements read from damaged JSON: the reader either returns elements or lists its faults, naming
// the file; it never throws, and never returns elements together with faults. Anything else is a fault.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "building/building_elements.h"
#include "core/game_module.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "building_elements_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    tb::ContentErrors errors;
    try {
        // Models are checked against files in the game's build; the text's own checks are what is fuzzed here.
        auto elements = tb::ParseBuildingElements(text, "building/elements.json", errors, false);
        Check(elements.has_value() == errors.empty(), "elements returned with faults, or neither");
        if (elements)
            for (const auto& e : elements->list) Check(tb::SortName(e.sort) != nullptr, "an element of no sort");
    } catch (const std::exception&) {
        Check(false, "an exception escaped the elements reader");
    }
    return 0;
}

// fuzz-libs: tb_gameplay
// The world layout (islands.json) read from damaged JSON: it either returns islands the game can build or throws
// std::runtime_error naming the file and the entry. Anything else is a fault.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "ocean/island_assembly.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "world_data_fuzz: %s\n", what);
    std::abort();
}

bool Finite(tb::Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        tb::WorldData world = tb::ParseWorldData(text, "world/islands.json");
        for (const auto& island : world.islands) {
            Check(!island.name.empty() && Finite(island.center), "an island without a name or a place");
            Check(island.rocks >= 0 && island.bushes >= 0, "a negative count of rocks or bushes");
            for (const auto& p : island.palms) Check(Finite(p), "a palm at no place");
            for (const auto& o : island.objects) Check(Finite(o.at) && Finite(o.to), "an object at no place");
        }
    } catch (const std::runtime_error&) {
        // the documented refusal
    }
    return 0;
}

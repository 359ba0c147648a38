// fuzz-libs: tb_gameplay
// The authored JSON tables (item catalogue, quest list, recipe list) read from damaged text: each loader either
// returns validated data or throws std::runtime_error, as its header promises; anything else is a fault.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "building/crafting.h"
#include "items/item_catalogue.h"
#include "quests/quest_list.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "json_loaders_fuzz: %s\n", what);
    std::abort();
}

const std::string& FilePath() {
    static const std::string path = [] {
        std::string name = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/tb-json-fuzz-XXXXXX";
        Check(::mkdtemp(name.data()) != nullptr, "no temporary folder");
        return name + "/table.json";
    }();
    return path;
}

// A plain write: the loaders only read the file, so nothing needs flushing to disk.
void WriteInput(std::string_view text) {
    std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    Check(static_cast<bool>(out.flush()), "cannot write the input");
}

template <class F>
void Expect(F&& load) {
    try {
        load();
    } catch (const std::runtime_error&) {
        // the documented failure
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    Expect([&] {
        auto cat = tb::ItemCatalogue::FromJson(text);
        for (const auto& item : cat.items()) {
            Check(cat.ById(item.id) == &item, "an item not found by its id");
            Check(cat.ByName(item.name) == &item && cat.IdOf(item.name) == item.id, "an item not found by its name");
        }
    });

    WriteInput(text);
    Expect([&] {
        for (const auto& q : tb::LoadQuestList(FilePath()))
            Check(!q.Dialog_ID.empty() && q.woodReward >= 0 && q.logReward >= 0 && q.leavesReward >= 0 &&
                      q.scrapReward >= 0,
                  "a quest without lines or with a negative reward");
    });
    Expect([&] {
        for (const auto& r : tb::Crafting::LoadRecipes(FilePath()))
            for (int k = 0; k < 8; ++k) Check(r.Cost(k) >= 0, "a negative cost");
    });
    return 0;
}

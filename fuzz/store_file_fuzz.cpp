// fuzz-libs: tb_platform_base
// The settings file's reader over damaged text: it either takes in one JSON object of string values, every one of
// which can be written back as it was read, or refuses the text with a reason. A crash, an exception that escapes,
// or an entry the writer could not save again is a fault.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "core/text.h"
#include "platform/settings_store.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "store_file_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string, std::less<>> entries;
    std::string why;
    if (!tb::JsonFileStore::ParseText(text, entries, why)) {
        Check(entries.empty(), "a refused file left entries behind");
        Check(!why.empty(), "a refused file has no reason");
        return 0;
    }
    // What was read must go back through a store and out again unchanged.
    tb::MemoryStore store;
    for (const auto& [k, v] : entries) {
        Check(tb::IsValidUtf8(k) && tb::IsValidUtf8(v), "an entry read from the file is not UTF-8");
        Check(store.Set(k, v), "the store refused an entry read from the file");
    }
    std::string written;
    try {
        nlohmann::json j = nlohmann::json::object();
        for (const auto& [k, v] : store.Entries()) j[k] = v;
        written = j.dump(1);
    } catch (const std::exception&) {
        Check(false, "an entry read from the file cannot be written");
    }
    std::map<std::string, std::string, std::less<>> again;
    Check(tb::JsonFileStore::ParseText(written, again, why), "the written file does not read back");
    Check(again == entries, "the written file reads back different");
    return 0;
}

// fuzz-libs: tb_gameplay
// The localisation asset read from damaged XML, in one of the ten languages (picked by the input's length so a
// saved input replays the same way): the table is built or left empty, and every key reads back its text.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quests/localization.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "localization_fuzz: %s\n", what);
    std::abort();
}

std::string input;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    input.assign(reinterpret_cast<const char*>(data), size);
    tb::Localization::SetSource([] { return input; });
    const auto& codes = tb::Localization::Codes();
    const std::string& code = codes[size % codes.size()];
    if (tb::Localization::GetLanguage() == code)
        tb::Localization::CreateContent();
    else
        tb::Localization::SetLanguageCode(code);
    for (const auto& [key, text] : tb::Localization::GetContent())
        Check(text.empty() || tb::Localization::GetText(key) == text, "a key that does not read back its text");
    return 0;
}

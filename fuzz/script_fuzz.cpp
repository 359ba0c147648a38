// fuzz-libs: tb_game
// The script parser on damaged scripts: a script either loads or is refused with a message naming the file and
// the line, never a crash. A few subsystem-style commands (one and two words) stand in for the game's own.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/scene.h"
#include "core/script_commands.h"
#include "game/script_runner.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "script_fuzz: %s\n", what);
    std::abort();
}

const tb::ScriptCommands& Commands() {
    static const tb::ScriptCommands commands = [] {
        tb::ScriptCommands c;
        auto ok = [](tb::Scene&, const std::vector<std::string>&, std::ostream&, std::string&) { return true; };
        c.Add("hour", "hour H", ok);
        c.Add("dump sky", "dump sky", ok);
        c.Add("dump feed", "dump feed", ok);
        c.Add("place player", "place player X Y Z", ok);
        return c;
    }();
    return commands;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tb::Scene scene;
    std::ostringstream out;
    tb::ScriptRunner runner(scene, out, Commands());
    std::string error;
    bool loaded = runner.Load(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt", error);
    // An included file's refusal names that file; every refusal starts with "FILE:LINE: ".
    if (!loaded) {
        size_t colon = error.find(':');
        size_t digits = colon == std::string::npos ? 0 : error.find_first_not_of("0123456789", colon + 1);
        Check(colon != std::string::npos && colon > 0 && digits != std::string::npos && digits > colon + 1 &&
                  error.compare(digits, 2, ": ") == 0,
              "a refusal that does not name the file and line");
    }
    return 0;
}

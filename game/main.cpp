/*
 * Parses the command line and returns RunGame's status; bad options print the usage to stderr and
 * exit with 2, help prints it to stdout and exits with 0.
 */
#include <cstdio>
#include <string>

#include "game/app.h"

int main(int argc, char** argv) {
    tb::GameOptions options;
    bool help = false;
    std::string error;
    if (!tb::ParseOptions(argc, argv, options, help, error)) {
        std::fprintf(stderr, "tideborne: %s\n%s", error.c_str(), tb::UsageText());
        return 2;
    }
    if (help) {
        std::fputs(tb::UsageText(), stdout);
        return 0;
    }
    return tb::RunGame(options);
}

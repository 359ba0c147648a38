#pragma once
// Start-up, the frame loop and shutdown of the game, windowed or headless.

#include <cstdint>
#include <string>

namespace tb {

struct GameOptions {
    bool headless = false;
    double seconds = -1;   // headless run length; < 0: until quit
    long frames = -1;      // headless run length in frames; < 0: until quit
    std::string dataDir;   // empty: the default data folder
    std::string deviceId;  // empty: the machine's
    std::string assetsDir; // empty: the built-in one
    std::string script;
    bool hasSeed = false;
    uint64_t seed = 0;
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool windowGiven = false;  // --width, --height or --fullscreen: this run's window, whatever the settings say
    bool menu = false;         // --menu: open on the main menu (a window without a script does anyway)
    bool play = false;         // --play: straight into the game
    std::string screenshot;
    long atFrame = -1;
    long benchFrames = -1;
    double renderScale = 0;    // --render-scale: share of the window the 3D scene is drawn at; 0 automatic
};

/// Parses the command line; false with a message for bad options. `help` is set for --help.
bool ParseOptions(int argc, char** argv, GameOptions& out, bool& help, std::string& error);
const char* UsageText();
/// Runs the game; returns the process exit status.
int RunGame(const GameOptions& options);

}  // namespace tb

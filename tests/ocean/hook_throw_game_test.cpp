// The thrown hook in a whole game headless: it flies where the player looks, and only the sea it lands on
// decides where it stops; the current does not carry it sideways in the air.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace tb {
namespace {

TEST(HookThrowGame, a_hook_in_the_air_flies_along_the_view_and_lands_on_the_sea) {
    testing::TempDir dir("tb-hook-throw");
    std::ofstream(dir / "script.txt") << "frames 3\ntap \"Canvas/Hotbar/Slot 0\"\nframes 2\n"
                                         "tap \"Canvas/Panels/CraftsPanel/HookCraft\"\nframes 2\n"
                                         "tap \"Canvas/Panels/CraftsPanel/CloseCrafts\"\nframes 2\n"
                                         "choose Hook\nframes 2\ndump player\n"
                                         "press HookButton\nwait 1\nrelease HookButton\n"
                                         "repeat 45\n  dump hook\n  frames 1\nend\nquit\n";
    auto [status, out] = testing::RunCommand(std::string(TB_GAME_EXE) +
                                             " --headless --device-id test-dev --seed 7 --data-dir " + (dir / "data") +
                                             " --script " + (dir / "script.txt") + " 2>&1");
    ASSERT_EQ(status, 0) << out;

    float yaw = 0.0f;
    const auto y = out.find(" yaw ");
    ASSERT_NE(y, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + y, " yaw %f", &yaw), 1) << out;
    const float rad = yaw * 3.14159265f / 180.0f;
    const float rightX = std::cos(rad), rightZ = -std::sin(rad);

    // Across the view, metres, at each dump of the hook in the air.
    std::vector<float> across;
    bool landed = false;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        float x, h, z;
        const auto at = line.find(" at (");
        if (line.rfind("hook state Out", 0) != 0 || at == std::string::npos) continue;
        ASSERT_EQ(std::sscanf(line.c_str() + at, " at (%f, %f, %f)", &x, &h, &z), 3) << line;
        if (line.find("landed yes") != std::string::npos) {
            landed = true;
            break;
        }
        across.push_back(x * rightX + z * rightZ);
    }
    ASSERT_GE(across.size(), 10u) << "a second's charge keeps the hook in the air a third of a second\n" << out;
    EXPECT_TRUE(landed) << out;
    // The hand it leaves sits to the side of the view; it keeps that side all the way (positions have 0.1 m
    // steps).
    float aside = 0.0f;
    for (float a : across) aside = std::max(aside, std::abs(a - across.front()));
    EXPECT_LT(aside, 0.15f) << out;
}

}  // namespace
}  // namespace tb

// The bot's way of hooking barrels, in a whole game headless: the view aimed with `aim hook` so that the
// shortest throw lands on a barrel's course, ahead of it; the barrel drifts onto the hook and is reeled in.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace tb {
namespace {

std::pair<int, std::string> Game(const testing::TempDir& dir, const std::string& script) {
    std::ofstream(dir / "script.txt") << script;
    std::string cmd = std::string(TB_GAME_EXE) + " --headless --device-id test-dev --seed 7 --data-dir " +
                      (dir / "data") + " --script " + (dir / "script.txt") + " 2>&1";
    return testing::RunCommand(cmd);
}

TEST(HookAimGame, every_throw_aimed_at_a_barrel_brings_it_in) {
    testing::TempDir dir("tb-hook-aim");
    const std::string once = "include " + std::string(TB_SOURCE_DIR) + "/tools/questbot/lib/start_hook.txt\n";
    // Three throws, one at each of the first three barrels: each must count, or the quest's three are not met.
    auto [status, out] = Game(dir, "frames 3\ntap \"Canvas/Hotbar/Slot 0\"\nframes 2\n"
                                   "tap \"Canvas/Panels/CraftsPanel/HookCraft\"\nframes 2\n"
                                   "tap \"Canvas/Panels/CraftsPanel/CloseCrafts\"\nframes 2\n" +
                                       once + once + once + "dump prefs CV\ndump quest\nquit\n");
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("prefs CV=3"), std::string::npos) << out;
    EXPECT_NE(out.find("quest 0 of 28 progress 1 met yes"), std::string::npos) << out;
}

TEST(HookAimGame, with_nothing_on_its_way_the_aim_says_so_and_keeps_the_view) {
    testing::TempDir dir("tb-hook-aim-none");
    auto [status, out] = Game(dir, "frames 3\ntap \"Canvas/Hotbar/Slot 0\"\nframes 2\n"
                                   "tap \"Canvas/Panels/CraftsPanel/HookCraft\"\nframes 2\n"
                                   "tap \"Canvas/Panels/CraftsPanel/CloseCrafts\"\nframes 2\n"
                                   "dump player\naim hook Box 6 0\ndump player\naim hook Box 0 1\nquit\n");
    EXPECT_NE(status, 0) << "a reach of 0 is refused\n" << out;
    EXPECT_NE(out.find("aim none in 9999"), std::string::npos) << out;
    const auto first = out.find("yaw"), second = out.find("yaw", first + 1);
    ASSERT_NE(second, std::string::npos) << out;
    EXPECT_EQ(out.substr(first, 20), out.substr(second, 20)) << out;
}

}  // namespace
}  // namespace tb

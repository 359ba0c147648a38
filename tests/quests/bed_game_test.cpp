// The bed in a whole game, headless, through the interface: placed on the raft, its sleep button shows while the
// player stands at it, and a tap at night puts the player to sleep and meets the bed's quest.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace tb {
namespace {

TEST(BedGame, a_placed_bed_shows_its_sleep_button_and_a_tap_at_night_sleeps_and_meets_quest_8) {
    testing::TempDir dir("tb-bed-game");
    // The player stands in the middle of the raft; the bed goes on the northern tile, within reach.
    std::ofstream(dir / "script.txt") << "frames 40\nquest 8\ngive Bed 1\nframes 2\nchoose Bed\nframes 2\n"
                                         "look at -6 0.2 6.4\nframes 3\ntap BuildButton\nframes 20\n"
                                         "dump placed\nhour 12\nframes 10\ntap SleepButton\nframes 3\ndump quest\n"
                                         "hour 20\nframes 3\ntap SleepButton\nframes 3\ndump quest\ndump sky\nquit\n";
    auto [status, out] = testing::RunCommand(std::string(TB_GAME_EXE) +
                                             " --headless --device-id test-dev --seed 7 --data-dir " + (dir / "data") +
                                             " --script " + (dir / "script.txt") + " 2>&1");
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("placed Bed -6 0 6"), std::string::npos) << out;
    const size_t day = out.find("quest 8 of 28 progress 8 met no");
    EXPECT_NE(day, std::string::npos) << "by day the bed refuses\n" << out;
    EXPECT_NE(out.find("quest 8 of 28 progress 9 met yes", day), std::string::npos) << out;
    EXPECT_NE(out.find("asleep yes"), std::string::npos) << out;
}

}  // namespace
}  // namespace tb

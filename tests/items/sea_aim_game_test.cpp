// Turning to open sea on a crowded raft, in a whole game headless: a bottle dipped while the view rests on a
// purifier stays empty; after "look at sea" the same bottle fills, the view's first hit within its reach being
// the water.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace tb {
namespace {

std::string Place(const char* item, const char* at) {
    return std::string("give ") + item + " 1\nframes 2\nchoose " + item + "\nframes 2\nlook at " + at +
           "\nframes 3\ntap \"Canvas/ButtonsPanel/BuildButton\"\nframes 20\n";
}

TEST(SeaAimGame, a_bottle_fills_where_look_at_sea_turns_and_not_at_a_purifier) {
    testing::TempDir dir("tb-sea-aim");
    // Stations and pillars on all four starting tiles round the raft's middle.
    const std::string script =
        "frames 3\n" + Place("WaterFilter", "-7 0.2 5") + Place("Mill", "-5 0.2 5") + Place("Pillar", "-6 0.2 6") +
        Place("Pillar", "-6 0.2 4") +
        "place player -6.0 0.3 5.0\nframes 10\ngive WaterBob 1\nframes 2\n"
        "look at placed WaterFilter\nframes 2\nchoose WaterBob\nframes 10\n"
        "if held WaterSea >= 1\n  echo filled at the purifier\nend\n"
        "look at sea 7\nframes 2\nchoose WaterBob\nframes 10\n"
        "if held WaterSea >= 1\n  echo filled at open sea\nend\nquit\n";
    std::ofstream(dir / "script.txt") << script;
    auto [status, out] = testing::RunCommand(std::string(TB_GAME_EXE) +
                                             " --headless --device-id test-dev --seed 7 --data-dir " + (dir / "data") +
                                             " --script " + (dir / "script.txt") + " 2>&1");
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("filled at the purifier"), std::string::npos) << out;
    EXPECT_NE(out.find("sea at ("), std::string::npos) << out;
    EXPECT_NE(out.find("filled at open sea"), std::string::npos) << out;
}

}  // namespace
}  // namespace tb

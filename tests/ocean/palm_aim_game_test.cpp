// The bot's way to the palms, in a whole game headless: `look at palm` turns the view to the nearest tree the axe
// can fell, within reach (never one across the sea), level with the eye, and to the trunk once it is down.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>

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

// A full-grown palm on the raft's east tile, a sapling on its west tile, both 1 m from the player in the middle,
// and a full-grown one 60 m north over the sea. Quest Island's own palms are 75 m off and still saplings.
constexpr const char* kPalms =
    "frames 3\n"
    "palm -5 0.2 5 1\n"
    "palm -7 0.2 5 0.3\n"
    "palm -6 0.2 65 1\n"
    "frames 3\n";

TEST(PalmAimGame, the_view_turns_to_the_nearest_grown_palm_within_reach_and_never_to_a_sapling) {
    testing::TempDir dir("tb-palm-aim");
    auto [status, out] = Game(dir, std::string(kPalms) +
                                       "look at palm standing\ndump player\n"
                                       "look at palm standing 0.5\n"
                                       "look at palm felled\nquit\n");
    ASSERT_EQ(status, 0) << out;
    // The grown one to the east, not the sapling as near to the west; aimed level with the eye (about 2.2 m up
    // on the raft), so the view turns east and stays level.
    EXPECT_NE(out.find("palm standing at (-5.0, 2.2, 5.0) distance 1.0 eye 1.0"), std::string::npos) << out;
    EXPECT_NE(out.find("yaw 90.0 pitch 0.0"), std::string::npos) << out;
    // Nothing within half a metre, and nothing felled yet.
    EXPECT_NE(out.find("palm none distance 9999 eye 9999\npalm none distance 9999 eye 9999"), std::string::npos)
        << out;
}

TEST(PalmAimGame, a_palm_across_the_sea_is_out_of_reach_unless_asked_for) {
    testing::TempDir dir("tb-palm-aim-far");
    // Only the far one grown: the east tile's palm is planted as a sapling this time.
    auto [status, out] = Game(dir, "frames 3\npalm -5 0.2 5 0.3\npalm -6 0.2 65 1\nframes 3\n"
                                   "look at palm standing\nlook at palm standing 100\nquit\n");
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("palm none distance 9999"), std::string::npos) << out;
    EXPECT_NE(out.find("palm standing at (-6.0, 2.2, 65.0) distance 60.0"), std::string::npos) << out;
}

TEST(PalmAimGame, five_strokes_along_the_view_fell_the_palm_and_the_view_then_finds_its_trunk) {
    testing::TempDir dir("tb-palm-aim-fell");
    std::string script = std::string(kPalms) + "give Axe 1\nframes 2\nchoose Axe\nframes 2\n";
    for (int i = 0; i < 5; ++i) script += "look at palm standing\nframes 2\ntap AxeButton\nframes 20\n";
    script += "dump palms\nlook at palm standing\nlook at palm felled\nquit\n";
    auto [status, out] = Game(dir, script);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("strokes 5 hp -10 felled"), std::string::npos) << out;
    const auto felled = out.find("palm felled at");
    ASSERT_NE(felled, std::string::npos) << out;
    // The felled tree is no longer a standing one; the sapling never was, and the far one is out of reach.
    EXPECT_NE(out.rfind("palm none distance 9999", felled), std::string::npos) << out;
}

}  // namespace
}  // namespace tb

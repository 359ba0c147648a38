// Seabirds' nests in a whole game, headless: an egg lies in each nest on Quest Island, a player standing in the
// nest takes it, and the bird lays again 45 s later, so that thirty eggs can be gathered.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace tb {
namespace {

TEST(EggNestGame, an_egg_lies_in_a_nest_is_taken_by_walking_in_and_is_laid_again_after_a_while) {
    testing::TempDir dir("tb-egg-nest");
    // NestGiver lies beside the quest giver, at (-18.8, 1.3, 84.9).
    std::ofstream(dir / "script.txt") << "frames 30\ndump world\nplace player -18.8 2.3 84.9\nframes 30\n"
                                         "dump prefs Egg\nwait 40\ndump prefs Egg\nwait 10\ndump prefs Egg\nquit\n";
    auto [status, out] = testing::RunCommand(std::string(TB_GAME_EXE) +
                                             " --headless --device-id test-dev --seed 7 --data-dir " + (dir / "data") +
                                             " --script " + (dir / "script.txt") + " 2>&1");
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("place NestGiver on Quest Island"), std::string::npos) << out;
    const size_t first = out.find("prefs Egg=1\n");
    ASSERT_NE(first, std::string::npos) << "no egg in the nest\n" << out;
    // Still one 40 s on: the bird has not laid again yet.
    EXPECT_EQ(out.find("prefs Egg=1\n", first + 1), out.find("prefs Egg=", first + 1)) << out;
    EXPECT_NE(out.find("prefs Egg=2\n", first), std::string::npos) << "no new egg 50 s on\n" << out;
}

}  // namespace
}  // namespace tb

// Structures handed over one at a time and placed, in a whole game headless: the hotbar keeps one stack of
// the kind while any are held, and none once the last is placed.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace tb {
namespace {

// The "Floor" lines of each `dump items`, one entry per dump.
std::vector<std::vector<std::string>> FloorStacks(const std::string& out) {
    std::vector<std::vector<std::string>> dumps;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line == "--") dumps.emplace_back();
        else if (!dumps.empty() && line.find(" Floor ") != std::string::npos) dumps.back().push_back(line);
    }
    return dumps;
}

TEST(StructureStackGame, floors_given_one_at_a_time_and_placed_keep_one_stack_and_leave_none) {
    testing::TempDir dir("tb-floor-stack");
    std::string script = "frames 3\n";
    // Two rounds on the starting raft's north-east side, then a round of two at once.
    for (const char* at : {"-4 0.2 4", "-4 0.2 6"})
        script += "give Floor 1\nframes 2\necho --\ndump items\nchoose Floor\nframes 2\nlook at " + std::string(at) +
                  "\nframes 4\ntap BuildButton\nframes 10\necho --\ndump items\n";
    script += "give Floor 1\nframes 2\ngive Floor 1\nframes 2\necho --\ndump items\nquit\n";
    std::ofstream(dir / "script.txt") << script;
    auto [status, out] = testing::RunCommand(std::string(TB_GAME_EXE) +
                                             " --headless --device-id test-dev --seed 7 --data-dir " + (dir / "data") +
                                             " --script " + (dir / "script.txt") + " 2>&1");
    ASSERT_EQ(status, 0) << out;
    const auto dumps = FloorStacks(out);
    ASSERT_EQ(dumps.size(), 5u) << out;
    for (size_t round : {0u, 2u}) {
        ASSERT_EQ(dumps[round].size(), 1u) << "one stack after give " << round / 2 + 1 << "\n" << out;
        EXPECT_NE(dumps[round][0].find(" Floor 1"), std::string::npos) << dumps[round][0];
        EXPECT_TRUE(dumps[round + 1].empty()) << "the placed last one leaves no stack\n" << out;
    }
    ASSERT_EQ(dumps[4].size(), 1u) << out;
    EXPECT_NE(dumps[4][0].find(" Floor 2"), std::string::npos) << dumps[4][0];
}

}  // namespace
}  // namespace tb

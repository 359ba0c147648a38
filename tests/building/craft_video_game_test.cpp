// The crafting window's video button, tapped through the script command a bot uses: the rifle and the binoculars
// cost an antenna, which nothing in the world gives, so a video is the way to them; the craft meets its quest.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace tb {
namespace {

std::pair<int, std::string> Game(const testing::TempDir& dir, const std::string& script) {
    std::ofstream(dir / "script.txt") << script;
    const std::string cmd = std::string(TB_GAME_EXE) + " --headless --device-id test-dev --seed 5 --data-dir " +
                            (dir / "data") + " --script " + (dir / "script.txt") + " 2>&1";
    return testing::RunCommand(cmd);
}

TEST(CraftVideo, a_watched_video_crafts_the_rifle_without_an_antenna_and_meets_quest_sixteen) {
    testing::TempDir dir("tb-craft-video");
    const std::string script =
        "frames 3\nquest 16\ntap \"Canvas/Hotbar/Slot 0\"\nframes 2\ntap \"Canvas/Panels/CraftsPanel/TabTools\"\n"
        "frames 2\ncraft Rifle\nframes 3\necho CREATE\ndump quest\ndump items\n"
        "craft video Rifle\nframes 3\necho PLAYING\ndump ads\nwait 7\ntap RewardedClose\nframes 3\n"
        "echo WATCHED\ndump quest\ndump items\nquit\n";
    auto [status, out] = Game(dir, script);
    ASSERT_EQ(status, 0) << out;
    const size_t create = out.find("CREATE"), playing = out.find("PLAYING"), watched = out.find("WATCHED");
    ASSERT_NE(watched, std::string::npos) << out;
    // The create button alone gives nothing: no antenna is held.
    EXPECT_NE(out.find("quest 16 of 28 progress 16 ", create), std::string::npos) << out;
    EXPECT_EQ(out.substr(create, playing - create).find("Rifle"), std::string::npos) << out;
    EXPECT_NE(out.find("ads state playing", playing), std::string::npos) << out;
    EXPECT_NE(out.find("quest 16 of 28 progress 17 met yes", watched), std::string::npos) << out;
    EXPECT_NE(out.find(" Rifle 1", watched), std::string::npos) << out;
}

TEST(CraftVideo, an_unknown_recipe_stops_the_script) {
    testing::TempDir dir("tb-craft-video-bad");
    auto [status, out] = Game(dir, "frames 3\ntap \"Canvas/Hotbar/Slot 0\"\nframes 2\ncraft video Cannonade\nquit\n");
    EXPECT_NE(status, 0) << out;
    EXPECT_NE(out.find("no crafting entry \"Cannonade\""), std::string::npos) << out;
}

}  // namespace
}  // namespace tb

// The stations in a whole game, headless, through the interface: a filter and a grill placed on the raft, sea
// water and fish dragged in, a restart in the middle of the work, and the results dragged out after it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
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

std::string Place(const char* item, const char* at) {
    return std::string("give ") + item + " 1\nframes 2\ntap \"Canvas/Hotbar/Slot 6\"\nframes 2\nlook at " + at +
           "\nframes 3\ntap \"Canvas/ButtonsPanel/BuildButton\"\nframes 20\n";
}

TEST(StationsGame, water_and_fish_made_through_drags_survive_a_restart_in_the_middle_of_the_work) {
    testing::TempDir dir("tb-stations-game");
    // The raft's tiles stand at (-7, 5), (-6, 6), (-6, 4) and (-5, 5). Each station is worked from a place where
    // only its own button shows.
    std::string first = "frames 3\n" + Place("WaterFilter", "-6 0.2 6") +
                        "give WaterSea 1\nframes 2\nplace player -6.3 0.3 6.6\nframes 10\n"
                        "tap StationButton\nframes 3\n"
                        "drag \"Canvas/Hotbar/Slot 6\" \"Canvas/Panels/WaterFilterPanel/WaterSlot\"\nframes 3\n"
                        "tap \"Canvas/Panels/WaterFilterPanel/Close\"\nframes 2\n" +
                        Place("Grill", "-6 0.2 4") +
                        // The placed grill was the last: its stack left position 6, where the fish goes.
                        "give FishCatched 1\nframes 2\nplace player -6 0.3 3.4\nframes 10\n"
                        "tap StationButton\nframes 3\n"
                        "drag \"Canvas/Hotbar/Slot 6\" \"Canvas/Panels/CookingPanel/cookSlot\"\nframes 3\n"
                        "tap \"Canvas/Panels/CookingPanel/Close\"\nframes 2\n"
                        "wait 6\ndump stations\ndump items\nquit\n";
    auto [status, out] = Game(dir, first);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("station WaterFilter (-6.0, 0.0, 6.0) working"), std::string::npos) << out;
    EXPECT_NE(out.find("station Cooking (-6.0, 0.0, 4.0) working"), std::string::npos) << out;
    EXPECT_EQ(out.find("hotbar 6 WaterSea"), std::string::npos) << "the only unit went into the filter\n" << out;

    // The work goes on where it stopped; opened, each station hands over its result to be dragged out.
    std::string second = "frames 3\ndump stations\nwait 16\ndump stations\n"
                         "place player -6.3 0.3 6.6\nframes 10\ntap StationButton\nframes 3\n"
                         "drag \"Canvas/Panels/WaterFilterPanel/WaterSlot\" \"Canvas/Hotbar/Slot 6\"\nframes 3\n"
                         "tap \"Canvas/Panels/WaterFilterPanel/Close\"\nframes 2\n"
                         "place player -6 0.3 3.4\nframes 10\ntap StationButton\nframes 3\n"
                         "drag \"Canvas/Panels/CookingPanel/cookSlot\" \"Canvas/Hotbar/Slot 7\"\nframes 3\n"
                         "tap \"Canvas/Panels/CookingPanel/Close\"\nframes 2\n"
                         "dump stations\ndump items\ndump prefs WaterClear Fish\nquit\n";
    auto [again, out2] = Game(dir, second);
    ASSERT_EQ(again, 0) << out2;
    const size_t restarted = out2.find("station WaterFilter (-6.0, 0.0, 6.0) working progress ");
    ASSERT_NE(restarted, std::string::npos) << out2;
    const float progress = std::stof(out2.substr(restarted + std::string("station WaterFilter (-6.0, 0.0, 6.0) working progress ").size()));
    EXPECT_GT(progress, 0.2f) << "the work did not start again from nothing\n" << out2;
    EXPECT_NE(out2.find("station WaterFilter (-6.0, 0.0, 6.0) completed"), std::string::npos) << out2;
    EXPECT_NE(out2.find("station Cooking (-6.0, 0.0, 4.0) completed"), std::string::npos) << out2;
    EXPECT_NE(out2.find("hotbar 6 WaterClear 1"), std::string::npos) << out2;
    EXPECT_NE(out2.find("hotbar 7 Fish 1"), std::string::npos) << out2;
    EXPECT_NE(out2.find("prefs WaterClear=1"), std::string::npos) << out2;
    EXPECT_NE(out2.find("prefs Fish=1"), std::string::npos) << out2;
}

}  // namespace
}  // namespace tb

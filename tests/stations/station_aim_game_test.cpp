// Finding the free side of a station in a whole game, headless: with a purifier and a grill on the tiles north
// and south of the raft's middle, a player standing between them has the purifier's button and cannot open the
// grill; walked to the spot "look at free side" names, the player has the grill's button alone and opens it.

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

std::string Place(const char* item, const char* at) {
    return std::string("give ") + item + " 1\nframes 2\ntap \"Canvas/Hotbar/Slot 6\"\nframes 2\nlook at " + at +
           "\nframes 3\ntap \"Canvas/ButtonsPanel/BuildButton\"\nframes 20\n";
}

// Which of the two buttons show, as one line.
const char* kButtons =
    "if shown \"WaterFilter(Clone)/StationUi/StationButton\"\n  echo purifier button shown\nend\n"
    "if shown \"Grill(Clone)/StationUi/StationButton\"\n  echo grill button shown\nend\n";

TEST(StationAimGame, the_free_side_of_a_grill_beside_a_purifier_shows_the_grill_button_alone) {
    testing::TempDir dir("tb-station-aim");
    // The raft's tiles stand at (-7, 5), (-6, 6), (-6, 4) and (-5, 5); the player starts at its middle.
    std::string script = "frames 3\n" + Place("WaterFilter", "-6 0.2 6") + Place("Grill", "-6 0.2 4") +
                         // Off the raft's middle and back onto it, into both zones after the pieces stand.
                         "place player -4.3 0.3 5.0\nframes 10\n"
                         "repeat 60\n  look at -6 0.8 5\n  axis Joystick 0 0.4\n  frames 1\nend\n"
                         "axis Joystick 0 0\nframes 5\n"
                         "echo at the middle\n" + kButtons +
                         "look at free side Grill\n"
                         "repeat 240\n"
                         "  if value \"look at free side Grill\" distance > 0.3\n"
                         "    axis Joystick 0.35 0.5\n    frames 1\n  end\nend\n"
                         "axis Joystick 0 0\nframes 5\n"
                         "echo at the free side\n" + kButtons +
                         "tap \"Grill(Clone)/StationUi/StationButton\"\nframes 3\ndump stations\nquit\n";
    auto [status, out] = Game(dir, script);
    ASSERT_EQ(status, 0) << out;
    const auto middle = out.find("at the middle"), side = out.find("at the free side");
    ASSERT_NE(side, std::string::npos) << out;
    // The fixture shows what it is for: between the two, the grill cannot be opened.
    const std::string before = out.substr(middle, side - middle), after = out.substr(side);
    EXPECT_NE(before.find("purifier button shown"), std::string::npos) << before;
    EXPECT_EQ(before.find("grill button shown"), std::string::npos) << before;
    EXPECT_NE(out.find("side Grill at"), std::string::npos) << out;
    EXPECT_NE(out.find("others 0"), std::string::npos) << out;
    EXPECT_EQ(after.find("purifier button shown"), std::string::npos) << after;
    EXPECT_NE(after.find("grill button shown"), std::string::npos) << after;
    // The tap reached the grill: its window is the one open.
    EXPECT_NE(after.find("station Cooking (-6.0, 0.0, 4.0) idle progress 0.00 recipe none slot none panel open"),
              std::string::npos)
        << after;
}

TEST(StationAimGame, the_walk_to_a_mill_goes_round_a_pillar_the_body_would_catch_on) {
    testing::TempDir dir("tb-station-aim");
    // The purifier on the west tile and the mill on the east one leave the mill's north side the free one; the
    // straight way there from the raft's middle passes the north tile's pillar closer than the player's width.
    std::string script = "frames 3\n" + Place("Floor", "-8 0.2 6") + Place("Floor", "-4 0.2 6") +
                         Place("Floor", "-4 0.2 4") + Place("WaterFilter", "-7 0.2 5") +
                         Place("Pillar", "-6 0.2 6") + Place("Mill", "-5 0.2 5") +
                         "dump placed\nplace player -6.02 0.3 5.48\nframes 10\n"
                         "until value \"look at free side Mill\" distance < 0.31 within 20\n"
                         "  axis Joystick 0 0.5\n  frames 1\nend\n"
                         "axis Joystick 0 0\nlook at placed Mill\nframes 5\n"
                         "if shown \"Mill(Clone)/StationUi/StationButton\"\n  echo mill button shown\nend\nquit\n";
    auto [status, out] = Game(dir, script);
    // The fixture holds what it is for: the pieces stand where the layout puts them.
    for (const char* piece : {"placed WaterFilter -7 0 5", "placed Pillar -6 0 6", "placed Mill -5 0 5"})
        EXPECT_NE(out.find(piece), std::string::npos) << piece << "\n" << out;
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("mill button shown"), std::string::npos) << out;
}

TEST(StationAimGame, look_at_deck_walks_round_a_pillar_a_straight_walk_stops_at) {
    testing::TempDir dir("tb-station-aim");
    // A pillar in the middle of the north tile, the player south of it, the spot just north of it.
    std::string script = "frames 3\n" + Place("Pillar", "-6 0.2 6") +
                         "dump placed\nplace player -6.0 0.3 5.3\nframes 10\n"
                         "repeat 150\n  look at -6 0.8 6.45\n  axis Joystick 0 0.5\n  frames 1\nend\n"
                         "axis Joystick 0 0\nframes 3\n"
                         "if near -6 0.3 6.45 0.3\n  echo straight walk got there\nend\n"
                         "until value \"look at deck -6 6.45\" distance < 0.3 within 15\n"
                         "  axis Joystick 0 0.5\n  frames 1\nend\n"
                         "axis Joystick 0 0\necho deck walk got there\nquit\n";
    auto [status, out] = Game(dir, script);
    EXPECT_NE(out.find("placed Pillar -6 0 6"), std::string::npos) << out;
    EXPECT_EQ(out.find("straight walk got there"), std::string::npos) << out;
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("deck walk got there"), std::string::npos) << out;
}

}  // namespace
}  // namespace tb

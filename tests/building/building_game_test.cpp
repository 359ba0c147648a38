// The whole game, headless, played through its interface: craft from the window, choose the pieces in the
// hotbar, aim, turn and build; then a second start finds every placement in the file and in the scene.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace tb {
namespace {

std::pair<int, std::string> Game(const testing::TempDir& dir, const std::string& script, const std::string& args = {}) {
    std::ofstream(dir / "script.txt") << script;
    std::string cmd = std::string(TB_GAME_EXE) + " --headless --device-id test-dev --seed 5 --data-dir " +
                      (dir / "data") + " --script " + (dir / "script.txt") + " " + args + " 2>&1";
    return testing::RunCommand(cmd);
}

std::vector<std::string> LinesStarting(const std::string& out, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (l.rfind(prefix, 0) == 0) lines.push_back(l);
    return lines;
}

// Aim at a point, let the preview follow, place it.
std::string BuildAt(const char* point) {
    return std::string("look at ") + point + "\nframes 3\ndump building\ntap \"Canvas/ButtonsPanel/BuildButton\"\nframes 3\n";
}

TEST(BuildingGame, a_raft_built_through_the_interface_is_there_again_at_the_next_start) {
    testing::TempDir dir("tb-building-game");
    // The raft's tiles stand at (-7, 5), (-6, 6), (-6, 4) and (-5, 5), the player at its middle. The starting kit
    // holds 20 planks; four floors, a wall and the filter take 24, so the hook's share comes from a give.
    std::string script =
        "frames 3\ngive Wood 4\n"
        "tap \"Canvas/Hotbar/Slot 0\"\nframes 2\n"
        "tap \"Canvas/Panels/CraftsPanel/TabRaftUp\"\nframes 2\n"
        "craft Floor\nframes 1\ncraft Floor\nframes 1\ncraft Floor\nframes 1\ncraft Floor\nframes 1\n"
        "craft WaterFilter\nframes 1\n"
        "tap \"Canvas/Panels/CraftsPanel/CloseCrafts\"\nframes 2\n"
        "tap \"Canvas/Hotbar/Slot 6\"\nframes 2\n" +
        BuildAt("-3.9 0 6.1") + BuildAt("-3.9 0 4.1") + BuildAt("-7.1 0 6.9") +
        // Open water with no tile beside it: the preview stays red and nothing is spent.
        BuildAt("-1.1 0 1.1") + BuildAt("-8.1 0 4.1") +
        "tap \"Canvas/Hotbar/Slot 7\"\nframes 2\n" + BuildAt("-5.9 0.2 6.1") +
        "tap \"Canvas/Hotbar/Slot 0\"\nframes 2\n"
        "tap \"Canvas/Panels/CraftsPanel/TabRaftUp\"\nframes 2\n"
        "craft Wall\nframes 1\n"
        "tap \"Canvas/Panels/CraftsPanel/CloseCrafts\"\nframes 2\n"
        "tap \"Canvas/Hotbar/Slot 6\"\nframes 2\n"
        "tap \"Canvas/ButtonsPanel/RotateButton\"\nframes 1\n"
        "tap \"Canvas/ButtonsPanel/RotateButton\"\nframes 1\n"
        "tap \"Canvas/ButtonsPanel/RotateButton\"\nframes 1\n" +
        BuildAt("-5.05 0.2 4.05") + "dump building\ndump structures\ndump items\nquit\n";
    auto [status, out] = Game(dir, script);
    ASSERT_EQ(status, 0) << out;
    const std::vector<std::string> want = {
        "structure Floor -4 0 6 0 0 0",       "structure Floor -4 0 4 0 0 0", "structure Floor -7 0 7 0 0 0",
        "structure Floor -8 0 4 0 0 0",       "structure WaterFilter -6 0 6 0 0 0",
        "structure Wall -5 0 4 0 270 0",
    };
    EXPECT_EQ(LinesStarting(out, "structure "), want) << out;
    auto building = LinesStarting(out, "building ");
    ASSERT_EQ(building.size(), 8u) << out;
    EXPECT_NE(building[3].find("preview (-1.0, 0.0, 1.0) rotation 0 buildable no main 0 support 0"), std::string::npos)
        << building[3];
    EXPECT_NE(building[6].find("element 3 Wall preview (-5.0, 0.0, 4.0) rotation 270 buildable yes"), std::string::npos)
        << building[6];
    EXPECT_NE(building[7].find("building mode off"), std::string::npos) << "the last piece ends the mode";
    // Every piece was spent (an emptied item object stays until the hotbar's next refresh).
    for (const auto& l : LinesStarting(out, "hotbar ")) {
        std::istringstream w(l);
        std::string where, name;
        int pos = 0, count = -1;
        w >> where >> pos >> name >> count;
        if (name == "Floor" || name == "WaterFilter" || name == "Wall") {
            EXPECT_EQ(count, 0) << l;
        }
    }

    auto [again, out2] = Game(dir, "frames 3\ndump structures\ndump placed\nquit\n");
    ASSERT_EQ(again, 0) << out2;
    EXPECT_EQ(LinesStarting(out2, "structure "), want) << out2;
    const std::vector<std::string> standing = {
        "placed count 6",        "placed Floor -4 0 6 0", "placed Floor -4 0 4 0",       "placed Floor -7 0 7 0",
        "placed Floor -8 0 4 0", "placed WaterFilter -6 0 6 0", "placed Wall -5 0 4 270",
    };
    EXPECT_EQ(LinesStarting(out2, "placed "), standing) << out2;
}

// The crowbar in hand tears down the floor in view: half of what it cost comes back, and the next start does not
// build it again.
TEST(BuildingGame, the_crowbar_tears_down_a_floor_for_half_its_cost_and_it_stays_gone) {
    testing::TempDir dir("tb-building-teardown");
    std::string script = "frames 3\ngive Floor 1\nframes 2\ntap \"Canvas/Hotbar/Slot 6\"\nframes 2\n" +
                         BuildAt("-8 0 6") + "frames 10\ndump structures\ngive Crowbar 1\nframes 2\n"
                         "choose Crowbar\nframes 2\nlook at -8 0.15 6\nframes 2\n"
                         "tap \"Canvas/ButtonsPanel/CrowbarButton\"\nframes 3\ndump structures\n"
                         "dump prefs Wood Leaves\nquit\n";
    auto [status, out] = Game(dir, script);
    ASSERT_EQ(status, 0) << out;
    // The floor costs 4 planks and 2 leaves; the kit holds 20 and 15.
    EXPECT_NE(out.find("structures count 1\nstructure Floor -8 0 6 0 0 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("structures count 0\nprefs Wood=22\nprefs Leaves=16"), std::string::npos) << out;
    auto [again, out2] = Game(dir, "frames 3\ndump structures\ndump placed\nquit\n");
    ASSERT_EQ(again, 0) << out2;
    EXPECT_NE(out2.find("structures count 0"), std::string::npos) << out2;
    EXPECT_NE(out2.find("placed count 0"), std::string::npos) << out2;
}

TEST(BuildingGame, a_damaged_elements_file_stops_the_start_and_names_the_element) {
    testing::TempDir dir("tb-building-assets");
    std::filesystem::copy(TB_ASSETS_DIR, dir.path() / "assets", std::filesystem::copy_options::recursive);
    const std::string file = (dir.path() / "assets" / "building" / "elements.json").string();
    std::string text;
    {
        std::ifstream in(file);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string model = "\"model\": \"structure_wall\"";
    ASSERT_NE(text.find(model), std::string::npos);
    text.replace(text.find(model), model.size(), "\"model\": \"structure_nowhere\"");
    std::ofstream(file) << text;
    auto [status, out] = Game(dir, "frames 2\nquit\n", "--assets " + (dir.path() / "assets").string());
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("building/elements.json: elements[3] Wall: model \"structure_nowhere\" does not load"),
              std::string::npos)
        << out;
}

}  // namespace
}  // namespace tb

// The vitals' tuning file: a tick of 0 or an empty range would end the game at its first frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/files.h"
#include "player/vitals_window.h"

namespace tb::testing {
namespace {

// Each bad file must be refused with a message that names both the file and the field. An empty
// range is blamed on maxValue, even when minValue is given as well, and equal bounds count as
// empty. 1e39 is a valid JSON number but too large for a float.
TEST(VitalsTuning, the_shipped_file_loads_and_bad_entries_are_refused_by_name) {
    files::SetAssetsDir(TB_ASSETS_DIR);
    VitalsTuning shipped = LoadVitalsTuning();
    EXPECT_GT(shipped.time, 0.0f);
    EXPECT_GT(shipped.maxValue, shipped.minValue);

    // The process id in the name keeps test runs at the same time from sharing a file.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tb_vitals_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "vitals.json").string();
    const std::pair<const char*, const char*> cases[] = {
        {R"({"time": 0})", "vitals.json: time: "},
        {R"({"time": -1})", "vitals.json: time: "},
        {R"({"maxValue": 0})", "vitals.json: maxValue: "},
        {R"({"minValue": 100, "maxValue": 100})", "vitals.json: maxValue: "},
        {R"({"powerHungry": -1.5})", "vitals.json: powerHungry: "},
        {R"({"powerHealth": 1e39})", "vitals.json: powerHealth: "},
        {R"({"time": "10"})", "vitals.json: time: "},
        {R"({"tme": 10})", "vitals.json: tme: unknown field"},
    };
    for (const auto& [text, mention] : cases) {
        SCOPED_TRACE(text);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // it is loaded.
        std::ofstream(path) << text;
        // Stays empty if nothing is thrown, and the search below then fails the case.
        std::string error;
        try {
            LoadVitalsTuning(path);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(mention), std::string::npos) << error;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tb::testing

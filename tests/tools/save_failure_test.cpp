// Saves that cannot be written: a data folder on a full disk and one that turned read-only. The previous saves
// stay as they were, the player reads why in the message feed, the game plays on, and a headless run ends with
// status 3. The folder is a small tmpfs of the test's own (room for the icon cache and the saves); where mounting is refused the tests say so and skip.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSaveFailed = "The game could not be saved";

std::optional<std::string> Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One round of play: materials in, a floor crafted in the window, chosen and placed through the building mode.
std::string PlaceFloor(const char* at) {
    return std::string("give Wood 4\ngive Leaves 2\ngive Metal 1\n"
                       "tap \"Canvas/Hotbar/Slot 0\"\nframes 2\ntap \"Canvas/Panels/CraftsPanel/TabRaftUp\"\nframes 2\n"
                       "craft Floor\nframes 1\ntap \"Canvas/Panels/CraftsPanel/CloseCrafts\"\nframes 2\n"
                       "tap \"Canvas/Hotbar/Slot 6\"\nframes 2\nlook at ") +
           at + "\nframes 3\ntap \"Canvas/ButtonsPanel/BuildButton\"\nframes 3\n";
}

class SaveFailure : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = dir_ / "data";
        fs::create_directory(data_);
        if (::geteuid() != 0) {
            readOnlyByMode_ = true;  // no mount without root; a folder without write permission still refuses
            return;
        }
        if (::mount("tmpfs", data_.c_str(), "tmpfs", 0, "size=32m,mode=0700") != 0) {
            mountError_ = std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    void TearDown() override {
        if (readOnlyByMode_) ::chmod(data_.c_str(), 0700);
        if (mounted_) ::umount2(data_.c_str(), MNT_DETACH);
    }

    std::pair<int, std::string> Game(const std::string& script) {
        std::ofstream(dir_ / "script.txt") << script;
        return testing::RunCommand(std::string(TB_GAME_EXE) + " --headless --device-id save-dev --seed 5 --data-dir " +
                                   data_ + " --script " + (dir_ / "script.txt") + " 2>&1");
    }

    // A first session that saves a floor and the store normally; its files are the saves that must survive.
    void SaveOnce() {
        auto [status, out] = Game("frames 3\n" + PlaceFloor("-3.9 0 6.1") + "pause\nresume\nquit\n");
        ASSERT_EQ(status, 0) << out;
        prefs_ = Slurp(data_ + "/prefs.json");
        structures_ = Slurp(data_ + "/services_version.txt");
        ASSERT_TRUE(prefs_ && structures_) << out;
    }

    void ExpectSavesUnchanged(const std::string& out) {
        EXPECT_EQ(Slurp(data_ + "/prefs.json"), prefs_) << "the settings store was touched\n" << out;
        EXPECT_EQ(Slurp(data_ + "/services_version.txt"), structures_) << "the structure file was touched\n" << out;
        for (const auto& e : fs::directory_iterator(data_))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "a temporary was left: " << e.path();
    }

    // The placement and the pause each say so in the feed; play goes on.
    void ExpectBothPathsTold() {
        auto [status, out] = Game("frames 3\n" + PlaceFloor("-3.9 0 4.1") + "dump feed\necho placed\n");
        // The placement's own line comes before "placed"; the store has not been asked to save yet.
        std::string placed = out.substr(0, out.find("\nplaced\n"));
        EXPECT_NE(placed.find(kSaveFailed), std::string::npos) << "the structure save failed silently\n" << out;
        // A placement saves the store first and leaves the structure file alone when that fails, so that the
        // two never disagree: the line names the store's file.
        EXPECT_NE(placed.find("prefs.json"), std::string::npos) << out;

        auto [status2, out2] = Game("frames 3\npause\ndump feed\nresume\nframes 30\ndump structures\nquit\n");
        EXPECT_EQ(status2, 3) << out2;
        // Shown, or waiting its turn in the feed while the game is paused.
        EXPECT_TRUE(out2.find(std::string("feed ") + kSaveFailed) != std::string::npos ||
                    out2.find(std::string("queued ") + kSaveFailed) != std::string::npos)
            << out2;
        EXPECT_NE(out2.find("prefs.json"), std::string::npos) << "the store's failure names no file\n" << out2;
        // The game played on after both failures and still holds the first session's raft.
        EXPECT_NE(out2.find("structures count 1\nstructure Floor -4 0 6 0 0 0\n"), std::string::npos) << out2;
        EXPECT_EQ(status, 3) << out;
        ExpectSavesUnchanged(out + out2);
    }

    testing::TempDir dir_{"tb-save-failure"};
    std::string data_;
    bool mounted_ = false;
    bool readOnlyByMode_ = false;
    std::string mountError_;
    std::optional<std::string> prefs_, structures_;
};

TEST_F(SaveFailure, a_full_disk_keeps_the_previous_saves_and_tells_the_player) {
    if (!mounted_)
        GTEST_SKIP() << "a full disk needs a small tmpfs, and mounting one was refused here ("
                     << (readOnlyByMode_ ? "not root" : mountError_) << ")";
    ASSERT_NO_FATAL_FAILURE(SaveOnce());
    // Fill what is left, to the last byte.
    {
        std::ofstream fill(data_ + "/filler", std::ios::binary);
        std::string block(4096, 'x');
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush()) {
        }
    }
    {
        std::ofstream fill(data_ + "/filler-tail", std::ios::binary);
        while (fill.put('x') && fill.flush()) {
        }
    }
    ExpectBothPathsTold();
    // With room again, the next start reads what the first session saved.
    fs::remove(data_ + "/filler");
    fs::remove(data_ + "/filler-tail");
    auto [status, out] = Game("frames 3\ndump structures\ndump prefs Metal\nquit\n");
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("structures count 1\nstructure Floor -4 0 6 0 0 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("prefs Metal=6\n"), std::string::npos) << out;
}

TEST_F(SaveFailure, a_read_only_data_folder_keeps_the_previous_saves_and_tells_the_player) {
    if (!mounted_ && !readOnlyByMode_)
        GTEST_SKIP() << "a read-only folder for root needs a read-only mount, and mounting was refused here ("
                     << mountError_ << ")";
    ASSERT_NO_FATAL_FAILURE(SaveOnce());
    if (mounted_) {
        ASSERT_EQ(::mount(nullptr, data_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=32m"), 0) << std::strerror(errno);
    } else {
        ASSERT_EQ(::chmod(data_.c_str(), 0500), 0);
    }
    ExpectBothPathsTold();
}

}  // namespace
}  // namespace tb

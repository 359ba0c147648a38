// The headless game driven by scripts, as a bot or CI runs it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"
#include "core/prefs_store.h"
#include "platform/files.h"
#include "platform/settings_store.h"

namespace tb {
namespace {

// What one launch of the game left behind. out holds stdout and stderr mixed in the order they
// arrived, so a test can search both at once.
struct RunResult {
    // The game's exit code, or -1 when the command did not end by a normal exit.
    int status;
    std::string out;
};

// Gives each test its own temporary data folder. Several Run calls inside one test share that
// folder, so a later run starts from whatever store file an earlier one wrote; tests of restarts
// rely on this, and a test that needs a fresh start must empty the folder itself.
class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override {
        temp = std::make_unique<testing::TempDir>("tb-run");
        dir = temp->path();
    }
    void TearDown() override { temp.reset(); }
    std::unique_ptr<testing::TempDir> temp;

    // Builds a shell command, runs it to its end and collects the output. args is pasted in
    // unquoted, so the shell still splits and expands it: callers pass '' for an empty argument or
    // $(...) for odd bytes. It comes after the fixed options, so a test can give --device-id a
    // second time. The folder path is unquoted as well and must hold no spaces.
    RunResult Run(const std::string& args, const std::string& script = {}) {
        std::string cmd = std::string(TB_GAME_EXE) + " --headless --data-dir " + dir.string() + " --device-id test-dev " + args;
        if (!script.empty()) {
            std::string path = (dir / "script.txt").string();
            // The unnamed stream is destroyed at the end of this statement, which flushes and
            // closes the file before the game opens it. Each Run with a script overwrites the
            // previous one, and the name script.txt is what the expected error messages quote.
            std::ofstream(path) << script;
            cmd += " --script " + path;
        }
        // Error messages would bypass the pipe without this, and the searches in out would miss
        // them.
        cmd += " 2>&1";
        RunResult r{-1, {}};
        FILE* p = popen(cmd.c_str(), "r");
        std::array<char, 4096> buf{};
        // The loop reads until the game closes its end of the pipe. Draining comes before pclose
        // because a game that fills the pipe would block on writing while pclose waits for it to
        // exit.
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
        int st = pclose(p);
        // pclose returns a wait status, not an exit code. An exit with 2 has to be unpacked to
        // compare equal to 2; anything but a normal exit becomes -1, which still fails a check for
        // 0.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }

    // Puts one value into the store before the game starts, so it must be called ahead of Run. The
    // device id matches the one Run passes, and the cipher comes from the config.json in the
    // assets folder, which has to be readable because the result is dereferenced directly.
    void Seed(const std::string& key, const std::string& value) {
        // PrefsStore is given a pointer to this local object, so it is declared first and outlives
        // the Close at the end.
        JsonFileStore plain((dir / "prefs.json").string());
        PrefsStore::Open(&plain, PrefsCipher::FromConfigJson(*files::ReadFile(std::string(TB_ASSETS_DIR) + "/config.json")),
                         "test-dev");
        PrefsStore::SetString(key, value);
        PrefsStore::Save();
        PrefsStore::Close();
    }

    std::filesystem::path dir;
};

// The way a player goes: the main menu into a new game, the pause menu back out, and a new game again, which
// is asked for first now that a game exists.
TEST_F(HeadlessRun, a_script_goes_from_the_main_menu_into_play_and_back_through_the_pause_menu) {
    auto r = Run("--menu",
                 "frames 2\n"
                 "dump menu\n"
                 "tap MainMenu/Buttons/NewGame\n"
                 "frames 3\n"
                 "dump menu\n"
                 "key escape tap\n"
                 "frames 2\n"
                 "dump menu\n"
                 "tap Canvas/PauseMenu/MainMenu\n"
                 "frames 3\n"
                 "dump menu\n"
                 "tap MainMenu/Buttons/NewGame\n"
                 "frames 1\n"
                 "dump menu\n"
                 "tap MainMenu/Confirm/ConfirmYes\n"
                 "frames 3\n"
                 "dump menu\n"
                 "quit\n");
    EXPECT_EQ(r.status, 0) << r.out;
    // One line for each "dump menu" in the script, in the same order. The focus tells the states
    // apart: NewGame on a first visit, Continue once a game exists, and ConfirmNo when the
    // question opens, so a stray confirm does not start over.
    const char* steps[] = {"menu main focus NewGame time running scene 1", "menu none focus none time running scene 0",
                           "menu pause focus Resume time stopped scene 0", "menu main focus Continue time running scene 1",
                           "menu confirm focus ConfirmNo time running scene 1", "menu none focus none time running scene 0"};
    size_t at = 0;
    for (const char* s : steps) {
        size_t f = r.out.find(s, at);
        ASSERT_NE(f, std::string::npos) << "missing, in order: " << s << "\n" << r.out;
        // The next search starts at this match, not after it. That is enough because neighbouring
        // steps differ, so one spot cannot satisfy two in a row. The order matters since the
        // second and the last step are the same text.
        at = f;
    }
}

TEST_F(HeadlessRun, a_timed_run_exits_zero_and_leaves_a_store_file) {
    // No script is given, so the time limit alone has to end the run, and with a clean exit code.
    auto r = Run("--seconds 1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "prefs.json"));
}

TEST_F(HeadlessRun, a_script_dumps_and_checks_the_decoded_store) {
    // Stored as text under a key the script then reads back; Missing and Nothing are never seeded,
    // so they cover the absent case.
    Seed("Probe", "12");
    // An absent key is written as the word missing in an expect line but printed as <missing> by a
    // dump. The closing echo shows that the script got past the half second of waiting.
    auto r = Run("--frames 30",
                 "frames 2\n"
                 "dump prefs Probe Missing\n"
                 "expect prefs Probe 12\n"
                 "expect prefs Nothing missing\n"
                 "wait 0.5\n"
                 "echo done\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("prefs Probe=12\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("prefs Missing=<missing>\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("done"), std::string::npos);
}

TEST_F(HeadlessRun, a_failing_or_malformed_line_stops_the_run_with_its_line_number) {
    struct Case {
        const char* script;
        const char* mention;
    };
    const Case cases[] = {
        {"frames 1\nexpect prefs Probe 3\n", "script.txt:2: expected Probe=3, the key is missing"},
        {"# comment\n\nwait soon\n", "script.txt:3: bad number"},
        {"fly away\n", "script.txt:1: unknown command \"fly\""},
        {"key hyperspace down\n", "script.txt:1: unknown key"},
        {"frames 1\ntap NoSuchButton\n", "script.txt:2: no active object \"NoSuchButton\""},
        {"repeat 2\nframes 1\n", "script.txt:1: \"repeat\" has no \"end\""},
        {"frames 1\nend\n", "script.txt:2: \"end\" without an open block"},
        {"else\n", "script.txt:1: \"else\" without an open \"if\""},
        {"until held Wood >> 3\nend\n", "script.txt:1: expected one of"},
        {"if fuel > 3\nend\n", "script.txt:1: unknown condition \"fuel\""},
        {"while output \"dump nothing\" has x\nend\n", "script.txt:1: no command \"dump nothing\""},
        {"until shown Nowhere within 0\nend\n", "script.txt:1: \"within\" takes"},
        {"include missing.txt\n", "script.txt:1: cannot read"},
        {"include /dev/zero\n", "script.txt:1: cannot read \"/dev/zero\""},
        {"include script.txt\n", "includes nest more than 8 deep"},
        {"frames 1\nfail the raft sank\n", "script.txt:2: the raft sank"},
        // A count that would fill the memory before the first frame is refused instead.
        {"frames 1\nscatter debris 2000000000 10 40\n", "script.txt:2: scatter debris COUNT INNER OUTER (1 <= COUNT"},
    };
    // The cases share one data folder, and each Run replaces the script of the case before.
    for (const auto& c : cases) {
        auto r = Run("--frames 10", c.script);
        EXPECT_NE(r.status, 0) << c.script;
        EXPECT_NE(r.out.find(c.mention), std::string::npos) << r.out;
    }
}

TEST_F(HeadlessRun, bad_options_are_refused_with_usage) {
    auto r = Run("--frames many");
    // Refused options exit with 2, where the script failures above are only required to be
    // nonzero.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("--frames needs a whole number"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("usage:"), std::string::npos);
}

TEST_F(HeadlessRun, options_that_would_never_end_or_mean_something_else_are_refused) {
    // The first member is a std::string because one case is built from the folder path at run
    // time. 18446744073709551616 is 2 to the power of 64, one above the largest unsigned 64-bit
    // value, so it must be refused and not wrap to 0. In the last case the shell's printf turns
    // \377 into the byte 0xFF, which cannot occur in valid UTF-8.
    const std::pair<std::string, const char*> cases[] = {
        {"--seconds inf", "--seconds needs a number"},
        {"--seconds nan", "--seconds needs a number"},
        {"--seconds 1e30", "--seconds needs a number"},
        {"--seed -1", "--seed needs a whole number"},
        {"--seed ''", "--seed needs a whole number"},
        {"--seed 18446744073709551616", "--seed needs a whole number"},
        {"--script " + dir.string(), "is a folder"},
        {"--screenshot shot.png --at-frame 2", "cannot be used with --headless"},
        {"--device-id \"$(printf 'a\\377')\"", "--device-id needs"},
    };
    for (const auto& [args, mention] : cases) {
        auto r = Run(args);
        EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
        EXPECT_NE(r.out.find(mention), std::string::npos) << args << "\n" << r.out;
    }
}

TEST_F(HeadlessRun, a_damaged_store_file_is_moved_aside_and_the_game_still_runs) {
    // Text that is not valid JSON, written before the first start so that the game meets it while
    // loading.
    std::ofstream(dir / "prefs.json") << "{ broken";
    auto r = Run("--frames 3");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "prefs.json.bad"));
    EXPECT_NE(r.out.find("moved aside"), std::string::npos) << r.out;
}

TEST_F(HeadlessRun, a_new_game_gives_the_kit_and_the_next_start_restores_the_hotbar) {
    // The first run creates the store that the second one reads, so its status is asserted before
    // going on. The dump names its keys in the order in which the replies are matched below.
    auto first = Run("--seconds 2",
                     "frames 3\n"
                     "dump prefs Hammer Wood BigWood Leaves Metal Ropes\n"
                     "expect prefs Hammer 1\n"
                     "expect prefs Wood 20\n"
                     "expect prefs Ropes 3\n"
                     "quit\n");
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_NE(first.out.find("prefs BigWood=5\nprefs Leaves=15\nprefs Metal=5\n"), std::string::npos) << first.out;

    // The slots hold item ids, which the hotbar dump shows as names: slot 1 holds 3 and shows
    // Wood, slot 4 holds 7 and shows Metal, slot 5 holds 9 and shows Ropes. The kit fills five
    // slots, so the sixth has no key.
    auto second = Run("--frames 10",
                      "frames 3\n"
                      "expect prefs ItemsPanelSlot1 3\n"
                      "expect prefs ItemsPanelSlot2 4\n"
                      "expect prefs ItemsPanelSlot3 5\n"
                      "expect prefs ItemsPanelSlot4 7\n"
                      "expect prefs ItemsPanelSlot5 9\n"
                      "expect prefs ItemsPanelSlot6 missing\n"
                      "expect prefs Wood 20\n"
                      "dump items\n");
    ASSERT_EQ(second.status, 0) << second.out;
    // What the hotbar shows after the restart: the same ids with the counters' numbers.
    EXPECT_NE(second.out.find("hotbar 1 Wood 20\nhotbar 2 BigWood 5\nhotbar 3 Leaves 15\nhotbar 4 Metal 5\nhotbar 5 Ropes 3\n"),
              std::string::npos)
        << second.out;
}

TEST_F(HeadlessRun, reloading_scene_0_rebuilds_it_from_what_was_stored) {
    // Slot 3 holds the leaves of the starting kit. The first dump follows one reload and the
    // second follows two more, so a stack that is copied on each rebuild would show up. The open
    // inventory panel must not survive a reload.
    auto r = Run("--frames 40",
                 "frames 3\n"
                 "tap InventoryButton\n"
                 "drag \"Canvas/Hotbar/Slot 3\" \"Cell 5\"\n"
                 "pause\n"
                 "resume\n"
                 "reload\n"
                 "frames 3\n"
                 "expect object InventoryPanel missing\n"
                 "dump items\n"
                 "reload\n"
                 "frames 2\n"
                 "reload\n"
                 "frames 2\n"
                 "dump items\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // The leaves stay in the grid cell they were dragged to; nothing is doubled by the reloads.
    size_t first = r.out.find("grid 5 Leaves 15\n");
    ASSERT_NE(first, std::string::npos) << r.out;
    // Searching from one past the first hit demands a second one, so both dumps have to show the
    // leaves in cell 5.
    EXPECT_NE(r.out.find("grid 5 Leaves 15\n", first + 1), std::string::npos) << r.out;
    // These two cover both dumps at once: the slot the leaves left stays empty, and no item has
    // slipped into the first grid cell.
    EXPECT_EQ(r.out.find("hotbar 3 "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("grid 0 "), std::string::npos) << r.out;
}

TEST_F(HeadlessRun, a_rewarded_video_rewards_when_watched_and_not_when_closed_early) {
    // The first video is closed after 30 frames and must leave the count at 0; the second is left
    // alone for 9 seconds and must raise it to 1. With ads switched off, a third request must
    // change nothing.
    auto r = Run("--frames 400",
                 "frames 2\n"
                 "ads show\n"
                 "frames 30\n"
                 "expect object RewardedClose\n"
                 "tap RewardedClose\n"
                 "frames 2\n"
                 "dump ads\n"
                 "ads show\n"
                 "wait 9\n"
                 "dump ads\n"
                 "ads available off\n"
                 "ads show\n"
                 "frames 2\n"
                 "dump ads\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // Nothing may be printed between the first two dumps, so one text checks both and their order.
    EXPECT_NE(r.out.find("ads state hidden available yes rewards 0\n"
                         "ads state hidden available yes rewards 1\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("ads state hidden available no rewards 1\n"), std::string::npos) << r.out;
}

TEST_F(HeadlessRun, after_death_a_new_game_starts_over_with_the_kit_and_the_language_kept) {
    // Trashing the wood removes its key entirely, so the 20 found later can only come from a new
    // kit. The first number of vitals is health, and 0 brings up the game over panel. The German
    // button label shows that the language is in use, and the stored 1 that it outlived the new
    // game.
    auto r = Run("--frames 200",
                 "frames 3\n"
                 "language DE\n"
                 "tap InventoryButton\n"
                 "drag \"Canvas/Hotbar/Slot 1\" Trash\n"
                 "expect prefs Wood missing\n"
                 "tap CloseInventory\n"
                 "vitals 0 40 40\n"
                 "frames 2\n"
                 "expect object GameOverPanel\n"
                 "expect text RespawnButton Wiederbeleben\n"
                 "tap NewGameButton\n"
                 "frames 3\n"
                 "expect object GameOverPanel missing\n"
                 "expect prefs Wood 20\n"
                 "expect prefs Language 1\n"
                 "dump vitals\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("vitals health 50.0"), std::string::npos) << r.out;
}

TEST_F(HeadlessRun, after_death_pausing_stores_no_clock_and_a_new_game_brings_back_no_playtime_or_position) {
    auto r = Run("--frames 400",
                 "frames 3\n"
                 "expect prefs Playtime 0\n"  // a first start stores the clock at once
                 "speed 10\n"
                 "wait 2\n"  // twenty game hours, not stored yet
                 "vitals 0 50 50\n"
                 "frames 2\n"
                 "expect object GameOverPanel\n"
                 "pause\n"
                 "resume\n"
                 "expect prefs Playtime 0\n"
                 "expect prefs Timeline 11\n"
                 "tap NewGameButton\n"
                 "frames 3\n"
                 "expect prefs Playtime 0\n"
                 "expect prefs PlayerPosX missing\n"
                 "frames 3\n"
                 "quit\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // What the quit stored is the new game's own: a few frames of clock and the start position.
    auto next = Run("--frames 2", "dump prefs Playtime\nexpect prefs PlayerPosX -6\nexpect prefs PlayerPosZ 5\n");
    ASSERT_EQ(next.status, 0) << next.out;
    size_t at = next.out.find("prefs Playtime=");
    ASSERT_NE(at, std::string::npos) << next.out;
    // 15 is the length of "prefs Playtime=", so the number starts there and stof stops at the
    // line's end. The twenty hours of the dead game would fail the limit of 1 by far.
    EXPECT_LT(std::stof(next.out.substr(at + 15)), 1.0f) << next.out;
}

TEST_F(HeadlessRun, a_plain_reload_after_death_brings_the_player_back_as_last_saved_alive) {
    // Pausing while alive stores 60, 70 and 80. The later values with health 0 must not replace
    // them, so the reload has to show the earlier three.
    auto r = Run("--frames 200",
                 "frames 3\n"
                 "vitals 60 70 80\n"
                 "pause\n"
                 "resume\n"
                 "vitals 0 50 50\n"
                 "frames 2\n"
                 "expect object GameOverPanel\n"
                 "tap ReloadButton\n"
                 "frames 3\n"
                 "expect object GameOverPanel missing\n"
                 "dump vitals\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("vitals health 60.0 hunger 70.0 thirst 80.0"), std::string::npos) << r.out;
}

TEST_F(HeadlessRun, tapping_hotbar_positions_uses_their_items) {
    // Slot 0 opens the crafts panel, which hides the hotbar until it is closed. Slot 1 holds the
    // wood, and tapping it must not use any up.
    auto r = Run("--frames 60",
                 "frames 3\n"
                 "tap \"Canvas/Hotbar/Slot 0\"\n"
                 "expect object CraftsPanel\n"
                 "expect object Hotbar missing\n"
                 "tap CloseCrafts\n"
                 "expect object Hotbar\n"
                 "expect object CraftsPanel missing\n"
                 "tap \"Canvas/Hotbar/Slot 1\"\n"
                 "frames 2\n"
                 "expect prefs Wood 20\n");
    ASSERT_EQ(r.status, 0) << r.out;
}

// A bot's loops: counted passes, branches on what the game shows, a walk that ends when the player is there,
// a loop without a wait that still lets frames run, and a wait that fails when the game never gets there.
TEST_F(HeadlessRun, scripts_loop_and_branch_on_what_the_game_shows) {
    // Each pass aims again and holds the stick forward for five frames, until the player is within
    // 2 of the target. "within 60" turns a blocked walk into a failure instead of an endless loop.
    // The last line releases the stick, which would otherwise stay pushed.
    std::ofstream(dir / "walk.txt") << "until near -6 0 20 2 within 60\n"
                                      "  look at -6 0.5 20\n"
                                      "  axis Joystick 0 1\n"
                                      "  frames 5\n"
                                      "end\n"
                                      "axis Joystick 0 0\n";
    // The later check of the arrival uses 2.5 where the walk stopped at 2, which leaves room for a
    // little movement after the loop. The last wait is meant to time out, so the final echo must
    // never run.
    auto r = Run("--seed 3 --seconds 200",
                 "frames 2\n"
                 "repeat 3\n  echo pass\nend\n"
                 "repeat 0\n  echo never\nend\n"
                 "if quest == 0\n  echo new game\nelse\n  fail not a new game\nend\n"
                 "if held Wood >= 100\n  echo rich\nelse\n  echo poor\nend\n"
                 "include walk.txt\n"
                 "if near -6 0 20 2.5\n  echo arrived\nend\n"
                 "dump player\n"
                 "until value \"dump sky\" playtime >= 1\nend\n"
                 "echo a second passed\n"
                 "dump time\n"
                 "until value \"dump time\" seconds >= 30\nend\n"
                 "echo thirty seconds\n"
                 "dump time\n"
                 "if output \"dump hook\" has \"state Ready\"\n  echo hook ready\nend\n"
                 "until shown NoSuchPanel within 3\n  frames 1\nend\n"
                 "echo unreachable\n");
    EXPECT_NE(r.status, 0) << r.out;
    // One unbroken text proves the branches as well as the counts: three passes, none for "repeat
    // 0", the first branch for quest 0, and the else branch because the kit's 20 wood is below
    // 100.
    EXPECT_NE(r.out.find("pass\npass\npass\nnew game\npoor\narrived\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("never"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("a second passed\ntime frames "), std::string::npos) << r.out;
    // A condition reads the run's own clock too, and stops waiting as soon as it says so.
    const size_t thirty = r.out.find("thirty seconds\ntime frames ");
    ASSERT_NE(thirty, std::string::npos) << r.out;
    // 15 skips "thirty seconds" with its line break, and 9 skips " seconds " in the time dump, so
    // stod starts right at the number.
    const double seconds = std::stod(r.out.substr(r.out.find(" seconds ", thirty + 15) + 9));
    EXPECT_GE(seconds, 30.0) << r.out;
    // The upper bound catches a wait that checks its condition too rarely and overshoots.
    EXPECT_LT(seconds, 30.2) << r.out;
    EXPECT_NE(r.out.find("hook ready\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"shown NoSuchPanel\" still false after 3 s (game time "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("unreachable"), std::string::npos) << r.out;
}

TEST_F(HeadlessRun, the_same_seed_plays_the_same_game) {
    // Debris, player, sky and vitals are dumped after a long wait, so a small difference between
    // two runs has time to grow and show.
    const char* script = "wait 80\ndump debris\ndump player\ndump sky\ndump vitals\n";
    auto a = Run("--seed 7 --frames 2500", script);
    // The store left by the run before would be loaded by the next one, which would then not be a
    // new game. The folder is emptied but keeps its path, so the runs differ in nothing but the
    // seed.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto b = Run("--seed 7 --frames 2500", script);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto c = Run("--seed 8 --frames 2500", script);
    ASSERT_EQ(a.status, 0) << a.out;
    EXPECT_NE(a.out.find("debris count"), std::string::npos) << a.out;
    // The whole output is compared, not just the dumps, so a message that varies from run to run
    // would fail here too.
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);  // another seed sends other debris
}

}  // namespace
}  // namespace tb

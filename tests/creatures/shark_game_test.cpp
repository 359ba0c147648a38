// The shark in a whole game, headless and seeded: left alone it bites a foundation of the starting raft away
// once its cooldown has passed; a player who strikes back with the spear drives it off before anything breaks.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace tb {
namespace {

constexpr int kSeed = 5;
// Samples every kStep seconds up to kBound: the cooldown is 180 s and a foundation takes twenty bites.
constexpr int kStep = 5;
constexpr int kBound = 300;

std::pair<int, std::string> Game(const testing::TempDir& dir, const std::string& name, const std::string& script) {
    std::ofstream(dir / (name + ".txt")) << script;
    std::string cmd = std::string(TB_GAME_EXE) + " --headless --device-id test-dev --seed " + std::to_string(kSeed) +
                      " --data-dir " + (dir / name) + " --script " + (dir / (name + ".txt")) + " 2>&1";
    return testing::RunCommand(cmd);
}

struct Sample {
    int seconds = 0;
    std::string shark;  // the "shark state ..." line
    int pieces = -1;    // structures with hit points still on the raft
};

// The samples of a script made of "echo at T", "dump shark" and "dump raft" blocks.
std::vector<Sample> Samples(const std::string& out) {
    std::vector<Sample> list;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("at ", 0) == 0) list.push_back({std::stoi(line.substr(3)), "", -1});
        else if (!list.empty() && list.back().shark.empty() && line.rfind("shark state ", 0) == 0) list.back().shark = line;
        else if (!list.empty() && line.rfind("raft pieces ", 0) == 0) list.back().pieces = std::stoi(line.substr(12));
    }
    return list;
}

std::string Watch(int from, int to) {
    std::string s;
    for (int t = from + kStep; t <= to; t += kStep)
        s += "wait " + std::to_string(kStep) + "\necho at " + std::to_string(t) + "\ndump shark\ndump raft\n";
    return s;
}

// The shark's position in a "shark state ... at (x, y, z) ..." line, as "x y z".
std::string Where(const std::string& shark) {
    float x = 0, y = 0, z = 0;
    const size_t at = shark.find(" at (");
    if (at == std::string::npos || std::sscanf(shark.c_str() + at, " at (%f, %f, %f)", &x, &y, &z) != 3) return "";
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z);
}

TEST(SharkGame, left_alone_it_bites_a_foundation_away_and_the_spear_drives_it_off_before_one_breaks) {
    testing::TempDir dir("tb-shark-game");
    auto [status, out] = Game(dir, "alone", "frames 3\necho at 0\ndump shark\ndump raft\n" + Watch(0, kBound) + "quit\n");
    ASSERT_EQ(status, 0) << out;
    const std::vector<Sample> alone = Samples(out);
    ASSERT_EQ(alone.size(), static_cast<size_t>(kBound / kStep + 1)) << out;
    ASSERT_EQ(alone.front().pieces, 4) << "the starting raft has four foundations\n" << out;
    const Sample* firstAttack = nullptr;
    const Sample* broken = nullptr;
    for (const Sample& s : alone) {
        if (!firstAttack && s.shark.find("state Attack") != std::string::npos) firstAttack = &s;
        if (!broken && s.pieces == 3) broken = &s;
    }
    ASSERT_TRUE(firstAttack) << "the shark never gnawed the raft in " << kBound << " s\n" << out;
    ASSERT_TRUE(broken) << "no foundation broke in " << kBound << " s\n" << out;
    EXPECT_GE(firstAttack->seconds, 180) << "a fresh shark waits out its cooldown first\n" << firstAttack->shark;
    EXPECT_GT(broken->seconds, firstAttack->seconds);
    std::printf("shark: first gnawing seen at %d s, a foundation gone at %d s\n", firstAttack->seconds, broken->seconds);

    // The same seed again, the spear in hand: at the moment the first game saw it gnawing, look at it where it
    // was and strike five times.
    const std::string target = Where(firstAttack->shark);
    ASSERT_FALSE(target.empty()) << firstAttack->shark;
    std::string strikes = "echo at " + std::to_string(firstAttack->seconds) + "\ndump shark\ndump raft\nlook at " +
                          target + "\nframes 2\n";
    for (int i = 0; i < 5; ++i) strikes += "tap SpearButton\nwait 0.6\ndump shark\n";
    std::string spear = "frames 3\ngive Spear 1\nframes 2\ntap \"Canvas/Hotbar/Slot 6\"\nframes 1\nwait " +
                        std::to_string(firstAttack->seconds) + "\n" + strikes +
                        Watch(firstAttack->seconds, kBound) + "quit\n";
    auto [again, out2] = Game(dir, "spear", spear);
    ASSERT_EQ(again, 0) << out2;
    const std::vector<Sample> fought = Samples(out2);
    ASSERT_FALSE(fought.empty()) << out2;
    EXPECT_NE(fought.front().shark.find("state Attack"), std::string::npos)
        << "the seeded game should bring the shark to the same place at the same time\n" << out2;
    // Five hits: 15 each off its 120, and the raft attack given up with its cooldown started again.
    const size_t fifth = out2.find("health 45 spearCount 0");
    ASSERT_NE(fifth, std::string::npos) << out2;
    const std::string after = out2.substr(fifth, out2.find('\n', fifth) - fifth);
    EXPECT_NE(after.find("attack no"), std::string::npos) << after;
    EXPECT_NE(after.find("canAttack no"), std::string::npos) << after;
    for (const Sample& s : fought) {
        SCOPED_TRACE(s.seconds);
        EXPECT_EQ(s.pieces, 4) << s.shark;
        if (s.seconds > firstAttack->seconds) {
            EXPECT_EQ(s.shark.find("state Attack"), std::string::npos) << s.shark;
        }
    }
    EXPECT_EQ(fought.back().seconds, kBound);
}

// The number after the next `prefix` in `text` from `at` (moved past it), or -1.
float AngleAfter(const std::string& text, const std::string& prefix, size_t& at) {
    const size_t found = text.find(prefix, at);
    if (found == std::string::npos) return -1.0f;
    at = found + prefix.size();
    return std::stof(text.substr(at));
}

// A bell and a defence built on the raft: the defence's stakes turn from the start, creaking; the bell swings
// and rings while the shark gnaws the raft and is back at rest, silent, once the attack ends.
TEST(SharkGame, the_bell_swings_and_rings_through_an_attack_and_the_defence_turns) {
    testing::TempDir dir("tb-shark-bell");
    auto build = [](const char* item, const char* at) {
        return std::string("give ") + item + " 1\nframes 2\ntap \"Canvas/Hotbar/Slot 6\"\nframes 2\nlook at " + at +
               "\nframes 3\ntap \"Canvas/ButtonsPanel/BuildButton\"\nframes 20\n";
    };
    // The shark is brought to the raft's south tile at once; the waits are too short for it to break it.
    const std::string script = "frames 3\n" + build("SharkBell", "-6 0.2 6") + build("Defense", "-8 0 6") +
                               "dump placed\necho calm\ndump bells\nwait 1\ndump bells\nshark ready\n"
                               "place shark -6 -0.25 -2\nwait 3\necho attack\ndump shark\ndump bells\nwait 0.3\n"
                               "dump bells\ndamage -6 0 4 100\nframes 2\necho over\ndump shark\ndump bells\nquit\n";
    auto [status, out] = Game(dir, "bell", script);
    ASSERT_EQ(status, 0) << out;
    ASSERT_NE(out.find("placed SharkBell -6 0 6 0\nplaced Defense -8 0 6 0"), std::string::npos) << out;
    const size_t calm = out.find("calm\n"), attack = out.find("attack\n", calm), over = out.find("over\n", attack);
    ASSERT_TRUE(calm != std::string::npos && attack != std::string::npos && over != std::string::npos) << out;
    const std::string before = out.substr(calm, attack - calm), during = out.substr(attack, over - attack),
                      after = out.substr(over);
    EXPECT_NE(before.find("bell (-6.0, 0.0, 6.0) swinging no ringing no angle 0.0"), std::string::npos) << before;
    // 18 degrees a second, backwards: a second apart, the stakes stand at different angles.
    const std::string defense = "defense (-8.0, 0.0, 6.0) turning yes creak yes angle ";
    size_t at = 0;
    const float first = AngleAfter(before, defense, at), second = AngleAfter(before, defense, at);
    ASSERT_TRUE(first >= 0 && second >= 0) << before;
    EXPECT_NEAR(second - first, 18.0f, 3.0f) << before;

    EXPECT_NE(during.find("shark state Attack"), std::string::npos) << during;
    const std::string bell = "bell (-6.0, 0.0, 6.0) swinging yes ringing yes angle ";
    at = 0;
    const float a1 = AngleAfter(during, bell, at), a2 = AngleAfter(during, bell, at);
    ASSERT_TRUE(a1 >= 0 && a2 >= 0) << "the bell hangs still through the attack\n" << during;
    EXPECT_GT(a1 + a2, 5.0f) << during;
    EXPECT_NE(a1, a2) << during;

    EXPECT_NE(after.find("attack no"), std::string::npos) << after;
    EXPECT_NE(after.find("bell (-6.0, 0.0, 6.0) swinging no ringing no angle 0.0"), std::string::npos) << after;
}

}  // namespace
}  // namespace tb

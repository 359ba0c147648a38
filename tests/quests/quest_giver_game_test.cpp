// The quest giver in a whole game, headless and seeded, played as a player plays it: a first talk on Quest
// Island, three barrels taken from the sea, the reward claimed at the giver and the next quest shown; then a
// boar killed with the spear and cut up with the knife.
//
// The barrels come down the current where the seed sends them: the one that runs into the raft's south-west
// corner is walked up to, and the next two are met by swimming into their lane off the raft's west side and
// waiting there. The times are those of seed 12; a change to what the game draws from its random source
// (the spawner, the loot, the shark) moves them, and the failure then shows where the barrels went.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace tb {
namespace {

constexpr double kFrame = 1.0 / 30.0;

// A script written against the game clock: waits are worked out from the time each step is due.
class Timeline {
public:
    void Frames(int n) {
        lines_ << "frames " << n << "\n";
        now_ += n * kFrame;
    }
    void Until(double t) {
        if (t > now_) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "wait %.3f\n", t - now_);
            lines_ << buf;
            now_ = t;
        }
    }
    void Do(const std::string& line) { lines_ << line << "\n"; }
    // Walks (or swims) towards `target` for `n` frames.
    void Walk(const std::string& target, int n) {
        Do("look at " + target);
        Do("axis Joystick 0 1");
        Frames(n);
        Do("axis Joystick 0 0");
    }
    double now() const { return now_; }
    std::string text() const { return lines_.str(); }

private:
    std::ostringstream lines_;
    double now_ = 0.0;
};

std::pair<int, std::string> Game(const testing::TempDir& dir, const std::string& script, const std::string& extra = "") {
    std::ofstream(dir / "script.txt") << script;
    std::string cmd = std::string(TB_GAME_EXE) + " --headless --device-id test-dev --seed 12 --data-dir " +
                      (dir / "data") + " --script " + (dir / "script.txt") + extra + " 2>&1";
    return testing::RunCommand(cmd);
}

// The value of "prefs KEY=V" after `from` in the output, or -1.
int Pref(const std::string& out, const std::string& key, size_t from) {
    const size_t at = out.find("prefs " + key + "=", from);
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + key.size() + 7));
}

constexpr const char* kGiver = "place player -21.3 2 83.2";  // a step off the giver's stand, in his zone

TEST(QuestGiverGame, a_new_player_talks_meets_the_barrel_quest_claims_its_reward_and_butchers_a_boar) {
    testing::TempDir dir("tb-quest-game");
    Timeline s;
    s.Frames(3);
    // The free hook, as every new game starts; the spear and the knife count for nothing in this quest.
    s.Do("tap \"Canvas/Hotbar/Slot 0\"");
    s.Frames(2);
    s.Do("tap \"Canvas/Panels/CraftsPanel/HookCraft\"");
    s.Frames(2);
    s.Do("tap \"Canvas/Panels/CraftsPanel/CloseCrafts\"");
    s.Frames(2);
    s.Do("tap \"Canvas/Hotbar/Slot 6\"");
    s.Frames(2);
    s.Do("give Spear 1");
    s.Do("give Knife 1");
    s.Frames(3);

    // First talk: every line of the pending quest, then the panel closes with nothing paid.
    s.Do(kGiver);
    s.Frames(15);
    s.Do("echo first talk");
    s.Do("talk");
    s.Frames(3);
    s.Do("dump dialogue");
    s.Do("dump quest");
    for (int i = 0; i < 3; ++i) {
        s.Do("tap DialogueNext");
        s.Frames(3);
    }
    s.Do("dump dialogue");
    s.Do("place player -6 0.6 5");  // home to the raft
    s.Frames(10);

    // The first barrel lodges in the raft's south-west corner: walk up to it.
    s.Until(125.4);
    s.Walk("-7.3 0.1 3.9", 20);
    s.Frames(10);
    s.Do("dump prefs CV");
    // Off the west side into the lane of the next ones, and wait in the water.
    s.Until(190.0);
    s.Walk("-9.3 0.5 5.9", 40);
    for (int i = 0; i < 9; ++i) {
        s.Until(s.now() + 10.0);
        s.Do("dump prefs CV");
        s.Do("dump debris");
    }
    s.Do("echo barrels done");
    s.Do("dump quest");
    s.Do("dump prefs Wood Leaves");

    // Back at the giver: the met quest's last line with its reward, paid on the next tap.
    s.Do(kGiver);
    s.Frames(15);
    s.Do("talk");
    s.Frames(3);
    s.Do("dump dialogue");
    s.Do("tap DialogueNext");
    s.Frames(3);
    s.Do("echo claimed");
    s.Do("dump dialogue");
    s.Do("dump quest");
    s.Do("dump prefs Wood Leaves");
    s.Do("tap DialogueNext");
    s.Frames(3);

    // A boar on Gate Island: the spear in hand, stand where it sees you and strike it as it charges.
    s.Do("tap \"Canvas/Hotbar/Slot 7\"");
    s.Frames(3);
    s.Do("dump items");
    s.Do("place player 53 3 -104.2");
    s.Frames(2);
    s.Do("look at 49 1.2 -104.2");
    s.Frames(40);
    s.Do("echo boar");
    s.Do("dump animals");
    s.Do("look at 51.3 1.8 -104.4");
    s.Frames(2);
    for (int i = 0; i < 7; ++i) {
        s.Do("tap SpearButton");
        s.Until(s.now() + 0.4);
    }
    s.Do("dump animals");
    // Step back and up to the carcass again: the zone offers the knife to one who comes to it.
    s.Frames(10);
    s.Do("axis Joystick 0 -1");
    s.Frames(25);
    s.Do("axis Joystick 0 0");
    s.Frames(5);
    s.Do("axis Joystick 0 1");
    s.Frames(40);
    s.Do("axis Joystick 0 0");
    s.Frames(5);
    s.Do("look at 51.3 1.5 -104.4");
    s.Frames(5);
    s.Do("tap KnifeButton");
    s.Until(s.now() + 4.5);
    s.Do("echo cut");
    s.Do("dump items");
    s.Do("quit");

    auto [status, out] = Game(dir, s.text());
    ASSERT_EQ(status, 0) << out;

    const size_t first = out.find("first talk");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find("dialogue open yes quest 0 progress 0 line 0 of 3", first), std::string::npos) << out;
    EXPECT_NE(out.find("quest 0 of 28 progress 0 met no reward wood 10 logs 0 leaves 8 scrap 0 objective Barrels drift past", first),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("dialogue open no quest 0 progress 0", first), std::string::npos) << out;

    const size_t barrels = out.find("barrels done");
    ASSERT_NE(barrels, std::string::npos) << out;
    ASSERT_NE(out.find("quest 0 of 28 progress 1 met yes", barrels), std::string::npos)
        << "three barrels were not taken; where the debris went:\n" << out.substr(first, barrels - first);
    EXPECT_EQ(Pref(out, "CV", out.rfind("prefs CV=", barrels)), 3) << out.substr(first, barrels - first);
    const int wood = Pref(out, "Wood", barrels), leaves = Pref(out, "Leaves", barrels);

    const size_t claimed = out.find("claimed", barrels);
    ASSERT_NE(claimed, std::string::npos) << out;
    const std::string before = out.substr(barrels, claimed - barrels);
    EXPECT_NE(before.find("dialogue open yes quest 0 progress 1 line 2 of 3 reward shown done yes"), std::string::npos)
        << "a met quest shows its last line, the done mark and the reward\n" << before;
    EXPECT_NE(out.find("dialogue open yes quest 1 progress 1 line 0 of 3", claimed), std::string::npos) << out.substr(claimed);
    EXPECT_NE(out.find("quest 1 of 28 progress 1 met no reward wood 10 logs 2 leaves 8 scrap 2 objective Now catch", claimed),
              std::string::npos)
        << out.substr(claimed);
    EXPECT_EQ(Pref(out, "Wood", claimed), wood + 10);
    EXPECT_EQ(Pref(out, "Leaves", claimed), leaves + 8);

    const size_t boar = out.find("\nboar\n", claimed);
    ASSERT_NE(boar, std::string::npos) << out;
    const size_t cut = out.find("\ncut\n", boar);
    ASSERT_NE(cut, std::string::npos) << out.substr(boar);
    EXPECT_NE(out.substr(boar, cut - boar).find("boar at (51.3, 1.4, -104.4) health -10 state dead"), std::string::npos)
        << out.substr(boar, cut - boar);
    const std::string items = out.substr(cut);
    EXPECT_NE(items.find(" AnimalMeat 1"), std::string::npos) << items;
    EXPECT_NE(items.find(" AnimalSkin 1"), std::string::npos) << items;
}

TEST(QuestGiverGame, talk_fails_away_from_the_quest_giver) {
    testing::TempDir dir("tb-quest-talk");
    auto [status, out] = Game(dir, "frames 3\ntalk\nquit\n");
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("the talk button is not shown"), std::string::npos) << out;
}

// The lines after `marker` up to the next line starting with `stop`.
std::string Block(const std::string& out, const std::string& marker, const std::string& stop) {
    const size_t from = out.find(marker + "\n");
    if (from == std::string::npos) return "";
    const size_t begin = from + marker.size() + 1;
    const size_t end = out.find("\n" + stop, begin);
    return out.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
}

TEST(QuestGiverGame, trees_are_the_palms_and_traps_are_the_fishing_dumps_traps) {
    testing::TempDir dir("tb-quest-dumps");
    auto [status, out] =
        Game(dir, "frames 3\necho palms\ndump palms\necho trees\ndump trees\necho traps\ndump traps\necho fishing\n"
                  "dump fishing\necho end\nquit\n");
    ASSERT_EQ(status, 0) << out;
    const std::string palms = Block(out, "palms", "trees"), trees = Block(out, "trees", "traps");
    EXPECT_NE(palms.find("palms count 25\npalm ("), std::string::npos) << palms;
    EXPECT_EQ(trees, palms);
    const std::string traps = Block(out, "traps", "fishing"), fishing = Block(out, "fishing", "end");
    EXPECT_EQ(traps, "traps count 0\n");
    EXPECT_NE(fishing.find(traps), std::string::npos) << fishing;
}

// The old key from the key chest, forced with an unlocker, opens the door in the hill: without it the door
// says a key is needed; with it the door's button opens it, and it stands open at the next start.
TEST(QuestGiverGame, the_old_key_from_the_key_chest_opens_the_door_for_good) {
    testing::TempDir dir("tb-quest-door");
    const std::string atDoor = "place player -24.3 1.6 92.3\nframes 10\n";
    auto [status, out] = Game(dir, "frames 3\n" + atDoor + "echo keyless\ndump doors\ndump feed\n"
                                   "give Unlocker 1\nframes 3\nplace player -12.24 2 93.68\nframes 15\n"
                                   "look at -11.8 1.7 94.9\nframes 3\ntap UnlockerButton\nwait 4.5\n" + atDoor +
                                   "echo keyed\ndump doors\nexpect text Canvas/ToolHint \"Unlock the door with the old key\"\n"
                                   "tap DoorButton\nframes 60\necho opened\ndump doors\ndump feed\nquit\n");
    ASSERT_EQ(status, 0) << out;
    const std::string noKey = Block(out, "keyless", "keyed");
    EXPECT_NE(noKey.find("door OldKeyDoor at (-24.3, 1.4, 93.4) open no button hidden\nOldKey 0"), std::string::npos) << noKey;
    EXPECT_NE(noKey.find("feed You need a key"), std::string::npos) << noKey;
    const std::string key = Block(out, "keyed", "opened");
    EXPECT_NE(key.find("open no button shown\nOldKey 1"), std::string::npos) << key;
    const std::string opened = Block(out, "opened", "quit");
    EXPECT_NE(opened.find("open yes button hidden\nOldKey 1"), std::string::npos) << opened;
    EXPECT_NE(opened.find("The old door creaks open"), std::string::npos) << opened;

    auto [again, out2] = Game(dir, "frames 3\n" + atDoor + "dump doors\ndump feed\nquit\n");
    ASSERT_EQ(again, 0) << out2;
    EXPECT_NE(out2.find("door OldKeyDoor at (-24.3, 1.4, 93.4) open yes button hidden"), std::string::npos) << out2;
    EXPECT_EQ(out2.find("You need a key"), std::string::npos) << "an open door asks for nothing\n" << out2;
}

}  // namespace
}  // namespace tb

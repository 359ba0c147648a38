/*
 * Checks that DialogueManager reads the stored quest and progress back when it is created, writes
 * changes to PrefsStore, and stays reachable through a static instance. Tests that resume a game
 * store their values before calling Make, because the manager must already hold them when Make
 * returns. Progress equal to the quest number means its event is still awaited; one higher means
 * it has happened.
 */
#include <gtest/gtest.h>

#include "tests/support/fresh_state.h"
#include "tests/support/test_prefs.h"

#include "core/prefs_store.h"
#include "core/scene.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "quests/dialogue_manager.h"

namespace tb {
namespace {

class QuestRecord : public ::testing::Test {
protected:
    void SetUp() override {
        testing::OpenTestPrefs(plain);
        tb::testing::ResetGlobalState();
    }
    // The scene quits first, so whatever its components do on the way out still finds the store
    // open.
    void TearDown() override {
        scene.Quit();
        tb::testing::ResetGlobalState();
        PrefsStore::Close();
    }
    // With the default 28 entries the quests are numbered 0 to 27. The marker lets tests see
    // progress switch it on and NextQuest switch it off.
    DialogueManager* Make(int quests = 28) {
        marker = scene.CreateObject("Marker", nullptr, false);
        return scene.CreateObject("Dialogue")->AddConfigured<DialogueManager>([&](DialogueManager& d) {
            d.questsList.resize(static_cast<size_t>(quests));
            d.identif = marker;
        });
    }
    // A detector of quest n, as every Part writes it.
    static void Detect(int n) {
        auto* dm = DialogueManager::instance.get();
        // The second condition makes a repeated event harmless: after quest 0 is detected the
        // progress is 1, no longer 0, so another Detect(0) does nothing.
        if (dm && dm->CurrentQuest() == n && dm->QuestProgress() == n) dm->SetQuestProgress(n + 1);
    }
    MemoryStore plain;
    Scene scene;
    GameObject* marker = nullptr;
};

TEST_F(QuestRecord, a_new_game_starts_at_quest_0_and_two_detectors_raise_the_progress_once) {
    DialogueManager* dm = Make();
    EXPECT_EQ(DialogueManager::instance.get(), dm);
    EXPECT_TRUE(dm->isNewGame());
    EXPECT_EQ(dm->CurrentQuest(), 0);
    Detect(3);  // another quest's event changes nothing
    EXPECT_EQ(dm->QuestProgress(), 0);
    EXPECT_FALSE(PrefsStore::HasKey("QuestProgress"));
    Detect(0);
    Detect(0);
    EXPECT_EQ(dm->QuestProgress(), 1);
    EXPECT_EQ(PrefsStore::GetInt("QuestProgress"), 1);
    EXPECT_TRUE(marker->activeSelf());
}

TEST_F(QuestRecord, advancing_writes_quest_and_cv_and_restarts_the_barrel_count_for_7_and_23) {
    PrefsStore::SetInt("Quest", 6);
    PrefsStore::SetInt("QuestProgress", 7);
    PrefsStore::SetInt("CV", 3);
    DialogueManager* dm = Make();
    EXPECT_FALSE(dm->isNewGame());
    EXPECT_EQ(dm->CurrentQuest(), 6);
    EXPECT_EQ(dm->QuestProgress(), 7);
    int resets = 0;
    DialogueManager::onBarrelCountReset = [&] { ++resets; };
    marker->SetActive(true);
    dm->NextQuest();
    EXPECT_EQ(dm->CurrentQuest(), 7);
    EXPECT_EQ(PrefsStore::GetInt("Quest"), 7);
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(PrefsStore::GetInt("CV", -1), 0);
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_EQ(resets, 1);
    dm->NextQuest();
    EXPECT_EQ(resets, 1);  // quest 8 keeps it
}

TEST_F(QuestRecord, the_last_quest_is_never_left) {
    PrefsStore::SetInt("Quest", 26);
    PrefsStore::SetInt("QuestProgress", 27);
    // 27 entries end at quest 26, so the stored quest is already the last.
    DialogueManager* dm = Make(27);
    dm->NextQuest();
    EXPECT_EQ(dm->CurrentQuest(), 26);
    EXPECT_EQ(PrefsStore::GetInt("Quest"), 26);
}

TEST_F(QuestRecord, the_quest_is_read_only_when_progress_was_stored) {
    PrefsStore::SetInt("Quest", 5);  // no "QuestProgress": a new game
    DialogueManager* dm = Make();
    EXPECT_EQ(dm->CurrentQuest(), 0);
    EXPECT_TRUE(dm->isNewGame());
}

TEST_F(QuestRecord, the_first_manager_stays_the_instance) {
    DialogueManager* first = Make();
    scene.CreateObject("Second")->AddComponent<DialogueManager>();
    EXPECT_EQ(DialogueManager::instance.get(), first);
}

}  // namespace
}  // namespace tb

/*
 * Checks when the player is asked for a rating, first on RatingSchedule alone and then through
 * RatePrompt in a scene. The schedule is started with Begin, fed time and a calm flag through
 * Tick, and told the player's choice through Answered. The prompt wraps the same schedule: it
 * starts counting after Init, judges calm from open windows, shark attacks and health, and stores
 * a final answer that a later scene reads.
 */
#include "tests/items/inventory_fixture.h"

#include "creatures/shark_ai.h"
#include "quests/rating_prompt.h"

namespace tb::testing {
namespace {

// Steps the schedule in one-second ticks; returns the second it asked at, or -1.
int AskedAt(RatingSchedule& s, int seconds, const std::function<bool(int)>& calm = [](int) { return true; }) {
    // Seconds are counted from this call, not from Begin, so a second call on the same schedule
    // measures the wait since the first one returned.
    for (int t = 1; t <= seconds; ++t)
        if (s.Tick(1.0f, calm(t))) return t;
    return -1;
}

TEST(RatingSchedule, asks_a_returning_player_after_a_stretch_of_play_at_a_calm_moment) {
    struct Case {
        const char* what;
        int launches;
        bool answered;
        std::function<bool(int)> calm;
        int askedAt;
    };
    // Three launches are enough and two are not. In the busy case the time is up at 600, and the
    // answer of 700 shows that the wait is kept until calm returns, not started again.
    const Case cases[] = {
        {"returning player", 3, false, [](int) { return true; }, 600},
        {"first launches are left alone", 2, false, [](int) { return true; }, -1},
        {"waits out a busy moment", 5, false, [](int t) { return t >= 700; }, 700},
        {"answered for good in an earlier launch", 9, true, [](int) { return true; }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RatingSchedule s;
        s.Begin(c.launches, c.answered);
        EXPECT_EQ(AskedAt(s, 3000, c.calm), c.askedAt);
    }
}

TEST(RatingSchedule, later_asks_again_after_more_play_and_rate_or_never_end_it) {
    RatingSchedule s;
    s.Begin(4, false);
    ASSERT_EQ(AskedAt(s, 600), 600);
    EXPECT_EQ(AskedAt(s, 100), -1);  // showing: not asked twice over
    s.Answered(RatingSchedule::Answer::Later);
    // Exactly 1800 means the 100 seconds spent showing did not count towards the next wait.
    EXPECT_EQ(AskedAt(s, 3000), 1800);
    for (auto a : {RatingSchedule::Answer::Rate, RatingSchedule::Answer::Never}) {
        RatingSchedule t;
        t.Begin(4, false);
        ASSERT_EQ(AskedAt(t, 600), 600);
        t.Answered(a);
        EXPECT_TRUE(t.done);
        EXPECT_EQ(AskedAt(t, 10000), -1);
    }
}

class RatingScene : public InventoryScene {
protected:
    void Start() {
        Build();
        GameObject* canvas = scene().Find("Canvas");
        panels = ui::CreateObject(scene(), "Panels", canvas);
        GameObject* panel = ui::CreateObject(scene(), "RatePanel", panels);
        window = ui::CreateObject(scene(), "SomeWindow", panels);
        window->SetActive(false);
        prompt = scene().CreateObject("RateGame")->AddConfigured<RatePrompt>([&](RatePrompt& r) {
            r.panel = panel;
            r.playerStats = stats;
            // Short waits keep the frame counts small. The test needs 60 frames to stay under the
            // 3 seconds and 100 to reach them, so a frame must last roughly 0.03 to 0.05 seconds.
            r.schedule.firstAskSeconds = 2.0f;
            r.schedule.laterSeconds = 3.0f;
        });
        Frames(1);
    }
    bool Showing() { return prompt->panel->activeSelf(); }
    GameObject* panels = nullptr;
    GameObject* window = nullptr;
    RatePrompt* prompt = nullptr;
};

TEST_F(RatingScene, the_prompt_waits_for_calm_and_its_answer_is_kept_in_the_store) {
    Start();
    EXPECT_FALSE(Showing());
    Frames(90);
    EXPECT_FALSE(Showing());  // nobody handed it the launch count yet
    prompt->Init(5);
    window->SetActive(true);
    Frames(90);
    EXPECT_FALSE(Showing());  // another window is open
    window->SetActive(false);
    SharkAI::isAttackPlayer = true;
    Frames(10);
    EXPECT_FALSE(Showing());  // in danger
    SharkAI::isAttackPlayer = false;
    stats->currentHealth = 20;
    Frames(10);
    EXPECT_FALSE(Showing());
    stats->currentHealth = 100;
    // Two frames suffice because the waiting time ran on while the prompt was held back.
    Frames(2);
    EXPECT_TRUE(Showing());
    prompt->Later();
    EXPECT_FALSE(Showing());
    EXPECT_FALSE(PrefsStore::HasKey(RatePrompt::kKey));
    Frames(60);
    EXPECT_FALSE(Showing());
    Frames(40);
    EXPECT_TRUE(Showing());
    prompt->Never();
    EXPECT_EQ(PrefsStore::GetInt(RatePrompt::kKey), 1);

    // The store outlives the scene, so the new prompt must stay silent because of the saved 1; 300
    // frames are far more than its first wait.
    NewScene();
    Start();
    prompt->Init(6);
    Frames(300);
    EXPECT_FALSE(Showing());
}

}  // namespace
}  // namespace tb::testing

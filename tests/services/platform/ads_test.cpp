/*
 * Drives a rewarded video frame by frame and checks when it opens, rewards and closes. The fixture
 * hands the service to a scene, Frames(n) moves the clip on, and listeners write into counters
 * that the tests read. Other checks do without the scene's frames: they call BeginFrame by hand,
 * parse configs, render clip pictures and start the social SDK. Time is static state shared by all
 * of them, so a test that depends on it sets it first.
 */
#include <thread>

#include "platform/ads.h"
#include "platform/files.h"
#include "tests/services/platform/services_fixture.h"

namespace tb::testing {
namespace {

class RewardedVideoTest : public ServicesTest {
protected:
    RewardedVideoTest() {
        ads::Config c;
        c.appKey = "5c0e7b21";
        // Frames are 1/30 s long, so a one-second clip ends on frame 30; the counts 29 + 1, 25 and
        // 15 + 15 below rest on this.
        c.clipSeconds = 1.0f;
        ads = scene.AddSystem(std::make_unique<ads::RewardedVideoService>(c));
        // Without client-side callbacks the video still plays but no reward reaches the listeners,
        // as the last row of the table test shows.
        ads->SetClientSideCallbacks(true);
        ads->Init(c.appKey);
        ads->AddRewardedListener([this](const ads::Placement& p) {
            ++rewards;
            placement = p.name;
            rewardThread = std::this_thread::get_id();
        });
        ads->SetOpenedListener([this] { ++opened; });
        ads->SetClosedListener([this] { ++closed; });
    }

    // Shares its name with the namespace; `ads::` still finds the namespace because lookup before
    // `::` ignores variables.
    ads::RewardedVideoService* ads = nullptr;
    int rewards = 0, opened = 0, closed = 0;
    std::string placement;
    // A default id names no thread, so comparing it with the current thread fails if the listener
    // never ran.
    std::thread::id rewardThread;
};

TEST_F(RewardedVideoTest, a_video_watched_to_the_end_rewards_once_on_the_main_thread) {
    ASSERT_TRUE(ads->IsRewardedVideoAvailable());
    ads->ShowRewardedVideo("Barrel");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ads->state(), ads::VideoState::Playing);
    EXPECT_FALSE(ads->IsRewardedVideoAvailable()) << "one video at a time";
    EXPECT_EQ(ads->countdownSeconds(), 1);
    Frames(29);
    EXPECT_EQ(rewards, 0) << "rewarded before the end";
    // The countdown rounds up: after 29 of 30 frames about 0.03 s is left and it still reads 1.
    EXPECT_EQ(ads->countdownSeconds(), 1);
    Frames(1);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(placement, "Barrel");
    EXPECT_EQ(rewardThread, std::this_thread::get_id());
    EXPECT_EQ(ads->state(), ads::VideoState::Watched);
    EXPECT_EQ(ads->countdownSeconds(), 0);
    Frames(60);  // the panel waits for its close button
    EXPECT_EQ(rewards, 1);
    ads->Close();
    EXPECT_EQ(closed, 1);
    Frames(60);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(ads->state(), ads::VideoState::Hidden);
    EXPECT_TRUE(ads->IsRewardedVideoAvailable());
}

TEST_F(RewardedVideoTest, a_video_closed_early_rewards_nothing_and_leaves_nothing_behind) {
    ads->ShowRewardedVideo();
    // Five frames short of the end. Had Close kept this progress, the next video would reward
    // after 5 frames instead of 30.
    Frames(25);
    ads->Close();
    EXPECT_EQ(ads->state(), ads::VideoState::Hidden);
    EXPECT_EQ(closed, 1);
    Frames(60);
    EXPECT_EQ(rewards, 0);

    // The next video starts from the beginning: the early close left no progress.
    ads->ShowRewardedVideo();
    Frames(29);
    EXPECT_EQ(rewards, 0);
    Frames(1);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(ads->rewardsRaised(), 1);
}

TEST_F(RewardedVideoTest, a_paused_application_holds_the_clip_and_a_frozen_time_scale_does_not) {
    ads->ShowRewardedVideo();
    Frames(15);
    scene.Pause(true);  // the pause event reaches the service as a system
    EXPECT_TRUE(ads->isPaused());
    Frames(90);
    EXPECT_EQ(rewards, 0);
    EXPECT_NEAR(ads->elapsed(), 0.5f, 1e-3f);
    ads->OnApplicationPause(false);  // forwarded by the game
    Time::timeScale = 0.0f;
    // The 15 frames before the pause plus these 15 make the full second, although the time scale
    // is zero: the clip runs on unscaled time.
    Frames(15);
    EXPECT_EQ(rewards, 1);
}

TEST_F(RewardedVideoTest, nothing_is_shown_while_no_video_is_available) {
    struct Case {
        const char* name;
        bool initialised, setting, clientSide;
        int expectOpened, expectRewards;
    };
    const Case cases[] = {
        {"available", true, true, true, 1, 1},
        {"setting off", true, false, true, 0, 0},
        {"not initialised", false, true, true, 0, 0},
        {"server-side callbacks: shown, reward not raised here", true, true, false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ads::Config cfg;
        cfg.clipSeconds = 0.5f;
        cfg.rewardedAvailable = c.setting;
        ads::RewardedVideoService s(cfg);
        if (c.initialised) s.Init("5c0e7b21");
        s.SetClientSideCallbacks(c.clientSide);
        int opens = 0, got = 0;
        s.SetOpenedListener([&] { ++opens; });
        s.AddRewardedListener([&](const ads::Placement&) { ++got; });
        ::testing::internal::CaptureStderr();
        s.ShowRewardedVideo();
        for (int i = 0; i < 30; ++i) {
            // This service belongs to no scene, so the test sets the frame length itself. The clip
            // needs 15 such steps and gets 30, which would also expose a second reward.
            Time::unscaledDeltaTime = 1.0f / 30.0f;
            s.BeginFrame();
        }
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(opens, c.expectOpened);
        EXPECT_EQ(got, c.expectRewards);
        // Only the first row may stay silent; a refused video and a withheld reward must each
        // leave something in the log.
        EXPECT_EQ(log.empty(), c.expectOpened == 1 && c.expectRewards == 1) << log;
    }
}

TEST(RewardedVideoConfig, the_shipped_config_offers_videos_under_an_eight_digit_key) {
    auto text = files::ReadFile(std::string(TB_ASSETS_DIR) + "/config.json");
    ASSERT_TRUE(text);
    ads::Config c = ads::Config::FromConfigJson(*text);
    EXPECT_EQ(c.appKey.size(), 8u);
    EXPECT_EQ(c.appKey.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(c.rewardedAvailable);
    EXPECT_GT(c.clipSeconds, 0.0f);
    // In turn: no ads section, no key, a negative clip length, and text where a boolean belongs.
    for (const char* bad : {R"({})", R"({"ads":{}})", R"({"ads":{"appKey":"5c0e7b21","clipSeconds":-1}})",
                            R"({"ads":{"appKey":"5c0e7b21","rewardedAvailable":"yes"}})"})
        EXPECT_THROW(ads::Config::FromConfigJson(bad), std::runtime_error) << bad;
}

TEST(RewardedVideoClip, the_clip_moves_from_frame_to_frame) {
    std::vector<uint8_t> a, b, c;
    ads::RenderClipFrame(0.0f, 6.0f, 64, 36, a);
    ads::RenderClipFrame(0.1f, 6.0f, 64, 36, b);
    ads::RenderClipFrame(0.0f, 6.0f, 64, 36, c);
    ASSERT_EQ(a.size(), 64u * 36u * 4u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, c) << "the same moment draws the same picture";
    // Every fourth byte is alpha. ASSERT stops at the first wrong one instead of reporting up to
    // 2304 pixels.
    for (size_t i = 3; i < a.size(); i += 4) ASSERT_EQ(a[i], 255) << "the panel expects an opaque picture";
}

TEST(SocialSdk, it_starts_in_the_next_frame_and_freezes_time_while_its_screens_hide_the_game) {
    Time::Reset();
    ads::SocialSdk sdk;
    int inits = 0;
    sdk.Init(
        [&] {
            ++inits;
            // The activation count of 1 below proves that the SDK already reports itself
            // initialised when this callback runs.
            if (sdk.IsInitialized()) sdk.ActivateApp();
        },
        ads::FreezeTimeWhileHidden);
    EXPECT_FALSE(sdk.IsInitialized());
    ::testing::internal::CaptureStderr();
    sdk.ActivateApp();  // too early: ignored
    EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());
    sdk.BeginFrame();
    // A second frame must not run the callback again.
    sdk.BeginFrame();
    EXPECT_EQ(inits, 1);
    EXPECT_TRUE(sdk.IsInitialized());
    EXPECT_EQ(sdk.activations(), 1);

    sdk.SetOwnScreenShown(true);
    EXPECT_EQ(Time::timeScale, 0.0f);
    sdk.SetOwnScreenShown(false);
    EXPECT_EQ(Time::timeScale, 1.0f);
}

}  // namespace
}  // namespace tb::testing

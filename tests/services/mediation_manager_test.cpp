/*
 * Checks how MediationManager ties a requested action to a rewarded video: the action is held
 * while the video plays, runs once when it is watched to the end, and is dropped on an early
 * close. The fixture puts the video service and the social SDK into the scene before the manager,
 * which starts the service as soon as it is added. Tests then move the video along by running
 * scene frames and count the runs in local variables captured by reference.
 */
#include <gtest/gtest.h>

#include "tests/support/fresh_state.h"
#include "core/scene.h"
#include "core/time.h"
#include "platform/ads.h"
#include "platform/files.h"
#include "services/mediation_manager.h"

namespace tb {
namespace {

class MediationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        files::SetAssetsDir(TB_ASSETS_DIR);
        tb::testing::ResetGlobalState();
        ads = scene.AddSystem(ads::CreateRewardedVideoService());
        sdk = scene.AddSystem(ads::CreateSocialSdk());
        manager = scene.CreateObject("Mediation")->AddComponent<MediationManager>();
    }
    void TearDown() override {
        // Quits the scene before the global reset, and the time scale goes back to 1 because the
        // SDK's own screen can set it to 0 for later tests too.
        scene.Quit();
        tb::testing::ResetGlobalState();
        Time::timeScale = 1.0f;
    }
    void WatchToTheEnd() {
        // Caps the wait at 300 frames, 10 seconds of game time; if no video is playing, no frame
        // runs at all.
        for (int i = 0; i < 30 * 10 && ads->state() == ads::VideoState::Playing; ++i) scene.Frame(1.0f / 30);
    }
    Scene scene;
    ads::RewardedVideoService* ads = nullptr;
    ads::SocialSdk* sdk = nullptr;
    MediationManager* manager = nullptr;
};

TEST_F(MediationTest, the_first_manager_starts_the_service_and_the_sdk_activates_the_app) {
    EXPECT_EQ(MediationManager::instance.get(), manager);
    EXPECT_TRUE(ads->isInitialized());
    EXPECT_EQ(manager->appKey, "5c0e7b21");
    scene.Frame(1.0f / 30);
    EXPECT_TRUE(sdk->IsInitialized());
    EXPECT_EQ(sdk->activations(), 1);
    auto* second = scene.CreateObject("Second")->AddComponent<MediationManager>();
    EXPECT_EQ(MediationManager::instance.get(), manager);
    // The empty key shows that a second manager does not set itself up or take over the instance.
    EXPECT_TRUE(second->appKey.empty());
    sdk->SetOwnScreenShown(true);  // the SDK's screens hide the game: time stands still
    EXPECT_FLOAT_EQ(Time::timeScale, 0.0f);
    sdk->SetOwnScreenShown(false);
    EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
}

TEST_F(MediationTest, of_two_requests_only_the_second_action_runs_and_only_once) {
    int first = 0, second = 0;
    manager->ShowRewarded([&] { ++first; });
    scene.Frame(1.0f / 30);
    ads->Close();  // closed early: the first action is dropped
    manager->ShowRewarded([&] { ++second; });
    WatchToTheEnd();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    manager->RewardedVideoAdRewardedEvent({});  // a reward with nothing pending does nothing
    EXPECT_EQ(second, 1);
}

TEST_F(MediationTest, a_video_closed_early_runs_nothing_and_none_available_drops_the_request) {
    int runs = 0;
    manager->ShowRewarded([&] { ++runs; });
    scene.Frame(1.0f / 30);
    ads->Close();
    WatchToTheEnd();
    EXPECT_EQ(runs, 0);
    ads->SetRewardedAvailable(false);
    // Adds 10 rather than 1, so a dropped request that still ran would give 11 at the end instead
    // of 1.
    manager->ShowRewarded([&] { runs += 10; });
    EXPECT_EQ(ads->state(), ads::VideoState::Hidden);
    ads->SetRewardedAvailable(true);
    manager->ShowRewarded([&] { ++runs; });
    WatchToTheEnd();
    EXPECT_EQ(runs, 1);  // the dropped request never runs
}

TEST_F(MediationTest, a_video_closed_early_drops_its_action_so_a_later_video_shown_elsewhere_pays_nothing) {
    int runs = 0;
    manager->ShowRewarded([&] { ++runs; });
    scene.Frame(1.0f / 30);
    ads->Close();
    scene.Frame(1.0f / 30);
    // If the early close had left the first action pending, this video's reward would run it.
    ads->ShowRewardedVideo();  // not through the manager (the script's "ads show")
    WatchToTheEnd();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(manager->actionCallback);
}

TEST_F(MediationTest, a_destroyed_manager_no_longer_hears_the_service) {
    int runs = 0;
    manager->ShowRewarded([&] { ++runs; });
    // Destroyed while its video is still playing, so the reward arrives with the manager already
    // gone; the frame in between lets the destruction finish.
    scene.Destroy(&manager->gameObject());
    scene.Frame(1.0f / 30);
    EXPECT_EQ(MediationManager::instance.get(), nullptr);
    WatchToTheEnd();
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace tb

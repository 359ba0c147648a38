#pragma once
// The rewarded-video service and the social-network SDK, both local: no network, no third party.
//
//   auto* ads = scene().GetSystem<ads::RewardedVideoService>();
//   ads->SetClientSideCallbacks(true);
//   ads->Init(ads->config().appKey);
//   ads->AddRewardedListener([this](const ads::Placement&) { ... });   // main thread, once per watched video
//   if (ads->IsRewardedVideoAvailable()) ads->ShowRewardedVideo();
//
// Showing plays a short generated clip with a countdown; the player may close it at any moment. Watched to the
// end, the reward event is raised (in the frame loop, on the main thread); closed early, nothing is raised. The
// service is the state machine only: the full-screen panel that draws it (RenderClipFrame, countdownSeconds,
// Close) is a separate piece on the interface toolkit, so the service runs and is tested without any window.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/scene.h"

namespace tb::ads {

/// "ads" of assets/config.json.
struct Config {
    /// The advertising service's application key, 8 hexadecimal digits.
    std::string appKey;
    /// The availability setting: off, no video is ever offered.
    bool rewardedAvailable = true;
    /// Length of the clip in seconds.
    float clipSeconds = 6.0f;

    /// Reads the "ads" entry of a config JSON text; throws std::runtime_error naming the entry.
    static Config FromConfigJson(std::string_view json);
    /// assets/config.json; when it cannot be read, logs one line and returns a config that offers no video.
    static Config Load();
};

struct Placement {
    std::string name = "DefaultRewardedVideo";
    std::string rewardName = "Reward";
    int rewardAmount = 1;
};

enum class VideoState {
    Hidden,   // nothing on screen
    Playing,  // the clip runs and counts down; closing now forfeits the reward
    Watched,  // the clip ended and the reward was raised; only the close button is left
};

class RewardedVideoService : public EngineSystem {
public:
    using RewardListener = std::function<void(const Placement&)>;
    using Listener = std::function<void()>;

    explicit RewardedVideoService(Config config);

    const Config& config() const { return config_; }

    // What the game asks of the service.
    /// Rewards are raised as events only with client-side callbacks on (otherwise a server would be told, and
    /// there is none: the reward is dropped with one log line).
    void SetClientSideCallbacks(bool on) { clientSideCallbacks_ = on; }
    /// Starts the service. A key that is not 8 hexadecimal digits is logged once; the service still runs.
    void Init(const std::string& appKey);
    bool isInitialized() const { return initialized_; }
    /// Initialised, the availability setting on, and no video showing now.
    bool IsRewardedVideoAvailable() const;
    /// Shows a rewarded video; does nothing (one log line) when none is available.
    void ShowRewardedVideo(std::string placementName = "DefaultRewardedVideo");
    /// The application's pause state: a paused application holds the clip where it is.
    void OnApplicationPause(bool paused) { paused_ = paused; }
    /// The reward event. Returns an id for RemoveRewardedListener.
    int AddRewardedListener(RewardListener fn);
    void RemoveRewardedListener(int id);

    // The availability setting (config, the script runner, tests).
    void SetRewardedAvailable(bool on) { config_.rewardedAvailable = on; }
    bool rewardedAvailable() const { return config_.rewardedAvailable; }

    // What the panel reads and does.
    VideoState state() const { return state_; }
    bool isPaused() const { return paused_; }
    /// Seconds of the clip played so far (0..duration).
    float elapsed() const { return elapsed_; }
    float duration() const { return config_.clipSeconds; }
    /// Whole seconds left, rounded up, as the countdown shows them; 0 once watched.
    int countdownSeconds() const;
    const Placement& placement() const { return placement_; }
    /// The close button. While playing it forfeits the reward; afterwards it just hides the panel.
    void Close();
    /// Raised when a video starts showing and when it is hidden again (the panel opens and closes on these).
    void SetOpenedListener(Listener fn) { onOpened_ = std::move(fn); }
    void SetClosedListener(Listener fn) { onClosed_ = std::move(fn); }
    /// Videos watched to the end and rewarded since start.
    int rewardsRaised() const { return rewardsRaised_; }

    /// Plays the clip with the frame's unscaled time (a frozen time scale does not stop an advertisement).
    void BeginFrame() override;
    void ApplicationPause(bool paused) override { OnApplicationPause(paused); }

private:
    void RaiseReward();

    Config config_;
    bool clientSideCallbacks_ = false;
    bool initialized_ = false;
    bool paused_ = false;
    VideoState state_ = VideoState::Hidden;
    float elapsed_ = 0.0f;
    Placement placement_;
    std::vector<std::pair<int, RewardListener>> listeners_;
    int nextListener_ = 1;
    int rewardsRaised_ = 0;
    bool warnedServerSide_ = false;
    Listener onOpened_, onClosed_;
};

/// The service over assets/config.json.
std::unique_ptr<RewardedVideoService> CreateRewardedVideoService();

/// Draws the clip at `seconds` into an RGBA8 picture of `width` x `height` (resized to fit): a raft riding the
/// swell under a sun that crosses the sky over `duration` seconds, so the player sees it play.
void RenderClipFrame(float seconds, float duration, int width, int height, std::vector<uint8_t>& rgba);

/// The social-network SDK, local: it starts at the next frame and records app activations.
class SocialSdk : public EngineSystem {
public:
    using InitCallback = std::function<void()>;
    /// Called with false when the SDK's own screens hide the game and with true when it shows again.
    using HideCallback = std::function<void(bool isGameShown)>;

    /// Starts the SDK; `onInit` runs in the next frame, once it is initialised.
    void Init(InitCallback onInit = {}, HideCallback onHide = {});
    bool IsInitialized() const { return initialized_; }
    /// Reports an app activation (counted; the local SDK sends it nowhere).
    void ActivateApp();
    int activations() const { return activations_; }
    /// The SDK's own screens cover the game or leave it (script runner, tests); raises the hide callback.
    void SetOwnScreenShown(bool shown);

    void BeginFrame() override;

private:
    InitCallback onInit_;
    HideCallback onHide_;
    bool initPending_ = false;
    bool initialized_ = false;
    bool ownScreenShown_ = false;
    int activations_ = 0;
};

/// The hide callback the game hands the SDK: time scale 0 while the game is hidden, 1 when it shows again.
void FreezeTimeWhileHidden(bool isGameShown);

std::unique_ptr<SocialSdk> CreateSocialSdk();

}  // namespace tb::ads

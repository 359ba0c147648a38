/*
 * Runs rewarded videos from settings to payout: a video goes from Hidden to Playing to Watched and
 * back to Hidden. Init has to come first, or nothing can be shown. ShowRewardedVideo starts the
 * clock, each BeginFrame advances it, and reaching the full duration raises the reward. Close ends
 * the video from either visible state; closing while it still plays pays nothing, since only
 * BeginFrame raises rewards.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/time.h"
#include "platform/ads.h"
#include "platform/files.h"

namespace tb::ads {

Config Config::FromConfigJson(std::string_view json) {
    // With exceptions turned off, a syntax error yields a discarded value, which becomes a message
    // naming config.json.
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded()) throw std::runtime_error("config.json: not valid JSON");
    if (!doc.contains("ads") || !doc["ads"].is_object()) throw std::runtime_error("config.json: \"ads\" is missing");
    const auto& e = doc["ads"];
    Config c;
    if (!e.contains("appKey") || !e["appKey"].is_string())
        throw std::runtime_error("config.json: \"ads\".appKey must be a text");
    c.appKey = e["appKey"].get<std::string>();
    if (e.contains("rewardedAvailable")) {
        if (!e["rewardedAvailable"].is_boolean())
            throw std::runtime_error("config.json: \"ads\".rewardedAvailable must be true or false");
        c.rewardedAvailable = e["rewardedAvailable"].get<bool>();
    }
    if (e.contains("clipSeconds")) {
        if (!e["clipSeconds"].is_number() || e["clipSeconds"].get<double>() <= 0.0 ||
            e["clipSeconds"].get<double>() > 120.0)
            throw std::runtime_error("config.json: \"ads\".clipSeconds must be a number of seconds in 0..120");
        c.clipSeconds = e["clipSeconds"].get<float>();
    }
    return c;
}

Config Config::Load() {
    std::string path = files::AssetPath("config.json");
    try {
        auto text = files::ReadFile(path);
        if (!text) throw std::runtime_error(path + " cannot be read");
        return FromConfigJson(*text);
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "tideborne: rewarded videos disabled: %s\n", ex.what());
        Config off;
        // Set explicitly, so that a missing or faulty file costs only the videos: the caller still
        // gets a usable Config.
        off.rewardedAvailable = false;
        return off;
    }
}

RewardedVideoService::RewardedVideoService(Config config) : config_(std::move(config)) {}

void RewardedVideoService::Init(const std::string& appKey) {
    // The lambda takes unsigned char because isxdigit is undefined for negative values, which a
    // plain char may hold.
    bool wellFormed = appKey.size() == 8 &&
                      std::all_of(appKey.begin(), appKey.end(), [](unsigned char ch) { return std::isxdigit(ch); });
    if (!wellFormed) std::fprintf(stderr, "tideborne: the advertising key is not 8 hexadecimal digits\n");
    config_.appKey = appKey;
    initialized_ = true;
}

bool RewardedVideoService::IsRewardedVideoAvailable() const {
    return initialized_ && config_.rewardedAvailable && state_ == VideoState::Hidden;
}

void RewardedVideoService::ShowRewardedVideo(std::string placementName) {
    if (!IsRewardedVideoAvailable()) {
        std::fprintf(stderr, "tideborne: no rewarded video to show\n");
        return;
    }
    placement_ = Placement{};
    placement_.name = std::move(placementName);
    state_ = VideoState::Playing;
    elapsed_ = 0.0f;
    // Called last, so that the callback already finds the video Playing with its clock at zero.
    if (onOpened_) onOpened_();
}

int RewardedVideoService::AddRewardedListener(RewardListener fn) {
    listeners_.emplace_back(nextListener_, std::move(fn));
    // Ids only count up, so the id of a removed listener is not handed out again.
    return nextListener_++;
}

void RewardedVideoService::RemoveRewardedListener(int id) {
    std::erase_if(listeners_, [id](auto& l) { return l.first == id; });
}

int RewardedVideoService::countdownSeconds() const {
    if (state_ != VideoState::Playing) return 0;
    // Rounds up, so 4.2 seconds left shows 5; the small subtraction keeps float noise such as
    // 4.00001 from showing 5 instead of 4.
    return static_cast<int>(std::ceil(std::max(0.0f, duration() - elapsed_) - 1e-4f));
}

void RewardedVideoService::Close() {
    if (state_ == VideoState::Hidden) return;
    state_ = VideoState::Hidden;
    elapsed_ = 0.0f;
    if (onClosed_) onClosed_();
}

void RewardedVideoService::BeginFrame() {
    if (state_ != VideoState::Playing || paused_) return;
    // Unscaled time keeps the video running while Time::timeScale is 0.
    elapsed_ += Time::unscaledDeltaTime;
    if (elapsed_ + 1e-5f < duration()) return;
    elapsed_ = duration();
    // Set before the reward goes out, so a listener that calls Close ends a watched video.
    state_ = VideoState::Watched;
    RaiseReward();
}

void RewardedVideoService::RaiseReward() {
    if (!clientSideCallbacks_) {
        if (!warnedServerSide_)
            std::fprintf(stderr, "tideborne: rewards need client-side callbacks; this one was dropped\n");
        warnedServerSide_ = true;
        return;
    }
    ++rewardsRaised_;
    // A listener may add or remove listeners.
    auto listeners = listeners_;
    // Looping over the copy means a listener removed meanwhile is still called this time, and one
    // added waits for the next reward.
    for (auto& [id, fn] : listeners)
        if (fn) fn(placement_);
}

std::unique_ptr<RewardedVideoService> CreateRewardedVideoService() {
    return std::make_unique<RewardedVideoService>(Config::Load());
}

}  // namespace tb::ads

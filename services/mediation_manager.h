#pragma once
// The one door to rewarded videos: a feature hands over the action to run when the player has earned the
// reward, and it runs once when the advertising service reports the reward.

#include <functional>
#include <string>

#include "core/class_wide.h"
#include "core/component.h"
#include "core/ref.h"

namespace tb {

namespace ads {
class RewardedVideoService;
class SocialSdk;
struct Placement;
}  // namespace ads

class MediationManager : public Component {
    TB_COMPONENT(MediationManager)
public:
    /// The first manager created while none is alive.
    static inline ClassWide<Ref<MediationManager>> instance;

    /// The advertising service's application key (from the configuration).
    std::string appKey;
    /// The pending reward action; a new request replaces it, and a video closed before its end drops it.
    std::function<void()> actionCallback;

    /// Asks for a rewarded video; `callback` runs once if the player watches it to the end. Without a video
    /// available only a log line is written and the callback is dropped.
    void ShowRewarded(std::function<void()> callback);
    /// The service's reward event: runs the pending action once.
    void RewardedVideoAdRewardedEvent(const ads::Placement& placement);

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void Update() override;

private:
    void Init();
    ads::RewardedVideoService* service_ = nullptr;
    int listener_ = 0;
};

}  // namespace tb

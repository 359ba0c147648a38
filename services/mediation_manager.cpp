/*
 * Carries one pending action from a request for a video to the service's reward event. The first
 * manager to wake becomes the shared instance, starts the service and listens to it; ShowRewarded
 * stores the action, and the event or an early close clears it.
 */
#include "services/mediation_manager.h"

#include <cstdio>

#include "core/scene.h"
#include "platform/ads.h"

namespace tb {

void MediationManager::Awake() {
    if (instance) return;  // a second manager neither registers nor starts the service
    instance = this;
    Init();
}

void MediationManager::Init() {
    service_ = scene().GetSystem<ads::RewardedVideoService>();
    if (service_) {
        service_->SetClientSideCallbacks(true);
        appKey = service_->config().appKey;
        service_->Init(appKey);
        listener_ = service_->AddRewardedListener([this](const ads::Placement& p) { RewardedVideoAdRewardedEvent(p); });
    }
    if (auto* sdk = scene().GetSystem<ads::SocialSdk>()) {
        sdk->Init(
            [sdk] {
                if (sdk->IsInitialized()) sdk->ActivateApp();
            },
            ads::FreezeTimeWhileHidden);
    }
}

void MediationManager::OnDestroy() {
    // A manager that was not the first has no service or listener, so it removes nothing and
    // leaves the shared instance alone.
    if (service_ && listener_) service_->RemoveRewardedListener(listener_);
    listener_ = 0;
    if (instance.get() == this) instance = nullptr;
}

void MediationManager::OnApplicationPause(bool paused) {
    if (service_) service_->OnApplicationPause(paused);
}

void MediationManager::Update() {
    // Closed early, the video paid nothing: its action must not wait for whatever video is watched next.
    if (actionCallback && service_ && service_->state() == ads::VideoState::Hidden) actionCallback = nullptr;
}

void MediationManager::ShowRewarded(std::function<void()> callback) {
    if (!service_ || !service_->IsRewardedVideoAvailable()) {
        std::fputs("Tavimo.Agent.isRewardedVideoAvailable - False\n", stderr);
        return;
    }
    // Stored before the video is shown, so a reward reported during that call already finds its
    // action.
    actionCallback = std::move(callback);
    service_->ShowRewardedVideo();
}

void MediationManager::RewardedVideoAdRewardedEvent(const ads::Placement&) {
    if (!actionCallback) return;
    // The member is emptied before the action runs, so an action that asks for another video keeps
    // its new callback.
    auto action = std::move(actionCallback);
    actionCallback = nullptr;
    action();
}

}  // namespace tb

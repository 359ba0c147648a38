/*
 * Stands in for a social SDK whose start completes one BeginFrame after Init, and reports to the
 * game whenever the SDK's own screen covers or uncovers it.
 */
#include <cstdio>

#include "core/time.h"
#include "platform/ads.h"

namespace tb::ads {

void SocialSdk::Init(InitCallback onInit, HideCallback onHide) {
    onInit_ = std::move(onInit);
    onHide_ = std::move(onHide);
    if (!initialized_) initPending_ = true;
}

void SocialSdk::BeginFrame() {
    if (!initPending_) return;
    initPending_ = false;
    // Set before the callback, so that onInit_ may already call ActivateApp.
    initialized_ = true;
    if (onInit_) onInit_();
}

void SocialSdk::ActivateApp() {
    if (!initialized_) {
        std::fprintf(stderr, "tideborne: app activation before the social SDK started; ignored\n");
        return;
    }
    ++activations_;
}

void SocialSdk::SetOwnScreenShown(bool shown) {
    if (shown == ownScreenShown_) return;
    ownScreenShown_ = shown;
    // The callback is told whether the game is shown, hence the negation.
    if (onHide_) onHide_(!shown);
}

void FreezeTimeWhileHidden(bool isGameShown) { Time::timeScale = isGameShown ? 1.0f : 0.0f; }

std::unique_ptr<SocialSdk> CreateSocialSdk() { return std::make_unique<SocialSdk>(); }

}  // namespace tb::ads

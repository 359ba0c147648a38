#pragma once
// The full-screen panel that plays a rewarded video: the generated clip scaled up over a black backdrop, the
// seconds left in a disc in the upper-left corner, a thin progress bar along the bottom and a close button in
// the upper-right corner. It opens and closes on the service's own events, so every way of showing or closing
// a video (a feature's request, the script runner, game code) is seen.
//
//   ads::AttachRewardedPanel(scene, *scene.GetSystem<ads::RewardedVideoService>());   // after the UiSystem
//
// Objects (found by name while shown): "RewardedPanel" (the canvas), "RewardedClip", "RewardedTimer" with the
// text "RewardedCountdown", "RewardedProgress", "RewardedClose" (the button). Nothing on it is a word: the
// countdown is a number and the close button a cross, so the panel needs no localised text. While it is up the
// pointer is free (mouse look is given back when it closes) and the backdrop keeps every tap from the game.

#include <memory>

#include "core/component.h"
#include "core/ref.h"
#include "platform/ads.h"
#include "platform/ui.h"

namespace tb::ads {

class RewardedPanel : public Component {
    TB_COMPONENT(RewardedPanel)
public:
    /// Size of the clip picture in pixels; the panel scales it to the window.
    static constexpr int kClipWidth = 320, kClipHeight = 180;
    /// The panel's canvas draws above the HUD and every other panel.
    static constexpr int kSortOrder = 1000;

    /// Seconds (unscaled) the last picture stays up after the video was watched, before the panel closes itself;
    /// 0 or less waits for the close button.
    float closeWhenWatchedAfter = 2.0f;

    /// Follows `service` from now on; shows at once when a video is already on. Done by AttachRewardedPanel.
    void Bind(RewardedVideoService& service);
    bool shown() const;
    /// The picture the clip is drawn into (the sprite of "RewardedClip").
    const UiImage& clipImage() const { return *image_; }

protected:
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void RemapReferences(const CloneMap& m) override;

private:
    friend RewardedPanel* AttachRewardedPanel(Scene&, RewardedVideoService&);
    void Show();
    void Hide();
    void Refresh();

    RewardedVideoService* service_ = nullptr;
    // Shared so that a copy's sprite never points at a freed picture.
    std::shared_ptr<UiImage> image_ = std::make_shared<UiImage>();
    Ref<Image> clip_, progress_;
    Ref<Text> countdown_;
    float drawnAt_ = -1.0f;    // clip time of the picture in image_, -1 none
    float watchedFor_ = 0.0f;  // unscaled seconds since the video was watched
    bool relockPointer_ = false;  // the pointer was locked for mouse look when the panel opened
};

/// Builds the (hidden) panel in `scene` and binds it to `service`. The scene needs its UiSystem first; the
/// service must outlive the panel (systems outlive scene loads). Call again after each scene load.
RewardedPanel* AttachRewardedPanel(Scene& scene, RewardedVideoService& service);

}  // namespace tb::ads

#include "platform/ads/rewarded_panel.h"

#include <algorithm>
#include <string>

#include "core/time.h"
#include "platform/input.h"

namespace tb::ads {

void RewardedPanel::Bind(RewardedVideoService& service) {
    service_ = &service;
    // Weak: the service outlives scene loads, and a panel built for the next scene may have taken the events over
    // before this one is freed, so a destroyed panel neither answers nor clears them.
    service.SetOpenedListener([self = Ref<RewardedPanel>(this)] {
        if (RewardedPanel* p = self.get(); p && !p->destroyed()) p->Show();
    });
    service.SetClosedListener([self = Ref<RewardedPanel>(this)] {
        if (RewardedPanel* p = self.get(); p && !p->destroyed()) p->Hide();
    });
    Hide();
    if (service.state() != VideoState::Hidden) Show();  // a scene load while a video was up (a respawn's reward)
}

bool RewardedPanel::shown() const { return gameObject().activeSelf(); }

void RewardedPanel::Show() {
    drawnAt_ = -1.0f;
    watchedFor_ = 0.0f;
    // A pointer locked for mouse look could not reach the close button.
    if (!shown()) {
        relockPointer_ = Input::pointerLocked();
        Input::SetPointerLock(false);
    }
    gameObject().SetActive(true);
    Refresh();  // the first picture drawn is the clip's start, not the previous video's end
}

void RewardedPanel::Hide() {
    if (shown() && relockPointer_) Input::SetPointerLock(true);
    relockPointer_ = false;
    gameObject().SetActive(false);
}

void RewardedPanel::Update() {
    if (!service_) return;
    if (service_->state() == VideoState::Hidden) {
        Hide();
        return;
    }
    Refresh();
    if (service_->state() == VideoState::Watched && closeWhenWatchedAfter > 0.0f && !service_->isPaused()) {
        watchedFor_ += Time::unscaledDeltaTime;
        if (watchedFor_ >= closeWhenWatchedAfter) service_->Close();  // raises the closed event: Hide
    }
}

void RewardedPanel::LateUpdate() {
    // Whatever locked the pointer during the video (a click on the backdrop taken for mouse look, an older panel
    // handing back) gets its lock when the panel closes.
    if (Input::pointerLocked()) {
        relockPointer_ = true;
        Input::SetPointerLock(false);
    }
}

void RewardedPanel::Refresh() {
    if (!service_) return;
    const float t = service_->elapsed();
    if (t != drawnAt_) {
        RenderClipFrame(t, service_->duration(), kClipWidth, kClipHeight, image_->rgba);
        image_->width = kClipWidth;
        image_->height = kClipHeight;
        image_->dirtyY = image_->dirtyH = 0;  // every row
        ++image_->version;
        drawnAt_ = t;
    }
    const bool watched = service_->state() == VideoState::Watched;
    if (Text* c = countdown_.get()) c->text = watched ? "\u2713" : std::to_string(service_->countdownSeconds());
    if (Image* p = progress_.get())
        p->fillAmount = service_->duration() > 0.0f ? std::clamp(t / service_->duration(), 0.0f, 1.0f) : 1.0f;
}

void RewardedPanel::OnDestroy() {
    // Mouse look is given back; a panel that takes the video over frees the pointer again.
    if (shown() && relockPointer_) Input::SetPointerLock(true);
    relockPointer_ = false;
    service_ = nullptr;
}

void RewardedPanel::RemapReferences(const CloneMap& m) {
    m.Remap(clip_);
    m.Remap(progress_);
    m.Remap(countdown_);
    service_ = nullptr;  // a copy follows nothing until bound
}

RewardedPanel* AttachRewardedPanel(Scene& scene, RewardedVideoService& service) {
    UiSystem* ui = scene.GetSystem<UiSystem>();
    const Sprite disc = ui ? ui->CircleSprite() : Sprite{};

    GameObject* canvas = ui::CreateCanvas(scene, "RewardedPanel", RewardedPanel::kSortOrder);
    auto* panel = canvas->AddComponent<RewardedPanel>();

    // The backdrop catches every pointer event: nothing of the game is pressed through the video.
    Image* backdrop = ui::CreateImage(canvas, "RewardedBackdrop", Color{0, 0, 0, 1});
    ui::Rect(backdrop->gameObject()).Stretch();

    UiImage& img = *panel->image_;
    img.id = ui ? ui->ImageId("RewardedPanel.clip") : 3;
    Sprite clipSprite;
    clipSprite.image = &img;
    clipSprite.uvMin = {0, 1};  // the picture's rows run from the top
    clipSprite.uvMax = {1, 0};
    clipSprite.size = {float(RewardedPanel::kClipWidth), float(RewardedPanel::kClipHeight)};
    Image* clip = ui::CreateImage(canvas, "RewardedClip", Color::White(), clipSprite);
    ui::Rect(clip->gameObject()).Stretch();
    clip->preserveAspect = true;  // letterboxed on windows that are not 16:9

    Image* timer = ui::CreateImage(canvas, "RewardedTimer", Color{0.02f, 0.05f, 0.08f, 0.65f}, disc);
    ui::Rect(timer->gameObject()).Place({0, 1}, {28, -28}, {72, 72});
    timer->raycastTarget = false;
    Text* countdown = ui::CreateText(&timer->gameObject(), "RewardedCountdown", "", 38, Color::White());
    ui::Rect(countdown->gameObject()).Stretch();
    countdown->bold = true;
    countdown->wrap = false;

    Image* track = ui::CreateImage(canvas, "RewardedTrack", Color{0, 0, 0, 0.45f});
    RectTransform& tr = ui::Rect(track->gameObject());
    tr.SetAnchors({0, 0}, {1, 0});
    tr.SetPivot({0.5f, 0});
    tr.SetSizeDelta({0, 8});
    tr.SetAnchoredPosition({0, 0});
    track->raycastTarget = false;
    Image* progress = ui::CreateImage(&track->gameObject(), "RewardedProgress", Color{1.0f, 0.78f, 0.25f, 1});
    ui::Rect(progress->gameObject()).Stretch();
    progress->type = Image::Type::Filled;
    progress->fillMethod = Image::FillMethod::Horizontal;
    progress->raycastTarget = false;

    Button* close = ui::CreateButton(canvas, "RewardedClose", "\u00d7", disc, Color::White());
    ui::Rect(close->gameObject()).Place({1, 1}, {-28, -28}, {72, 72});
    if (Text* cross = close->GetComponentInChildren<Text>()) {
        ui::Rect(cross->gameObject()).Stretch();
        cross->fontSize = 56;
        cross->bold = true;
        cross->wrap = false;
    }
    close->onClick.AddListener([self = Ref<RewardedPanel>(panel)] {
        if (RewardedPanel* p = self.get(); p && p->service_) p->service_->Close();
    });

    panel->clip_ = clip;
    panel->progress_ = progress;
    panel->countdown_ = countdown;
    panel->Bind(service);
    return panel;
}

}  // namespace tb::ads

/*
 * Moves the rain after the player and changes the scene's look while it rains. RainFollow measures
 * its offset once, then closes part of the gap each frame; RainWeather saves the render settings,
 * scales them and later writes the saved values back.
 */
#include "sky/rain_follow.h"

#include "core/game_object.h"
#include "core/scene.h"
#include "core/time.h"
#include "platform/render.h"
#include "sky/sky_manager.h"

namespace tb {

void RainFollow::Start() {
    if (!player) player = scene().FindWithTag("Player");
    if (GameObject* p = player.get()) offset = transform().position() - p->transform().position();
}

void RainFollow::LateUpdate() {
    GameObject* p = player.get();
    if (!p) return;
    Vec3 target = p->transform().position() + offset;
    // A frame of 0.02 s covers 1% of the remaining gap, so the rain lags behind a moving player.
    transform().SetPosition(math::Lerp(transform().position(), target, Time::deltaTime * 0.5f));
}

void RainWeather::OnEnable() {
    // A second pass would save already scaled values as the originals.
    if (applied_) return;
    fogBefore_ = RenderSettings::fogDensity;
    ambientBefore_ = RenderSettings::ambientIntensity;
    RenderSettings::fogDensity *= fogFactor;
    if (SkyManager* m = sky.get()) {
        exposureBefore_ = m->Exposure;
        m->Exposure *= exposureFactor;
    }
    RenderSettings::ambientIntensity *= ambientFactor;
    applied_ = true;
}

void RainWeather::OnDisable() {
    if (!applied_) return;
    RenderSettings::fogDensity = fogBefore_;
    RenderSettings::ambientIntensity = ambientBefore_;
    if (SkyManager* m = sky.get()) m->Exposure = exposureBefore_;
    applied_ = false;
}

}  // namespace tb

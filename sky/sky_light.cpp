/*
 * Turns the SkyManager's clock and exposure into sun, moon and ambient light. Awake starts a
 * routine that updates the lights once, then again after each frame until the clock is stopped.
 * Gradients give the base colours for the hour, and colorOffset shifts the ambient ones to match
 * the scattering settings.
 */
#include "sky/sky_light.h"

#include <algorithm>
#include <cmath>

#include "core/game_object.h"
#include "platform/render.h"
#include "sky/sky_manager.h"

namespace tb {

// Key times are fractions of a day: 0.25 is 6:00 and 0.75 is 18:00. The keys mirror each other
// around noon, and the night colours hold outside the first and last key.
SkyAmbient::SkyAmbient()
    : SkyColor(ColorGradient::FromBytes({{0.225f, 28, 32, 40}, {0.25f, 55, 65, 63}, {0.28f, 148, 179, 219},
                                         {0.72f, 148, 179, 219}, {0.75f, 55, 65, 63}, {0.775f, 28, 32, 40}})),
      EquatorColor(ColorGradient::FromBytes({{0.225f, 20, 25, 36}, {0.25f, 80, 70, 50}, {0.28f, 102, 138, 168},
                                             {0.72f, 102, 138, 168}, {0.75f, 80, 70, 50}, {0.775f, 20, 25, 36}})),
      GroundColor(ColorGradient::FromBytes(
          {{0.24f, 20, 20, 20}, {0.27f, 51, 51, 51}, {0.73f, 51, 51, 51}, {0.76f, 20, 20, 20}})) {}

SkyLight::SkyLight()
    : LightColor(ColorGradient::FromBytes({{0.23f, 55, 66, 77}, {0.26f, 245, 173, 84}, {0.32f, 249, 208, 144},
                                           {0.50f, 252, 222, 186}, {0.68f, 249, 208, 144}, {0.74f, 245, 173, 84},
                                           {0.77f, 55, 66, 77}})) {}

// Looks only once, even when nothing is found, so the SkyManager must be on the object before the
// first call.
SkyManager* SkyLight::SM() const {
    if (!smLooked_) {
        sm_ = GetComponent<SkyManager>();
        smLooked_ = true;
    }
    return sm_.get();
}

float SkyLight::currentTime() const { return SM() ? SM()->Timeline / 24.0f : 1.0f; }
float SkyLight::dayTime() const { return SM() ? SM()->DayTime() : 1.0f; }
float SkyLight::nightTime() const { return SM() ? 1.0f - SM()->DayTime() : 0.0f; }
float SkyLight::sunsetTime() const { return SM() ? SM()->SunsetTime() : 1.0f; }
float SkyLight::exposure() const { return SM() ? SM()->Exposure : 1.0f; }
float SkyLight::rayleighSlider() const { return SM() ? SM()->RayleighScattering : 1.0f; }

Light* SkyLight::sun_Light() const {
    GameObject* o = SM() ? SM()->m_sunLight.get() : nullptr;
    if (!o) return nullptr;
    // The cached Light is dropped when the manager points to another sun object.
    if (!sunCache_ || &sunCache_->gameObject() != o) sunCache_ = o->GetComponent<Light>();
    return sunCache_.get();
}

GameObject* SkyLight::moonLightObj() const { return SM() ? SM()->m_moonLight.get() : nullptr; }

Light* SkyLight::moon_Light() const {
    GameObject* o = moonLightObj();
    if (!o) return nullptr;
    if (!moonCache_ || &moonCache_->gameObject() != o) moonCache_ = o->GetComponent<Light>();
    return moonCache_.get();
}

Color SkyLight::CurrentSkyColor() const { return colorOffset(Ambient.SkyColor.Evaluate(currentTime()), 0.15f, 0.7f, false); }
Color SkyLight::CurrentEquatorColor() const {
    return colorOffset(Ambient.EquatorColor.Evaluate(currentTime()), 0.15f, 0.9f, false);
}
Color SkyLight::CurrentGroundColor() const {
    return colorOffset(Ambient.GroundColor.Evaluate(currentTime()), 0.25f, 0.85f, true);
}

namespace {
Color Scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
}  // namespace

void SkyLight::SunAndMoonLightUpdate() {
    float t = currentTime();
    if (Light* sun = sun_Light()) {
        sun->intensity = exposure() * SunIntensity * dayTime();
        // dayTime scales both intensity and colour: at 0.5 each is halved.
        sun->color = Scaled(CurrentLightColor(), dayTime());
        // The sun is on from 0.24 to 0.76 and the moon up to 0.26 and from 0.74, so both shine for
        // about half an hour around 6:00 and 18:00.
        sun->SetEnabled(t >= 0.24f && t <= 0.76f);
    }
    if (moonLightObj()) {
        Light* moon = moon_Light();
        if (!moon) return;
        moon->intensity = exposure() * MoonIntensity * nightTime();
        moon->color = Scaled(CurrentLightColor(), nightTime());
        moon->SetEnabled(EnableMoonLighting && (t <= 0.26f || t >= 0.74f));
        // With moon lighting on, the sun may go out at night; otherwise control falls through to
        // the call that keeps it on.
        if (EnableMoonLighting) return;
    }
    forceSunEnableAtNight();
}

// Also runs by day when there is no moon or its lighting is off. The floors then leave stronger
// daytime values alone.
void SkyLight::forceSunEnableAtNight() {
    Light* sun = sun_Light();
    if (!sun) return;
    sun->SetEnabled(true);
    sun->intensity = std::max(sun->intensity, 0.001f);
    sun->color.a = std::max(sun->color.a, 0.01f);
}

void SkyLight::AmbientGradientUpdate() {
    RenderSettings::ambientSkyColor = CurrentSkyColor();
    RenderSettings::ambientEquatorColor = CurrentEquatorColor();
    RenderSettings::ambientGroundColor = CurrentGroundColor();
}

// Each channel's scattering is divided by its value at the default wavelengths, so default
// settings give v = 0.5 and leave the colour unshifted. Other values move the channel by up to
// offsetRange either way as v goes from 0 to 1.
Color SkyLight::colorOffset(Color c, float offsetRange, float rayleighOffsetRange, bool IsGround) const {
    Vec3 b = SM() ? SM()->BetaR() * 1000.0f : Vec3{5.81f, 13.57f, 33.13f};
    Vec3 v{b.x / 5.81f * 0.5f, b.y / 13.57f * 0.5f, b.z / 33.13f * 0.5f};
    // sunsetTime is 1 under a high sun and falls to 0 as it sinks, which mirrors the shift: 0.7
    // becomes 0.3. The ground keeps its direction.
    if (!IsGround) v = math::Lerp(glm::abs(Vec3{1.0f} - v), v, sunsetTime());
    // At night v returns to 0.5, so the tint disappears.
    v = math::Lerp(Vec3{0.5f}, v, dayTime());
    Vec3 s{math::Lerp(c.r - offsetRange, c.r + offsetRange, v.x), math::Lerp(c.g - offsetRange, c.g + offsetRange, v.y),
           math::Lerp(c.b - offsetRange, c.b + offsetRange, v.z)};
    Vec3 boosted = s / b * 4.0f;
    float slider = rayleighSlider();
    // Below 1 the slider fades the colour to black. Above 1 it blends towards the boosted colour,
    // in which blue is cut most: a slider of 2 with a range of 0.7 goes 17.5% of the way.
    Vec3 r = slider < 1.0f ? math::Lerp(Vec3{0.0f}, s, slider)
                           : math::Lerp(s, boosted, std::max(0.0f, slider - 1.0f) * 0.25f * rayleighOffsetRange);
    return Scaled(Color{r.x, r.y, r.z, 1.0f}, exposure());
}

// The first pass runs before any wait. Once SkyUpdate is found false the loop ends, and only Awake
// starts it.
Routine SkyLight::InitUpdate() {
    for (;;) {
        if (RenderSettings::ambientMode == AmbientMode::Trilight) AmbientGradientUpdate();
        SunAndMoonLightUpdate();
        co_await WaitForEndOfFrame();
        // Fetched again after the wait, because the reference may have emptied in the meantime.
        SkyManager* sm = SM();
        if (!sm || !sm->SkyUpdate) co_return;
    }
}

void SkyLight::Awake() {
    if (SM()) StartRoutine(InitUpdate());
}

}  // namespace tb

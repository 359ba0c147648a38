/*
 * Runs the game clock and derives the sky from it. Each Update wraps the hour, turns the sun and
 * moon, writes the material and only then advances the time, so the material shows the hour
 * reached in the previous frame. The sun's direction feeds the day and sunset factors, which scale
 * most of the shading values. Rain runs as a separate routine, and the clock is stored on quit and
 * pause if the player's state allows.
 */
#include "sky/sky_manager.h"

#include <algorithm>
#include <cmath>

#include "core/game_object.h"
#include "core/prefs_store.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "player/player_stats.h"

namespace tb {

SkyManager::SkyManager()
    : NightZenithColor(ColorGradient::FromBytes(
          {{0.225f, 50, 71, 99}, {0.25f, 74, 107, 148}, {0.75f, 74, 107, 148}, {0.775f, 50, 71, 99}})) {}

// Forward is the way the light travels, hence the minus sign. The fallback is a fixed unit vector
// with the sun well above the horizon.
Vec3 SkyManager::SunDir() const {
    if (GameObject* sun = m_sunLight.get()) return -sun->transform().forward();
    return {0.321f, 0.766f, -0.557f};
}

// Rises with the sun's height: about 0 at y = -0.1975, 0.739 on the horizon and 2 overhead.
// DayTime clamps this to 0..1, so full day is reached a little above the horizon.
float SkyManager::uMuS() const { return std::atan(std::max(SunDir().y, -0.1975f) * 5.35f) / 1.1f + 0.739f; }

float SkyManager::SunsetTime() const {
    // The fourth power of the scattering strength divides the result: at 1 the value grows from 0
    // when uMuS passes 1, while stronger scattering delays it.
    float r2 = RayleighScattering * RayleighScattering;
    // A zero strength would divide by zero; the sky is then fully "sunset" anyway.
    return math::Clamp01((uMuS() - 1.0f) * 1.5f / std::max(r2 * r2, 1e-12f));
}

Vec3 SkyManager::variableRangeWavelengths() const {
    float tint[3] = {SkyTint.r, SkyTint.g, SkyTint.b};
    Vec3 out;
    // A tint of 0.5 leaves the wavelength as it is, 0 adds 150 nm and 1 takes 150 nm off.
    for (int i = 0; i < 3; ++i) out[i] = math::Lerp(Wavelengths[i] + 150.0f, Wavelengths[i] - 150.0f, tint[i]);
    return out;
}

// Scattering falls with the fourth power of the wavelength: 680 nm gives about 0.0058 and 440 nm
// about 0.0331, 5.7 times as much.
Vec3 SkyManager::BetaR() const {
    Vec3 w = variableRangeWavelengths();
    Vec3 out;
    for (int i = 0; i < 3; ++i) {
        double m = w[i] * 1e-9;
        out[i] = static_cast<float>(1000.0 * 0.0005455624 / (7.635e25 * m * m * m * m * 5.755));
    }
    return out;
}

Vec3 SkyManager::betaR_RayleighOffset() const { return BetaR() * std::max(0.001f, RayleighScattering); }

Vec3 SkyManager::mieConst() const {
    Vec3 b = BetaR();
    // Red is the reference at 1; the default wavelengths give green about 0.43 and blue about
    // 0.18.
    return Vec3{1.0f, b.x / b.y, b.x / b.z} * BetaM.x * MieScattering;
}

Vec3 SkyManager::miePhase_g() const {
    float g = SunAnisotropyFactor;
    float k = (LinearSpace && Tonemapping) ? 2.0f : 1.0f;
    // With g = 0.76 and k = 1 this is about (0.164, 1.578, 1.52). Only the first term is doubled
    // for linear space with tonemapping.
    return {(1.0f - g * g) / (2.0f + g * g) * k, 1.0f + g * g, 2.0f * g};
}

Vec3 SkyManager::skyMultiplier() const {
    float day = DayTime();
    // Packs the sunset factor, day strength and night strength. At full day with default settings
    // the last two are 4 and 0.
    return {SunsetTime(), Exposure * 4.0f * day * std::sqrt(std::max(RayleighScattering, 0.0f)), 1.0f - day};
}

Vec3 SkyManager::bottomTint() const {
    float c = LinearSpace ? 0.01f : 0.02f;
    return betaR_RayleighOffset() / (c * Vec3{m_GroundColor.r, m_GroundColor.g, m_GroundColor.b});
}

namespace {
Color Scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
}  // namespace

Color SkyManager::getNightHorizonColor() const { return Scaled(NightHorizonColor, 1.0f - DayTime()); }

Color SkyManager::getNightZenithColor() const { return Scaled(NightZenithColor.Evaluate(Timeline / 24.0f), 0.01f); }

float SkyManager::moonCoronaFactor() const {
    float night = 1.0f - DayTime();
    // In Rotation mode the sun's forward.y is positive while the sun is below the horizon, so the
    // glow strengthens as the sun sinks and the opposite moon climbs.
    if (NightSky == NightModes::Rotation)
        if (GameObject* sun = m_sunLight.get()) return sun->transform().forward().y * night;
    return night;
}

Vec4 SkyManager::getMoonInnerCorona() const {
    float f = moonCoronaFactor();
    const Color& c = MoonInnerCorona;
    // A smaller alpha gives a larger w: 0.5 gives 800, 1 gives 400.
    return {c.r * f, c.g * f, c.b * f, 400.0f / c.a};
}

Vec4 SkyManager::getMoonOuterCorona() const {
    float f = moonCoronaFactor();
    float k = !LinearSpace ? 8.0f : (Tonemapping ? 16.0f : 12.0f);
    const Color& c = MoonOuterCorona;
    return {c.r * 0.25f * f, c.g * 0.25f * f, c.b * 0.25f * f, k / c.a};
}

Vec2 SkyManager::ColorCorrection() const {
    if (!LinearSpace) return {1.0f, 1.0f};
    return Tonemapping ? Vec2{0.38317f, 1.413f} : Vec2{1.0f, 2.0f};
}

Mat4 SkyManager::getMoonMatrix() {
    if (GameObject* moon = m_moonLight.get()) {
        moon_wtl = moon->transform().worldToLocalMatrix();
        moon_wtl[2] *= Vec4(1.0f, 1.0f, 1.0f, -1.0f);
    } else {
        moon_wtl = glm::mat4_cast(Quat(0.3826835f, -0.9238795f, 8.817204e-8f, 8.817204e-8f));
    }
    return moon_wtl;
}

// Switching off only clears the flag; the current skybox stays in the render settings.
void SkyManager::SetAutoApplySkybox(bool on) {
    if (on && SkyboxMaterial && RenderSettings::skybox != SkyboxMaterial) RenderSettings::skybox = SkyboxMaterial;
    _AutoApplySkybox = on;
}

void SkyManager::detectColorSpace() {
    LinearSpace = false;
    if (SkyboxMaterial) InitMaterial(*SkyboxMaterial);
}

void SkyManager::InitSun() {
    euler.y = Longitude;
    // Pitch is -90 at hour 0, 0 at 6, 90 at noon and 180 at 18.
    euler.x = Timeline * 360.0f / 24.0f - 90.0f;
    if (GameObject* sun = m_sunLight.get()) sun->transform().SetLocalRotation(math::Euler(euler.x, euler.y, euler.z));
}

void SkyManager::InitMoon() {
    if (NightSky != NightModes::Rotation) return;
    GameObject* moon = m_moonLight.get();
    GameObject* sun = m_sunLight.get();
    if (!moon || !sun) return;
    // The moon's forward is the reverse of the sun's, so InitSun has to run first.
    Vec3 fwd = -sun->transform().forward();
    // Straight up or down has no use for "up" as a reference.
    Vec3 up = std::abs(fwd.y) > 0.999f ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{0.0f, 1.0f, 0.0f};
    moon->transform().SetRotation(math::LookRotation(fwd, up));
}

// Reads the sun and moon transforms, so call it after InitSun and InitMoon or the material shows
// the earlier hour.
void SkyManager::InitMaterial(Material& m) {
    m.SetVector("_SunDir", Vec4(SunDir(), 0.0f));
    m.SetMatrix("_Moon_wtl", getMoonMatrix());
    m.SetVector("_betaR", Vec4(betaR_RayleighOffset(), 0.0f));
    m.SetVector("_betaM", Vec4(BetaM, 0.0f));
    m.SetVector("_SkyMultiplier", Vec4(skyMultiplier(), 0.0f));
    m.SetFloat("_SunSize", 32.0f / SunSize);
    m.SetVector("_mieConst", Vec4(mieConst(), 0.0f));
    m.SetVector("_miePhase_g", Vec4(miePhase_g(), 0.0f));
    m.SetVector("_GroundColor", Vec4(bottomTint(), 0.0f));
    Color h = getNightHorizonColor(), z = getNightZenithColor();
    m.SetVector("_NightHorizonColor", {h.r, h.g, h.b, h.a});
    m.SetVector("_NightZenithColor", {z.r, z.g, z.b, z.a});
    m.SetVector("_MoonInnerCorona", getMoonInnerCorona());
    m.SetVector("_MoonOuterCorona", getMoonOuterCorona());
    m.SetFloat("_MoonSize", MoonSize);
    Vec2 cc = ColorCorrection();
    m.SetVector("_colorCorrection", {cc.x, cc.y, 0.0f, 0.0f});
    // The two HDR keywords are set as opposites, so one of them is on at a time.
    m.SetKeyword("SKY_HDR_ON", Tonemapping);
    m.SetKeyword("SKY_HDR_OFF", !Tonemapping);
    m.SetKeyword("NIGHTSKY_OFF", NightSky == NightModes::Off);
    GameObject* sun = m_sunLight.get();
    m.SetMatrix("rotationMatrix",
                NightSky == NightModes::Rotation && sun ? sun->transform().worldToLocalMatrix() : Mat4(1.0f));
    m.SetFloat("_OuterSpaceIntensity", OuterSpaceIntensity);
}

void SkyManager::StartRain() { StartRoutine(Rain()); }

Routine SkyManager::Rain() {
    // The upper bound is excluded, so a spell lasts 1.5 to 3.99 game hours. At 0.05 hours per
    // second a step takes 0.2 s, and the shortest spell 30 s.
    rainTime = Random::Range(150, 400);
    rainEnd = 0;
    // Set before the first wait, so the midnight roll in Update can't start a second spell over
    // this one.
    isRain = true;
    if (GameObject* s = skyStorm.get()) s->SetActive(true);
    if (GameObject* m = m_moonLight.get()) m->SetActive(false);
    while (rainEnd < rainTime) {
        // Each step is 0.01 game hours at the speed the step began with; a stopped clock stalls the spell.
        co_await WaitForSeconds(0.01f / std::max(daySpeed, 1e-6f));
        ++rainEnd;
        if (AudioSource* a = rainAudio.get()) {
            // The last 20 steps take off 0.05 each, enough to go from full volume to silence.
            // Earlier steps raise the volume at the same rate until it reaches 1.
            if (rainEnd > rainTime - 20)
                a->SetVolume(math::Clamp01(a->volume() - 0.05f));
            else if (a->volume() < 1.0f)
                a->SetVolume(math::Clamp01(a->volume() + 0.05f));
        }
    }
    isRain = false;
    if (GameObject* m = m_moonLight.get()) m->SetActive(true);
    if (GameObject* s = skyStorm.get()) s->SetActive(false);
}

void SkyManager::Awake() {
    if (isMenu) return;
    FindPlayerStats();
    if (GameObject* s = skyStorm.get(); s && s->childCount() > 0) rainAudio = s->GetChild(0)->GetComponent<AudioSource>();
}

void SkyManager::OnEnable() {
    if (!m_sunLight) m_sunLight = scene().Find("Directional Light");
    if (SkyboxMaterial) InitMaterial(*SkyboxMaterial);
}

void SkyManager::FindPlayerStats() {
    if (playerStats || isMenu) return;
    if (GameObject* p = scene().FindWithTag("Player")) playerStats = p->GetComponent<PlayerStats>();
}

void SkyManager::Start() {
    // The sky is built before the player, so the vitals may not have existed when it woke.
    FindPlayerStats();
    // A stored hour replaces the one set on the component; a first launch starts at 11.
    if (PrefsStore::HasKey("Timeline")) {
        Timeline = PrefsStore::GetFloat("Timeline");
    } else {
        Timeline = 11.0f;
        PrefsStore::SetFloat("Timeline", 11.0f);
    }
    if (!isMenu) {
        float stored = PrefsStore::GetFloat("Playtime");
        if (stored > 0.0f) {
            playtime = stored;
        } else {
            playtime = 0.0f;
            PrefsStore::SetFloat("Playtime", 0.0f);
        }
    }
    InitSun();
    InitMoon();
    if (SkyboxMaterial) InitMaterial(*SkyboxMaterial);
    // The flag is already true by default, but the skybox is assigned only through this call.
    SetAutoApplySkybox(_AutoApplySkybox);
}

void SkyManager::Update() {
    if (!SkyUpdate) return;
    if (Timeline >= 24.0f) {
        // The excess is dropped rather than carried over: 24.003 becomes 0.
        Timeline = 0.0f;
        // The range yields 0, 1 or 2, so rain starts one time in three.
        if (Random::Range(0, 3) == 2 && !isRain && !isMenu) StartRain();
    }
    // Reached when the clock runs backwards with a negative daySpeed.
    if (Timeline < 0.0f) Timeline = 24.0f;
    // Without a material the time still advances, but the sun and moon are not turned.
    if (SkyboxMaterial) {
        InitSun();
        InitMoon();
        InitMaterial(*SkyboxMaterial);
    }
    float speed = daySpeed;
    // At the default speed a game day takes 480 real seconds. playtime gets the same step but is
    // never wrapped.
    Timeline += Time::deltaTime * speed;
    playtime += Time::deltaTime * speed;
}

bool SkyManager::MayStore(bool evenIfDead) {
    // Retries the lookup, as the stats may still be unset here.
    FindPlayerStats();
    return PlayerStats::MayStore(playerStats.get(), evenIfDead);
}

void SkyManager::StoreClock() {
    PrefsStore::SetFloat("Timeline", Timeline);
    PrefsStore::SetFloat("Playtime", playtime);
}

void SkyManager::OnApplicationQuit() {
    // Quitting stores the clock even after the player's death; pausing and destruction do not.
    if (!isMenu && MayStore(true)) StoreClock();
}

void SkyManager::OnApplicationPause(bool paused) {
    if (paused && !isMenu && MayStore(false)) StoreClock();
}

void SkyManager::OnDestroy() {
    // Writes Playtime alone and leaves the stored Timeline untouched. The IsOpen test skips the
    // write when the store is already closed.
    if (!isMenu && MayStore(false) && PrefsStore::IsOpen()) PrefsStore::SetFloat("Playtime", playtime);
}

void SkyManager::RemapReferences(const CloneMap& map) {
    map.Remap(m_sunLight);
    map.Remap(m_moonLight);
    map.Remap(skyStorm);
    map.Remap(rainAudio);
}

}  // namespace tb

/*
 * Builds the sky's objects and components from the settings: rain first, then the manager, the
 * lighting, the clouds and the sleep view. The order matters, because later components look up
 * earlier ones on "Sky" and the manager takes its rain sound from the finished "Rain" object.
 * Without "Sky" nothing is created.
 */
#include "sky/sky_assembly.h"

#include <cstdio>
#include <string_view>

#include "core/scene.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/render.h"
#include "sky/distance_cloud.h"
#include "sky/rain_follow.h"
#include "sky/sky_light.h"
#include "sky/sky_manager.h"
#include "sky/sky_settings.h"
#include "sky/sleeping.h"

namespace tb {

void BuildSky(Scene& scene) { BuildSky(scene, SkySettings::Load(files::AssetPath("sky/sky.json"))); }

void BuildSky(Scene& scene, SkySettings settings) {

    GameObject* skyObj = scene.Find("Sky");
    if (!skyObj) {
        std::fprintf(stderr, "sky: no object \"Sky\" in the scene; the sky is not built\n");
        return;
    }
    GameObject* sun = scene.Find("Directional Light");
    GameObject* moon = scene.Find("Moon Light");
    GameObject* player = scene.FindWithTag("Player");

    // A skybox already in the render settings is reused; a new material is made only when there is
    // none.
    std::shared_ptr<Material> skyMaterial = RenderSettings::skybox;
    if (!skyMaterial) {
        skyMaterial = std::make_shared<Material>(shaders::kSky);
        skyMaterial->name = "Sky";
    }
    auto cloudMaterial = std::make_shared<Material>(shaders::kCloud);
    cloudMaterial->name = "DistanceClouds";
    cloudMaterial->renderQueue = kRenderQueueTransparent;
    cloudMaterial->doubleSided = true;

    // Rain: dry at every launch, so built inactive; the sky manager switches it on for a spell.
    GameObject* rain = scene.CreateObject("Rain", nullptr, false);
    // RainFollow::Start derives its offset from the two positions, so rainHeight takes effect only
    // through this placement.
    if (player) rain->transform().SetPosition(player->transform().position() + Vec3{0.0f, settings.rainHeight, 0.0f});
    rain->AddConfigured<RainFollow>([&](RainFollow& f) { f.player = player; });
    // Must stay the first child of "Rain": SkyManager::Awake reads its AudioSource from child 0.
    GameObject* rainSound = scene.CreateObject("RainSound", rain);
    AudioClip clip;
    if (auto* audio = scene.GetSystem<AudioSystem>()) clip = audio->Clip(settings.rainClip);
    rainSound->AddConfigured<AudioSource>([&](AudioSource& a) {
        a.SetClip(clip);
        a.SetLoop(true);
        a.SetSpatial(false);
        a.SetVolume(settings.rainVolume);
        a.playOnAwake = true;
    });

    // Comes after "RainSound" exists, since Awake looks for it. ApplyTo runs first, so the
    // references assigned below it win.
    skyObj->AddConfigured<SkyManager>([&](SkyManager& m) {
        settings.ApplyTo(m);
        m.m_sunLight = sun;
        m.m_moonLight = moon;
        m.skyStorm = rain;
        m.SkyboxMaterial = skyMaterial;
    });
    // Added only now because it needs the SkyManager created just above.
    rain->AddConfigured<RainWeather>([&](RainWeather& w) {
        w.sky = skyObj->GetComponent<SkyManager>();
        w.exposureFactor = settings.rainExposureFactor;
        w.fogFactor = settings.rainFogFactor;
        w.ambientFactor = settings.rainAmbientFactor;
    });
    // SkyLight writes its three ambient colours only in Trilight mode.
    RenderSettings::ambientMode = settings.gradientAmbient ? AmbientMode::Trilight : AmbientMode::Flat;
    // Needs the SkyManager in place: SkyLight looks for it once, keeps even a failed result, and
    // starts its routine only when it found one.
    skyObj->AddConfigured<SkyLight>([&](SkyLight& l) { settings.ApplyTo(l); });
    skyObj->AddConfigured<DistanceCloud>([&](DistanceCloud& c) {
        c.CloudMaterial = cloudMaterial;
        c.cloudLayer = settings.cloudLayer;
    });

    // Lying in bed, looking up. Until the bed exists its button is Sleeping.Sleep() on "Sleeping".
    GameObject* sleepCam = scene.CreateObject("Sleep Camera", player, false);
    // The offset and pitch are local, so the view moves and turns with the player.
    sleepCam->transform().SetLocalPosition(settings.sleepCameraOffset);
    sleepCam->transform().SetLocalRotation(math::Euler(settings.sleepCameraPitch, 0.0f, 0.0f));
    sleepCam->AddConfigured<Camera>([](Camera& c) {
        c.fieldOfView = 65.0f;
        c.farClipPlane = 650.0f;
        c.depth = 1.0f;
    });
    scene.CreateObject("Sleeping")->AddConfigured<Sleeping>([&](Sleeping& s) { s.sleepCamera = sleepCam; });
}

}  // namespace tb

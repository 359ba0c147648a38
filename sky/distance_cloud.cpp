/*
 * Draws a flattened copy of the hemisphere mesh as a cloud layer and tints its material from the
 * sky's colours. The dome exists between OnEnable and OnDisable. Update recolours it only while
 * the SkyManager's clock runs but draws it either way, so a stopped clock keeps the last tint.
 */
#include "sky/distance_cloud.h"

#include <algorithm>
#include <cmath>

#include "core/game_object.h"
#include "platform/render.h"
#include "sky/sky_light.h"
#include "sky/sky_manager.h"

namespace tb {

Color GammaToLinear(Color c) {
    auto f = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return {f(c.r), f(c.g), f(c.b), c.a};
}

SkyManager* DistanceCloud::m_SM() const {
    // An empty reference is looked up again on each call, so the SkyManager may be added later
    // than this component.
    if (!sm_) sm_ = GetComponent<SkyManager>();
    return sm_.get();
}

SkyLight* DistanceCloud::m_SL() const {
    if (!sl_) sl_ = GetComponent<SkyLight>();
    return sl_.get();
}

void DistanceCloud::OnEnable() {
    if (skyDome) return;
    auto src = LoadMesh("Hemisphere_Mesh");
    if (!src) return;
    // The flattening and the huge bounds go into a private copy, leaving the mesh LoadMesh
    // returned unchanged.
    auto dome = std::make_shared<Mesh>(*src);
    for (auto& v : dome->vertices) v.y *= 0.85f;
    // Drawn around every camera at any distance: never culled.
    dome->bounds = {Vec3{0.0f}, Vec3{2e9f}};
    dome->neverSaved = true;
    dome->name = "skydomeMesh";
    skyDome = std::move(dome);
}

void DistanceCloud::OnDisable() { skyDome.reset(); }

void DistanceCloud::UpdateCloudColors() {
    SkyManager* sm = m_SM();
    SkyLight* sl = m_SL();
    if (!sm || !sl || !CloudMaterial) return;
    float p = sm->LinearSpace ? 1.5f : 1.0f;
    // Night has a floor: 0.25 in gamma space, 0.25^1.5 = 0.125 in linear. An Exposure of 0.25
    // halves the result, and a negative one counts as zero.
    float brightness = std::max(std::pow(NightBrightness, p), sm->DayTime()) * std::sqrt(std::max(sm->Exposure, 0.0f));
    Color sun = sl->CurrentLightColor(), sky = sl->CurrentSkyColor();
    if (sm->LinearSpace) {
        sun = GammaToLinear(sun);
        sky = GammaToLinear(sky);
    }
    auto scaled = [&](Color c) { return Color{c.r * brightness, c.g * brightness, c.b * brightness, c.a * brightness}; };
    CloudMaterial->SetColor("ShadeColorFromSun", scaled(sun));
    CloudMaterial->SetColor("ShadeColorFromSky", scaled(sky));
}

void DistanceCloud::Start() { UpdateCloudColors(); }

void DistanceCloud::Update() {
    if (SkyManager* sm = m_SM(); sm && sm->SkyUpdate) UpdateCloudColors();
    if (skyDome && CloudMaterial) Graphics::DrawMesh(scene(), skyDome, Mat4(1.0f), CloudMaterial, cloudLayer);
}

}  // namespace tb

/*
 * Gives a built scene a working sky, moving waves and a walking player by attaching components to
 * objects found by name or tag. The sky component turns the hour into a sun rotation, derives a
 * day factor from the sun's height, and feeds both into the sky material, the two lights and the
 * clouds, while the ambient colours come from key tables over the day. The wave component
 * recomputes the sea material from the level time, and the walker turns input into a yaw, a head
 * pitch and a position held inside a square. The scene's objects must exist before the components
 * are attached.
 */
#include "tools/stand_ins.h"

#include <cmath>

#include "core/game_object.h"
#include "core/scene.h"
#include "ocean/world.h"
#include "core/time.h"
#include "platform/input.h"

namespace tb {

namespace {

// A colour at a moment of the day, with t as a fraction of 24 hours: 0.25 is six in the morning.
struct Key3 {
    float t;
    float r, g, b;  // 0..255
};

// Linear between keys; the first key's colour before it, the last one's after it.
Color Gradient(std::initializer_list<Key3> keys, float t) {
    const Key3* k = keys.begin();
    size_t n = keys.size();
    auto c = [](const Key3& x) { return Color{x.r / 255.0f, x.g / 255.0f, x.b / 255.0f, 1.0f}; };
    // Keys must be non-empty and ascend in t. The division below cannot be by zero, because t is
    // already past the previous key and not past this one. For LightColorAt(0.29), halfway between
    // 0.26 and 0.32, red is 247 / 255.
    if (t <= k[0].t) return c(k[0]);
    for (size_t i = 1; i < n; ++i)
        if (t <= k[i].t) return math::Lerp(c(k[i - 1]), c(k[i]), (t - k[i - 1].t) / (k[i].t - k[i - 1].t));
    return c(k[n - 1]);
}

Color LightColorAt(float t) {
    // The keys mirror around noon (0.23 and 0.77, 0.26 and 0.74), so dusk repeats dawn backwards;
    // change them in pairs to keep that.
    return Gradient({{0.23f, 55, 66, 77}, {0.26f, 245, 173, 84}, {0.32f, 249, 208, 144}, {0.50f, 252, 222, 186},
                     {0.68f, 249, 208, 144}, {0.74f, 245, 173, 84}, {0.77f, 55, 66, 77}}, t);
}
Color SkyAmbientAt(float t) {
    return Gradient({{0.225f, 28, 32, 40}, {0.25f, 55, 65, 63}, {0.28f, 148, 179, 219}, {0.72f, 148, 179, 219},
                     {0.75f, 55, 65, 63}, {0.775f, 28, 32, 40}}, t);
}
Color EquatorAmbientAt(float t) {
    return Gradient({{0.225f, 20, 25, 36}, {0.25f, 80, 70, 50}, {0.28f, 102, 138, 168}, {0.72f, 102, 138, 168},
                     {0.75f, 80, 70, 50}, {0.775f, 20, 25, 36}}, t);
}
Color GroundAmbientAt(float t) {
    return Gradient({{0.24f, 20, 20, 20}, {0.27f, 51, 51, 51}, {0.73f, 51, 51, 51}, {0.76f, 20, 20, 20}}, t);
}
Color NightZenithAt(float t) {
    return Gradient({{0.225f, 50, 71, 99}, {0.25f, 74, 107, 148}, {0.75f, 74, 107, 148}, {0.775f, 50, 71, 99}}, t);
}

// Alpha is scaled together with the colour.
Color Scale(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
Vec4 V(Color c) { return {c.r, c.g, c.b, c.a}; }

std::shared_ptr<Mesh> CloudDome() {
    auto src = LoadMesh("Hemisphere_Mesh");
    if (!src) return nullptr;
    // Works on a copy, so the flattening below does not alter the loaded mesh.
    auto dome = std::make_shared<Mesh>(*src);
    for (auto& v : dome->vertices) v.y *= 0.85f;
    dome->bounds = {Vec3{0.0f}, Vec3{2e9f}};
    dome->neverSaved = true;
    dome->name = "skydomeMesh";
    return dome;
}

}  // namespace

void SkyAtHour::Apply() {
    // fmod keeps the sign of its input, so the second round brings negative hours into range: -1
    // becomes 23, and 25 becomes 1.
    float timeline = std::fmod(std::fmod(hour, 24.0f) + 24.0f, 24.0f);
    float t01 = timeline / 24.0f;
    GameObject* sunObj = sun.get();
    GameObject* moonObj = moon.get();
    // 15 degrees per hour, level at 6:00 and pointing straight down at 12:00. This must precede
    // the reading of sunDir, which comes from the new rotation.
    if (sunObj) sunObj->transform().SetLocalRotation(math::Euler(timeline * 360.0f / 24.0f - 90.0f, 0.0f, 0.0f));
    // Points towards the sun, opposite to the way the light shines. Without a sun object a fixed
    // direction is used.
    Vec3 sunDir = sunObj ? -sunObj->transform().forward() : Vec3{0.321f, 0.766f, -0.557f};

    // The floor of -0.1975 is where this curve reaches 0. With the sun on the horizon it gives
    // 0.739, and overhead about 2. So dayTime is full once sunDir.y passes about 0.055, and only
    // then does sunsetTime start to rise, reaching 1 near 0.305.
    float uMuS = std::atan(std::max(sunDir.y, -0.1975f) * 5.35f) / 1.1f + 0.739f;
    float dayTime = math::Clamp01(uMuS);
    float sunsetTime = math::Clamp01((uMuS - 1.0f) * 1.5f);

    // Default shading settings: wavelengths (680, 550, 440) nm, neutral tint, exposure and strengths 1.
    const Vec3 lambda{680.0f, 550.0f, 440.0f};
    Vec3 betaR;
    for (int i = 0; i < 3; ++i) {
        double w = lambda[i] * 1e-9;
        // Scattering falls with the fourth power of the wavelength, so blue (440) gets about 5.7
        // times the value of red (680).
        betaR[i] = static_cast<float>(1000.0 * 0.0005455624 / (7.635e25 * w * w * w * w * 5.755));
    }
    const float g = 0.76f, betaM = 0.0036f;
    Vec3 ground{0.369f, 0.349f, 0.341f};

    if (auto* m = skyMaterial.get()) {
        m->SetVector("_SunDir", Vec4(sunDir, 0.0f));
        Mat4 moonWtl(1.0f);
        if (moonObj) {
            moonWtl = moonObj->transform().worldToLocalMatrix();
            moonWtl[2] *= Vec4(1.0f, 1.0f, 1.0f, -1.0f);
        } else {
            moonWtl = glm::mat4_cast(Quat(0.3826835f, -0.9238795f, 8.817204e-8f, 8.817204e-8f));
        }
        m->SetMatrix("_Moon_wtl", moonWtl);
        m->SetVector("_betaR", Vec4(betaR, 0.0f));
        m->SetVector("_betaM", Vec4(betaM, betaM, betaM, 0.0f));
        m->SetVector("_SkyMultiplier", Vec4(sunsetTime, 4.0f * dayTime, 1.0f - dayTime, 0.0f));
        m->SetFloat("_SunSize", 32.0f);
        m->SetVector("_mieConst", Vec4(1.0f, betaR.x / betaR.y, betaR.x / betaR.z, 0.0f) * betaM);
        // The parts of the haze phase function that do not depend on the view direction, worked
        // out once here: about 0.164, 1.578 and 1.52 for g = 0.76.
        m->SetVector("_miePhase_g", Vec4((1.0f - g * g) / (2.0f + g * g), 1.0f + g * g, 2.0f * g, 0.0f));
        m->SetVector("_GroundColor", Vec4(betaR / (0.02f * ground), 0.0f));
        m->SetVector("_NightHorizonColor", V(Scale(Color{0.43f, 0.47f, 0.5f, 1.0f}, 1.0f - dayTime)));
        m->SetVector("_NightZenithColor", V(Scale(NightZenithAt(t01), 0.01f)));
        float f = 1.0f - dayTime;
        m->SetVector("_MoonInnerCorona", {1.0f * f, 1.0f * f, 1.0f * f, 400.0f / 0.5f});
        m->SetVector("_MoonOuterCorona", {0.25f * 0.25f * f, 0.39f * 0.25f * f, 0.5f * 0.25f * f, 8.0f / 0.5f});
        m->SetFloat("_MoonSize", 0.15f);
        m->SetVector("_colorCorrection", {1.0f, 1.0f, 0.0f, 0.0f});
        // Keywords come in on/off pairs; the partner is switched off explicitly because the
        // material may still carry it.
        m->EnableKeyword("SKY_HDR_OFF");
        m->DisableKeyword("SKY_HDR_ON");
        m->DisableKeyword("NIGHTSKY_OFF");
        m->SetMatrix("rotationMatrix", Mat4(1.0f));
        m->SetFloat("_OuterSpaceIntensity", 0.25f);
    }

    Color light = LightColorAt(t01);
    if (sunObj)
        if (auto* l = sunObj->GetComponent<Light>()) {
            l->intensity = dayTime;
            l->color = Scale(light, dayTime);
            // The sun's and moon's enabled spans overlap from 0.24 to 0.26 and from 0.74 to 0.76,
            // roughly 5:46 to 6:14 and the same around 18:00, so one light takes over while the
            // other is still on.
            l->SetEnabled(t01 >= 0.24f && t01 <= 0.76f);
        }
    if (moonObj)
        if (auto* l = moonObj->GetComponent<Light>()) {
            l->intensity = 0.4f * (1.0f - dayTime);
            l->color = Scale(light, 1.0f - dayTime);
            l->SetEnabled(t01 <= 0.26f || t01 >= 0.74f);
        }
    RenderSettings::ambientMode = AmbientMode::Trilight;
    RenderSettings::ambientSkyColor = SkyAmbientAt(t01);
    RenderSettings::ambientEquatorColor = EquatorAmbientAt(t01);
    RenderSettings::ambientGroundColor = GroundAmbientAt(t01);

    if (auto* c = cloudMaterial.get()) {
        // The floor of 0.25 keeps the clouds from going black at night.
        float brightness = std::max(0.25f, dayTime);
        c->SetColor("ShadeColorFromSun", Scale(light, brightness));
        c->SetColor("ShadeColorFromSky", Scale(SkyAmbientAt(t01), brightness));
    }
}

void SkyAtHour::Update() {
    // With a speed of 0 nothing is recomputed here, so code that changes hour itself must call
    // Apply.
    if (hoursPerSecond != 0.0f) {
        hour = std::fmod(hour + Time::deltaTime * hoursPerSecond, 24.0f);
        Apply();
    }
    // The dome has no scene object of its own, so it is submitted on every update, even when the
    // hour stands still.
    if (cloudDome && cloudMaterial) Graphics::DrawMesh(scene(), cloudDome, Mat4(1.0f), cloudMaterial, cloudLayer);
}

// After cloning, the lights must be the clone's own, or its sky would turn the original's sun and
// moon.
void SkyAtHour::RemapReferences(const CloneMap& map) {
    map.Remap(sun);
    map.Remap(moon);
}

void WaveAnimation::Update() {
    auto* r = GetComponent<MeshRenderer>();
    if (!r || !r->sharedMaterial()) return;
    Material& m = *r->sharedMaterial();
    Vec4 speed = m.GetVector("WaveSpeed");
    float s = m.GetFloat("_WaveScale");
    Vec4 scale4{s, s, s * 0.4f, s * 0.45f};
    double t = Time::timeSinceLevelLoad / 20.0;
    Vec4 offset;
    // Only the fraction of a period is kept, so the offsets stay within -0.5..0.5 and precise
    // however long the level runs: 2.7 becomes -0.3. The product is formed in double for the same
    // reason.
    for (int i = 0; i < 4; ++i) offset[i] = static_cast<float>(std::remainder(t * speed[i] * scale4[i], 1.0));
    m.SetVector("_WaveScale4", scale4);
    m.SetVector("_WaveOffset", offset);
}


// Takes over the angles the scene was set up with; otherwise the first Update would snap the view
// to zero.
void RaftWalker::Start() {
    yaw_ = transform().eulerAngles().y;
    if (auto* h = head.get()) {
        float x = h->transform().localEulerAngles().x;
        // Brings an angle such as 350 to -10. Left as 350, the clamp in Update would throw the
        // view to maxPitch.
        pitch_ = x > 180.0f ? x - 360.0f : x;
    }
}

void RaftWalker::Update() {
    Vec2 look = Input::GetAxis2("Touchpad");
    yaw_ += look.x * sensitivity * 15.0f;
    // Positive look.y raises the view; a positive x angle pitches it down.
    pitch_ = math::Clamp(pitch_ - look.y * sensitivity * 15.0f, minPitch, maxPitch);
    transform().SetRotation(math::Euler(0.0f, yaw_, 0.0f));
    if (auto* h = head.get()) h->transform().SetLocalRotation(math::Euler(pitch_, 0.0f, 0.0f));

    Vec2 in = Input::GetAxis2("Joystick");
    // A diagonal push of (1, 1) would otherwise walk 1.41 times as fast. Shorter inputs keep their
    // length, so a slight push walks slowly.
    if (glm::length(in) > 1.0f) in = glm::normalize(in);
    Vec3 move = (transform().forward() * in.y + transform().right() * in.x) * walkSpeed * Time::deltaTime;
    move.y = 0.0f;

    // Clamp inside the square in its own frame.
    Quat areaRot = math::Euler(0.0f, areaYaw, 0.0f);
    // Each axis is clamped separately in the square's frame, so the walker slides along an edge
    // instead of stopping: with a half size of 1.25, local (1.4, 0.3) becomes (1.25, 0.3).
    Vec3 local = glm::inverse(areaRot) * (transform().position() + move - areaCentre);
    local.x = math::Clamp(local.x, -areaHalfSize, areaHalfSize);
    local.z = math::Clamp(local.z, -areaHalfSize, areaHalfSize);
    Vec3 p = areaCentre + areaRot * local;
    p.y = floorHeight;
    transform().SetPosition(p);
}

void RaftWalker::RemapReferences(const CloneMap& map) { map.Remap(head); }


// Objects missing from the scene are passed over, so a partial scene gets only the components it
// has a place for.
void AddStandIns(Scene& scene, const WorldOptions& options) {
    GameObject* sky = scene.Find("Sky");
    GameObject* sun = scene.Find("Directional Light");
    GameObject* moon = scene.Find("Moon Light");
    if (sky) {
        auto clouds = std::make_shared<Material>(shaders::kCloud);
        clouds->name = "DistanceClouds";
        clouds->renderQueue = kRenderQueueTransparent;
        clouds->doubleSided = true;
        auto* at = sky->AddComponent<SkyAtHour>();
        at->hour = options.hour;
        at->hoursPerSecond = options.hoursPerSecond;
        // Shares the skybox material instead of copying it, so Apply changes the sky that is
        // rendered. The skybox must therefore be set before this point.
        at->skyMaterial = RenderSettings::skybox;
        at->cloudMaterial = clouds;
        at->cloudDome = CloudDome();
        at->sun = sun;
        at->moon = moon;
        // Must come after the assignments above; it makes the sky and lights right before the
        // first frame runs Start.
        at->Apply();
    }
    if (GameObject* sea = scene.Find("Sea")) sea->AddComponent<WaveAnimation>();
    if (GameObject* player = scene.FindWithTag("Player")) {
        auto* walker = player->AddComponent<RaftWalker>();
        walker->head = player->FindChild("Main Camera");
        walker->areaCentre = kRaftPosition;
    }
}

void BuildPreviewWorld(Scene& scene, const WorldOptions& options) {
    BuildWorld(scene);
    AddStandIns(scene, options);
}

}  // namespace tb

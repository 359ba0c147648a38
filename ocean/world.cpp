#include "ocean/world.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "core/game_object.h"
#include "core/scene.h"
#include "platform/render.h"

namespace tb {
namespace {

// The sea: rings around the camera, fine near it (the swell needs vertices) and, past the swell, spaced so
// that each ring still spans a couple of pixels on screen: slivers at the horizon cost a software
// rasteriser dearly and show nothing.
std::shared_ptr<Mesh> SeaMesh(int quality) {
    int segments = 64 + 16 * quality;
    float nearGrowth = 0.09f - 0.01f * quality;  // relative spacing up to the swell's end
    std::vector<float> radii;
    for (float r = 0.5f; r < 6000.0f;) {
        radii.push_back(r);
        float step = r < 8.0f ? 0.5f : (r < 150.0f ? r * nearGrowth : r * 0.35f);
        r += step;
    }
    radii.push_back(6000.0f);
    int rings = static_cast<int>(radii.size());
    auto m = std::make_shared<Mesh>();
    m->name = "Sea";
    m->vertices.push_back({0.0f, 0.0f, 0.0f});
    for (int r = 1; r <= rings; ++r) {
        float radius = radii[static_cast<size_t>(r - 1)];
        for (int i = 0; i < segments; ++i) {
            float a = 2.0f * math::kPi * (i + 0.5f * (r & 1)) / segments;
            m->vertices.push_back({radius * std::sin(a), 0.0f, radius * std::cos(a)});
        }
    }
    const float outer = 6000.0f;
    m->normals.assign(m->vertices.size(), Vec3{0, 1, 0});
    auto idx = [&](int r, int i) { return static_cast<uint32_t>(1 + (r - 1) * segments + ((i % segments) + segments) % segments); };
    // Counter-clockwise seen from above (+y): the sea faces up.
    auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        Vec3 n = glm::cross(m->vertices[b] - m->vertices[a], m->vertices[c] - m->vertices[a]);
        if (n.y < 0.0f) std::swap(b, c);
        m->triangles.insert(m->triangles.end(), {a, b, c});
    };
    for (int i = 0; i < segments; ++i) tri(0, idx(1, i), idx(1, i + 1));
    for (int r = 1; r < rings; ++r)
        for (int i = 0; i < segments; ++i) {
            // Odd rings sit half a segment on; pair vertices so that the strip has no slivers.
            int shift = r & 1;
            tri(idx(r, i), idx(r + 1, i + shift), idx(r, i + 1));
            tri(idx(r, i + 1), idx(r + 1, i + shift), idx(r + 1, i + 1 + shift));
        }
    m->RecalculateBounds();
    // It travels with the camera: never culled.
    m->bounds = {Vec3{0.0f}, Vec3{2.0f * outer, 4.0f, 2.0f * outer}};
    return m;
}

}  // namespace

void BuildWorld(Scene& scene) {
    RenderSettings::fog = true;
    RenderSettings::fogFromSky = true;
    RenderSettings::fogMode = FogMode::ExponentialSquared;
    RenderSettings::fogDensity = 0.0016f;
    RenderSettings::fogMaximum = 0.9f;

    GameObject* sunObj = scene.CreateObject("Directional Light");
    auto* sunLight = sunObj->AddComponent<Light>();
    sunLight->color = Color{252 / 255.0f, 222 / 255.0f, 186 / 255.0f, 1.0f};  // noon

    // The moon hangs in the south-east sky; in the static night mode it does not move.
    GameObject* moonObj = scene.CreateObject("Moon Light");
    Vec3 toMoon = math::Normalized(Vec3{0.55f, 0.6f, -0.58f});
    moonObj->transform().SetRotation(math::LookRotation(-toMoon));
    moonObj->AddComponent<Light>()->intensity = 0.4f;

    auto sky = std::make_shared<Material>(shaders::kSky);
    sky->name = "Sky";
    RenderSettings::skybox = sky;

    GameObject* skyObj = scene.CreateObject("Sky");
    skyObj->SetTag("SkyManager");

    auto seaMat = std::make_shared<Material>(shaders::kSea);
    seaMat->name = "Sea";
    seaMat->renderQueue = 2500;  // after the raft, so foam can see where it stands in the water
    seaMat->SetVector("WaveSpeed", {19.0f, 9.0f, -16.0f, -7.0f});
    seaMat->SetFloat("_WaveScale", 0.05f);
    seaMat->SetFloat("_WaveHeight", 0.16f);
    seaMat->SetColor("_DeepColor", Color{0.015f, 0.1f, 0.17f, 1.0f});
    seaMat->SetColor("_ShallowColor", Color{0.04f, 0.3f, 0.36f, 1.0f});
    GameObject* sea = scene.CreateObject("Sea");
    sea->SetTag("Water");
    sea->SetLayer(4);
    sea->AddComponent<MeshRenderer>(SeaMesh(QualitySettings::GetQualityLevel()), seaMat);

    // Four foundations on the building grid: its axes run diagonally, so neighbours sit at (1, 0, 1) steps.
    std::string err;
    auto foundation = LoadMesh("foundation", &err);
    if (!foundation) std::fprintf(stderr, "world: %s\n", err.c_str());
    auto wood = std::make_shared<Material>(shaders::kLit);
    wood->name = "Wood";
    wood->SetFloat("_Grain", 0.8f);
    // The raft lies where a first start puts the player.
    GameObject* raft = scene.CreateObject("Raft");
    raft->transform().SetPosition(kRaftPosition);
    for (Vec3 p : {Vec3{-1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 0, -1}, Vec3{1, 0, 0}}) {
        GameObject* f = scene.CreateObject("Foundation", raft);
        f->SetLayer(9);
        f->transform().SetLocalPosition(p);
        f->transform().SetLocalRotation(math::Euler(0.0f, 45.0f, 0.0f));
        if (foundation) f->AddComponent<MeshRenderer>(foundation, wood);
    }

    GameObject* player = scene.CreateObject("Player");
    player->SetTag("Player");
    player->transform().SetPosition(kRaftPosition + Vec3{-0.3f, 0.2f, -0.9f});
    player->transform().SetRotation(math::Euler(0.0f, 12.0f, 0.0f));
    GameObject* head = scene.CreateObject("Main Camera", player);
    head->SetTag("MainCamera");
    head->transform().SetLocalPosition({0.0f, 1.6f, 0.0f});
    head->transform().SetLocalRotation(math::Euler(14.0f, 0.0f, 0.0f));
    auto* cam = head->AddComponent<Camera>();
    cam->fieldOfView = 65.0f;
    cam->farClipPlane = 650.0f;
    cam->nearClipPlane = 0.1f;
    cam->depthTextureMode = DepthTextureMode::Depth;
}

}  // namespace tb

#include "stations/cannon_smoke.h"

#include <algorithm>
#include <cmath>

#include "core/game_object.h"
#include "core/scene.h"
#include "core/time.h"
#include "platform/render.h"

namespace tb {
namespace {
constexpr int kPuffs = 9;
constexpr float kGoldenAngle = 137.508f;
}  // namespace

GameObject* CannonSmoke::CreateTemplate(Scene& scene) {
    if (GameObject* made = scene.LoadTemplate("Effects/CannonSmoke")) return made;
    GameObject* t = scene.CreateTemplate("Effects/CannonSmoke", "CannonSmoke");
    t->SetLayer(2);
    auto smoke = std::make_shared<Material>(shaders::kLit);
    smoke->name = "CannonSmoke";
    smoke->SetColor(Color{0.82f, 0.82f, 0.8f, 0.6f});
    smoke->renderQueue = kRenderQueueTransparent;
    auto flash = std::make_shared<Material>(shaders::kUnlit);
    flash->name = "MuzzleFlash";
    flash->SetColor(Color{1.0f, 0.78f, 0.35f, 1.0f});
    auto puff = MeshBuilder::Sphere(0.14f, 10, 7);
    for (int i = 0; i < kPuffs; ++i) {
        GameObject* c = scene.CreateObject(i == 0 ? "Flash" : "Puff", t);
        c->SetLayer(2);
        c->AddComponent<MeshRenderer>(puff, i == 0 ? flash : smoke);
    }
    t->AddComponent<CannonSmoke>();
    return t;
}

void CannonSmoke::Start() {
    // A fixed spread rather than the game's random source: a shot never changes what a seeded run draws next.
    puffs_.clear();
    for (int i = 0; i < gameObject().childCount(); ++i) {
        const float a = math::kDeg2Rad * kGoldenAngle * static_cast<float>(i);
        const float spread = 0.35f + 0.25f * std::fmod(0.618f * static_cast<float>(i), 1.0f);
        Puff p;
        // Forward along +z (the object faces the shot), fanning out round it.
        p.velocity = Vec3{spread * std::sin(a), spread * std::cos(a) + 0.2f, 2.2f - 0.18f * static_cast<float>(i)};
        p.size = i == 0 ? 1.2f : 0.8f + 0.4f * std::fmod(0.37f * static_cast<float>(i), 1.0f);
        puffs_.push_back(p);
        Transform& t = gameObject().GetChild(i)->transform();
        t.SetLocalPosition({0.0f, 0.0f, 0.05f * static_cast<float>(i)});
        t.SetLocalScale(Vec3{p.size * 0.5f});
    }
    scene().Destroy(&gameObject(), lifetime);
}

void CannonSmoke::Update() {
    const float dt = Time::deltaTime;
    age_ += dt;
    const float k = std::min(1.0f, age_ / lifetime);
    for (size_t i = 0; i < puffs_.size() && static_cast<int>(i) < gameObject().childCount(); ++i) {
        Puff& p = puffs_[i];
        p.velocity *= std::max(0.0f, 1.0f - 2.5f * dt);  // the air brakes the blast
        Transform& t = gameObject().GetChild(static_cast<int>(i))->transform();
        // Smoke drifts up in the world whichever way the shot went.
        Vec3 up = glm::inverse(transform().rotation()) * Vec3{0.0f, 0.35f * dt, 0.0f};
        t.SetLocalPosition(t.localPosition() + p.velocity * dt + up);
        // The flash is gone at once; the puffs swell, then thin away.
        float s = i == 0 ? p.size * std::max(0.0f, 1.0f - age_ * 8.0f)
                         : p.size * (0.5f + 1.6f * std::sqrt(k)) * (k < 0.7f ? 1.0f : std::max(0.0f, (1.0f - k) / 0.3f));
        t.SetLocalScale(Vec3{s});
    }
}

}  // namespace tb

/*
 * Throws ten small boxes and spheres up and out from one point and shrinks them to nothing. The
 * template holds them as children sharing two meshes and two materials. In a copy, Start derives
 * velocity, spin and size from each child's index, and Update moves the children with those
 * values. Entry i of the list belongs to child i, so the order of the children must not change in
 * between.
 */
#include "building/build_puff.h"

#include <cmath>

#include "core/game_object.h"
#include "core/scene.h"
#include "core/time.h"
#include "platform/render.h"

namespace tb {
namespace {
constexpr int kChips = 10;
constexpr float kGoldenAngle = 137.508f;
}  // namespace

GameObject* BuildPuff::CreateTemplate(Scene& scene) {
    GameObject* t = scene.CreateTemplate("Effects/BuildPuff", "BuildPuff");
    t->SetLayer(2);
    auto chipMat = std::make_shared<Material>(shaders::kLit);
    chipMat->name = "Chips";
    chipMat->SetColor(Color{0.72f, 0.55f, 0.36f, 1.0f});
    auto dustMat = std::make_shared<Material>(shaders::kLit);
    dustMat->name = "Dust";
    dustMat->SetColor(Color{0.86f, 0.8f, 0.7f, 0.55f});
    dustMat->renderQueue = kRenderQueueTransparent;
    auto chip = MeshBuilder::Box({0.06f, 0.015f, 0.035f});
    auto mote = MeshBuilder::Sphere(0.05f, 8, 6);
    for (int i = 0; i < kChips; ++i) {
        GameObject* c = scene.CreateObject("Chip", t);
        c->SetLayer(2);
        // Indices 2, 5 and 8 become dust, which gives three motes to seven wood chips.
        bool dust = i % 3 == 2;
        c->AddComponent<MeshRenderer>(dust ? mote : chip, dust ? dustMat : chipMat);
    }
    t->AddComponent<BuildPuff>();
    return t;
}

void BuildPuff::Start() {
    // A fixed spiral rather than the game's random source: a placement never changes what a seeded run draws next.
    chips_.clear();
    for (int i = 0; i < gameObject().childCount(); ++i) {
        // Each chip leaves 137.5 degrees on from the last, so no two share a direction: chip 3 is
        // at 412.5, that is 52.5 degrees.
        float a = math::kDeg2Rad * kGoldenAngle * static_cast<float>(i);
        float up = 0.9f + 0.5f * std::fmod(0.618f * static_cast<float>(i), 1.0f);
        Chip c;
        c.velocity = speed * Vec3{std::sin(a), up, std::cos(a)};
        c.spin = Vec3{360.0f + 90.0f * i, 200.0f * (i % 4), 120.0f};
        c.size = 0.7f + 0.3f * std::fmod(0.37f * static_cast<float>(i), 1.0f);
        chips_.push_back(c);
        Transform& t = gameObject().GetChild(i)->transform();
        t.SetLocalPosition({0.0f, 0.25f, 0.0f});
        t.SetLocalScale(Vec3{c.size});
    }
    // The same lifetime drives the fade in Update, so the chips reach zero size as the object
    // goes.
    scene().Destroy(&gameObject(), lifetime);
}

void BuildPuff::Update() {
    float dt = Time::deltaTime;
    age_ += dt;
    float fade = std::max(0.0f, 1.0f - age_ / lifetime);
    for (size_t i = 0; i < chips_.size() && static_cast<int>(i) < gameObject().childCount(); ++i) {
        Chip& c = chips_[i];
        c.velocity.y -= 6.0f * dt;  // light chips: slowed by the air
        Transform& t = gameObject().GetChild(static_cast<int>(i))->transform();
        t.SetLocalPosition(t.localPosition() + c.velocity * dt);
        // Multiplying on the right turns the chip about its own axes.
        t.SetLocalRotation(t.localRotation() * math::Euler(c.spin * dt));
        t.SetLocalScale(Vec3{c.size * fade});
    }
}

}  // namespace tb

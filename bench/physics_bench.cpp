// One physics step of a busy sea: 300 floating boxes, each pushed up at its 8 corners every step the way
// debris buoyancy does, above a field of 1000 static boxes. Held against the 20 ms fixed step.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "platform/physics.h"

namespace tb {
namespace {

constexpr float kBudgetMicros = 20000.0f;

// Buoyancy at eight corner points: lift by submersion, damping by the point's velocity.
class Floater : public Component {
    TB_COMPONENT(Floater)
protected:
    void Start() override {
        rb_ = GetComponent<Rigidbody>();
        float f = 1000.0f * 9.81f * (rb_->mass() / 500.0f);  // water density x g x volume
        perPoint_ = f / 8.0f;
    }
    void FixedUpdate() override {
        const Transform& t = transform();
        for (int i = 0; i < 8; ++i) {
            Vec3 local{i & 1 ? 0.4f : -0.4f, i & 2 ? 0.25f : -0.25f, i & 4 ? 0.4f : -0.4f};
            Vec3 w = t.TransformPoint(local);
            float k = math::Clamp01(0.5f - w.y / 0.5f);
            Vec3 v = rb_->GetPointVelocity(w);
            Vec3 force = -v * 0.1f * rb_->mass() + Vec3{0.0f, perPoint_ * k * k, 0.0f};
            rb_->AddForceAtPosition(force, w);
        }
    }

private:
    Rigidbody* rb_ = nullptr;
    float perPoint_ = 0.0f;
};

void BuildSea(Scene& scene) {
    Random::Seed(5);
    for (int i = 0; i < 1000; ++i) {
        GameObject* o = scene.CreateObject("Static");
        o->transform().SetPosition({(i % 40) * 2.0f - 40.0f, -2.0f + (i / 40 % 2) * 0.2f, (i / 40) * 2.0f - 25.0f});
        o->AddComponent<BoxCollider>(Vec3{1.8f, 1.0f, 1.8f});
    }
    for (int i = 0; i < 300; ++i) {
        GameObject* o = scene.CreateObject("Debris");
        o->transform().SetPosition({(i % 20) * 2.5f - 25.0f, Random::Range(0.0f, 1.0f), (i / 20) * 2.5f - 18.0f});
        o->transform().SetEulerAngles({Random::Range(0.0f, 30.0f), Random::Range(0.0f, 360.0f), 0.0f});
        o->AddComponent<BoxCollider>(Vec3{0.8f, 0.5f, 0.8f});
        o->AddComponent<Rigidbody>()->SetMass(80.0f);
        o->AddComponent<Floater>();
    }
}

void BM_PhysicsStep(benchmark::State& state) {
    Time::Reset();
    Scene scene;
    scene.AddSystem(CreatePhysicsWorld());
    BuildSea(scene);
    // Let the boxes find their waterline first; a settled sea is the steady state.
    for (int i = 0; i < 100; ++i) scene.Frame(0.02f);
    double total = 0.0;
    int64_t steps = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        scene.Frame(0.02f);  // exactly one fixed step
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        ++steps;
    }
    double perStep = steps ? total / static_cast<double>(steps) : 0.0;
    state.counters["us_per_step"] = perStep;
    state.counters["budget_share"] = perStep / kBudgetMicros;
    std::printf("physics step, 300 floating boxes x 8 force points over 1000 static boxes: %.0f us per step "
                "(budget %.0f us, %.1f%%)\n",
                perStep, kBudgetMicros, 100.0 * perStep / kBudgetMicros);
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace tb

BENCHMARK_MAIN();

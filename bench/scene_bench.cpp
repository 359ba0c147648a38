// Scene object churn and world-pose reads. Destruction must cost the same per object at any scene size (a
// reload tears down thousands of debris, structures and their parts), and a deep raft must not pay for its
// whole parent chain on every position read.
//
// The per_object counter is the time for one object (with its children and components); it should stay flat
// from 1k to 16k objects. Budget: a 4k-object teardown well under a 33.3 ms frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/scene.h"
#include "core/time.h"

namespace {

using tb::Component;
using tb::GameObject;
using tb::Scene;
using tb::Vec3;

class Ticker : public Component {
    TB_COMPONENT(Ticker)
public:
    int ticks = 0;

protected:
    void Update() override { ++ticks; }
};

class Marker : public Component {
    TB_COMPONENT(Marker)
};

// One root with two children; the root and the first child carry components.
GameObject* MakeUnit(Scene& s, int i) {
    GameObject* root = s.CreateObject("Unit " + std::to_string(i));
    root->AddComponent<Ticker>();
    root->AddComponent<Marker>();
    s.CreateObject("Part", root)->AddComponent<Ticker>();
    s.CreateObject("Part", root);
    return root;
}

void SetPerObject(benchmark::State& st, int64_t objects) {
    st.counters["per_object"] = benchmark::Counter(static_cast<double>(objects),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// N units created, then destroyed one by one and freed at the end of a frame.
void BM_CreateAndDestroyRoots(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    tb::Time::Reset();
    Scene scene;
    std::vector<GameObject*> units(static_cast<size_t>(n));
    for (auto _ : st) {
        for (int i = 0; i < n; ++i) units[static_cast<size_t>(i)] = MakeUnit(scene, i);
        for (auto* u : units) scene.Destroy(u);
        scene.Frame(1.0f / 30.0f);
    }
    SetPerObject(st, n);
}
BENCHMARK(BM_CreateAndDestroyRoots)->Arg(1024)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);

// The same units as children of one container, destroyed one by one (loose debris under its spawner).
void BM_CreateAndDestroySiblings(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    tb::Time::Reset();
    Scene scene;
    GameObject* container = scene.CreateObject("Container");
    std::vector<GameObject*> units(static_cast<size_t>(n));
    for (auto _ : st) {
        for (int i = 0; i < n; ++i) {
            units[static_cast<size_t>(i)] = MakeUnit(scene, i);
            units[static_cast<size_t>(i)]->SetParent(container, false);
        }
        for (auto* u : units) scene.Destroy(u);
        scene.Frame(1.0f / 30.0f);
    }
    SetPerObject(st, n);
}
BENCHMARK(BM_CreateAndDestroySiblings)->Arg(1024)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);

// A scene of N units reloaded: everything torn down, the builder runs again.
void BM_ReloadScene(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    tb::Time::Reset();
    Scene scene;
    scene.SetSceneBuilder(0, [n](Scene& s) {
        for (int i = 0; i < n; ++i) MakeUnit(s, i);
    });
    scene.LoadSceneNow(0);
    for (auto _ : st) {
        scene.LoadScene(0);
        scene.Frame(1.0f / 30.0f);
    }
    SetPerObject(st, n);
}
BENCHMARK(BM_ReloadScene)->Arg(1024)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);

// A 20-deep chain (a tall raft structure); the leaf's world position is read.
struct Chain {
    Scene scene;
    GameObject* root = nullptr;
    GameObject* leaf = nullptr;
    Chain() {
        tb::Time::Reset();
        GameObject* p = nullptr;
        for (int i = 0; i < 20; ++i) {
            GameObject* o = scene.CreateObject("Link", p);
            o->transform().SetLocalPosition({0.5f, 1.0f, 0.0f});
            o->transform().SetLocalEulerAngles({0.0f, 7.0f, 3.0f});
            if (!p) root = o;
            p = o;
        }
        leaf = p;
    }
};

void BM_DeepChainPositionRead(benchmark::State& st) {
    Chain c;
    for (auto _ : st) benchmark::DoNotOptimize(c.leaf->transform().position());
}
BENCHMARK(BM_DeepChainPositionRead);

// The raft moves every frame; the leaf is read a few times after each move (physics, render, audio).
void BM_DeepChainMoveRootThenRead(benchmark::State& st) {
    Chain c;
    float x = 0.0f;
    for (auto _ : st) {
        x += 0.01f;
        c.root->transform().SetPosition({x, 0.0f, 0.0f});
        for (int i = 0; i < 4; ++i) benchmark::DoNotOptimize(c.leaf->transform().position());
    }
}
BENCHMARK(BM_DeepChainMoveRootThenRead);

}  // namespace

BENCHMARK_MAIN();

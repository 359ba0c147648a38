/*
 * Sets up a small scene for debris tests. SetUp clears shared state, opens preferences held in
 * memory and makes a scene with physics and a tagged player. Tests then spawn pieces and step time
 * at 30 frames a second. The debris kinds are read from the assets only when a test first needs
 * them.
 */
#pragma once
// A sea with physics, a player at the raft and the authored debris templates registered.

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/fresh_state.h"
#include "tests/support/test_prefs.h"

#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "ocean/debris_assembly.h"
#include "ocean/float.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "quests/dialogue_manager.h"

namespace tb::testing {

class DebrisScene : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Random::Seed(11);
        files::SetAssetsDir(TB_ASSETS_DIR);
        OpenTestPrefs(plain);
        tb::testing::ResetGlobalState();
        scene = std::make_unique<Scene>();
        scene->AddSystem(CreatePhysicsWorld());
        player = scene->CreateObject("Player");
        player->SetTag("Player");
        player->transform().SetPosition({0.0f, 0.2f, 0.0f});
    }
    void TearDown() override {
        // Quit comes while the preferences are still open, so that anything stored on quitting has
        // somewhere to go.
        scene->Quit();
        scene.reset();
        PrefsStore::Close();
        tb::testing::ResetGlobalState();
    }

    void RegisterKinds() {
        kinds = LoadDebrisKinds(files::AssetPath("ocean/debris.json"));
        for (const auto& k : kinds) RegisterDebrisTemplate(*scene, k);
    }
    /// A copy of "FloatItems/" + name at `at`; registers the kinds on first use.
    GameObject* Spawn(const std::string& name, const Vec3& at) {
        if (kinds.empty()) RegisterKinds();
        GameObject* t = scene->LoadTemplate("FloatItems/" + name);
        EXPECT_NE(t, nullptr) << name;
        return t ? scene->Instantiate(*t, at, Quat{1, 0, 0, 0}) : nullptr;
    }
    void Run(float seconds) {
        // Rounds to the nearest frame: 0.99 s is 29.7, so 30 are run.
        int frames = static_cast<int>(seconds * 30.0f + 0.5f);
        for (int i = 0; i < frames; ++i) scene->Frame(1.0f / 30.0f);
    }

    MemoryStore plain;
    std::unique_ptr<Scene> scene;
    GameObject* player = nullptr;
    std::vector<DebrisKind> kinds;
};

}  // namespace tb::testing

// Power and light on the raft: the renderer's choice of point lights, the generator switching the lamps (and
// their state after a restart), the hoist between two floors with its call station, the torch's burning time
// and the binoculars' zoom. Small scenes with the real templates' assembly, the physics and a recording audio.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/game_object.h"
#include "core/prefs_store.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "platform/ui/layout.h"
#include "player/binocular.h"
#include "player/torch.h"
#include "quests/game_layouts.h"
#include "stations/generator.h"
#include "stations/generator_assembly.h"
#include "stations/hoist.h"
#include "stations/hoist_assembly.h"
#include "stations/hoist_call.h"
#include "stations/lamp.h"
#include "tests/support/fresh_state.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_prefs.h"

namespace tb::testing {
namespace {

constexpr float kFrame = 1.0f / 30;

class PowerScene : public ::testing::Test {
protected:
    void SetUp() override {
        Random::Seed(11);
        files::SetAssetsDir(TB_ASSETS_DIR);
        OpenTestPrefs(plain);
        NewScene();
    }
    void TearDown() override {
        scene_->Quit();
        scene_.reset();
        PrefsStore::Close();
        ResetGlobalState();
    }
    /// A fresh scene over the same store: the game started again.
    void NewScene() {
        if (scene_) scene_->Quit();
        scene_.reset();
        ResetGlobalState();
        lampTemplate_ = nullptr;
        scene_ = std::make_unique<Scene>();
        scene_->AddSystem(CreatePhysicsWorld());
        scene_->AddSystem(CreateAnimationSystem());
        scene_->AddSystem(CreateUiSystem());
        audio = scene_->AddSystem(CreateAudioSystem(AudioBackendKind::Recording));
        audio->SetScene(*scene_);
        ContentErrors errors;
        auto layout = LoadGameLayout("ui/power.json", {}, {}, errors);
        ASSERT_TRUE(layout) << errors.Text();
        kit = BuildPowerKit(*scene_, *layout);
        ASSERT_TRUE(kit.switchTemplate && kit.hoistButtonsTemplate && kit.callButtonTemplate);
    }
    Scene& scene() { return *scene_; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene_->Frame(kFrame);
    }
    void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

    /// A structure's template as the building module leaves it: its layer and its model under "Model".
    GameObject* Structure(const std::string& name, const char* model) {
        GameObject* t = scene().CreateTemplate("Prefabs/" + name + std::to_string(made_++), name);
        t->SetLayer(9);
        GameObject* m = scene().CreateObject("Model", t);
        m->SetLayer(9);
        m->AddComponent<MeshRenderer>(LoadMesh(model), std::make_shared<Material>());
        return t;
    }
    GameObject* Lamp(Vec3 at) {
        if (!lampTemplate_) {
            lampTemplate_ = Structure("Lamp", "structure_lamp");
            OutfitLamp(scene(), *lampTemplate_, *LampLookOf("Lamp"));
        }
        return scene().Instantiate(*lampTemplate_, at, Quat{1, 0, 0, 0});
    }
    Generator* PlaceGenerator() {
        GameObject* t = Structure("Generator", "structure_generator");
        OutfitGenerator(scene(), *t, kit);
        return scene().Instantiate(*t, Vec3{3, 0, 0}, Quat{1, 0, 0, 0})->GetComponent<Generator>();
    }
    static bool Lit(GameObject* lamp) { return lamp->GetChild(0)->activeSelf(); }

    MemoryStore plain;
    AudioSystem* audio = nullptr;
    PowerKit kit;
    std::unique_ptr<Scene> scene_;
    GameObject* lampTemplate_ = nullptr;
    int made_ = 0;
};

// ------------------------------------------------------------------------------------------------ point lights

TEST_F(PowerScene, a_view_takes_the_eight_nearest_shining_point_lights_and_a_draw_only_those_reaching_it) {
    std::vector<Light*> lights;
    for (int i = 0; i < 12; ++i) {
        GameObject* o = scene().CreateObject("L" + std::to_string(i));
        o->transform().SetPosition({static_cast<float>(i) * 10.0f, 0, 0});
        lights.push_back(o->AddConfigured<Light>([](Light& l) {
            l.type = LightType::Point;
            l.range = 4.0f;
        }));
    }
    lights[1]->SetEnabled(false);              // switched off
    lights[2]->gameObject().SetActive(false);  // a lamp's glass put away
    lights[3]->intensity = 0.0f;
    GameObject* sun = scene().CreateObject("Sun");
    sun->AddComponent<Light>();  // directional: never a point light
    Frames(1);

    auto chosen = NearestPointLights(scene(), Vec3{0, 0, 0});
    std::vector<std::string> names;
    for (const Light* l : chosen) names.push_back(l->gameObject().name());
    EXPECT_EQ(names, (std::vector<std::string>{"L0", "L4", "L5", "L6", "L7", "L8", "L9", "L10"}))
        << "twelve, less three that do not shine, less the farthest beyond eight";

    // From the far end the nearest come first, and a far wide light counts by the edge of its reach.
    lights[0]->range = 200.0f;
    lights[1]->SetEnabled(true);
    lights[2]->gameObject().SetActive(true);
    lights[3]->intensity = 1.0f;
    chosen = NearestPointLights(scene(), Vec3{110, 0, 0});
    ASSERT_EQ(chosen.size(), static_cast<size_t>(kMaxPointLights));
    EXPECT_EQ(chosen[0]->gameObject().name(), "L0");
    EXPECT_EQ(chosen[1]->gameObject().name(), "L11");
    EXPECT_EQ(chosen.back()->gameObject().name(), "L5");

    // A draw at x = 51, radius 1: the wide light, and L5 (at 50, 4 m reach), not L4 or L6.
    uint32_t mask = PointLightsReaching(chosen, Vec3{51, 0, 0}, 1.0f);
    std::vector<std::string> reaching;
    for (size_t i = 0; i < chosen.size(); ++i)
        if (mask & (1u << i)) reaching.push_back(chosen[i]->gameObject().name());
    EXPECT_EQ(reaching, (std::vector<std::string>{"L0", "L5"}));
    EXPECT_EQ(PointLightsReaching({}, Vec3{0.0f}, 1.0f), 0u);
}

// ------------------------------------------------------------------------------------------------ generator

TEST_F(PowerScene, the_switch_runs_the_generator_and_lights_every_lamp_and_two_presses_come_back_stored) {
    GameObject* a = Lamp({0, 0, 0});
    GameObject* b = Lamp({2, 0, 0});
    Generator* g = PlaceGenerator();
    Frames(2);
    ASSERT_TRUE(g->switchButton);
    EXPECT_EQ(g->switchButton->tag(), "Switch");
    EXPECT_FALSE(g->iLight);
    EXPECT_FALSE(Lit(a) || Lit(b));
    EXPECT_FALSE(g->aSource->isPlaying());

    Button* press = g->switchButton->GetChild(0)->GetComponent<Button>();
    ASSERT_TRUE(press);
    press->onDown.Invoke();
    Frames(2);
    EXPECT_TRUE(g->iLight);
    EXPECT_TRUE(Lit(a) && Lit(b));
    EXPECT_TRUE(a->GetComponent<tb::Lamp>()->light()->isActiveAndEnabled());
    EXPECT_TRUE(g->aSource->isPlaying());
    EXPECT_TRUE(g->animationComponent->IsPlaying("Rotate"));
    EXPECT_FALSE(g->animationComponent->IsPlaying("Switcher")) << "the engine's clip replaces the lever's at once";
    EXPECT_EQ(PrefsStore::GetInt("iLight"), 1);

    // A lamp gone from the raft is skipped; a lamp placed now takes the running state.
    scene().Destroy(b);
    Frames(1);
    GameObject* c = Lamp({4, 0, 0});
    Frames(1);
    EXPECT_TRUE(Lit(c));

    press->onDown.Invoke();
    Frames(2);
    EXPECT_FALSE(g->iLight);
    EXPECT_FALSE(Lit(a) || Lit(c));
    EXPECT_FALSE(g->aSource->isPlaying());
    EXPECT_TRUE(g->animationComponent->IsPlaying("Switcher"));
    EXPECT_EQ(PrefsStore::GetInt("iLight"), 0);
}

TEST_F(PowerScene, a_generator_left_running_lights_the_lamps_again_after_a_restart_before_its_first_frame) {
    for (int stored : {1, 0}) {
        SCOPED_TRACE(stored);
        PrefsStore::SetInt("iLight", stored);
        NewScene();
        GameObject* lamp = Lamp({0, 0, 0});
        Generator* g = PlaceGenerator();
        scene().Frame(kFrame);  // the generator's start runs in this frame, before its first update
        EXPECT_EQ(g->iLight, stored == 1);
        EXPECT_EQ(Lit(lamp), stored == 1);
        EXPECT_EQ(g->animationComponent->IsPlaying("Rotate"), stored == 1);
        EXPECT_EQ(g->aSource->isPlaying(), stored == 1);
    }
    // Without a generator a lamp stays dark whatever the store says.
    PrefsStore::SetInt("iLight", 1);
    NewScene();
    GameObject* lone = Lamp({0, 0, 0});
    Frames(1);
    EXPECT_FALSE(Lit(lone));
}

// ------------------------------------------------------------------------------------------------ hoist

class HoistScene : public PowerScene {
protected:
    /// Deck tiles at y = 0 under the hoist and beside it, an upper floor at 2 m beside it, the hoist and a call
    /// station on each floor facing the shaft.
    void Build() {
        for (Vec3 at : {Vec3{0, 0, 0}, Vec3{-1, 0, -1}}) Floor(at, "Foundation");
        Floor({-1, 2, -1}, "Roof");
        GameObject* t = Structure("Hoist", "structure_hoist");
        OutfitHoist(scene(), *t, kit);
        hoist = scene().Instantiate(*t, Vec3{0, 0, 0}, Quat{1, 0, 0, 0})->GetComponent<Hoist>();
        GameObject* s = Structure("HoistStop", "structure_hoist_stop");
        OutfitHoistStop(scene(), *s, kit);
        // Turned to face the shaft: the tile in front of a stop is one diagonal along its tile frame's +z.
        const Quat face = math::Euler(0, 0, 0);
        lower = scene().Instantiate(*s, Vec3{-1, 0, -1}, face)->GetComponent<HoistCall>();
        upper = scene().Instantiate(*s, Vec3{-1, 2, -1}, face)->GetComponent<HoistCall>();
        Frames(2);
    }
    void Floor(Vec3 at, const char* tag) {
        GameObject* f = scene().CreateObject("Floor");
        f->SetLayer(9);
        f->SetTag(tag);
        f->transform().SetPosition(at);
        f->transform().SetRotation(math::Euler(0, 45, 0));
        f->AddComponent<BoxCollider>(Vec3{1.414f, 0.35f, 1.414f}, Vec3{0, 0.025f, 0});
    }
    bool Shown(const Ref<GameObject>& o) const { return o && o->activeSelf(); }
    /// Frames until the platform rests, at most `limit` seconds; the seconds it took.
    float Ride(float limit = 10.0f) {
        float t = 0.0f;
        while (hoist->isMove && t < limit) {
            Frames(1);
            t += kFrame;
        }
        return t;
    }

    Hoist* hoist = nullptr;
    HoistCall *lower = nullptr, *upper = nullptr;
};

TEST_F(HoistScene, the_platform_climbs_to_the_stop_at_constant_speed_stops_exactly_there_and_comes_back_down) {
    Build();
    ASSERT_TRUE(hoist && hoist->upButton && hoist->downButton);
    EXPECT_TRUE(Shown(hoist->upButton)) << "the stop 2 m up is within the 3 m probe";
    EXPECT_FALSE(Shown(hoist->downButton)) << "the deck is right under the platform";
    EXPECT_FLOAT_EQ(hoist->PlatformY(), 0.0f);

    hoist->arrowUp();
    Frames(15);
    EXPECT_NEAR(hoist->PlatformY(), 15 * kFrame * Hoist::kSpeed, 1e-3f);
    EXPECT_TRUE(hoist->hoistSound->isPlaying());
    EXPECT_TRUE(hoist->animation->IsPlaying("HoistMove"));
    hoist->arrowUp();  // pressed again while moving: ignored
    const float took = 0.5f + Ride();
    EXPECT_NEAR(took, 2.0f / Hoist::kSpeed, 2 * kFrame);
    EXPECT_EQ(hoist->PlatformY(), 2.0f) << "exactly at the stop";
    EXPECT_FALSE(hoist->hoistSound->isPlaying());
    EXPECT_FALSE(hoist->animation->IsPlaying("HoistMove"));
    EXPECT_FALSE(Shown(hoist->upButton)) << "nothing within 3 m above";
    EXPECT_TRUE(Shown(hoist->downButton)) << "the deck is 1.8 m below";

    hoist->arrowDown();
    Ride();
    EXPECT_EQ(hoist->PlatformY(), 0.0f);
    EXPECT_TRUE(Shown(hoist->upButton));
    EXPECT_FALSE(Shown(hoist->downButton));
    // Up and down again: the stop's layer went back with the platform, so the climb still finds it.
    hoist->arrowUp();
    Ride();
    EXPECT_EQ(hoist->PlatformY(), 2.0f);
}

TEST_F(HoistScene, a_call_station_shows_its_button_only_while_the_platform_is_elsewhere_and_calls_it_over) {
    Build();
    ASSERT_TRUE(upper->callButton && lower->callButton);
    EXPECT_FALSE(upper->isActiveAndEnabled()) << "off until the player's zone turns it on";

    // The platform rests on the deck: the lower station (under a metre from it) shows nothing.
    lower->SetEnabled(true);
    EXPECT_FALSE(Shown(lower->callButton));
    upper->SetEnabled(true);
    EXPECT_TRUE(Shown(upper->callButton));

    upper->CallElevator();
    EXPECT_FALSE(Shown(upper->callButton));
    EXPECT_TRUE(Shown(hoist->upButton) && Shown(hoist->downButton));
    Ride();
    EXPECT_EQ(hoist->PlatformY(), 2.0f);
    upper->SetEnabled(false);
    upper->SetEnabled(true);
    EXPECT_FALSE(Shown(upper->callButton)) << "the platform is here now";
    upper->SetEnabled(false);
    EXPECT_FALSE(Shown(upper->callButton));

    // A call retargets a moving platform.
    lower->SetEnabled(false);
    lower->SetEnabled(true);
    EXPECT_TRUE(Shown(lower->callButton));
    hoist->arrowDown();
    Frames(30);  // 1.2 m down: more than a metre from the upper station
    upper->SetEnabled(true);
    upper->CallElevator();
    Ride();
    EXPECT_EQ(hoist->PlatformY(), 2.0f);
}

// ------------------------------------------------------------------------------------------------ torch

class TorchScene : public PowerScene {
protected:
    Torch* HoldTorch() {
        GameObject* t = scene().CreateObject("torchObject", nullptr, false);
        auto* torch = t->AddComponent<Torch>();
        t->SetActive(true);
        Frames(1);
        return torch;
    }
};

TEST_F(TorchScene, time_burnt_carries_over_a_restart_and_a_pause_keeps_it_too) {
    PrefsStore::SetInt("Torch", 2);
    Torch* torch = HoldTorch();
    ASSERT_TRUE(torch->flame);
    EXPECT_TRUE(torch->flame->isActiveAndEnabled());
    EXPECT_EQ(torch->flame->type, LightType::Point);
    Seconds(30.0f);
    // Sent to the background with the torch lit: what has burnt is in the store as it is saved.
    scene().Pause(true);
    EXPECT_NEAR(PrefsStore::GetFloat("TorchLifeTime"), 30.0f, 0.1f);
    scene().Pause(false);
    Seconds(30.0f);

    NewScene();  // quit with the torch in hand, started again
    EXPECT_NEAR(PrefsStore::GetFloat("TorchLifeTime"), 60.0f, 0.1f);
    torch = HoldTorch();
    EXPECT_NEAR(torch->lifetime, 60.0f, 0.1f);
    Seconds(39.5f);
    EXPECT_EQ(PrefsStore::GetInt("Torch"), 2);
    EXPECT_TRUE(torch->gameObject().activeSelf());
    Seconds(1.0f);
    EXPECT_EQ(PrefsStore::GetInt("Torch"), 1);
    EXPECT_FALSE(torch->gameObject().activeSelf()) << "a spent torch is lowered";
    EXPECT_LT(PrefsStore::GetFloat("TorchLifeTime"), 1.0f);
}

TEST_F(TorchScene, the_flame_flickers_about_its_steady_light) {
    Torch* torch = HoldTorch();
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 90; ++i) {
        Frames(1);
        lo = std::min(lo, torch->flame->intensity);
        hi = std::max(hi, torch->flame->intensity);
    }
    EXPECT_GT(hi - lo, 0.3f * Torch::kFlameIntensity);
    EXPECT_GE(lo, (1.0f - Torch::kFlicker) * Torch::kFlameIntensity - 1e-4f);
    EXPECT_LE(hi, (1.0f + Torch::kFlicker) * Torch::kFlameIntensity + 1e-4f);
}

// ------------------------------------------------------------------------------------------------ binoculars

TEST_F(PowerScene, the_binoculars_zoom_in_three_degrees_a_step_to_eight_and_out_to_fifty_never_losing_the_far_view) {
    GameObject* cam = scene().CreateObject("Camera");
    cam->SetTag("MainCamera");
    auto* camera = cam->AddComponent<Camera>();
    GameObject* mask = scene().CreateObject("Mask");
    mask->SetActive(false);
    auto* b = cam->AddConfigured<Binocular>([&](Binocular& x) { x.binocularMask = mask; });
    // The offers bar is made after the binoculars, over the HUD.
    GameObject* offers = scene().CreateObject("OffersBar", scene().CreateObject("Canvas"));
    Frames(1);
    b->BinocularOn();
    EXPECT_TRUE(mask->activeSelf());
    EXPECT_FALSE(offers->activeSelf()) << "nothing over the lens";
    EXPECT_FLOAT_EQ(camera->fieldOfView, 20.0f);
    EXPECT_FLOAT_EQ(camera->farClipPlane, 650.0f);
    for (float fov : {17.0f, 14.0f, 11.0f, 8.0f, 8.0f}) {
        b->BinocularZoomMax();
        EXPECT_FLOAT_EQ(camera->fieldOfView, fov);
    }
    EXPECT_FLOAT_EQ(camera->farClipPlane, 1450.0f) << "200 more for each of the four steps";
    int steps = 0;
    for (; steps < 20 && camera->fieldOfView < 50.0f; ++steps) {
        b->BinocularZoomMin();
        EXPECT_GE(camera->farClipPlane, 650.0f) << "at " << camera->fieldOfView << " degrees";
    }
    EXPECT_EQ(steps, 14);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 50.0f);
    b->BinocularZoomMin();
    EXPECT_FLOAT_EQ(camera->fieldOfView, 50.0f) << "50 is not below 50";
    b->BinocularOff();
    EXPECT_FALSE(mask->activeSelf());
    EXPECT_TRUE(offers->activeSelf());
    EXPECT_FLOAT_EQ(camera->fieldOfView, Binocular::normalFieldOfView);
    EXPECT_FLOAT_EQ(camera->farClipPlane, 650.0f);
}

// ------------------------------------------------------------------------------------------------ the game

std::pair<int, std::string> Game(const TempDir& dir, const std::string& script) {
    std::ofstream(dir / "script.txt") << script;
    std::string cmd = std::string(TB_GAME_EXE) + " --headless --device-id test-dev --seed 7 --data-dir " +
                      (dir / "data") + " --script " + (dir / "script.txt") + " 2>&1";
    return RunCommand(cmd);
}

std::string Place(const char* item, const char* at) {
    return std::string("give ") + item + " 1\nframes 2\ntap \"Canvas/Hotbar/Slot 6\"\nframes 2\nlook at " + at +
           "\nframes 3\ntap \"Canvas/ButtonsPanel/BuildButton\"\nframes 20\n";
}

// Through the interface: a generator and a lamp placed, the switch pressed in the generator's zone, the game
// started again with the lamp still lit; a hoist placed on the raft carries the player up a floor.
TEST(PowerGame, the_switch_lights_a_placed_lamp_for_good_and_the_hoist_carries_the_player_up) {
    TempDir dir("tb-power-game");
    std::string first = "frames 3\n" + Place("Generator", "-6 0.2 6") + Place("Lamp", "-6 0.2 4") +
                        // Walked into the generator's zone from outside it.
                        "place player -5 0.3 3\nframes 10\nplace player -6.3 0.3 6.6\nframes 10\n"
                        "tap GeneratorPress\nframes 5\ndump lights\nquit\n";
    auto [status, out] = Game(dir, first);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("generator on stored iLight 1 sound playing clip Rotate switch shown"), std::string::npos) << out;
    EXPECT_NE(out.find("light Lamp (-5.8, 1.5, 3.8) on intensity"), std::string::npos) << out;

    auto [again, out2] = Game(dir, "frames 3\ndump lights\n" + Place("Hoist", "-5 0.2 5") +
                                       "place player -5 0.6 5\nframes 20\ndump hoist\ntap HoistUp\nwait 2.5\n"
                                       "dump hoist\ndump player\nquit\n");
    ASSERT_EQ(again, 0) << out2;
    EXPECT_NE(out2.find("generator on stored iLight 1 sound playing clip Rotate"), std::string::npos) << out2;
    EXPECT_NE(out2.find("light Lamp (-5.8, 1.5, 3.8) on intensity"), std::string::npos) << out2;
    EXPECT_NE(out2.find("platform 0.000 target 2.000 resting up shown down hidden"), std::string::npos) << out2;
    EXPECT_NE(out2.find("platform 2.000 target 0.000 resting up hidden down shown sound quiet"), std::string::npos)
        << out2;
    const size_t at = out2.find("player position ");
    ASSERT_NE(at, std::string::npos) << out2;
    std::istringstream pos(out2.substr(at + 16));
    float x = 0, y = 0;
    pos >> x >> y;
    EXPECT_GT(y, 2.2f) << "the player rode up with the platform\n" << out2;
}

}  // namespace
}  // namespace tb::testing

// The cannon on a small scene with physics: which enemy it picks, the arc its balls fly, what they hurt, and the
// load it takes from the cannonball counter.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <algorithm>
#include <memory>
#include <optional>

#include "tests/support/fresh_state.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_prefs.h"

#include "core/position_text.h"
#include "core/prefs_store.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "creatures/shark_ai.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "quests/game_layouts.h"
#include "stations/cannon.h"
#include "stations/cannon_assembly.h"
#include "stations/cannon_smoke.h"
#include "stations/cannonball.h"

namespace tb::testing {
namespace {

// Checks cannons in a scene stepped frame by frame, then in the game executable driven by a
// script. The fixture opens a test store, resets the static game state and builds the cannon kit
// from its layout. Place then stores a load, instantiates a cannon and runs one frame, Enemy adds
// targets, and Run or ClosestPass moves time on while the tests read the cannon's public state.
// Time passes in fixed steps of a thirtieth of a second, so waits given in seconds become frame
// counts. The closing test runs the executable twice over one data directory and searches its
// printed dumps.
constexpr float kFrame = 1.0f / 30.0f;

// Store, scene and static state last for one test, but the cases of a table inside a test share
// them. Each loop therefore has to clear its own enemies and cannons, or use a new position,
// before the next case.
class CannonScene : public ::testing::Test {
protected:
    // The scene is made before the first assertion that can fail: gtest calls TearDown even after
    // a failed SetUp, and TearDown uses the scene without a null check.
    void SetUp() override {
        Time::Reset();
        Random::Seed(5);
        files::SetAssetsDir(TB_ASSETS_DIR);
        OpenTestPrefs(plain);
        ResetGlobalState();
        scene = std::make_unique<Scene>();
        scene->AddSystem(CreatePhysicsWorld());
        scene->AddSystem(CreateUiSystem());
        audio = scene->AddSystem(CreateAudioSystem(AudioBackendKind::Recording));
        audio->SetScene(*scene);
        GameObject* canvas = ui::CreateCanvas(*scene, "Canvas");
        ui::CreateObject(*scene, "Panels", canvas);
        ContentErrors errors;
        auto layout = LoadGameLayout("ui/cannon.json", {}, {}, errors);
        ASSERT_TRUE(layout) << errors.Text();
        kit = BuildCannonKit(*scene, *layout);
        ASSERT_TRUE(kit.corePrefab && kit.buttonTemplate && kit.panelTemplate);
    }
    // The scene quits while the store is still open, because a cannon writes its load at a quit.
    // Closing the store first would come too early for that write.
    void TearDown() override {
        scene->Quit();
        scene.reset();
        PrefsStore::Close();
        ResetGlobalState();
    }

    /// A cannon standing at `at`, as the building module's template would give it, after its first frame.
    Cannon* Place(Vec3 at, int loaded = 0) {
        GameObject* t = scene->CreateTemplate("Prefabs/Cannon" + std::to_string(placed_++), "Cannon");
        t->SetLayer(9);
        OutfitCannon(*scene, *t, kit);
        // The load has to be in the store before Instantiate, since the cannon reads it at its
        // start. With `loaded` 0 nothing is written, so a load already kept for the same position
        // would still count. The key's spelling must match the one the cannon reads.
        if (loaded > 0) PrefsStore::SetInt("Cannan" + PositionText(at), loaded);
        GameObject* o = scene->Instantiate(*t, at, Quat{1, 0, 0, 0});
        scene->Frame(kFrame);
        return o->GetComponent<Cannon>();
    }
    /// Something the cannon shoots at: an object tagged "Enemy" with a small trigger round it.
    GameObject* Enemy(Vec3 at, const char* tag = "Enemy") {
        GameObject* o = scene->CreateObject(std::string(tag) + std::to_string(enemies_++));
        o->SetTag(tag);
        o->transform().SetPosition(at);
        o->AddComponent<SphereCollider>(0.3f)->SetTrigger(true);
        return o;
    }
    void Run(float seconds) {
        // Rounds to the nearest frame: 0.4 s gives 12 frames, and Run(kFrame) gives 1.0 + 0.5, cut
        // to exactly one.
        for (int i = 0; i < static_cast<int>(seconds * 30.0f + 0.5f); ++i) scene->Frame(kFrame);
    }
    /// Runs for `seconds`: how close a ball came to `point`, along the path it flew between frames.
    float ClosestPass(const Vec3& point, float seconds) {
        // If no ball is seen at all, this huge value is returned and fails a test that expects a
        // near pass.
        float best = 1e9f;
        std::optional<Vec3> last;
        for (int i = 0; i < static_cast<int>(seconds * 30.0f); ++i) {
            scene->Frame(kFrame);
            auto balls = scene->FindObjectsOfType<Cannonball>();
            if (balls.empty()) {
                // Forgetting the last position keeps a later ball's path from being joined to that
                // of an earlier one.
                last.reset();
                continue;
            }
            const Vec3 now = balls[0]->transform().position();
            // Measures to the stretch flown since the last frame, not just to its ends: at 11 m/s
            // a ball covers about 0.37 m a frame, more than the 0.25 m a test allows. Moving from
            // x = 0 to x = 0.4 past a point at x = 0.3 and 0.1 m aside, t is 0.75 and the distance
            // 0.1, where the nearer end alone would give 0.14.
            const Vec3 a = last.value_or(now), d = now - a;
            // On the first sighting `a` equals `now` and the stretch has no length, so t is set to
            // 0 rather than divided by zero. The clamp keeps the nearest point within the stretch.
            const float t = glm::dot(d, d) > 0 ? std::clamp(glm::dot(point - a, d) / glm::dot(d, d), 0.0f, 1.0f) : 0.0f;
            best = std::min(best, glm::length(a + d * t - point));
            last = now;
        }
        return best;
    }

    MemoryStore plain;
    std::unique_ptr<Scene> scene;
    AudioSystem* audio = nullptr;
    CannonKit kit;
    int placed_ = 0, enemies_ = 0;
};

TEST_F(CannonScene, picks_the_nearest_enemy_within_range_and_none_beyond_it) {
    struct Case {
        const char* name;
        std::vector<Vec3> enemies;
        int expected;  // index into enemies, -1 none
    };
    // Distances are straight lines in three dimensions. {0, 12, 10} is only 10 m away on the
    // ground but 15.6 m in all, so it is out of range, while {0, 3, -12} is 12.4 m away and in
    // range.
    const Case cases[] = {
        {"the nearer of two", {{8, 0, 0}, {0, 0, 5}}, 1},
        {"15.0 is in range", {{15.0f, 0, 0}}, 0},
        {"15.1 is not", {{15.1f, 0, 0}}, -1},
        {"a far one does not hide a near one", {{40, 0, 0}, {0, 3, -12}}, 1},
        {"height counts in the distance", {{0, 12, 10}}, -1},
        {"no enemy at all", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (GameObject* o : scene->FindGameObjectsWithTag("Enemy")) scene->Destroy(o);
        Run(kFrame);
        Cannon* cannon = Place({0, 0, 0});
        std::vector<GameObject*> made;
        for (const Vec3& p : c.enemies) made.push_back(Enemy(p));
        // Called by hand because no frame has run since the enemies were made.
        cannon->UpdateTarget();
        EXPECT_EQ(cannon->target.get(), c.expected < 0 ? nullptr : made[static_cast<size_t>(c.expected)]);
        scene->Destroy(&cannon->gameObject());
    }
}

TEST_F(CannonScene, the_shark_counts_as_an_enemy_until_it_dies_and_a_dead_animal_does_not) {
    Cannon* cannon = Place({0, 0, 0});
    GameObject* shark = Enemy({6, -0.4f, 0}, "Shark");
    // The dead animal stands nearer than the shark, 3 m against about 6, so choosing the shark
    // shows that the tag rules it out and not the distance.
    GameObject* dead = Enemy({3, 0, 0}, "EnemyDeath");
    cannon->UpdateTarget();
    EXPECT_EQ(cannon->target.get(), shark) << "a dead animal is nothing to shoot at";
    // Health is static, not a field of the object made here. The shark keeps its place and its
    // tag, so only the health can make the cannon drop it.
    SharkAI::health = 0;
    cannon->UpdateTarget();
    EXPECT_EQ(cannon->target.get(), nullptr) << "a dying shark sinks away";
    (void)dead;
}

TEST_F(CannonScene, turns_towards_its_target_about_the_vertical_axis_only) {
    Enemy({-6, 3, 6});  // north-west and above
    Cannon* cannon = Place({0, 0, 0}, 1);
    Run(2.0f);
    const Vec3 f = cannon->GunPosition->transform().forward();
    EXPECT_NEAR(f.y, 0.0f, 1e-4f) << "the carriage never tips";
    // Yaw is measured from +z towards +x: x = -6 and z = 6 give -45 degrees, which reads as 315.
    // The 3 m of height must not enter into it.
    EXPECT_NEAR(math::EulerAngles(cannon->GunPosition->transform().rotation()).y, 315.0f, 0.5f);
    EXPECT_EQ(cannon->shots(), 0) << "the first shot comes three seconds after it starts aiming";
}

TEST_F(CannonScene, ballistic_speed_follows_the_distance_at_twenty_degrees) {
    Cannon* cannon = Place({0, 0, 0});
    // Level ground 10 m away: sqrt(10 x 0.8 x 9.81 / sin 40) = 11.05 m/s, leaving at exactly 20 degrees.
    Vec3 v = cannon->BallisticVelocity({10, 0, 0}, 20.0f);
    // The range formula for level ground, v * v = d * g / sin(2 * angle), doubles the 20 degrees
    // to 40; here g is scaled by 0.8.
    EXPECT_NEAR(glm::length(v), std::sqrt(10.0f * 0.8f * 9.81f / std::sin(40.0f * math::kDeg2Rad)), 1e-3f);
    // The target lies along +x, so v.x is the whole horizontal speed and atan2 gives the elevation
    // directly.
    EXPECT_NEAR(std::atan2(v.y, v.x) / math::kDeg2Rad, 20.0f, 1e-3f);
}

// The ball leaves the muzzle at the speed worked out for the distance, at the elevation that carries it there.
TEST_F(CannonScene, its_balls_reach_targets_near_and_far_above_and_below_the_muzzle) {
    struct Case {
        Vec3 at;
    };
    // The targets lie in different directions, from about 3 m to 14.5 m away, the last just inside
    // the 15 m range.
    const Case cases[] = {{{3, -0.4f, 0}}, {{0, -0.4f, 7}}, {{-10, 0.3f, -2}}, {{8, 2.5f, 8}}, {{0, -0.5f, -14.5f}}};
    // Targets in the water lie below the surface, where a ball splashes: here it flies on to be measured.
    kit.corePrefab->GetComponent<Cannonball>()->seaLevel = -50.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(PositionText(c.at));
        for (GameObject* o : scene->FindGameObjectsWithTag("Enemy")) scene->Destroy(o);
        Run(kFrame);
        Cannon* cannon = Place({0, 0, 0}, 1);
        GameObject* e = Enemy(c.at);
        e->GetComponent<SphereCollider>()->SetEnabled(false);  // let it fly on: the pass is what is measured
        // Six seconds hold the three of aiming and about three of flight. One ball is loaded, so
        // no second shot can disturb the measurement.
        float pass = ClosestPass(c.at, 6.0f);
        EXPECT_EQ(cannon->shots(), 1);
        EXPECT_LT(pass, 0.25f);
        scene->Destroy(&cannon->gameObject());
        scene->Destroy(e);
        // ClosestPass follows only balls[0], so a ball left over from this case could be measured
        // in the next one.
        Run(3.0f);
    }
}

TEST_F(CannonScene, fires_three_seconds_after_it_starts_aiming_then_every_eight_while_loaded) {
    // With its collider off the target is not struck, so it stays there to be shot at for the
    // whole test.
    Enemy({0, -0.4f, 9})->GetComponent<SphereCollider>()->SetEnabled(false);
    Cannon* cannon = Place({0, 0, 0}, 3);
    audio->ClearPlayed();
    // Shots are due at about 3, 11 and 19 s. Counting the frame run by Place, the checks fall at
    // about 2.8, 3.2, 10.8, 11.4 and 27.9 s, on either side of the first two. The last is already
    // past 27 s, when a fourth shot would be due if a ball were left.
    Run(2.8f);
    EXPECT_EQ(cannon->shots(), 0);
    Run(0.4f);
    EXPECT_EQ(cannon->shots(), 1);
    EXPECT_EQ(cannon->coresCount, 2);
    EXPECT_EQ(PrefsStore::GetInt(cannon->StoreKey()), 3) << "the load is stored at a reload, a pause and a quit";
    bool boom = false;
    for (const auto& r : audio->played()) boom |= r.clip == "CannonShot";
    EXPECT_TRUE(boom);
    EXPECT_EQ(scene->FindObjectsOfType<CannonSmoke>().size(), 1u) << "smoke at the muzzle";
    Run(7.6f);
    EXPECT_EQ(cannon->shots(), 1);
    Run(0.6f);
    EXPECT_EQ(cannon->shots(), 2);
    Run(16.5f);
    EXPECT_EQ(cannon->shots(), 3);
    EXPECT_EQ(cannon->coresCount, 0);
    Run(10.0f);
    EXPECT_EQ(cannon->shots(), 3) << "empty, it stops";
}

TEST_F(CannonScene, a_target_that_dies_before_the_shot_costs_no_cannonball) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; each gets
        // the scene and the target it is to end.
        void (*end)(Scene&, GameObject&);
    };
    const Case cases[] = {
        {"destroyed", [](Scene& s, GameObject& o) { s.Destroy(&o); }},
        {"killed (retagged)", [](Scene&, GameObject& o) { o.SetTag("EnemyDeath"); }},
        {"gone out of range", [](Scene&, GameObject& o) { o.transform().SetPosition({30, 0, 0}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cannon* cannon = Place({0, 0, 0}, 4);
        GameObject* e = Enemy({5, 0, 5});
        Run(1.5f);
        // Halfway through the three seconds of aiming: the cannon must already be committed to a
        // shot, or the case would prove nothing. The 2.5 s that follow carry it past the moment of
        // firing.
        ASSERT_TRUE(cannon->shooting);
        c.end(*scene, *e);
        Run(2.5f);
        EXPECT_EQ(cannon->shots(), 0);
        EXPECT_EQ(cannon->coresCount, 4);
        EXPECT_TRUE(scene->FindObjectsOfType<Cannonball>().empty());
        scene->Destroy(&cannon->gameObject());
        // The retagged target no longer answers to "Enemy", so it has to be looked up by its new
        // tag.
        for (GameObject* o : scene->FindGameObjectsWithTag("EnemyDeath")) scene->Destroy(o);
        Run(kFrame);
    }
}

TEST_F(CannonScene, a_target_that_dies_in_flight_leaves_the_ball_to_fall_harmlessly) {
    GameObject* e = Enemy({0, -0.4f, 10});
    Cannon* cannon = Place({0, 0, 0}, 2);
    // Just past the shot. A ball needs about a second to cover 10 m, so it is still in the air
    // when the target is destroyed.
    Run(3.05f);
    ASSERT_EQ(cannon->shots(), 1);
    auto balls = scene->FindObjectsOfType<Cannonball>();
    ASSERT_EQ(balls.size(), 1u);
    // A Ref turns false once its object is destroyed, which makes it fit to test later, when the
    // raw pointer in `balls` may dangle.
    Ref<Cannonball> ball(balls[0]);
    scene->Destroy(e);
    Run(0.2f);
    EXPECT_EQ(cannon->target.get(), nullptr);
    Run(2.0f);
    EXPECT_FALSE(ball) << "it went into the sea";
    EXPECT_EQ(cannon->coresCount, 1) << "no second ball for the vanished target";
}

TEST_F(CannonScene, a_ball_that_strikes_the_shark_drives_it_off_like_a_rifle_shot) {
    // The shark's hit box: a trigger tagged "Shark" on a child of its kinematic body.
    GameObject* shark = scene->CreateObject("Shark");
    shark->transform().SetPosition({0, 0.4f, 7});
    shark->AddComponent<Rigidbody>()->SetKinematic(true);
    // The tag sits on the child and not on the body, so the cannon's target is this child, as in
    // the game, where the dump names it "Shark(Clone)/Hit".
    GameObject* hit = scene->CreateObject("Hit", shark);
    hit->SetTag("Shark");
    hit->SetLayer(12);
    hit->AddComponent<BoxCollider>(Vec3{0.65f, 0.7f, 2.7f})->SetTrigger(true);
    Cannon* cannon = Place({0, 0, 0}, 1);
    Run(5.0f);
    ASSERT_EQ(cannon->shots(), 1);
    EXPECT_EQ(SharkAI::health, 120 - 50);
    EXPECT_EQ(SharkAI::spearCount, 5) << "five hits' worth: the shark gives up its attack on the raft";
    EXPECT_TRUE(scene->FindObjectsOfType<Cannonball>().empty()) << "the ball is spent on the shark";
}

TEST_F(CannonScene, reloading_takes_cannonballs_from_the_counter_up_to_ten) {
    struct Case {
        int loaded, held;
        int loadedAfter, heldAfter;  // -1: the counter is deleted
    };
    // A reload moves the smaller of the free room and the balls held. With 7 loaded and 5 held it
    // takes 3 and leaves 2; with 3 loaded and 30 held it takes 7 and leaves 23. When the last ball
    // held goes in, the counter's key is removed rather than left at zero.
    const Case cases[] = {{7, 5, 10, 2}, {7, 3, 10, -1}, {10, 5, 10, 5}, {0, 4, 4, -1}, {9, 1, 10, -1}, {3, 30, 10, 23}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.loaded) + " loaded, " + std::to_string(c.held) + " held");
        // `placed_` grows with each Place, so every case gets its own position and its own store
        // key. The case with 0 loaded depends on this, since Place writes nothing for it.
        const Vec3 at{static_cast<float>(placed_ * 2), 0, 0};
        Cannon* cannon = Place(at, c.loaded);
        ASSERT_EQ(cannon->coresCount, c.loaded) << "read back from the store at the start";
        PrefsStore::SetInt("Core", c.held);
        cannon->ReloadGun();
        EXPECT_EQ(cannon->coresCount, c.loadedAfter);
        if (c.heldAfter < 0) {
            EXPECT_FALSE(PrefsStore::HasKey("Core"));
        } else {
            EXPECT_EQ(PrefsStore::GetInt("Core"), c.heldAfter);
        }
        // For a full cannon Place has stored 10 itself, so the check would pass whatever the
        // reload did.
        if (c.loaded < 10) {
            EXPECT_EQ(PrefsStore::GetInt("Cannan" + PositionText(at)), c.loadedAfter);
        }
        EXPECT_FLOAT_EQ(cannon->progressUi->fillAmount, Cannon::GaugeFill(c.loadedAfter));
        EXPECT_EQ(cannon->countText->text, std::to_string(c.loadedAfter) + " / 10");
    }
}

TEST_F(CannonScene, the_gauge_follows_the_load_table) {
    // Indexed by the number of balls loaded. The steps are uneven and not a share of ten: 5 balls
    // fill 0.4 and a full load 0.77. Counts outside 0 to 10 give an empty gauge.
    const float fills[] = {0.0f, 0.12f, 0.19f, 0.25f, 0.33f, 0.4f, 0.47f, 0.54f, 0.6f, 0.67f, 0.77f};
    for (int n = 0; n <= 10; ++n) EXPECT_FLOAT_EQ(Cannon::GaugeFill(n), fills[n]) << n;
    EXPECT_FLOAT_EQ(Cannon::GaugeFill(11), 0.0f);
    EXPECT_FLOAT_EQ(Cannon::GaugeFill(-1), 0.0f);
}


// ------------------------------------------------------------------------------------------ the whole game

std::pair<int, std::string> Game(const TempDir& dir, const std::string& script) {
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before the game starts. A second call with the same directory replaces the script but keeps
    // the saved data.
    std::ofstream(dir / "script.txt") << script;
    const std::string cmd = std::string(TB_GAME_EXE) + " --headless --device-id test-dev --seed 7 --data-dir " +
                            (dir / "data") + " --script " + (dir / "script.txt") + " 2>&1";
    return RunCommand(cmd);
}

// The line of `dump` output that starts with `prefix`, from `from` on.
std::string LineOf(const std::string& out, const std::string& prefix, size_t from = 0) {
    // A missing prefix, or a `from` of npos because its marker was never echoed, gives an empty
    // string, so the searches made in it fail the test.
    size_t at = out.find(prefix, from);
    if (at == std::string::npos) return "";
    // On a last line without a newline the length comes out far too large, and substr stops at the
    // end of the text.
    return out.substr(at, out.find('\n', at) - at);
}

TEST(CannonGame, a_cannon_built_and_loaded_on_the_raft_drives_off_the_shark_gnawing_it) {
    TempDir dir("tb-cannon-game");
    // The raft's tiles stand at (-7, 5), (-6, 6), (-6, 4) and (-5, 5). The cannon goes on the north one; the
    // player loads it through its panel from the tile beside it, then the shark is set on the raft's east side.
    const std::string first =
        "frames 3\ngive Cannon 1\nframes 2\ntap \"Canvas/Hotbar/Slot 6\"\nframes 2\nlook at -6 0.2 6\nframes 3\n"
        "tap \"Canvas/ButtonsPanel/BuildButton\"\nframes 20\ndump placed\n"
        "give Core 7\nframes 2\nplace player -6.3 0.3 6.9\nframes 10\ntap CannonButton\nframes 3\ntap Load\nframes 3\n"
        "echo LOADED\ndump cannons\ndump prefs Core\n"
        "shark ready\nplace shark -3 -0.4 4\nwait 2\necho GNAWING\ndump shark\ndump cannons\n"
        "wait 3\necho AFTER\ndump shark\ndump cannons\nquit\n";
    auto [status, out] = Game(dir, first);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("placed Cannon -6 0 6"), std::string::npos) << out;
    // The same dumps are printed several times, so each echoed marker gives the offset from which
    // LineOf looks for its own one.
    const size_t loaded = out.find("LOADED");
    EXPECT_NE(LineOf(out, "cannon (", loaded).find("loaded 7 target none"), std::string::npos) << out;
    EXPECT_NE(LineOf(out, "prefs Core", loaded).find("<missing>"), std::string::npos) << "all seven went in\n" << out;

    const size_t gnawing = out.find("GNAWING");
    EXPECT_NE(LineOf(out, "shark state", gnawing).find("state Attack"), std::string::npos) << out;
    EXPECT_NE(LineOf(out, "cannon (", gnawing).find("target Shark(Clone)/Hit"), std::string::npos) << out;
    // Two seconds after the shark is placed the cannon is still aiming. Three more take it past
    // the first shot but well short of the second, hence exactly one ball spent, 7 to 6.
    EXPECT_NE(LineOf(out, "cannon (", gnawing).find("shots 0"), std::string::npos) << out;

    const size_t after = out.find("AFTER");
    const std::string shark = LineOf(out, "shark state", after), cannon = LineOf(out, "cannon (", after);
    EXPECT_NE(cannon.find("loaded 6"), std::string::npos) << out;
    EXPECT_NE(cannon.find("shots 1"), std::string::npos) << out;
    // One hit takes 50 from 120. The trailing space keeps a longer number that starts with 70 from
    // matching.
    EXPECT_NE(shark.find("health 70 "), std::string::npos) << "struck once\n" << out;
    EXPECT_NE(shark.find("attack no"), std::string::npos) << "it gave up gnawing the raft\n" << out;

    // The load is kept per cannon: the next start finds six in it.
    auto [again, out2] = Game(dir, "frames 5\ndump cannons\nquit\n");
    ASSERT_EQ(again, 0) << out2;
    EXPECT_NE(out2.find("cannon (-6.0, 0.0, 6.0) loaded 6 target none"), std::string::npos) << out2;
}

}  // namespace
}  // namespace tb::testing

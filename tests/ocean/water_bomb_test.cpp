// Water bombs: what a drifting bomb does to what it touches, the blast's life, how often the spawner sends them,
// and a whole game in which the rifle shoots the shark and a bomb.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/ocean/debris_fixture.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

#include "building/foundation_hp.h"
#include "feedback/camera_shake.h"
#include "ocean/float_item_spawner.h"
#include "ocean/water_bomb.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "player/player_stats.h"
#include "sky/sky_manager.h"

namespace tb::testing {
namespace {

class BombTest : public DebrisScene {
protected:
    void SetUp() override {
        DebrisScene::SetUp();
        audio = scene->AddSystem(CreateAudioSystem(AudioBackendKind::Recording));
        audio->SetScene(*scene);
        RegisterKinds();
        DressBombTemplate(*scene);
        // Far off the bombs' way unless a case brings the player to them.
        player->transform().SetPosition({60.0f, 0.0f, -60.0f});
        GameObject* cam = scene->CreateObject("Main Camera", player);
        cam->SetTag("MainCamera");
        cam->AddComponent<CameraShake>();
    }

    WaterBomb* Bomb(const Vec3& at) {
        GameObject* b = SpawnBomb(*scene, at);
        EXPECT_NE(b, nullptr);
        return b ? b->GetComponent<WaterBomb>() : nullptr;
    }
    /// A static piece of the raft with hit points (hp < 0: none) that the current carries the bomb into.
    GameObject* Downstream(const Vec3& bomb, const char* tag, int hp) {
        GameObject* o = scene->CreateObject(tag);
        o->SetTag(tag);
        o->SetLayer(9);
        o->transform().SetPosition(bomb + Vec3{1.25f, 0.0f, 1.25f});
        o->AddComponent<BoxCollider>(Vec3{1.4f, 0.6f, 1.4f});
        if (hp >= 0) o->AddComponent<FoundationHP>()->hp = hp;
        return o;
    }
    int Blasts() {
        int n = 0;
        for (const PlayRecord& r : audio->played()) n += r.clip == "BombExplode";
        return n;
    }

    AudioSystem* audio = nullptr;
};

TEST_F(BombTest, a_bomb_drifting_into_a_raft_piece_takes_100_hit_points_and_goes_off_only_for_its_tags) {
    struct Case {
        const char* tag;
        int hp;  // -1: a piece without hit points
        int hpAfter;
        bool goesOff;
    };
    const Case cases[] = {
        {"Foundation", 150, 50, true}, {"Trap", 130, 30, true}, {"Core", -1, -1, true},
        {"Defense", 100, 100, false},  {"Wall", -1, -1, false},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const Vec3 at{x, 0.0f, 0.0f};
        x += 12.0f;
        WaterBomb* bomb = Bomb(at);
        GameObject* piece = Downstream(at, c.tag, c.hp);
        FoundationHP* hp = piece->GetComponent<FoundationHP>();
        bool wentOff = false;
        for (int i = 0; i < 90 && !wentOff; ++i) {
            scene->Frame(1.0f / 30.0f);
            wentOff = bomb->exploding();
        }
        EXPECT_EQ(wentOff, c.goesOff);
        if (hp) {
            EXPECT_EQ(hp->HP(), c.hpAfter);
        }
        scene->Destroy(piece);
    }
}

TEST_F(BombTest, a_foundation_at_100_breaks_under_one_bomb) {
    const Vec3 at{0.0f, 0.0f, 0.0f};
    Ref<WaterBomb> bomb = Bomb(at);
    Ref<GameObject> piece = Downstream(at, "Foundation", 100);
    Run(3.0f);
    EXPECT_EQ(piece.get(), nullptr) << "the foundation outlived a bomb";
    EXPECT_EQ(bomb.get(), nullptr) << "the bomb outlived its blast";
}

TEST_F(BombTest, a_bomb_drifting_onto_the_player_takes_45_health_once_and_none_from_the_dead) {
    struct Case {
        float health, after;
    } cases[] = {{80.0f, 35.0f}, {45.0f, 0.0f}, {0.0f, 0.0f}};
    auto* body = player->AddComponent<CharacterController>();
    body->SetRadius(0.3f);
    body->SetHeight(1.8f);
    body->SetCenter({0.0f, 0.9f, 0.0f});
    // Switched off, the vitals neither heal nor clamp: what the bomb takes is what shows.
    auto* stats = player->AddComponent<PlayerStats>();
    stats->SetEnabled(false);
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        // Swimming: the feet under the surface, the bomb drifting at the chest.
        player->transform().SetPosition({x + 1.0f, -0.9f, 1.0f});
        WaterBomb* bomb = Bomb({x, 0.0f, 0.0f});
        x += 12.0f;
        scene->Frame(1.0f / 30.0f);
        stats->currentHealth = c.health;
        bool wentOff = false;
        for (int i = 0; i < 90 && !wentOff; ++i) {
            scene->Frame(1.0f / 30.0f);
            wentOff = bomb->exploding();
        }
        EXPECT_TRUE(wentOff);
        EXPECT_FLOAT_EQ(stats->currentHealth, c.after);
        Run(0.5f);  // still inside the blast: one touch, one hurt
        EXPECT_FLOAT_EQ(stats->currentHealth, c.after);
    }
}

TEST_F(BombTest, the_blast_shows_for_one_and_a_half_seconds_and_hits_whatever_touches_it_meanwhile) {
    WaterBomb* bomb = Bomb({0.0f, 0.0f, 0.0f});
    scene->Frame(1.0f / 30.0f);
    GameObject* bombObject = &bomb->gameObject();
    ASSERT_NE(bomb->meshBomb.get(), nullptr);
    ASSERT_NE(bomb->bombFx.get(), nullptr);
    EXPECT_TRUE(bomb->meshBomb->visible);
    EXPECT_FALSE(bomb->bombFx->activeSelf());

    bomb->FxShow();
    scene->Frame(1.0f / 30.0f);
    EXPECT_FALSE(bomb->meshBomb->visible);
    EXPECT_TRUE(bomb->bombFx->activeInHierarchy());
    EXPECT_LT(CameraShake::percentComplete(), 1.0f) << "the blast shakes the camera";
    EXPECT_EQ(Blasts(), 1);

    // A foundation that comes to it mid-blast is hit too; the blast is not heard twice.
    Run(0.5f);
    GameObject* late = scene->CreateObject("Foundation");
    late->SetTag("Foundation");
    late->transform().SetPosition(bombObject->transform().position());
    late->AddComponent<BoxCollider>(Vec3{1.4f, 0.6f, 1.4f});
    FoundationHP* hp = late->AddComponent<FoundationHP>();
    hp->hp = 300;
    Run(0.3f);
    EXPECT_EQ(hp->HP(), 200);
    EXPECT_EQ(Blasts(), 1);

    Run(0.55f);  // 1.38 s after the blast
    EXPECT_FALSE(bombObject->destroyed());
    Run(0.2f);
    EXPECT_EQ(scene->FindObjectOfType<WaterBomb>(), nullptr);
}

TEST_F(BombTest, the_spawner_sends_bombs_only_after_eighty_hours_of_play) {
    GameObject* skyObj = scene->CreateObject("Sky", nullptr, false);
    skyObj->SetTag("SkyManager");
    auto* sky = skyObj->AddComponent<SkyManager>();
    sky->SkyUpdate = false;
    skyObj->SetActive(true);
    BuildDebris(*scene);
    DressBombTemplate(*scene);
    auto* spawner = scene->FindObjectOfType<FloatItemSpawner>();
    ASSERT_NE(spawner, nullptr);
    struct Case {
        float hours;
        bool bombs;
    } cases[] = {{79.9f, false}, {80.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hours);
        Random::Seed(3);
        sky->playtime = c.hours;
        for (int i = 0; i < 120; ++i) spawner->SpawningProcess();
        const auto bombs = scene->FindObjectsOfType<WaterBomb>();
        EXPECT_EQ(!bombs.empty(), c.bombs);
        for (WaterBomb* b : bombs) {
            EXPECT_TRUE(b->GetComponent<Float>()->itBomb);
            EXPECT_TRUE(b->GetComponent<Collider>()->isTrigger());
            EXPECT_TRUE(b->gameObject().CompareTag("WaterBomb"));
        }
        for (Float* f : scene->FindObjectsOfType<Float>()) scene->Destroy(&f->gameObject());
        scene->Frame(1.0f / 30.0f);
    }
}

// A whole game, headless, through the interface: the rifle and bullets handed over, the rifle chosen in the
// hotbar, the shark placed ahead and shot, then a bomb placed and shot after the reload.
TEST(RifleGame, a_shot_lowers_the_sharks_health_and_sets_off_a_bomb) {
    TempDir dir("tb-rifle-game");
    std::ofstream(dir / "script.txt") << "frames 3\ngive Rifle 1\ngive Bullets 4\nframes 2\n"
                                         "tap \"Canvas/Hotbar/Slot 6\"\nframes 3\n"
                                         "place shark -6 -0.4 12\nlook at -6 -0.4 12\nframes 1\n"
                                         "dump shark\ntap RifleButton\nframes 1\ndump shark\ndump weapons\n"
                                         "wait 3.2\nbomb -6 0.05 12\nlook at -6 0.05 12\nframes 1\n"
                                         "tap RifleButton\nframes 1\ndump weapons\nwait 2\ndump weapons\nquit\n";
    const std::string cmd = std::string(TB_GAME_EXE) + " --headless --device-id test-dev --seed 7 --data-dir " +
                            (dir / "data") + " --script " + (dir / "script.txt") + " 2>&1";
    auto [status, out] = RunCommand(cmd);
    ASSERT_EQ(status, 0) << out;
    const size_t before = out.find("health 120");
    const size_t after = out.find("health 70", before);
    EXPECT_NE(before, std::string::npos) << out;
    EXPECT_NE(after, std::string::npos) << "the shot did not take 50 from the shark\n" << out;
    EXPECT_NE(out.find("rifle bullets 2 reload yes"), std::string::npos) << out;
    EXPECT_NE(out.find("exploding yes"), std::string::npos) << "the shot bomb did not go off\n" << out;
    EXPECT_NE(out.find("rifle bullets 0 reload yes"), std::string::npos) << out;
    EXPECT_EQ(out.find("bomb (", out.rfind("rifle bullets")), std::string::npos) << "the bomb outlived its blast\n" << out;
}

}  // namespace
}  // namespace tb::testing

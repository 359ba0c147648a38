// The portals between the raft and the island, and the gate a cannonball breaks: small scenes with physics, the
// player a character controller walked into the triggers.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/fresh_state.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_prefs.h"

#include "core/prefs_store.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "ocean/gate.h"
#include "ocean/gate_assembly.h"
#include "ocean/portal.h"
#include "ocean/portal_assembly.h"
#include "ocean/portal_swirl.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "quests/dialogue_manager.h"

namespace tb::testing {
namespace {

// Thirty of these frames make one second of play, so the frame counts below can be read as time:
// 20 frames are about 0.67 s.
constexpr float kFrame = 1.0f / 30.0f;

// Each test gets its own scene, with sound that is recorded so that a test can ask which clips
// were played. A test may replace the scene; pointers taken from the old one, such as player and
// audio, then no longer hold and must be fetched again before use.
class PortalScene : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Random::Seed(3);
        files::SetAssetsDir(TB_ASSETS_DIR);
        OpenTestPrefs(plain);
        ResetGlobalState();
        scene = std::make_unique<Scene>();
        scene->AddSystem(CreatePhysicsWorld());
        audio = scene->AddSystem(CreateAudioSystem(AudioBackendKind::Recording));
        audio->SetScene(*scene);
        player = scene->CreateObject("Player");
        player->SetTag("Player");
        // More than 20 m from both portals and from the gate, so the player touches no trigger
        // until a test moves it.
        player->transform().SetPosition({20, 0.3f, 20});
        auto* cc = player->AddComponent<CharacterController>();
        cc->SetRadius(0.3f);
        cc->SetHeight(1.8f);
    }
    void TearDown() override {
        // The pointer is static and outlives the scene, so it is cleared before the manager it may
        // name is destroyed. The prefs are closed once the scene is gone, but while their store, a
        // member of this fixture, still exists.
        DialogueManager::instance = nullptr;
        scene->Quit();
        scene.reset();
        PrefsStore::Close();
        ResetGlobalState();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Frame(kFrame);
    }

    /// The island's place: tagged "Evil", its child 0 the island portal (off).
    GameObject* BuildIsland(Vec3 at = {-30, 1.5f, 90}) {
        GameObject* evil = scene->CreateObject("IslandPortalSpot");
        evil->SetTag("Evil");
        evil->transform().SetPosition(at);
        evil->transform().SetRotation(math::Euler(0, 120, 0));
        GameObject* island = scene->CreateObject("IslandPortal", evil, false);
        // Measured in the parent's turned space: at 120 degrees the offset becomes about (2.6, 0,
        // -1.5) and puts the portal near (-27.4, 1.5, 88.5). The gap keeps a player who arrives at
        // the parent's position out of this portal's ring. The tests fetch the portal with
        // GetChild(0), so it has to stay the first child.
        island->transform().SetLocalPosition({0, 0, 3});
        OutfitIslandPortal(*scene, *evil);
        return evil;
    }
    /// The placed structure's template as the building module makes it, outfitted.
    GameObject* RaftPortalTemplate() {
        GameObject* t = scene->CreateTemplate("Prefabs/Portal", "Portal");
        t->SetLayer(9);
        // The box spans heights 0.2 to 1.94 (1.07 plus or minus 0.87) and stays square to the
        // root; only the model below is turned by 45 degrees.
        t->AddComponent<BoxCollider>(Vec3{1.26f, 1.74f, 0.5f}, Vec3{0, 1.07f, 0});
        GameObject* model = scene->CreateObject("Model", t);
        model->transform().SetLocalRotation(math::Euler(0, 45, 0));
        model->AddComponent<MeshRenderer>(LoadMesh("structure_portal"), std::make_shared<Material>(shaders::kLit));
        // Comes last, on the finished template. The tests look up Model/Gateway and Model/Arrival,
        // which nothing above creates, so they rely on this call to add them under the child named
        // Model.
        OutfitRaftPortal(*scene, *t);
        return t;
    }
    /// The player walks into a portal's ring: moved into its trigger, then one physics step.
    void WalkInto(GameObject& portal) {
        GameObject* gate = portal.FindChild("Model/Gateway");
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_NE(gate, nullptr);
        player->transform().SetPosition(gate->transform().position() - Vec3{0, 0.9f, 0});
        Frames(2);
    }
    Vec3 At() const { return player->transform().position(); }

    MemoryStore plain;
    std::unique_ptr<Scene> scene;
    AudioSystem* audio = nullptr;
    GameObject* player = nullptr;
};

// The steps build on each other and the crossing counts add up over the whole test, so a wrong
// count near the end can stem from an earlier step.
TEST_F(PortalScene, the_island_portal_is_on_only_while_a_raft_portal_stands_and_each_sends_the_player_across) {
    GameObject* evil = BuildIsland();
    GameObject* island = evil->GetChild(0);
    Frames(2);
    EXPECT_FALSE(island->activeSelf()) << "no raft portal yet";

    GameObject* t = RaftPortalTemplate();
    // Set up where the player stands: it does not carry the player off at once.
    player->transform().SetPosition(Vec3{-6, 0, 6} + math::Euler(0, 45, 0) * Vec3{0, 0.3f, 0.45f});
    // The player now stands 0.45 m out along the model's 45 degree facing, at about (-5.68, 0.3,
    // 6.32). This frame runs before the portal exists, so the position noted next is one the
    // portal has not influenced.
    Frames(1);
    const Vec3 stood = At();
    // Quat takes w first, so this is no rotation at all, and the ring's facing comes from the
    // model's 45 degrees alone.
    GameObject* raft = scene->Instantiate(*t, Vec3{-6, 0, 6}, Quat{1, 0, 0, 0});
    Frames(1);
    ASSERT_TRUE(island->activeSelf());
    auto* raftPortal = raft->GetComponent<Portal>();
    auto* islandPortal = island->GetComponent<Portal>();
    EXPECT_EQ(raftPortal->spawn.get(), evil) << "the raft portal leads to the island's place";
    EXPECT_EQ(islandPortal->spawn.get(), raft) << "the island portal leads back to the raft portal";
    EXPECT_TRUE(island->GetComponentInChildren<PortalSwirl>()) << "a lit portal swirls";

    Frames(20);
    EXPECT_LT(glm::length(At() - stood), 1.0f) << "still on the raft";
    EXPECT_EQ(raftPortal->crossings(), 0);

    // Emptied here so that a whoosh found further down must come from the crossing that follows.
    audio->ClearPlayed();
    // The player has stood at the ring since it appeared. Going 3 m off for two frames makes the
    // next contact an entry from outside.
    player->transform().SetPosition({-6, 0.3f, 9});
    Frames(2);
    WalkInto(*raft);
    // The target is the tagged object's own position raised by 0.3, here (-30, 1.8, 90), and not
    // the island portal.
    EXPECT_LT(glm::length(At() - (evil->transform().position() + Vec3{0, 0.3f, 0})), 0.05f);
    bool whoosh = false;
    for (const auto& r : audio->played()) whoosh |= r.clip == "PortalWhoosh";
    EXPECT_TRUE(whoosh);
    // Ten more frames give an unwanted trip back time to happen before the counts are read.
    Frames(10);
    EXPECT_EQ(raftPortal->crossings(), 1);
    EXPECT_EQ(islandPortal->crossings(), 0) << "arriving 3 m from the island portal does not send the player back";

    WalkInto(*island);
    const Vec3 arrival = raft->FindChild("Model/Arrival")->transform().position() + Vec3{0, 0.3f, 0};
    EXPECT_LT(glm::length(At() - arrival), 0.05f);
    // The raft portal stands at x -6, z 6, so this is the horizontal distance from it; the second
    // component of the Vec2 holds z.
    EXPECT_LT(glm::length(Vec2{At().x + 6, At().z - 6}), 0.7f) << "a step from the portal, still on its tile";
    Frames(10);
    EXPECT_EQ(islandPortal->crossings(), 1);
    EXPECT_EQ(raftPortal->crossings(), 1) << "the arrival point lies outside the raft portal's own trigger";

    scene->Destroy(raft);
    Frames(1);
    EXPECT_FALSE(island->activeSelf()) << "removing the raft portal switches the island one off";
}

TEST_F(PortalScene, only_the_player_is_carried_across) {
    GameObject* evil = BuildIsland();
    GameObject* t = RaftPortalTemplate();
    GameObject* raft = scene->Instantiate(*t, Vec3{-6, 0, 6}, Quat{1, 0, 0, 0});
    Frames(20);
    ASSERT_TRUE(evil->GetChild(0)->activeSelf());
    // A body that is not the player drifts into the ring: nothing happens to it.
    GameObject* barrel = scene->CreateObject("Barrel");
    barrel->AddComponent<SphereCollider>(0.3f);
    // Without gravity the barrel stays where it is put instead of dropping out of the ring.
    barrel->AddComponent<Rigidbody>()->SetUseGravity(false);
    const Vec3 in = raft->FindChild("Model/Gateway")->transform().position();
    barrel->transform().SetPosition(in);
    Frames(3);
    // The island's place is about 87 m away, so a bound of 1 m clearly tells a crossing from a
    // push by the colliders.
    EXPECT_LT(glm::length(barrel->transform().position() - in), 1.0f) << "not carried to the island (only nudged by the stones)";
    EXPECT_EQ(raft->GetComponent<Portal>()->crossings(), 0);
}

class GateScene : public PortalScene {
protected:
    /// The island's gate as the islands build it: its solid logs, the wreck hidden beside it.
    void BuildGate(int quest, int progress) {
        // Stored before the manager is created, so the values are in place whenever it first reads
        // them.
        PrefsStore::SetInt("Quest", quest);
        PrefsStore::SetInt("QuestProgress", progress);
        // 28 entries reach past the highest numbers used in these tests, quest 22 and progress 23.
        dm = scene->CreateObject("Dialogue")->AddConfigured<DialogueManager>([](DialogueManager& d) { d.questsList.resize(28); });
        GameObject* islands = scene->CreateObject("Islands");
        GameObject* isle = scene->CreateObject("Gate Island", islands);
        gate = scene->CreateObject("Gate", isle);
        gate->transform().SetPosition({10, 0.8f, 0});
        // In the world the logs fill y 0.8 to 4.0 and z -0.25 to 0.25, which is what Throw aims
        // at.
        gate->AddComponent<BoxCollider>(Vec3{3.4f, 3.2f, 0.5f}, Vec3{0, 1.6f, 0});
        wreck = scene->CreateObject("GateBroken", isle);
        wreck->SetActive(false);
        // OutfitGate is handed only the scene, so it has to find the gate and the wreck by itself.
        // Keep the object names and parents above in step with what it looks for.
        ASSERT_NE(OutfitGate(*scene), nullptr);
        Frames(1);
    }
    /// Something flies at the gate from its front at 12 m/s.
    GameObject* Throw(const char* tag) {
        GameObject* o = scene->CreateObject(tag);
        o->SetTag(tag);
        o->AddComponent<SphereCollider>(0.11f);
        auto* rb = o->AddComponent<Rigidbody>();
        rb->SetUseGravity(false);
        o->transform().SetPosition({10, 2.0f, 6});
        rb->SetVelocity({0, 0, -12});
        // From z 6 the ball of radius 0.11 has 5.64 m to go to the logs' face at z 0.25. At 12 m/s
        // that takes 0.47 s, so one second of frames covers the hit and what follows from it.
        Frames(30);
        return o;
    }
    DialogueManager* dm = nullptr;
    GameObject* gate = nullptr;
    GameObject* wreck = nullptr;
};

TEST_F(GateScene, a_cannonball_breaks_the_gate_and_meets_quest_fifteen_only_at_its_step) {
    struct Case {
        int quest, progress, after;
    };
    // The gate breaks in all four cases, but progress moves only from 15/15 to 16. The pair 15/14
    // shows that the quest number alone is not enough, and 14/14 and 13/13 that equal numbers are
    // not either.
    const Case cases[] = {{15, 15, 16}, {14, 14, 14}, {15, 14, 14}, {13, 13, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.quest) + "/" + std::to_string(c.progress));
        // A broken gate does not come back, so each case needs a fresh scene. The fixture's player
        // belonged to the old scene and is not made again, so nothing in this loop may use it.
        scene = std::make_unique<Scene>();
        scene->AddSystem(CreatePhysicsWorld());
        audio = scene->AddSystem(CreateAudioSystem(AudioBackendKind::Recording));
        audio->SetScene(*scene);
        // The previous case's manager went with its scene; the static pointer is cleared before
        // BuildGate makes the next one.
        DialogueManager::instance = nullptr;
        BuildGate(c.quest, c.progress);
        ASSERT_TRUE(gate->activeSelf());
        // The mark is a child of the gate, so switching the gate off takes the mark out of the tag
        // search below as well.
        GameObject* mark = gate->FindChild("GateTarget");
        ASSERT_TRUE(mark && mark->CompareTag("Enemy")) << "the cannon has a mark behind the gate to aim at";
        // The ball comes from positive z, so a smaller z lies behind the gate.
        EXPECT_LT(mark->transform().position().z, gate->transform().position().z) << "behind its front";
        audio->ClearPlayed();
        Throw("Core");
        EXPECT_FALSE(gate->activeSelf());
        EXPECT_TRUE(wreck->activeSelf());
        EXPECT_TRUE(scene->FindGameObjectsWithTag("Enemy").empty()) << "the mark goes with the gate";
        EXPECT_EQ(dm->QuestProgress(), c.after);
        bool crash = false;
        for (const auto& r : audio->played()) crash |= r.clip == "GateBreak";
        EXPECT_TRUE(crash);
    }
}

TEST_F(GateScene, anything_but_a_cannonball_leaves_the_gate_standing) {
    BuildGate(15, 15);
    // Both objects fly with the same shape, speed and path as the ball in the test above, so only
    // the tag can make the difference.
    Throw("Untagged");
    Throw("Player");
    EXPECT_TRUE(gate->activeSelf());
    EXPECT_FALSE(wreck->activeSelf());
    EXPECT_EQ(dm->QuestProgress(), 15);
}

TEST_F(GateScene, a_game_past_the_gate_starts_with_it_broken) {
    struct Case {
        int quest, progress;
        bool broken;
    };
    // During quest 15 it stands until its objective is met, even after a restart.
    const Case cases[] = {{14, 14, false}, {15, 15, false}, {15, 16, true}, {16, 16, true}, {22, 23, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.quest) + "/" + std::to_string(c.progress));
        scene = std::make_unique<Scene>();
        scene->AddSystem(CreatePhysicsWorld());
        DialogueManager::instance = nullptr;
        BuildGate(c.quest, c.progress);
        EXPECT_EQ(!gate->activeSelf(), c.broken);
        EXPECT_EQ(wreck->activeSelf(), c.broken);
    }
}


// ------------------------------------------------------------------------------------------ the whole game

std::pair<int, std::string> Game(const TempDir& dir, const std::string& script) {
    // The stream is a temporary that closes at the end of this statement, so the script is fully
    // written before the game starts and reads it.
    std::ofstream(dir / "script.txt") << script;
    const std::string cmd = std::string(TB_GAME_EXE) + " --headless --device-id test-dev --seed 7 --data-dir " +
                            (dir / "data") + " --script " + (dir / "script.txt") + " 2>&1";
    return RunCommand(cmd);
}

// Returns the text from the first match of the prefix at or after an offset up to the end of that
// line, or an empty string. The tests pass the offset of an echoed marker to pick one of several
// dumps. If the marker was not found, the offset is npos, the search fails too and the result is
// empty.
std::string LineOf(const std::string& out, const std::string& prefix, size_t from) {
    size_t at = out.find(prefix, from);
    if (at == std::string::npos) return "";
    return out.substr(at, out.find('\n', at) - at);
}

// "player position X Y Z ..." read back.
Vec3 PlayerAt(const std::string& out, size_t from) {
    const std::string line = LineOf(out, "player position ", from);
    // Starts absurdly far away, so that without a position line the distance checks fail instead
    // of passing on zeros.
    Vec3 p{1e9f};
    if (!line.empty()) std::sscanf(line.c_str(), "player position %f %f %f", &p.x, &p.y, &p.z);
    return p;
}

TEST(PortalGame, a_portal_built_on_the_raft_carries_the_player_to_quest_island_and_back) {
    TempDir dir("tb-portal-game");
    // The portal goes on the raft's south tile (-6, 4), its ring facing north-east. The player walks into it from
    // that side; on the island, the portal stands 3 m from the place tagged "Evil" (-35.8, 1.6, 93.9).
    const std::string script =
        "frames 3\necho BEFORE\ndump portals\n"
        "give Portal 1\nframes 2\ntap \"Canvas/Hotbar/Slot 6\"\nframes 2\nlook at -6 0.2 4\nframes 3\n"
        "tap \"Canvas/ButtonsPanel/BuildButton\"\nframes 20\necho BUILT\ndump placed\ndump portals\ndump player\n"
        "place player -4.9 0.3 5.1\nframes 3\nlook at -6 1.2 4\nframes 2\naxis Joystick 0 1\nwait 0.8\n"
        "axis Joystick 0 0\nframes 5\necho ISLAND\ndump player\ndump portals\n"
        // Walked from the place towards the island portal until just inside its ring.
        "place player -33.5 1.9 92.6\nframes 10\necho RAFT\ndump player\ndump portals\nquit\n";
    auto [status, out] = Game(dir, script);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(LineOf(out, "portal island", out.find("BEFORE")).find(" off spawn none"), std::string::npos) << out;

    const size_t built = out.find("BUILT");
    EXPECT_NE(LineOf(out, "placed Portal", built).find("placed Portal -6 0 4"), std::string::npos) << out;
    EXPECT_NE(LineOf(out, "portal raft", built).find("on spawn Quest Island/IslandPortalSpot"), std::string::npos) << out;
    EXPECT_NE(LineOf(out, "portal island", built).find(" on spawn Portal(Clone) (-6.0, 0.0, 4.0)"), std::string::npos)
        << out;
    EXPECT_LT(glm::length(PlayerAt(out, built) - Vec3{-6.3f, 0.2f, 4.1f}), 1.0f)
        << "setting it up beside the player carries nobody off\n" << out;

    const size_t island = out.find("ISLAND");
    const Vec3 there = PlayerAt(out, island);
    // The joystick is held for a fixed 0.8 s, so the player may walk on a little after arriving;
    // hence 2.5 m of slack.
    EXPECT_LT(glm::length(Vec2{there.x + 35.8f, there.z - 93.9f}), 2.5f) << out;
    EXPECT_GT(there.y, 1.0f) << "on the island's ground\n" << out;
    EXPECT_NE(LineOf(out, "portal raft", island).find("crossings 1"), std::string::npos) << out;

    const size_t raft = out.find("RAFT");
    const Vec3 back = PlayerAt(out, raft);
    EXPECT_LT(glm::length(Vec2{back.x + 6.0f, back.z - 4.0f}), 1.0f) << "beside the raft portal\n" << out;
    // Rules out a return that drops the player into the water beside the raft.
    EXPECT_NE(LineOf(out, "player position", raft).find("swimming no"), std::string::npos) << out;
    EXPECT_NE(LineOf(out, "portal island", raft).find("crossings 1"), std::string::npos) << out;
    EXPECT_NE(LineOf(out, "portal raft", raft).find("crossings 1"), std::string::npos) << "not sent straight back\n" << out;
}

TEST(PortalGame, a_cannon_on_the_gun_platform_breaks_gate_island_gate) {
    TempDir dir("tb-gate-game");
    // The platform's deck stands at (52, 2, -109) on the north-west beach; the mark behind the gate is 10 m off.
    const std::string script =
        "frames 3\necho BEFORE\ndump gate\nplace player 51.5 2.5 -108\nframes 10\n"
        "give Cannon 1\nframes 2\ntap \"Canvas/Hotbar/Slot 6\"\nframes 2\nlook at 52 2.25 -110\nframes 3\n"
        "tap \"Canvas/ButtonsPanel/BuildButton\"\nframes 20\ngive Core 2\nframes 2\n"
        "place player 52 2.5 -108.5\nframes 10\ntap CannonButton\nframes 3\ntap Load\nframes 3\n"
        "echo AIMING\ndump cannons\nwait 6\necho AFTER\ndump gate\ndump cannons\nquit\n";
    auto [status, out] = Game(dir, script);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(LineOf(out, "gate ", out.find("BEFORE")).find("gate standing"), std::string::npos) << out;
    EXPECT_NE(LineOf(out, "cannon (", out.find("AIMING")).find("target Gate/GateTarget"), std::string::npos) << out;
    const size_t after = out.find("AFTER");
    EXPECT_NE(LineOf(out, "gate ", after).find("gate broken at (57.0, 0.8, -116.0) wreck shown"), std::string::npos) << out;
    // Two cores were handed over. Six seconds after aiming one is still loaded, so the cannon
    // stopped firing once its mark was gone.
    const std::string cannon = LineOf(out, "cannon (", after);
    EXPECT_NE(cannon.find("loaded 1 target none"), std::string::npos) << "one ball, and nothing left to aim at\n" << out;
}

}  // namespace
}  // namespace tb::testing

// The island animals on a flat patch of navigation mesh: what they do at each distance and height, the alert
// after a hit, death and replacement, the first population, the strike; cutting a carcass and opening chests.

#include <gtest/gtest.h>

#include <tuple>

#include "tests/ocean/debris_fixture.h"

#include "core/prefs_store.h"
#include "creatures/animal_ai.h"
#include "creatures/animal_assembly.h"
#include "creatures/animal_craft.h"
#include "creatures/animal_generator.h"
#include "creatures/chest_lock.h"
#include "items/inventory.h"
#include "items/message_array.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/navigation.h"
#include "player/player_stats.h"
#include "quests/localization.h"

namespace tb::testing {
namespace {

// Sets live animals down in a small hand-built scene and steps it frame by frame to see how they
// answer. AnimalTest lays the ground, gives the player health and a camera and builds the
// templates; a test then instantiates an animal through Animal(), moves the player relative to it,
// runs frames and reads mode, health or counts. CraftTest builds on this with the player at the
// origin and the camera aimed at a carcass or chest before the knife or unlocker is used. Held
// items are read and written through PrefsStore, messages through the list behind Feed().
constexpr float kFrame = 1.0f / 30.0f;

// Returns the list itself, not a copy, so clearing it through here empties the shared one.
std::vector<std::string>& Feed() { return MessageArray::message; }

class AnimalTest : public DebrisScene {
protected:
    void SetUp() override {
        // Must come first: the scene and the player used below come from the base fixture.
        DebrisScene::SetUp();
        Localization::ResetForTests();
        scene->AddSystem(CreateAnimationSystem());
        scene->AddSystem(CreateAudioSystem(AudioBackendKind::Recording))->SetScene(*scene);
        nav = scene->AddSystem(CreateNavigationSystem());
        NavMeshGeometry ground;
        // A square of 80 by 80 m as two triangles sharing the diagonal 0-2. The corners are
        // ordered so that the cross product of a triangle's first two edges points up.
        ground.Add({{-40, 0, -40}, {-40, 0, 40}, {40, 0, 40}, {40, 0, -40}}, {0, 1, 2, 0, 2, 3});
        nav->SetGeometry(ground, false);

        player->transform().SetPosition({0, 0, -30});
        scene->CreateObject("Body", player);
        GameObject* zone = scene->CreateObject("Pickup", player);
        zone->SetTag("ItemAbserb");
        zone->transform().SetLocalPosition({0, 0.9f, 0});
        zone->AddComponent<SphereCollider>(1.1f)->SetTrigger(true);
        stats = player->AddComponent<PlayerStats>();
        // No healing: the strike tests compare health exactly or count strikes by the health lost,
        // and points coming back between frames would spoil both.
        stats->powerHealth = 0.0f;
        camera = scene->CreateObject("Camera", player);
        camera->SetTag("MainCamera");
        camera->transform().SetLocalPosition({0, 1.6f, 0});

        ContentErrors errors;
        content = LoadAnimalContent(errors);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with
        // half-loaded content.
        ASSERT_TRUE(errors.empty()) << errors.Text();
        BuildAnimalTemplates(*scene, content);
    }
    void TearDown() override {
        Localization::ResetForTests();
        DebrisScene::TearDown();
    }

    // Puts a copy of the template "Prefabs/<kind>" at the given place and runs one frame, so the
    // animal has already lived a frame with the player wherever he stands at the call. The check
    // is EXPECT because ASSERT cannot be used in a function that returns a value.
    AnimalAI* Animal(const char* kind, const Vec3& at) {
        GameObject* t = scene->LoadTemplate(std::string("Prefabs/") + kind);
        EXPECT_NE(t, nullptr) << kind;
        auto* a = scene->Instantiate(*t, at, Quat{1, 0, 0, 0})->GetComponent<AnimalAI>();
        scene->Frame(kFrame);
        return a;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Frame(kFrame);
    }
    // Counts copies by the "(Clone)" ending that instantiating gives a name. Dead animals still
    // lying about are included; a test that wants living ones has to look at death itself.
    int Count(const std::string& name) {
        int n = 0;
        for (AnimalAI* a : scene->FindObjectsOfType<AnimalAI>())
            n += a->gameObject().name() == name + "(Clone)" && !a->gameObject().destroyed();
        return n;
    }

    NavigationSystem* nav = nullptr;
    PlayerStats* stats = nullptr;
    GameObject* camera = nullptr;
    AnimalContent content;
};

struct NoticeCase {
    const char* name;
    Vec3 player;  // from the animal
    AnimalAI::Mode mode;
};

class AnimalNoticeTest : public AnimalTest, public ::testing::WithParamInterface<NoticeCase> {};

// Animal() has run its frame with the player 30 m away, so the mode read here comes from the one
// frame after he is moved.
TEST_P(AnimalNoticeTest, the_player_is_chased_or_struck_only_near_and_on_the_animals_level) {
    const NoticeCase& c = GetParam();
    AnimalAI* bear = Animal("Bear", {0, 0, 0});
    // Set together because the hit test expects currentAttackRange back at 5 once the alert is
    // over. Fixed numbers also keep the cases independent of the loaded content.
    bear->attackRadius = bear->currentAttackRange = 5.0f;
    bear->attackDistance = 2.0f;
    player->transform().SetPosition(bear->transform().position() + c.player);
    scene->Frame(kFrame);
    EXPECT_EQ(bear->mode(), c.mode) << AnimalAI::ModeName(bear->mode());
}

// Height alone decides the first case: 1.5 up and 1 along is 1.80 m away, inside the striking
// distance of 2, yet the bear wanders. At 1.0 up the distance is 1.41 and it strikes. On the
// level, 4 m lies between reach 2 and radius 5, hence a chase, and 6 m lies outside both.
INSTANTIATE_TEST_SUITE_P(
    Distances, AnimalNoticeTest,
    ::testing::Values(NoticeCase{"above_on_a_rock", {0, 1.5f, 1}, AnimalAI::Mode::Wander},
                      NoticeCase{"one_above_still_counts", {0, 1.0f, 1}, AnimalAI::Mode::Strike},
                      NoticeCase{"within_reach", {0, 0, 1.5f}, AnimalAI::Mode::Strike},
                      NoticeCase{"inside_radius", {0, 0, 4}, AnimalAI::Mode::Chase},
                      NoticeCase{"outside_radius", {0, 0, 6}, AnimalAI::Mode::Wander}),
    [](const auto& info) { return std::string(info.param.name); });

// The player is kept at 20 m, far outside the radius of 5, so a chase can come from the hit alone.
// The loop lasts 8 s, longer than the longest alert, so its end falls inside the test.
TEST_F(AnimalTest, a_hit_widens_the_noticing_distance_for_three_to_six_seconds) {
    AnimalAI* boar = Animal("Boar", {0, 0, 0});
    boar->attackRadius = boar->currentAttackRange = 5.0f;
    boar->SetDamage(10);
    EXPECT_FLOAT_EQ(boar->animalHealth, 70.0f);
    float chased = 0.0f;
    for (int i = 0; i < 8 * 30; ++i) {
        // Held 20 m away whatever the boar does.
        player->transform().SetPosition(boar->transform().position() + Vec3{0, 0, 20});
        scene->Frame(kFrame);
        if (boar->mode() == AnimalAI::Mode::Chase) chased += kFrame;
    }
    // The chase time is summed in frames of 1/30 s; the 0.1 s of slack at either end is three
    // frames.
    EXPECT_GE(chased, 2.9f);
    EXPECT_LE(chased, 6.1f);
    EXPECT_FLOAT_EQ(boar->currentAttackRange, 5.0f);
    EXPECT_NE(boar->mode(), AnimalAI::Mode::Chase);
}

// Health goes from 100 to 90 on the first striking frame and must hold for 5 more frames. After 30
// further ones, about 1.17 s since the strike, another must have landed; how many is left open, as
// the clips differ in length.
TEST_F(AnimalTest, a_strike_lands_once_per_attack_clip_and_never_on_a_dead_player) {
    AnimalAI* boar = Animal("Boar", {0, 0, 0});
    boar->damage = 10.0f;
    player->transform().SetPosition({0, 0, 1.2f});
    scene->Frame(kFrame);
    ASSERT_EQ(boar->mode(), AnimalAI::Mode::Strike);
    EXPECT_FLOAT_EQ(stats->currentHealth, 90.0f);
    Frames(5);  // every attack clip is longer than this
    EXPECT_FLOAT_EQ(stats->currentHealth, 90.0f);
    Frames(30);
    EXPECT_LT(stats->currentHealth, 90.0f);

    // Two seconds are time enough for further strikes; had one landed, health would be below zero.
    stats->currentHealth = 0.0f;
    Frames(60);
    EXPECT_FLOAT_EQ(stats->currentHealth, 0.0f);
}

// With damage 1 the health lost equals the number of strikes. The player is in reach on 45 of the
// 90 frames, so a strike at each return would cost far more than the 4 allowed, while the lower
// bound of 2 proves that striking does resume.
TEST_F(AnimalTest, a_player_backing_off_is_struck_once_per_attack_clip_not_each_time_the_chase_resumes) {
    AnimalAI* boar = Animal("Boar", {0, 0, 0});
    boar->damage = 1.0f;
    // In and out of striking distance on alternate frames, as a player walking away from a running boar is:
    // every chase frame plays the run clip, which stops the attack clip early.
    for (int i = 0; i < 90; ++i) {
        player->transform().SetPosition(boar->transform().position() + Vec3{0, 0, i % 2 ? 1.2f : 2.5f});
        scene->Frame(kFrame);
    }
    const float strikes = 100.0f - stats->currentHealth;
    // The attack clips last 0.7 to 0.9 s: three seconds hold four strikes at most.
    EXPECT_GE(strikes, 2.0f);
    EXPECT_LE(strikes, 4.0f);
}

// A player whom an animal strikes can strike back from where he stands, his view on its body: whether it came at
// him head on or stands turned partly away (its strike still lands).
class AnimalReachTest : public AnimalTest, public ::testing::WithParamInterface<std::tuple<const char*, float>> {};

TEST_P(AnimalReachTest, an_animal_striking_the_player_is_within_his_weapons_reach) {
    const auto [kind, yaw] = GetParam();
    const AnimalKind* k = nullptr;
    for (const AnimalKind& c : content.kinds)
        if (c.name == kind) k = &c;
    ASSERT_NE(k, nullptr);
    // Created inactive so that the camera is assigned before the inventory comes to life with
    // SetActive.
    GameObject* gc = scene->CreateObject("GameController", nullptr, false);
    auto* inventory = gc->AddComponent<Inventory>();
    inventory->cam = camera;
    gc->SetActive(true);

    AnimalAI* animal = Animal(kind, {0, 0, 0});
    animal->damage = 1.0f;
    animal->transform().SetRotation(math::Euler(0.0f, yaw, 0.0f));
    // Just inside the animal's own striking distance, the farthest the player can be when struck
    // and so the hardest case for his weapon. He stands along +z, the way an unturned animal
    // faces; a yaw of 20 turns it partly away.
    player->transform().SetPosition(animal->transform().position() + Vec3{0, 0, k->attackDistance - 0.02f});
    scene->Frame(kFrame);
    ASSERT_EQ(animal->mode(), AnimalAI::Mode::Strike);
    ASSERT_LT(stats->currentHealth, 100.0f) << "the strike lands";

    // Aims from the eye at half the height of the body's box. The offset uses the position after
    // the frame, since the animal may have moved.
    const Vec3 body = animal->transform().position() + Vec3{0, k->box.y * 0.5f, 0};
    camera->transform().SetRotation(math::LookRotation(math::Normalized(body - camera->transform().position())));
    const float before = animal->animalHealth;
    inventory->WeaponAttack(15);
    EXPECT_FLOAT_EQ(animal->animalHealth, before - 15.0f);
}

// Test names may hold letters, digits and underscores, so the yaw is cut to a whole number:
// "Bear_turned_20".
INSTANTIATE_TEST_SUITE_P(Kinds, AnimalReachTest,
                         ::testing::Combine(::testing::Values("Bear", "Boar", "Stag", "Spider", "SpiderRed"),
                                            ::testing::Values(0.0f, 20.0f)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_turned_" +
                                    std::to_string(static_cast<int>(std::get<1>(info.param)));
                         });

// Counting from the kill, the replacement is due at 10 s. At 9.5 s there is just the body on top
// of the first population (stags + 1), at 10.5 s body and replacement (stags + 2), and half a
// second after kCarcassLife the body is gone (stags + 1 again).
TEST_F(AnimalTest, a_killed_stag_lies_for_butchering_and_is_replaced_at_a_boar_point) {
    GameObject* map = scene->CreateObject("Map");
    map->SetTag("Map");
    GameObject* boarPoint = scene->CreateObject("BoarSpawn 1", map);
    boarPoint->transform().SetPosition({20, 0, 20});
    GameObject* friendly = scene->CreateObject("FriendlySpawn 1", map);
    friendly->transform().SetPosition({-20, 0, -20});
    auto* gen = map->AddConfigured<AnimalGenerator>([&](AnimalGenerator& g) {
        g.stagPrefab = scene->LoadTemplate("Prefabs/Stag");
        g.boarSpawnPoint = {boarPoint};
        g.frienlySpawnPoint = {friendly};
        g.spawnTimePause = 10.0f;
    });
    scene->Frame(kFrame);  // the generator's first population: none of these templates but the stag
    Frames(2);
    const int stags = Count("Stag");

    AnimalAI* stag = Animal("Stag", {0, 0, 0});
    // This stag was made by hand, so it has to be told which generator replaces it.
    stag->generator = gen;
    stag->SetDamage(1000);
    EXPECT_TRUE(stag->death);
    EXPECT_EQ(stag->gameObject().tag(), "EnemyDeath");
    EXPECT_FALSE(stag->agent->enabled());
    // A body takes no more damage: health stays at 90 - 1000 = -910 instead of falling by another
    // 10.
    stag->SetDamage(10);
    EXPECT_FLOAT_EQ(stag->animalHealth, 90.0f - 1000.0f);

    Run(9.5f);
    EXPECT_EQ(Count("Stag"), stags + 1);
    Run(1.0f);
    ASSERT_EQ(Count("Stag"), stags + 2);
    bool atBoarPoint = false;
    // The two points lie about 57 m apart, so a stag near the friendly point cannot pass for the
    // replacement. The 3 m leave room for the steps it takes in the half second after it appears.
    for (AnimalAI* a : scene->FindObjectsOfType<AnimalAI>())
        atBoarPoint = atBoarPoint || (!a->death && math::Distance(a->transform().position(), {20, 0, 20}) < 3.0f);
    EXPECT_TRUE(atBoarPoint);

    Run(AnimalAI::kCarcassLife - 10.0f);
    EXPECT_EQ(Count("Stag"), stags + 1);
}

// One point serves all four lists, so the numbers expected here do not come from the number of
// spawn points.
TEST_F(AnimalTest, the_first_population_is_one_bear_five_boars_five_spiders_two_rabbits_two_stags) {
    GameObject* map = scene->CreateObject("Map");
    map->SetTag("Map");
    GameObject* p = scene->CreateObject("Point", map);
    map->AddConfigured<AnimalGenerator>([&](AnimalGenerator& g) {
        g.bearPrefab = scene->LoadTemplate("Prefabs/Bear");
        g.boarPrefab = scene->LoadTemplate("Prefabs/Boar");
        g.rabbitPrefab = scene->LoadTemplate("Prefabs/Rabbit");
        g.stagPrefab = scene->LoadTemplate("Prefabs/Stag");
        g.spidersPrefab = {scene->LoadTemplate("Prefabs/Spider")};
        g.bearSpawnPoint = g.boarSpawnPoint = g.frienlySpawnPoint = g.spiderSpawnPoint = {p};
    });
    Frames(3);
    EXPECT_EQ(Count("Bear"), 1);
    EXPECT_EQ(Count("Boar"), 5);
    EXPECT_EQ(Count("Spider"), 5);
    EXPECT_EQ(Count("Rabbit"), 2);
    EXPECT_EQ(Count("Stag"), 2);
}

TEST_F(AnimalTest, an_animal_placed_off_the_mesh_is_put_back_on_it_and_walks) {
    AnimalAI* boar = Animal("Boar", {5, 6, 5});  // above the agent's own reach of the mesh
    ASSERT_TRUE(boar->agent->isOnNavMesh());
    EXPECT_NEAR(boar->transform().position().y, 0.0f, 0.3f);
    const Vec3 from = boar->transform().position();
    // A target 10 m off is given by hand so that the walk does not hang on a waypoint the boar
    // picks itself.
    boar->waypoints = from + Vec3{10, 0, 0};
    Run(3.0f);
    EXPECT_GT(math::Distance(boar->transform().position(), from), 1.0f);
}

// The player looks along +z at what lies 2 m ahead.
class CraftTest : public AnimalTest {
protected:
    // Moves the player from z = -30 to the origin, so that objects at z = 2.5 are in front of him,
    // and empties the message list of earlier entries.
    void SetUp() override {
        AnimalTest::SetUp();
        player->transform().SetPosition({0, 0, 0});
        craft = player->AddComponent<AnimalCraft>();
        Feed().clear();
    }
    // 10000 damage kills any of the kinds used here; the frame lets the death take effect before
    // the camera is turned down to the body, 0.3 m above the ground.
    AnimalAI* Carcass(const char* kind) {
        AnimalAI* a = Animal(kind, {0, 0, 2.5f});
        a->SetDamage(10000);
        scene->Frame(kFrame);
        Aim({0, 0.3f, 2.5f});
        return a;
    }
    // Returns a Ref rather than a pointer because an opened chest is destroyed: the Ref then tests
    // false, where a plain pointer would dangle.
    Ref<GameObject> Chest(const char* name, const char* tag) {
        GameObject* c = scene->CreateObject(name);
        c->SetTag(tag);
        c->transform().SetPosition({0, 1.0f, 2.5f});
        c->AddComponent<BoxCollider>(Vec3{0.9f, 0.6f, 0.6f});
        c->AddComponent<ChestLock>();
        Ref<GameObject> ref(c);  // an opened chest goes in the frame below
        scene->Frame(kFrame);
        Aim({0, 1.0f, 2.5f});
        return ref;
    }
    // Works from the camera's world position, 1.6 m above the player, so call it after any move of
    // the player.
    void Aim(const Vec3& at) {
        camera->transform().SetRotation(math::LookRotation(math::Normalized(at - camera->transform().position())));
    }
    AnimalCraft* craft = nullptr;
};

struct CutCase {
    const char* kind;
    int meatBefore;
    // -1 stands for no stored entry at all; it is the default passed to GetInt.
    int meatAfter;
    bool announced;
};

class CutTest : public CraftTest, public ::testing::WithParamInterface<CutCase> {};

// The cut is checked on both sides of its 3.8 s: still going at 3.6, over at 3.9.
TEST_P(CutTest, a_cut_takes_3_8_seconds_and_yields_once) {
    const CutCase& c = GetParam();
    // Zero is not written, so the entry stays absent and the case without a stack can be told from
    // one holding 0.
    if (c.meatBefore > 0) PrefsStore::SetInt("AnimalMeat", c.meatBefore);
    // One skin is held from the start, so skins go up by n in all cases, even where the meat is
    // lost.
    PrefsStore::SetInt("AnimalSkin", 1);
    Carcass(c.kind);
    craft->UseKnife();
    ASSERT_TRUE(craft->useKnife);
    Run(3.6f);
    EXPECT_TRUE(craft->useKnife);
    Run(0.3f);
    EXPECT_FALSE(craft->useKnife);
    const int n = c.kind == std::string("Bear") ? 2 : 1;
    EXPECT_EQ(PrefsStore::GetInt("AnimalMeat", -1), c.meatAfter);
    EXPECT_EQ(PrefsStore::GetInt("AnimalSkin"), 1 + n);
    const std::string want = "+" + std::to_string(n) + " " + Localization::GetText("MEAT");
    int shown = 0;
    for (const auto& m : Feed()) shown += m == want;
    EXPECT_EQ(shown, c.announced ? 1 : 0);

    // The body lies a moment longer: a press now cuts nothing more.
    craft->UseKnife();
    Run(4.0f);
    EXPECT_EQ(PrefsStore::GetInt("AnimalMeat", -1), c.meatAfter);
    EXPECT_TRUE(scene->FindObjectsOfType<AnimalAI>().empty());
}

// The amount held is part of the name because Boar appears twice and test names must differ.
INSTANTIATE_TEST_SUITE_P(Yields, CutTest,
                         ::testing::Values(CutCase{"Boar", 3, 4, true}, CutCase{"Bear", 3, 5, true},
                                           // None held and no inventory to take a stack: lost, unannounced.
                                           CutCase{"Boar", 0, -1, false}),
                         [](const auto& info) { return std::string(info.param.kind) + std::to_string(info.param.meatBefore); });

// Same spot and same aim as Carcass(), but the boar is alive.
TEST_F(CraftTest, the_knife_cuts_only_a_dead_animal_ahead) {
    Animal("Boar", {0, 0, 2.5f});
    Aim({0, 0.3f, 2.5f});
    craft->UseKnife();
    EXPECT_FALSE(craft->useKnife);
}

TEST_F(CraftTest, an_unlocker_opens_the_key_chest_once_and_it_stays_open_after_a_restart) {
    PrefsStore::SetInt("Unlocker", 1);
    Ref<GameObject> chest = Chest("KeyChest", "KeyChest");
    craft->UseUnlocker();
    ASSERT_TRUE(craft->useUnlocker);
    EXPECT_EQ(PrefsStore::GetInt("Unlocker"), 0);  // spent at the start
    Run(3.9f);
    EXPECT_FALSE(craft->useUnlocker);
    EXPECT_EQ(PrefsStore::GetInt("OldKey"), 1);
    ASSERT_FALSE(Feed().empty());
    EXPECT_EQ(Feed().back().rfind("+1 ", 0), 0u);
    // A fresh unlocker in hand shows that the refusal comes from the opened chest and not from
    // having nothing to open it with.
    PrefsStore::SetInt("Unlocker", 1);
    craft->UseUnlocker();  // the chest is still there for half a second
    EXPECT_FALSE(craft->useUnlocker);
    Run(0.6f);
    EXPECT_FALSE(chest);

    // The next start builds the chest again; it goes at once.
    Ref<GameObject> again = Chest("KeyChest", "KeyChest");
    Frames(1);
    EXPECT_FALSE(again);
}

// The first try fails with no unlocker held. The second spends one of two although the chest
// yields no key.
TEST_F(CraftTest, an_empty_chest_says_so_and_nothing_happens_without_an_unlocker) {
    Chest("LockChest", "LockChest");
    craft->UseUnlocker();
    EXPECT_FALSE(craft->useUnlocker);
    PrefsStore::SetInt("Unlocker", 2);
    craft->UseUnlocker();
    Run(3.9f);
    EXPECT_EQ(PrefsStore::GetInt("Unlocker"), 1);
    EXPECT_EQ(PrefsStore::GetInt("OldKey"), 0);
    ASSERT_FALSE(Feed().empty());
    EXPECT_EQ(Feed().back(), Localization::GetText("CHESTEMPTY"));
}

}  // namespace
}  // namespace tb::testing

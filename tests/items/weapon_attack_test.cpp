// The spear's and the axe's strike: the fixed order of shark, animal and palm, what each weapon does to them,
// and the blood and chips where it lands.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/fresh_state.h"
#include "tests/support/test_prefs.h"

#include "core/prefs_store.h"
#include "core/random.h"
#include "core/scene.h"
#include "creatures/damageable.h"
#include "creatures/shark_ai.h"
#include "items/inventory.h"
#include "ocean/palm_assembly.h"
#include "ocean/palm_tree.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "platform/settings_store.h"
#include "player/animation_manager.h"

namespace tb::testing {
namespace {

// An island animal as the strike sees it.
class TestAnimal : public Component, public Damageable {
    TB_COMPONENT(TestAnimal)
public:
    // Sums up instead of keeping the last hit, so a second blow shows: after one spear thrust it
    // reads 15, after two it would read 30.
    int taken = 0;
    void SetDamage(int dmg) override { taken += dmg; }
};

// Each test gets a new scene with one player and a camera. The helpers set targets out along the
// camera's line of sight, the test calls AxeAttack or SpearAttack on the inventory, and the
// outcome is read from SharkAI's statics, the animal's sum, the palm's points and the effect
// clones in the scene.
class WeaponAttackTest : public ::testing::Test {
protected:
    void SetUp() override {
        Random::Seed(5);
        files::SetAssetsDir(TB_ASSETS_DIR);
        OpenTestPrefs(plain);
        ResetGlobalState();
        scene = std::make_unique<Scene>();
        scene->AddSystem(CreatePhysicsWorld());
        RegisterPalmTemplates(*scene, LoadPalmData());

        // The player's body and pickup zone enclose the camera, on layer 0 like the animals.
        player = scene->CreateObject("Player");
        player->SetTag("Player");
        body = player->AddComponent<CharacterController>();
        body->SetRadius(0.3f);
        body->SetHeight(1.8f);
        body->SetCenter({0.0f, 0.9f, 0.0f});
        hands = player->AddComponent<AnimationManager>();
        GameObject* zone = scene->CreateObject("Pickup", player);
        zone->AddComponent<Rigidbody>()->SetKinematic(true);
        zone->AddComponent<SphereCollider>(1.0f)->SetTrigger(true);
        cam = scene->CreateObject("Main Camera", player);
        cam->SetTag("MainCamera");
        // At the skin of the capsule and looking a little down: every ray runs through the player's own body
        // first, as the camera's does on the raft, where it bobs about the top of the capsule.
        cam->transform().SetLocalPosition({0.0f, 1.7f, -0.32f});
        // The pitch makes forward about (0, -0.24, 0.97). That line passes some 0.12 m from the
        // centre of the capsule's upper cap, at height 1.5, and so runs well inside its 0.3 m
        // radius.
        cam->transform().SetLocalRotation(math::Euler(14.0f, 0.0f, 0.0f));
        GameObject* spear = scene->CreateObject("Spear", cam);
        spear->transform().SetLocalPosition({0.25f, -0.2f, 0.4f});

        // The controller stays inactive while the inventory's references are filled in, and is
        // switched on only when camera, spear, axe button and palm effects are all in place.
        GameObject* gc = scene->CreateObject("GameController", nullptr, false);
        inventory = gc->AddComponent<Inventory>();
        inventory->cam = cam;
        inventory->spearObject = spear;
        inventory->axeButton = scene->CreateObject("AxeButton", nullptr, false);
        LinkPalmEffects(*scene, *inventory);
        gc->SetActive(true);
        scene->Frame(1.0f / 30.0f);
        body->Move({0.0f, -0.01f, 0.0f});
    }
    // The scene goes first, while the prefs are still open. The last reset matters because
    // SharkAI's health and spearCount are statics: a wounded shark would otherwise carry over into
    // the next test.
    void TearDown() override {
        scene->Quit();
        scene.reset();
        PrefsStore::Close();
        ResetGlobalState();
    }

    // With the player at the origin, Ahead(1.0) is about (0, 1.46, 0.65): 0.24 m below the camera
    // and 0.97 m in front of it.
    Vec3 Ahead(float distance) const {
        return cam->transform().position() + cam->transform().forward() * distance;
    }
    // Things on the camera's line of sight, their near face `z` metres along it.
    GameObject* Box(const char* name, int layer, const char* tag, float z, bool trigger = false) {
        GameObject* o = scene->CreateObject(name);
        o->SetLayer(layer);
        if (tag) o->SetTag(tag);
        // The box is 0.2 m thick, so its centre goes 0.1 m further out to bring the near face to
        // `z`. It is not tilted to the sloping ray, which shifts the meeting point by only about 3
        // mm.
        o->transform().SetPosition(Ahead(z + 0.1f));
        o->AddComponent<BoxCollider>(Vec3{0.6f, 0.6f, 0.2f})->SetTrigger(trigger);
        return o;
    }
    // A trigger on a layer of its own, unlike the solid animals on layer 0. The cases rely on this
    // difference when the shark is struck with an animal standing in front of it.
    GameObject* Shark(float z) { return Box("Hit", 12, "Shark", z, true); }
    TestAnimal* Animal(float z) { return Box("Animal", 0, "Enemy", z)->AddComponent<TestAnimal>(); }
    // A full-grown palm whose trunk the camera's ray meets `z` metres out.
    PalmTree* Palm(float z) {
        GameObject* spot = scene->CreateObject("PalmSpot");
        const Vec3 at = Ahead(z);
        // The root stands at height 0, so only x and z come from the sight line; the extra 0.17 m
        // puts the trunk's axis behind the point where the ray should meet the bark. For z = 1.2
        // the ray is at height 1.41 and z 0.84, and the root goes to z 1.01.
        spot->transform().SetPosition({at.x, 0.0f, at.z + 0.17f});
        GameObject* t = scene->Instantiate(*scene->LoadTemplate("Prefabs/PalmTreeNew"), spot);
        t->transform().SetLocalScale(Vec3{1.0f});
        scene->Frame(1.0f / 30.0f);
        return t->GetComponent<PalmTree>();
    }
    void HoldAxe() { inventory->axeButton->SetActive(true); }
    // Passes over empty slots and objects already marked destroyed, so an effect counts as gone
    // from the moment it is destroyed, even if the list still holds it.
    int Count(const char* name) const {
        int n = 0;
        for (GameObject* o : scene->objects())
            if (o && !o->destroyed() && o->name() == name) ++n;
        return n;
    }

    // Handed to OpenTestPrefs, so it has to last until TearDown closes the store; as a member of
    // the fixture it does.
    MemoryStore plain;
    std::unique_ptr<Scene> scene;
    GameObject* player = nullptr;
    GameObject* cam = nullptr;
    CharacterController* body = nullptr;
    AnimationManager* hands = nullptr;
    Inventory* inventory = nullptr;
};

struct StrikeCase {
    const char* what;
    int spear;                  // 0: the axe
    float shark, animal, palm;  // metres ahead; 0: absent
    // The first two are amounts dealt, the third is what the palm has left of its 100. The
    // animal's and the palm's values are compared only if the case sets one out.
    int sharkLoss, animalTaken, palmHp;
};

// Found by GoogleTest through the argument's namespace; a failing case then prints its sentence
// instead of the struct's raw bytes.
void PrintTo(const StrikeCase& c, std::ostream* os) { *os << c.what; }

class StrikeOrder : public WeaponAttackTest, public ::testing::WithParamInterface<StrikeCase> {};

TEST_P(StrikeOrder, each_weapon_deals_its_damage_to_what_it_reaches_first) {
    const StrikeCase& c = GetParam();
    // The returned box is not needed: damage to the shark lands in SharkAI's statics, not on the
    // object that was hit.
    if (c.shark > 0) Shark(c.shark);
    TestAnimal* animal = c.animal > 0 ? Animal(c.animal) : nullptr;
    PalmTree* palm = c.palm > 0 ? Palm(c.palm) : nullptr;
    inventory->spearIndex = c.spear;
    if (c.spear == 0) {
        HoldAxe();
        inventory->AxeAttack();
    } else {
        inventory->SpearAttack();
    }
    EXPECT_EQ(SharkAI::health, 120 - c.sharkLoss);
    // An axe hit raises spearCount too: the case with a loss of 8 expects 1 here, just as the
    // spears' do.
    EXPECT_EQ(SharkAI::spearCount, c.sharkLoss > 0 ? 1 : 0);
    if (animal) {
        EXPECT_EQ(animal->taken, c.animalTaken);
    }
    if (palm) {
        EXPECT_EQ(palm->hpTree, c.palmHp);
    }
    // A single clone for a hit on flesh, whichever weapon made it, and none for a chopped palm or
    // a miss.
    EXPECT_EQ(Count("Blood(Clone)"), c.sharkLoss > 0 || c.animalTaken > 0 ? 1 : 0);
}

// The distances bracket each reach: a shark is hit at 4.5 m and missed at 5.5 m, an animal hit by
// the spear at 1.2 m and missed at 1.7 m. Tests are named by index because the sentences hold
// spaces and colons, which GoogleTest does not accept in a name.
INSTANTIATE_TEST_SUITE_P(
    Weapons, StrikeOrder,
    ::testing::Values(StrikeCase{"spear: the shark within 5 m, never the animal or palm before it", 1, 4.5f, 1.0f, 1.2f, 15, 0, 100},
                      StrikeCase{"devil spear: the shark", 2, 3.0f, 0, 0, 20, 0, 100},
                      StrikeCase{"axe: the shark beyond an animal", 0, 2.0f, 1.0f, 0, 8, 0, 100},
                      StrikeCase{"spear: shark out of reach, the animal", 1, 5.5f, 1.2f, 0, 0, 15, 100},
                      StrikeCase{"axe: the animal before a palm", 0, 0, 1.0f, 1.2f, 0, 8, 100},
                      StrikeCase{"spear: an animal out of reach", 1, 0, 1.7f, 0, 0, 0, 100},
                      StrikeCase{"axe: a palm", 0, 0, 0, 1.2f, 0, 0, 78},
                      StrikeCase{"spear: a palm, which the spear never chops", 1, 0, 0, 1.2f, 0, 0, 100}),
    [](const ::testing::TestParamInfo<StrikeCase>& i) { return "case_" + std::to_string(i.index); });

// The palm at 1.2 m is within the axe's reach, as its own case shows, so only the crate at 0.8 m
// can be what keeps it at 100.
TEST_F(WeaponAttackTest, an_object_on_the_animals_layer_that_is_not_an_animal_stops_the_stroke) {
    Box("Crate", 0, nullptr, 0.8f);
    PalmTree* palm = Palm(1.2f);
    HoldAxe();
    inventory->AxeAttack();
    EXPECT_EQ(palm->hpTree, 100);
    EXPECT_EQ(Count("WoodSparks(Clone)"), 0);
    EXPECT_EQ(Count("Blood(Clone)"), 0);
}

TEST_F(WeaponAttackTest, the_strike_starts_outside_the_players_own_body) {
    // The ray leaves through the player's capsule and pickup zone (layer 0): they must not count as the object
    // that stops the stroke.
    PalmTree* palm = Palm(1.2f);
    HoldAxe();
    inventory->AxeAttack();
    EXPECT_EQ(palm->hpTree, 78);
}

TEST_F(WeaponAttackTest, no_spear_in_hand_thrusts_and_strikes_nothing) {
    Shark(2.0f);
    inventory->spearIndex = 0;
    inventory->SpearAttack();
    // The thrust is played although nothing is held; only the damage depends on spearIndex.
    EXPECT_EQ(hands->ActionName(), "Spear");
    EXPECT_EQ(SharkAI::health, 120);
    EXPECT_EQ(SharkAI::spearCount, 0);

    inventory->spearIndex = 1;
    // With a spear index set, a hidden spear is shown again and strikes within the same call: 120
    // - 15 = 105.
    inventory->spearObject->SetActive(false);
    inventory->SpearAttack();
    EXPECT_TRUE(inventory->spearObject->activeSelf());
    EXPECT_EQ(SharkAI::health, 105);
}

TEST_F(WeaponAttackTest, without_a_blood_template_a_hit_still_deals_damage) {
    inventory->blood = nullptr;
    TestAnimal* animal = Animal(1.0f);
    inventory->spearIndex = 1;
    inventory->SpearAttack();
    EXPECT_EQ(animal->taken, 15);
    // The shark stands behind the animal, yet the second thrust goes to it alone: the animal's sum
    // stays at 15.
    Shark(2.0f);
    inventory->SpearAttack();
    EXPECT_EQ(SharkAI::health, 105);
    EXPECT_EQ(animal->taken, 15);
}

TEST_F(WeaponAttackTest, an_axe_stroke_leaves_a_chip_mark_on_the_bark_and_splinters_flying_out) {
    PalmTree* palm = Palm(1.2f);
    HoldAxe();
    inventory->AxeAttack();
    GameObject* mark = nullptr;
    for (GameObject* c : palm->gameObject().children())
        if (c->name() == "WoodHit(Clone)") mark = c;
    ASSERT_NE(mark, nullptr) << "the mark hangs on the trunk";
    // Where the camera's line meets the bark, turned out of it towards the camera.
    RaycastHit bark;
    // Casting against the trunk's collider alone gives a reference point that owes nothing to the
    // strike's own choice of target.
    ASSERT_TRUE(palm->GetComponent<MeshCollider>()->Raycast(cam->transform().position(), cam->transform().forward(), &bark, 3.0f));
    EXPECT_LT(glm::distance(mark->transform().position(), bark.point), 0.01f);
    const Vec3 up = mark->transform().rotation() * Vec3{0, 1, 0};
    // Below -0.7 means the mark's up axis points back at the viewer, within about 45 degrees of
    // the sight line.
    EXPECT_LT(glm::dot(up, cam->transform().forward()), -0.7f);
    ASSERT_EQ(Count("WoodSparks(Clone)"), 1);
    GameObject* sparks = scene->Find("WoodSparks(Clone)");
    ASSERT_GE(sparks->childCount(), 5);
    // Three frames are 0.1 s, long enough for the pieces to have moved clear of the bark and too
    // short for them to have shrunk to half size.
    for (int i = 0; i < 3; ++i) scene->Frame(1.0f / 30.0f);
    // They fly off the bark, none into it, still at full size.
    for (GameObject* piece : sparks->children()) {
        const Vec3 out = piece->transform().position() - bark.point;
        EXPECT_GT(glm::dot(out, bark.normal), 0.0f);
        EXPECT_GT(glm::length(out), 0.05f);
        EXPECT_GT(piece->transform().lossyScale().x, 0.5f);
    }
    // Together with the three before, 15 frames or 0.5 s since the stroke; the 30 that follow
    // bring it to 1.5 s.
    for (int i = 0; i < 12; ++i) scene->Frame(1.0f / 30.0f);

    // The mark goes after half a second, the splinters after their own time.
    EXPECT_EQ(Count("WoodHit(Clone)"), 0);
    for (int i = 0; i < 30; ++i) scene->Frame(1.0f / 30.0f);
    EXPECT_EQ(Count("WoodSparks(Clone)"), 0);
}

TEST_F(WeaponAttackTest, a_trunk_that_is_not_wood_takes_the_stroke_without_chips) {
    PalmTree* palm = Palm(1.2f);
    // Swaps only the surface material: the damage does not depend on it, the mark and the
    // splinters do.
    palm->GetComponent<MeshCollider>()->SetMaterial(PhysicMaterial{"Stone", 0.6f, 0.6f, 0.0f});
    HoldAxe();
    inventory->AxeAttack();
    EXPECT_EQ(palm->hpTree, 78);
    EXPECT_EQ(Count("WoodHit(Clone)"), 0);
    EXPECT_EQ(Count("WoodSparks(Clone)"), 0);
}

}  // namespace
}  // namespace tb::testing

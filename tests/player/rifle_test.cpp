// The rifle: when a press shoots and what it costs, the reload, and what the shot does to whatever lies first
// under the screen centre. A whole game with the rifle is played in tests/ocean/water_bomb_test.cpp.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/items/inventory_fixture.h"

#include "creatures/animal_ai.h"
#include "creatures/shark_ai.h"
#include "feedback/camera_shake.h"
#include "ocean/debris_assembly.h"
#include "ocean/palm_chip_burst.h"
#include "ocean/water_bomb.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "player/animation_manager.h"
#include "player/rifle.h"

namespace tb::testing {
namespace {


// Adds physics, a player with a camera, the sea and the rifle to the inventory scene. Tests call
// RifleFire directly and read the outcome from prefs, the inventory, the sounds, the animation
// state and the effects left in the scene.
class RifleTest : public InventoryScene {
protected:
    void SetUp() override {
        InventoryScene::SetUp();
        scene().AddSystem(CreatePhysicsWorld());
        Build();
        // Only the kind named Bomb is registered. Its template must exist before it is dressed,
        // and SpawnBomb in the tests draws on the result.
        for (const DebrisKind& k : LoadDebrisKinds(files::AssetPath("ocean/debris.json")))
            if (k.name == "Bomb") RegisterDebrisTemplate(scene(), k);
        DressBombTemplate(scene());

        // The camera sits inside the player's capsule and pickup zone, above the sea's swimming volume, as in the
        // game: a shot must pass through all three.
        player = scene().FindWithTag("Player");
        auto* body = player->AddComponent<CharacterController>();
        body->SetRadius(0.3f);
        body->SetHeight(1.8f);
        body->SetCenter({0.0f, 0.9f, 0.0f});
        hands = player->AddComponent<AnimationManager>();
        GameObject* zone = scene().CreateObject("Pickup", player);
        zone->AddComponent<Rigidbody>()->SetKinematic(true);
        zone->AddComponent<SphereCollider>(1.1f)->SetTrigger(true);
        GameObject* sea = scene().CreateObject("Sea");
        sea->SetTag("Water");
        sea->SetLayer(4);
        // The box is 6 high and centred at -3, so its top is at height 0 and the underwater target
        // lies inside it.
        sea->AddComponent<BoxCollider>(Vec3{400.0f, 6.0f, 400.0f}, Vec3{0.0f, -3.0f, 0.0f})->SetTrigger(true);
        cam = scene().CreateObject("Main Camera", player);
        cam->SetTag("MainCamera");
        cam->transform().SetLocalPosition({0.0f, 1.6f, 0.0f});
        cam->AddComponent<CameraShake>();

        scene().CreateTemplate("Effects/Blood", "Blood")->AddComponent<PalmChipBurst>();
        // BuildRifle puts the Rifle component on this object, so it has to be assigned first; the
        // component is fetched from it right after.
        inventory->rifleObject = scene().CreateObject("Rifle", cam);
        BuildRifle(scene());
        rifle = inventory->rifleObject->GetComponent<Rifle>();
        ASSERT_NE(rifle, nullptr);
        ASSERT_NE(rifle->flash.get(), nullptr);
        ASSERT_NE(rifle->flash->GetComponent<MeshRenderer>(), nullptr) << "the muzzle flash model did not load";
        Frames(1);
        // The result is dropped on purpose: sounds made while the scene was built must not be
        // taken for those of a shot.
        Sounds();
    }

    // Bullets are held twice, as a counter in prefs and as a stack in the inventory. The counter
    // is overwritten but the stack is added to, so a test that calls this again removes the old
    // stack first to keep the two equal.
    void GiveBullets(int n) {
        PrefsStore::SetInt(Rifle::kBulletsKey, n);
        inventory->AddNewItemInInventory(Rifle::kBulletsId, n);
    }
    // The shot follows the centre of the view, so turning the camera along the line to the target
    // is all the aiming there is. The target must not lie at the camera's own position, which
    // gives no direction.
    void Aim(const Vec3& at) {
        const Vec3 d = at - cam->transform().position();
        cam->transform().SetRotation(math::LookRotation(d));
    }
    bool Played(const std::string& clip) {
        for (const std::string& s : Sounds())
            if (s == clip) return true;
        return false;
    }
    /// Impact effects of that name in the scene (both kinds are bursts).
    int Live(const std::string& name) {
        int n = 0;
        // Objects already marked as destroyed are skipped, so an effect on its way out does not
        // count as a hit.
        for (PalmChipBurst* b : scene().FindObjectsOfType<PalmChipBurst>())
            if (!b->gameObject().destroyed() && b->gameObject().name() == name) ++n;
        return n;
    }
    void ClearEffects() {
        for (PalmChipBurst* b : scene().FindObjectsOfType<PalmChipBurst>()) scene().Destroy(&b->gameObject());
    }

    GameObject* player = nullptr;
    GameObject* cam = nullptr;
    AnimationManager* hands = nullptr;
    Rifle* rifle = nullptr;
};

// A shot needs at least two bullets and no reload in progress. From 5 it leaves 3; from 2 it
// leaves none, and then the counter key and the inventory stack both go instead of staying at 0.
// With 1 bullet the press is refused and that bullet stays.
TEST_F(RifleTest, a_press_shoots_only_when_ready_with_two_bullets_and_spends_exactly_two) {
    struct Case {
        int bullets;  // -1: no counter at all
        bool reloading;
        bool shoots;
        int left;  // -1: the counter is deleted
        bool stackStays;
    };
    const Case cases[] = {
        {5, false, true, 3, true},  {3, false, true, 1, true},   {2, false, true, -1, false},
        {1, false, false, 1, true}, {-1, false, false, -1, false}, {6, true, false, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("bullets " + std::to_string(c.bullets) + (c.reloading ? " reloading" : ""));
        // Both records are cleared, so each case starts from its own count, and -1 really means no
        // key and no stack.
        PrefsStore::DeleteKey(Rifle::kBulletsKey);
        inventory->RemoveItem(Rifle::kBulletsId);
        if (c.bullets >= 0) GiveBullets(c.bullets);
        // isActive is true while the rifle reloads, so setting it by hand stands for a press
        // during a reload. With the timer at 0, the single frame below cannot finish that reload.
        rifle->isActive = c.reloading;
        rifle->timer = 0.0f;
        // Cleared so that Shoot can only come from this press, not from the case before.
        hands->animationState = nullptr;
        Frames(1);
        Sounds();

        rifle->RifleFire();
        EXPECT_EQ(Played("RifleShoot"), c.shoots);
        // A shot starts the reload, and a refused press leaves a running one alone.
        EXPECT_EQ(rifle->isActive, c.shoots || c.reloading);
        EXPECT_EQ(hands->animationState == &AnimationManager::Shoot, c.shoots);
        if (c.left < 0) {
            EXPECT_FALSE(PrefsStore::HasKey(Rifle::kBulletsKey));
        } else {
            EXPECT_EQ(PrefsStore::GetInt(Rifle::kBulletsKey), c.left);
        }
        EXPECT_EQ(inventory->ItemAvaliable(Rifle::kBulletsId), c.stackStays);
    }
}

// Follows the counter from 10 to 8 with the first shot, past a press during the reload that costs
// nothing, to 6 once the rifle is ready again.
TEST_F(RifleTest, the_reload_takes_three_seconds_and_raises_the_rifle_again) {
    GiveBullets(10);
    rifle->RifleFire();
    ASSERT_TRUE(rifle->isActive);
    EXPECT_TRUE(rifle->flash->activeSelf()) << "the muzzle flash shows with the shot";
    Frames(3);
    EXPECT_FALSE(rifle->flash->activeSelf()) << "and is gone a few frames later";

    Frames(80);  // 2.8 s after the shot
    rifle->RifleFire();
    EXPECT_EQ(PrefsStore::GetInt(Rifle::kBulletsKey), 8) << "still reloading";
    Frames(8);  // 3.07 s
    EXPECT_FALSE(rifle->isActive);
    // The timer is back at 0, so the next reload runs its full length.
    EXPECT_EQ(rifle->timer, 0.0f);
    EXPECT_TRUE(hands->animationState == &AnimationManager::PistolTake);
    rifle->RifleFire();
    EXPECT_EQ(PrefsStore::GetInt(Rifle::kBulletsKey), 6);
}

// What the first thing under the screen centre is decides the shot; a shot always costs two bullets.
TEST_F(RifleTest, what_the_shot_hits_decides_what_it_does) {
    // Bear to Spider must stay together and in the order of AnimalClass, because the animal's
    // class is computed from the distance to Bear.
    enum class Target { SharkAlive, SharkDead, Bear, Boar, Rabbit, Stag, Spider, Bomb, Crate, Zone, Nothing };
    struct Case {
        const char* name;
        Target target;
        Vec3 at;
        int sharkHealth;  // after the shot
        int spearCount;
        float animalHealth;  // after; -1 without an animal
        bool bombGoesOff;
        int blood, sparks;
    };
    const Vec3 ahead{0.0f, 1.6f, 12.0f};
    const Vec3 underWater{0.0f, -0.6f, 6.0f};
    // A hit takes 50 from the shark (120 to 70) or from an animal (100 to 50) and leaves blood;
    // the shark's spearCount also goes to 5. A dead shark gives sparks like a crate, and a bomb
    // goes off with neither effect. An untagged trigger zone lets the shot through as if nothing
    // were there.
    const Case cases[] = {
        {"shark under the surface", Target::SharkAlive, underWater, 70, 5, -1, false, 1, 0},
        {"dead shark", Target::SharkDead, underWater, 0, 0, -1, false, 0, 1},
        {"bear", Target::Bear, ahead, 120, 0, 50, false, 1, 0},
        {"boar", Target::Boar, ahead, 120, 0, 50, false, 1, 0},
        {"rabbit", Target::Rabbit, ahead, 120, 0, 50, false, 1, 0},
        {"stag", Target::Stag, ahead, 120, 0, 50, false, 1, 0},
        {"spider", Target::Spider, ahead, 120, 0, 50, false, 1, 0},
        {"bomb", Target::Bomb, Vec3{0.0f, 0.0f, 10.0f}, 120, 0, -1, true, 0, 0},
        {"crate", Target::Crate, ahead, 120, 0, -1, false, 0, 1},
        {"station zone", Target::Zone, ahead, 120, 0, -1, false, 0, 0},
        {"open sea", Target::Nothing, ahead, 120, 0, -1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shark health and spear count are static and would carry over from the previous case, so
        // both are set anew each time.
        SharkAI::health = c.target == Target::SharkDead ? 0 : 120;
        SharkAI::spearCount = 0;
        GameObject* thing = nullptr;
        AnimalAI* animal = nullptr;
        WaterBomb* bomb = nullptr;
        switch (c.target) {
            case Target::SharkAlive:
            case Target::SharkDead:
                thing = scene().CreateObject("Hit");
                thing->SetTag("Shark");
                thing->SetLayer(12);
                thing->AddComponent<BoxCollider>(Vec3{0.65f, 0.7f, 2.7f})->SetTrigger(true);
                break;
            case Target::Bear:
            case Target::Boar:
            case Target::Rabbit:
            case Target::Stag:
            case Target::Spider:
                thing = scene().CreateObject("Animal");
                thing->SetTag("Enemy");
                thing->AddComponent<BoxCollider>(Vec3{0.8f, 1.0f, 1.4f});
                animal = thing->AddConfigured<AnimalAI>([&](AnimalAI& a) {
                    // Bear gives 0, Boar 1 and so on up to Spider with 4.
                    a.animalClass = static_cast<AnimalClass>(static_cast<int>(c.target) - static_cast<int>(Target::Bear));
                    a.animalHealth = 100.0f;
                });
                break;
            case Target::Bomb:
                thing = SpawnBomb(scene(), c.at);
                bomb = thing->GetComponent<WaterBomb>();
                break;
            case Target::Crate:
                thing = scene().CreateObject("Crate");
                thing->AddComponent<BoxCollider>(Vec3{1.0f});
                break;
            case Target::Zone:
                thing = scene().CreateObject("Zone");
                // A trigger like the shark's collider, but with no tag: being a trigger does not
                // by itself decide whether a shot stops.
                thing->AddComponent<BoxCollider>(Vec3{2.0f})->SetTrigger(true);
                break;
            case Target::Nothing: break;
        }
        if (thing) thing->transform().SetPosition(c.at);
        // A frame runs after the target is placed and before the aim is taken, so the shot meets
        // the scene as it stands after an update.
        Frames(1);
        PrefsStore::DeleteKey(Rifle::kBulletsKey);
        inventory->RemoveItem(Rifle::kBulletsId);
        GiveBullets(10);
        // The shot of the previous case left the rifle reloading, which would refuse this one.
        rifle->isActive = false;
        // Uses the object's present position rather than the one in the table, since the frame in
        // between may have moved it.
        Aim(thing ? thing->transform().position() : c.at);

        rifle->RifleFire();
        EXPECT_EQ(PrefsStore::GetInt(Rifle::kBulletsKey), 8);
        EXPECT_TRUE(rifle->isActive);
        EXPECT_EQ(static_cast<int>(SharkAI::health), c.sharkHealth);
        EXPECT_EQ(static_cast<int>(SharkAI::spearCount), c.spearCount);
        if (animal) {
            EXPECT_FLOAT_EQ(animal->animalHealth, c.animalHealth);
        }
        if (bomb) {
            EXPECT_EQ(bomb->exploding(), c.bombGoesOff);
        }
        EXPECT_EQ(Live("Blood(Clone)"), c.blood);
        EXPECT_EQ(Live("RifleSparks(Clone)"), c.sparks);

        // The target and the effects are removed before the next case, or an old crate could stop
        // the next shot and old blood would be counted again.
        if (thing) scene().Destroy(thing);
        ClearEffects();
        Frames(1);
    }
}

// No frame runs between the shot and the dump, so the timer still reads 0.00 while the reload is
// on, and the bomb is exactly where it was spawned. Four bullets less two leaves the 2 in the
// text.
TEST_F(RifleTest, dump_weapons_prints_the_rifle_and_each_bomb_afloat) {
    GiveBullets(4);
    rifle->RifleFire();
    SpawnBomb(scene(), {3.0f, 0.0f, 4.0f});
    std::ostringstream out;
    DumpWeapons(scene(), out);
    EXPECT_EQ(out.str(), "rifle bullets 2 reload yes timer 0.00 range 60.0 in hand yes\nbomb (3.0, 0.0, 4.0) exploding no\n"
              "cannons count 0\n");
}

}  // namespace
}  // namespace tb::testing

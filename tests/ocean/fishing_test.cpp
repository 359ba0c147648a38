// The rod's cast, bite, catch and escape; the trap's filling, its fish, its video and its stored progress.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/items/inventory_fixture.h"

#include "building/foundation_hp.h"
#include "core/game_module.h"
#include "ocean/fish_grant.h"
#include "ocean/fish_trap.h"
#include "ocean/fishing_assembly.h"
#include "ocean/fishing_rod.h"
#include "platform/ads.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "player/animation_manager.h"
#include "quests/dialogue_manager.h"
#include "quests/game_layouts.h"
#include "services/mediation_manager.h"

namespace tb::testing {
namespace {

// The length of one frame, which the trap's expected progress and the rod's clock are worked out
// from; 30 frames stand for one second in the loops below.
constexpr float kFrame = 1.0f / 30.0f;
// Items the starting kit does not hold, to take up slots.
constexpr int kFillers[] = {2, 6, 8, 10, 11, 24, 26, 29};

// SetUp() adds only the physics, the video service and the mediation object. Each test then calls
// BuildRod() for the rod or Build() and MakeTrap() for traps, and the pointers of the part it does
// not build stay null.
class FishingTest : public InventoryScene {
protected:
    void SetUp() override {
        // The base class goes first, as the lines after it put systems and an object into its
        // scene.
        InventoryScene::SetUp();
        scene().AddSystem(CreatePhysicsWorld());
        ads = scene().AddSystem(ads::CreateRewardedVideoService());
        scene().CreateObject("Mediation")->AddComponent<MediationManager>();
    }

    // The player on the raft looking down at the sea, the rod in hand's reach and the catch button.
    void BuildRod() {
        Build(8, 4);
        player = scene().FindWithTag("Player");
        player->transform().SetPosition({0.0f, 0.5f, 0.0f});
        hands = player->AddComponent<AnimationManager>();
        // The player's body and the pickup trigger round it, which the camera sits in: the look at the sea
        // starts inside both.
        auto* body = player->AddComponent<CharacterController>();
        // The capsule spans local heights 0 to 1.8 m and the camera sits at 1.6 m. The trigger
        // sphere has its centre at 0.9 m and a radius of 1.1 m, so the camera is 0.7 m from that
        // centre and inside it too.
        body->SetRadius(0.3f);
        body->SetHeight(1.8f);
        body->SetCenter({0.0f, 0.9f, 0.0f});
        GameObject* pickup = scene().CreateObject("Pickup", player);
        pickup->transform().SetLocalPosition({0.0f, 0.9f, 0.0f});
        pickup->AddComponent<SphereCollider>(1.1f)->SetTrigger(true);
        GameObject* sea = scene().CreateObject("Sea");
        sea->SetTag("Water");
        // The box is 6 m high about a centre 3 m down, which puts its top face at y = 0, the
        // height the float is expected to ride at.
        sea->AddComponent<BoxCollider>(Vec3{400.0f, 6.0f, 400.0f}, Vec3{0.0f, -3.0f, 0.0f})->SetTrigger(true);
        GameObject* cam = scene().CreateObject("Main Camera", player);
        cam->SetTag("MainCamera");
        // Where the game's head is, looking down at the sea as at the start.
        cam->transform().SetLocalPosition({0.0f, 1.6f, 0.0f});
        // From a height of 0.5 + 1.6 = 2.1 m, a look 14 degrees down meets the sea about 2.1 / tan
        // 14 = 8.4 m ahead of the player.
        cam->transform().SetLocalRotation(math::Euler(14.0f, 0.0f, 0.0f));
        // The last argument leaves the button inactive, so ButtonShown() is false until the rod
        // shows it. The rod object starts inactive as well and comes on when its hotbar position
        // is chosen.
        button = scene().CreateObject("FishCatchButton", nullptr, false);
        rodObject = scene().CreateObject("fishRodObject", cam, false);
        rodObject->transform().SetLocalPosition({0.25f, -0.15f, 0.5f});
        GameObject* tip = scene().CreateObject("RodTip", rodObject);
        tip->transform().SetLocalPosition({0.0f, 0.0f, 1.3f});
        auto* line = rodObject->AddComponent<LineRenderer>();
        GameObject* floatTpl = FloatTemplate(scene());
        rod = rodObject->AddConfigured<FishingRod>([&](FishingRod& r) {
            r.floatPrefab = floatTpl;
            r.rodPoint = tip;
            r.fishButton = button;
            r.line = line;
        });
        // The inventory needs both before the rod is chosen: the object to switch on, and the
        // camera whose look has to meet the sea.
        inventory->fishRodObject = rodObject;
        inventory->cam = cam;
        // Item 12 is the rod, the id that ChooseRod() searches for. Its stored count is set before
        // the item gets its place on the panel.
        PrefsStore::SetInt("FishRog", 1);
        ASSERT_TRUE(inventory->AddNewToItemsPanel(12, 1));
        Frames(1);
    }
    /// Taps the rod's hotbar position, as the player does.
    void ChooseRod() {
        // The position is found by item id, so the helper does not depend on which slot the rod
        // was given.
        auto hotbar = inventory->HotbarSlots();
        for (size_t i = 0; i < hotbar.size(); ++i)
            if (hotbar[i]->ID() == 12) inventory->ItemPanelSelect(static_cast<int>(i));
        Frames(1);
    }
    /// Runs frames until the rod's clock reads at least `t`.
    void RunRodTo(float t) {
        // Gives up after 60 s of frames, so a clock that stands still ends in a failed check and
        // not in an endless loop. A clock already at or past `t` runs no frame.
        for (int i = 0; i < 30 * 60 && rod->timer < t; ++i) Frames(1);
    }
    bool ButtonShown() const { return button->activeSelf(); }
    // Looks for the localized text inside every message still in the list. Messages pile up, so a
    // test that asks about a later event has to clear the list first.
    bool Posted(const std::string& key) const {
        const std::string text = Localization::GetText(key);
        for (const auto& m : MessageArray::message)
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
    static int Fish() { return PrefsStore::GetInt(kFishKey); }
    /// Every free hotbar position and grid slot taken by some other item.
    void FillEverySlot() {
        // After Build(8, 4) the starting kit leaves six places, two on the hotbar and four in the
        // grid. The eight ids are therefore more than enough, and those left over take the branch
        // that deletes their key.
        for (int id : kFillers) {
            PrefsStore::SetInt(inventory->KeyOf(id), 1);
            // One that found no place holds nothing: held units with no object would take the next free place.
            if (!inventory->AddNewItemInInventory(id, 1)) PrefsStore::DeleteKey(inventory->KeyOf(id));
        }
        ASSERT_FALSE(RoomForFish(*inventory));
    }

    // ---------------------------------------------------------------------------------------------- traps

    GameObject* MakeTrap(Vec3 at) {
        // The template is built on the first call and reused by later calls in the same test.
        // GoogleTest makes a new fixture object for each test, so the pointer starts out null
        // again.
        if (!trapTemplate) {
            // The catch button's place, which the layout builds into.
            if (!scene().Find("Canvas/ButtonsPanel")) ui::CreateObject(scene(), "ButtonsPanel", scene().Find("Canvas"));
            std::optional<ui::LayoutDocument> doc;
            ContentErrors errors;
            ui::LayoutActions actions;
            // The action does nothing here: no test presses the layout's catch button, and the rod
            // tests call CatchFish() directly.
            actions.Add("CatchFish", [] {});
            doc = LoadGameLayout("ui/fishing.json", {}, actions, errors);
            EXPECT_TRUE(doc) << errors.Text();
            layout = BuildGameLayout(scene(), *doc, {});
            trapTemplate = scene().CreateTemplate("Prefabs/FishTrap", "FishTrap");
            trapTemplate->AddComponent<BoxCollider>(Vec3{1.0f, 0.8f, 1.1f});
            // The template has just a collider up to this point. OutfitTrap() adds what the tests
            // look up later, such as the FishTrap component, its zone and its card.
            OutfitTrap(scene(), *trapTemplate, layout.Template("Fishing/TrapPanel"));
        }
        // The quaternion lists w first, so {1, 0, 0, 0} means no rotation.
        GameObject* t = scene().Instantiate(*trapTemplate, at, Quat{1, 0, 0, 0});
        // Every check reads the card: a trap without one stops the test here.
        EXPECT_TRUE(t->GetComponent<FishTrap>()->progressUi);
        return t;
    }
    // A trap without a caption gives an empty string, so a comparison fails with a readable
    // message where a null pointer would crash.
    static std::string Caption(FishTrap& t) { return t.getButton ? t.getButton->text : ""; }
    void WatchToTheEnd() {
        // Stops as soon as the video leaves the Playing state, or after 20 s at the latest. With
        // no video playing it returns at once.
        for (int i = 0; i < 30 * 20 && ads->state() == ads::VideoState::Playing; ++i) Frames(1);
    }

    // These are plain pointers into the scene and own nothing, so they must not be used once that
    // scene has been replaced.
    ads::RewardedVideoService* ads = nullptr;
    GameObject* player = nullptr;
    GameObject* button = nullptr;
    GameObject* rodObject = nullptr;
    AnimationManager* hands = nullptr;
    FishingRod* rod = nullptr;
    GameObject* trapTemplate = nullptr;
    ui::BuiltLayout layout;
};

// -------------------------------------------------------------------------------------------------- the rod

TEST_F(FishingTest, the_rod_chosen_at_the_sea_casts_a_float_on_a_line_that_a_fish_bites_at_20_s_and_leaves_at_23) {
    BuildRod();
    // Reading the sounds also empties the list. This call drops what the set-up played, so the
    // check below sees the cast alone.
    Sounds();
    ChooseRod();
    ASSERT_TRUE(rod->fl);
    EXPECT_STREQ(rod->StateName(), "Cast");
    EXPECT_FALSE(FishingRod::fishing);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"HookThrow"});
    // A 1 kg float thrown with an impulse of 7 along the player's forward (+z).
    Frames(1);
    // An impulse of 7 on 1 kg gives 7 m/s. The vertical part is not checked, because gravity has
    // already been changing it.
    Vec3 v = rod->fl->GetComponent<Rigidbody>()->velocity();
    EXPECT_NEAR(v.z, 7.0f, 0.3f);
    EXPECT_NEAR(v.x, 0.0f, 0.05f);

    // Three frames short of the bite: the float must still be out, within reach and on its line,
    // with no button yet.
    RunRodTo(19.9f);
    GameObject* f = rod->fl.get();
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->transform().position().y, 0.0f, 0.15f) << "the float rides on the sea";
    EXPECT_LT(math::Distance(f->transform().position(), player->transform().position()), FishingRod::kSnapDistance);
    EXPECT_TRUE(rod->line->enabled());
    EXPECT_FALSE(ButtonShown());
    // Emptied again so that the count of bites below starts just before 20 s.
    Sounds();

    RunRodTo(20.0f);
    EXPECT_TRUE(ButtonShown());
    EXPECT_STREQ(rod->StateName(), "Bite");
    // Nearly the whole bite has passed by now, so a sound repeated on each frame of it would be
    // counted here many times.
    RunRodTo(22.9f);
    const auto sounds = Sounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "FishBite"), 1) << "the bite is heard once";
    EXPECT_TRUE(rod->fl);

    RunRodTo(23.0f);
    EXPECT_FALSE(rod->fl);
    EXPECT_FALSE(ButtonShown());
    EXPECT_TRUE(Posted("FishButton"));
    EXPECT_EQ(hands->ActionName(), "FishGet");
    // The line is checked one frame after the float has gone, by which time it must be switched
    // off.
    Frames(1);
    EXPECT_FALSE(rod->line->enabled());
    EXPECT_EQ(Fish(), 0);
}

TEST_F(FishingTest, the_catch_lands_one_fish_only_while_the_fish_is_on) {
    BuildRod();
    // The cases share one scene and the count runs on: nothing at 5 s, one fish at 20 s, a second
    // at 22.9 s, and still two at 23 s, when the fish has escaped. Both ends are tested: 20
    // belongs to the bite and 23 does not.
    struct Case {
        float at;
        int fish;
    } cases[] = {{5.0f, 0}, {20.0f, 1}, {22.9f, 2}, {23.0f, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        ChooseRod();
        ASSERT_TRUE(rod->fl);
        // One frame brings the clock to `at`.
        rod->timer = c.at - kFrame + 1e-4f;
        Frames(1);
        // Taken before the press, to tell a float removed by the escape from one removed by the
        // catch. At 20 s it is out before the press and gone after it; at 23 s it is gone already.
        const bool wasOut = static_cast<bool>(rod->fl);
        rod->CatchFish();
        EXPECT_EQ(Fish(), c.fish);
        EXPECT_FALSE(ButtonShown());
        // A press with no fish on leaves the float where it is; at 23 the fish had already gone with it.
        EXPECT_EQ(static_cast<bool>(rod->fl), c.at < FishingRod::kBiteAt);
        EXPECT_EQ(wasOut, c.at < FishingRod::kEscapeAt);
    }
    EXPECT_TRUE(Posted("Fish"));
    EXPECT_EQ(hands->ActionName(), "FishGet");
}

TEST_F(FishingTest, a_new_cast_waits_its_own_20_s_however_long_the_rod_was_held_before) {
    BuildRod();
    ChooseRod();
    // Moves the clock straight into the bite, between 20 and 23 s, to save running 20 s of frames.
    rod->timer = 20.5f;
    Frames(1);
    rod->CatchFish();
    ASSERT_EQ(Fish(), 1);
    // The rod stays in hand, idle, for half a minute before it is chosen again.
    for (int i = 0; i < 30 * 30; ++i) Frames(1);
    // The check below must see only what the new cast posts, and Posted() searches older messages
    // too.
    MessageArray::message.clear();
    ChooseRod();
    // One second into the new cast. Had the clock kept running through the idle half minute, it
    // would now be past 23 s and the escape would have been posted.
    for (int i = 0; i < 30; ++i) Frames(1);
    EXPECT_STREQ(rod->StateName(), "Cast");
    EXPECT_FALSE(Posted("FishButton"));
    RunRodTo(20.0f);
    EXPECT_TRUE(ButtonShown());
}

TEST_F(FishingTest, choosing_the_rod_again_while_looking_at_its_float_casts_anew) {
    BuildRod();
    ChooseRod();
    // Two seconds let the float fly out and come down before its position is read.
    for (int i = 0; i < 60; ++i) Frames(1);
    GameObject* first = rod->fl.get();
    ASSERT_TRUE(first);
    GameObject* cam = inventory->cam.get();
    // Look straight at the float from just above it: the look at the sea meets the float first.
    const Vec3 at = first->transform().position();
    // The half metre back gives the look a slant, so it is not straight down.
    cam->transform().SetPosition(at + Vec3{0.0f, 1.0f, -0.5f});
    cam->transform().LookAt(at);
    ChooseRod();
    EXPECT_TRUE(rodObject->activeSelf());
    ASSERT_TRUE(rod->fl);
    // The first float may be destroyed by now, so its address is compared and nothing is read
    // through the pointer.
    EXPECT_NE(rod->fl.get(), first);
}

TEST_F(FishingTest, the_float_is_lost_when_the_player_walks_8_m_off_or_puts_the_rod_away) {
    BuildRod();
    struct Case {
        const char* how;
        bool walk;
    } cases[] = {{"walks off", true}, {"puts the rod away", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The first case leaves the player far off, so each case starts from the same place.
        player->transform().SetPosition({0.0f, 0.5f, 0.0f});
        ChooseRod();
        rod->timer = 20.5f;  // a fish is on: its button must go too
        Frames(1);
        ASSERT_TRUE(ButtonShown());
        // Puts a different action in place first, so that finding FishGet below shows it was
        // played when the float was lost.
        hands->Play("Fishing");
        if (c.walk) {
            // 8.2 m back and 1 m up make a distance of about 8.26 m, just beyond the 8 m at which
            // the float is lost.
            player->transform().SetPosition(rod->fl->transform().position() + Vec3{0.0f, 1.0f, -8.2f});
        } else {
            inventory->ResetButtons();
        }
        Frames(1);
        EXPECT_FALSE(rod->fl);
        EXPECT_FALSE(ButtonShown());
        if (c.walk) {
            EXPECT_EQ(hands->ActionName(), "FishGet");
        }
        // The float itself must leave the scene; a rod that merely dropped its reference would
        // pass the check on `fl`.
        EXPECT_EQ(scene().FindObjectsOfType<Bobber>().size(), 0u);
    }
}

TEST_F(FishingTest, the_tenth_fish_on_the_rod_moves_quest_22_on_only_from_its_own_step) {
    BuildRod();
    // 8 becomes 9, which is too few. 9 becomes 10 and moves the step from 22 to 23, and so does 30
    // becoming 31, as ten is a minimum. With the progress at 21 the tenth fish changes nothing.
    struct Case {
        int before, progress, after;
    } cases[] = {{8, 22, 22}, {9, 22, 23}, {30, 22, 23}, {9, 21, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "before " << c.before << " progress " << c.progress);
        // Each case makes its own manager, so the shared pointer is cleared first. It is cleared
        // again after the loop, so that no later test finds a destroyed manager through it.
        DialogueManager::instance = nullptr;
        PrefsStore::SetInt("Quest", 22);
        PrefsStore::SetInt("QuestProgress", c.progress);
        GameObject* q = scene().CreateObject("Dialogue");
        // Twenty-eight entries give the indices 0 to 27, which cover the steps 21 to 23 used here.
        auto* dm = q->AddConfigured<DialogueManager>([](DialogueManager& d) { d.questsList.resize(28); });
        PrefsStore::SetInt(kFishKey, c.before);
        ChooseRod();
        rod->timer = 21.0f;
        Frames(1);
        rod->CatchFish();
        EXPECT_EQ(Fish(), c.before + 1);
        EXPECT_EQ(dm->QuestProgress(), c.after);
        scene().Destroy(q);
        Frames(1);
    }
    DialogueManager::instance = nullptr;
}

TEST_F(FishingTest, fish_go_to_the_hotbar_then_the_grid_and_a_first_fish_with_no_room_is_lost) {
    // The starting kit takes hotbar positions 1 to 5: fillers take 6 and 7 first, then the four grid slots.
    struct Case {
        const char* name;
        int held, fillers;
        bool granted;
        int counter;  // -1: key deleted
        const char* where;
    } cases[] = {
        {"hotbar free", 0, 0, true, 2, "hotbar"},
        {"hotbar full", 0, 2, true, 2, "grid"},
        {"all full", 0, 6, false, -1, ""},
        {"already held, all full", 3, 6, true, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored values and the messages outlive a scene, so both are cleared along with it
        // and the cases do not depend on each other.
        PrefsStore::DeleteAll();
        MessageArray::message.clear();
        NewScene();
        // The physics world that SetUp() added went into the earlier scene, so each new one gets
        // its own.
        scene().AddSystem(CreatePhysicsWorld());
        Build(8, 4);
        for (int i = 0; i < c.fillers; ++i) {
            PrefsStore::SetInt(inventory->KeyOf(kFillers[i]), 1);
            ASSERT_TRUE(inventory->AddNewItemInInventory(kFillers[i], 1));
        }
        // Only the stored count is set and no slot shows the fish. That is why the last case
        // expects 3 + 2 = 5 fish but finds them in neither list.
        if (c.held) PrefsStore::SetInt(kFishKey, c.held);
        EXPECT_EQ(GrantFish(*inventory, 2), c.granted);
        // A refused first fish must leave no key at all. Fish() alone would not show this, since a
        // missing key and a stored 0 both read as 0.
        EXPECT_EQ(PrefsStore::HasKey(kFishKey) ? Fish() : -1, c.counter);
        EXPECT_EQ(Posted("Fish"), c.granted);
        auto holds = [](const std::vector<Slot*>& slots) {
            for (Slot* s : slots)
                if (s->ID() == kRawFishId) return true;
            return false;
        };
        EXPECT_EQ(holds(inventory->HotbarSlots()), std::string(c.where) == "hotbar");
        EXPECT_EQ(holds(inventory->GridSlots()), std::string(c.where) == "grid");
    }
}

// ------------------------------------------------------------------------------------------------- the trap

TEST_F(FishingTest, a_trap_is_a_shark_target_with_its_card_where_the_zone_trigger_looks_for_it) {
    Build(8, 4);
    GameObject* t = MakeTrap({2.0f, 0.3f, 1.0f});
    Frames(1);
    auto* trap = t->GetComponent<FishTrap>();
    ASSERT_TRUE(trap);
    EXPECT_TRUE(t->CompareTag("Trap"));
    EXPECT_TRUE(t->GetComponent<FoundationHP>());
    GameObject* zone = t->FindChild("Zone");
    ASSERT_TRUE(zone);
    EXPECT_TRUE(zone->CompareTag("FishTrap"));
    // The card is reached by position, as first child of the zone's second child. Adding or
    // reordering children of the zone would break this lookup.
    ASSERT_TRUE(zone->GetChild(1));
    EXPECT_EQ(zone->GetChild(1)->GetChild(0), trap->buttonObject.get());
    EXPECT_TRUE(zone->GetComponent<Collider>()->isTrigger());
    // Two separate text keys that differ only in case: FISHTRAP is the name on the card and
    // FishTrap the caption of the button while the trap fills.
    EXPECT_EQ(Localization::GetText("FISHTRAP"), trap->nameTrap->text);
    EXPECT_EQ(Caption(*trap), Localization::GetText("FishTrap"));
    EXPECT_FALSE(trap->FishShown());
    // The key is made from the position with one decimal per axis, and this exact form decides
    // whether stored progress is found again.
    EXPECT_EQ(trap->Key(), "TrapFish(2.0, 0.3, 1.0)");
}

TEST_F(FishingTest, a_trap_holds_one_fish_after_220_5_s_and_its_button_takes_it_out) {
    Build(8, 4);
    auto* trap = MakeTrap({12.5f, 0.3f, -4.0f})->GetComponent<FishTrap>();
    // The trap gains 1/225 of its progress per second, so 220 s bring it to 0.9778. The 20 frames
    // further down make it 220.67 s or 0.9807, past the 0.98 reached at 220.5 s.
    for (int i = 0; i < 30 * 220; ++i) Frames(1);
    EXPECT_STREQ(trap->StateName(), "filling");
    EXPECT_LT(trap->progressValue, FishTrap::kFull);
    EXPECT_NEAR(trap->progressUi->fillAmount, trap->progressValue, 1e-6f);
    Frames(20);
    EXPECT_STREQ(trap->StateName(), "full");
    EXPECT_TRUE(trap->buttonObject->activeSelf());
    EXPECT_EQ(Caption(*trap), Localization::GetText("Pick"));
    // Kept at once: a game that ends without a pause still has the fish waiting.
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("TrapFish(12.5, 0.3, -4.0)"), 1.0f);

    trap->PickFish();
    EXPECT_EQ(Fish(), 1);
    EXPECT_TRUE(Posted("Fish"));
    EXPECT_STREQ(trap->StateName(), "filling");
    EXPECT_EQ(trap->progressValue, 0.0f);
    EXPECT_EQ(Caption(*trap), Localization::GetText("FishTrap"));
    // The default of -1 makes a missing key fail, so the emptied trap must really have been
    // written as 0.
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat(trap->Key(), -1.0f), 0.0f);
    // One more frame shows that the pick was final: the trap does not turn full again and gives no
    // second fish.
    Frames(1);
    EXPECT_STREQ(trap->StateName(), "filling");
    EXPECT_EQ(Fish(), 1);
}

TEST_F(FishingTest, a_trap_starts_from_the_progress_stored_under_its_one_decimal_position) {
    Build(8, 4);
    struct Case {
        Vec3 at;
        const char* key;
        float stored;  // < 0: none
        const char* state;
        float progress;
    } cases[] = {
        {{12.54f, 0.3f, -4.0f}, "TrapFish(12.5, 0.3, -4.0)", 0.99f, "full", 1.0f},
        // A neighbour whose position reads the same shares that progress.
        {{12.5f, 0.26f, -4.04f}, "TrapFish(12.5, 0.3, -4.0)", 0.99f, "full", 1.0f},
        {{-3.0f, 0.3f, 7.0f}, "TrapFish(-3.0, 0.3, 7.0)", 0.5f, "filling", 0.5f + kFrame / 225.0f},
        {{5.0f, 0.3f, 5.0f}, "TrapFish(5.0, 0.3, 5.0)", -1.0f, "filling", kFrame / 225.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Stored before the trap exists, because the trap takes up its progress when it starts.
        if (c.stored >= 0.0f) PrefsStore::SetFloat(c.key, c.stored);
        auto* trap = MakeTrap(c.at)->GetComponent<FishTrap>();
        // The one frame loads the progress and adds its own share: 0.5 becomes 0.5 + 1/6750, about
        // 0.50015. A stored 0.99 counts as full and is raised to 1.
        Frames(1);
        EXPECT_EQ(trap->Key(), c.key);
        EXPECT_STREQ(trap->StateName(), c.state);
        EXPECT_NEAR(trap->progressValue, c.progress, 1e-5f);
        EXPECT_NEAR(trap->progressUi->fillAmount, c.progress, 1e-5f);
    }
}

TEST_F(FishingTest, a_watched_video_gives_two_fish_and_restarts_the_trap_and_a_closed_one_changes_nothing) {
    Build(8, 4);
    PrefsStore::SetFloat("TrapFish(1.0, 0.3, 1.0)", 0.5f);
    auto* trap = MakeTrap({1.0f, 0.3f, 1.0f})->GetComponent<FishTrap>();
    Frames(1);
    // Pressing the button of a trap that is still filling asks for a video, where a full trap
    // would hand over its fish.
    trap->PickFish();
    ASSERT_EQ(ads->state(), ads::VideoState::Playing);
    Frames(10);
    ads->Close();
    Frames(10);
    EXPECT_EQ(Fish(), 0);
    // The frames run so far add only about 0.003, so the tolerance of 0.01 allows for normal
    // filling but not for a restart.
    EXPECT_NEAR(trap->progressValue, 0.5f, 0.01f);
    EXPECT_FALSE(trap->isCompleted);

    trap->PickFish();
    WatchToTheEnd();
    EXPECT_EQ(Fish(), 2);
    EXPECT_TRUE(Posted("Fish"));
    EXPECT_TRUE(trap->isCompleted);
    EXPECT_LT(trap->progressValue, 0.01f);
    // The restart is kept at once: a pause now cannot bring back the half-full trap.
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat(trap->Key(), -1.0f), 0.0f);
    // The finished video is closed first, so that Hidden below means the next press started none.
    ads->Close();
    // One video per filling.
    trap->PickFish();
    EXPECT_EQ(ads->state(), ads::VideoState::Hidden);
    EXPECT_EQ(Fish(), 2);
}

TEST_F(FishingTest, a_reward_for_some_later_video_does_not_pay_for_the_trap_video_that_was_closed) {
    Build(8, 4);
    auto* trap = MakeTrap({1.0f, 0.3f, 1.0f})->GetComponent<FishTrap>();
    Frames(1);
    trap->PickFish();
    ASSERT_TRUE(trap->waitingForVideo());
    ads->Close();
    // The trap gets a frame to notice the closed video and stop waiting for its reward.
    Frames(1);
    EXPECT_FALSE(trap->waitingForVideo());
    // A video shown without the trap's asking, watched to the end: its reward reaches the request still pending.
    ads->ShowRewardedVideo();
    WatchToTheEnd();
    // Proves that a reward was raised, so the missing fish come from the trap ignoring it and not
    // from a video that paid nothing.
    ASSERT_EQ(ads->rewardsRaised(), 1);
    EXPECT_EQ(Fish(), 0);
    EXPECT_FALSE(trap->isCompleted);
}

TEST_F(FishingTest, a_full_trap_keeps_its_fish_while_there_is_no_room_and_offers_no_video_for_fish_with_nowhere_to_go) {
    Build(8, 4);
    FillEverySlot();
    PrefsStore::SetFloat("TrapFish(1.0, 0.3, 1.0)", 0.99f);
    auto* trap = MakeTrap({1.0f, 0.3f, 1.0f})->GetComponent<FishTrap>();
    Frames(1);
    trap->PickFish();
    EXPECT_TRUE(Posted("FishNoRoom"));
    EXPECT_STREQ(trap->StateName(), "full");
    EXPECT_FALSE(PrefsStore::HasKey(kFishKey));

    // Item 2 is the first of the fillers, so setting its count to 0 frees one place.
    PrefsStore::SetInt(inventory->KeyOf(2), 0);
    inventory->dHandlerUpdate();  // the emptied stack leaves its slot
    ASSERT_TRUE(RoomForFish(*inventory));
    trap->PickFish();
    EXPECT_EQ(Fish(), 1);
    EXPECT_STREQ(trap->StateName(), "filling");

    // Room for more fish again: none.
    PrefsStore::DeleteKey(kFishKey);
    // Carried fish would take more without a free slot, so their count is deleted and their slot
    // emptied before everything is filled again.
    inventory->dHandlerUpdate();
    FillEverySlot();
    // The refusal from the first half is still in the list and would satisfy the last check by
    // itself.
    MessageArray::message.clear();
    trap->PickFish();
    EXPECT_EQ(ads->state(), ads::VideoState::Hidden);
    EXPECT_TRUE(Posted("FishNoRoom"));
}

TEST_F(FishingTest, a_trap_keeps_its_progress_on_pause_and_removal_and_forgets_it_when_broken_or_in_a_new_game) {
    Build(8, 4);
    struct Case {
        const char* how;
        float kept;  // < 0: no key
    } cases[] = {{"pause", 0.4f}, {"removed", 0.4f}, {"broken", -1.0f}, {"new game", -1.0f}};
    float x = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case moves 3 m further along x, so every trap has a key of its own and none
        // inherits another's progress.
        GameObject* t = MakeTrap({x += 3.0f, 0.3f, 0.0f});
        auto* trap = t->GetComponent<FishTrap>();
        Frames(1);
        const std::string key = trap->Key();
        const std::string how = c.how;
        // What an earlier session left; a new game has just cleared it.
        if (how != "new game") PrefsStore::SetFloat(key, 0.9f);
        // Differs from the stored 0.9 so the outcomes can be told apart: 0.4 means saved, 0.9
        // would mean left alone, and no key means forgotten.
        trap->progressValue = 0.4f;
        if (how == "pause") {
            scene().Pause(true);
            scene().Pause(false);
        } else if (how == "removed") {
            scene().Destroy(t);
        } else if (how == "broken") {
            t->GetComponent<FoundationHP>()->SetHP(0);
        } else {
            // The store was just cleared for a new game and the scene is being left.
            PlayerStats::leavingGame = true;
            scene().Destroy(t);
        }
        // The flag is reset only after these frames, since an object's removal may not be finished
        // until a frame has run.
        Frames(2);
        PlayerStats::leavingGame = false;
        if (c.kept < 0.0f)
            EXPECT_FALSE(PrefsStore::HasKey(key));
        else
            EXPECT_NEAR(PrefsStore::GetFloat(key, -1.0f), c.kept, 1e-3f);
    }
}

}  // namespace
}  // namespace tb::testing

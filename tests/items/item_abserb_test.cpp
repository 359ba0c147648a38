/*
 * Checks what happens when objects meet the player's pickup trigger: loose items, the hook with
 * its catch, barrels, and zones that show a button. The fixture builds the inventory scene with
 * the trigger on the player; a test then lets physics bring something in or calls the trigger
 * hooks by hand. Results are read from the stored counters, the posted messages, the panels and
 * the objects themselves. Barrel contents are random, so exact amounts are worked out beforehand
 * from the same seed. Some state is static and outlives a scene, which is why several tests clear
 * it before and after use.
 */
#include "items/item_abserb.h"
#include "platform/ads.h"
#include "platform/physics.h"
#include "player/first_person_controller.h"
#include "quests/dialogue_manager.h"
#include "services/mediation_manager.h"
#include "tests/items/inventory_fixture.h"

namespace tb::testing {
namespace {

class PickupTest : public InventoryScene {
protected:
    // Build supplies the player that the pickup is hung on, so it has to run before the lookup. In
    // the offer, No is child 0 and Yes is child 1, each with its text on its own child 0, and a
    // test below reads the labels by these indexes.
    void BuildWithPickup(int hotbar = 8, int grid = 4) {
        physics = scene().AddSystem(CreatePhysicsWorld());
        Build(hotbar, grid);
        offer = scene().CreateObject("BarrelPanel");
        GameObject* no = scene().CreateObject("No", offer);
        scene().CreateObject("Label", no)->AddComponent<Text>();
        GameObject* yes = scene().CreateObject("Yes", offer);
        scene().CreateObject("Label", yes)->AddComponent<Text>();
        GameObject* player = scene().Find("Player");
        // Created before the pickup, so that the pickup comes after it among the player's
        // children.
        scene().CreateObject("Camera", player);
        GameObject* pickup = scene().CreateObject("Pickup", player);
        pickup->AddComponent<Rigidbody>()->SetKinematic(true);
        pickup->AddComponent<SphereCollider>(1.0f)->SetTrigger(true);
        absorb = pickup->AddConfigured<ItemAbserb>([&](ItemAbserb& a) { a.barrelPanel = offer; });
        Frames(1);
    }
    // Something tagged `tag` touching the trigger.
    GameObject* Touch(const std::string& tag) {
        // The hook is called directly, with no physics step, so the effect can be checked on the
        // next line. If the object was taken it is already marked destroyed, and the returned
        // pointer must not be used after another frame.
        GameObject* o = scene().CreateObject(tag);
        o->SetTag(tag);
        auto* c = o->AddComponent<BoxCollider>(Vec3{0.3f});
        ComponentHooks::TriggerEnter(*absorb, *c);
        return o;
    }
    std::string LastPost() const { return MessageArray::message.empty() ? "" : MessageArray::message.back(); }
    static std::string Plus(int n, const char* key) { return "+" + std::to_string(n) + " " + Localization::GetText(key); }

    // A barrel's four draws for `seed`, in the order the barrel makes them; the source is left seeded with `seed`
    // again, so that the next barrel draws exactly these.
    struct Draws {
        // The first draw sets both wood and logs, m the scrap, b the leaves and whether there is
        // palm fibre, c the potatoes.
        int a, m, b, c;
    };
    // Seeds twice: once to read the four values, once more to put the source back at the start of
    // the same sequence. The order and bounds must match the barrel's own, and nothing else may
    // draw between this call and the barrel.
    static Draws Predict(uint64_t seed) {
        Random::Seed(seed);
        Draws d{};
        d.a = Random::Range(1, 4);
        d.m = Random::Range(0, 2);
        d.b = Random::Range(1, 4);
        d.c = Random::Range(0, 2);
        Random::Seed(seed);
        return d;
    }
    // What a barrel with multiplier k must have given (counters raised and texts posted), for the draws d and the
    // counters before it (the kit holds wood, logs, leaves and scrap; potatoes and palm fibre may be new).
    void ExpectBarrel(const Draws& d, int k, const std::map<std::string, int>& before) {
        auto gained = [&](const char* key) { return PrefsStore::GetInt(key) - before.at(key); };
        EXPECT_EQ(gained("Wood"), d.a * k);
        EXPECT_EQ(gained("BigWood"), d.a * k);
        EXPECT_EQ(gained("Leaves"), d.b * k);
        // The limit applies to the multiplied amount: b 2 gives no palm fibre at k 1, as 2 is not
        // above 2, but one at k 2, where it is 4. The gain stays at one however large the product
        // is.
        EXPECT_EQ(gained("PalmBob"), d.b * k > 2 ? 1 : 0);
        EXPECT_EQ(gained("Metal"), d.m * k);
        EXPECT_EQ(gained("Potato"), d.c);  // never doubled
        std::vector<std::string> want = {Plus(d.a * k, "Wood"), Plus(d.a * k, "Log"), Plus(d.b * k, "Leaves")};
        if (d.b * k > 2) want.push_back(Plus(1, "Palm"));
        if (d.m > 0) want.push_back(Plus(d.m * k, "Scrap"));
        if (d.c > 0) want.push_back(Plus(d.c, "Potato"));
        // Compares the whole list, order included, so the caller must clear the messages before
        // the barrel is given.
        EXPECT_EQ(MessageArray::message, want);
    }
    static std::map<std::string, int> Counters() {
        std::map<std::string, int> out;
        for (const char* k : {"Wood", "BigWood", "Leaves", "PalmBob", "Metal", "Potato"}) out[k] = PrefsStore::GetInt(k);
        return out;
    }
    PhysicsWorld* physics = nullptr;
    GameObject* offer = nullptr;
    ItemAbserb* absorb = nullptr;
};

TEST_F(PickupTest, a_plank_drifting_into_the_trigger_becomes_wood_and_goes) {
    BuildWithPickup();
    GameObject* plank = scene().CreateObject("Wood(Clone)");
    plank->SetTag("Wood");
    plank->transform().SetPosition({0, 3, 0});
    plank->AddComponent<Rigidbody>();
    plank->AddComponent<BoxCollider>(Vec3{1.0f, 0.1f, 0.3f});
    Ref<GameObject> ref(plank);
    // Waits at most 60 frames and stops once the reference reads as empty; a plain pointer could
    // not be asked after the object is gone.
    for (int i = 0; i < 60 && ref; ++i) Frames(1);
    EXPECT_FALSE(ref);
    // The kit holds 20 wood, so one plank makes 21, and the slot must show the same number as the
    // stored counter.
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 21);
    EXPECT_EQ(LastPost(), "+1 " + Localization::GetText("Wood"));
    EXPECT_EQ(CountAt(inventory->itemPanel.get(), 1), "21");
}

// A bottle rides beside the hook and is smaller than it: the hook reaches the trigger a frame before the bottle
// would, and goes at the end of that frame with whatever hangs on it.
TEST_F(PickupTest, the_hook_coming_in_brings_what_it_holds_though_its_catch_has_not_touched_the_trigger_yet) {
    BuildWithPickup();
    GameObject* hook = scene().CreateObject("Hook(Clone)");
    hook->SetTag("Hook");
    // With the trigger's centre at the origin, the hook reaches in to 1.15 - 0.22 = 0.93, inside
    // the radius of 1. The bottle is centred at 1.15 + 0.35 = 1.5 and stays outside.
    hook->transform().SetPosition({1.15f, 0, 0});
    hook->AddComponent<Rigidbody>()->SetKinematic(true);
    hook->AddComponent<SphereCollider>(0.22f)->SetTrigger(true);
    GameObject* bottle = scene().CreateObject("Rom(Clone)", hook);
    bottle->SetTag("Rom");
    bottle->transform().SetLocalPosition({0.35f, 0, 0});
    bottle->AddComponent<Rigidbody>()->SetKinematic(true);
    bottle->AddComponent<BoxCollider>(Vec3{0.32f, 0.12f, 0.12f})->SetTrigger(true);
    Ref<GameObject> hookRef(hook), bottleRef(bottle);
    Frames(2);
    EXPECT_FALSE(hookRef);
    EXPECT_FALSE(bottleRef);
    EXPECT_EQ(PrefsStore::GetInt("Rom"), 1);
    EXPECT_EQ(LastPost(), "+1 " + Localization::GetText("Rom"));
}

TEST_F(PickupTest, a_first_coconut_counts_two_and_nothing_is_taken_while_the_hands_are_busy) {
    BuildWithPickup();
    Touch("Coconut");
    EXPECT_EQ(PrefsStore::GetInt("Coconut"), 2);
    EXPECT_TRUE(inventory->ItemAvaliable(24));
    EXPECT_EQ(LastPost(), "+2 " + Localization::GetText("Coconut"));
    // The flag is static, so it must be set back at the end or later tests in the same run could
    // pick nothing up.
    ItemAbserb::canAbserb = false;
    GameObject* leaf = Touch("Leaves");
    Frames(1);
    EXPECT_EQ(PrefsStore::GetInt("Leaves"), 15);
    EXPECT_FALSE(leaf->destroyed());
    ItemAbserb::canAbserb = true;
}

TEST_F(PickupTest, with_no_free_slot_a_new_kind_is_lost_silently_but_the_object_still_goes) {
    // Six hotbar positions leave 1 to 5 for items, the kit takes those, and a grid of 0 adds no
    // room.
    BuildWithPickup(6, 0);
    MessageArray::message.clear();
    GameObject* rum = Touch("Rom");
    // The counter must not even be created, or there would be a stock with no object in any slot.
    EXPECT_FALSE(PrefsStore::HasKey("Rom"));
    EXPECT_TRUE(MessageArray::message.empty());
    EXPECT_TRUE(rum->destroyed());
}

TEST_F(PickupTest, barrels_give_at_least_one_of_each_basic_and_the_sixth_is_offered_for_a_video) {
    BuildWithPickup();
    // These barrels check relations between the amounts, such as wood equal to logs, and leave the
    // exact numbers to the next test.
    for (int seed = 0; seed < 5; ++seed) {
        Random::Seed(static_cast<uint64_t>(seed));
        int wood = PrefsStore::GetInt("Wood"), logs = PrefsStore::GetInt("BigWood"), leaves = PrefsStore::GetInt("Leaves");
        int palm = PrefsStore::GetInt("PalmBob");
        Touch("Box");
        int gotLeaves = PrefsStore::GetInt("Leaves") - leaves;
        EXPECT_GE(PrefsStore::GetInt("Wood") - wood, 1);
        EXPECT_EQ(PrefsStore::GetInt("Wood") - wood, PrefsStore::GetInt("BigWood") - logs);
        EXPECT_GE(gotLeaves, 1);
        EXPECT_EQ(PrefsStore::GetInt("PalmBob") - palm, gotLeaves > 2 ? 1 : 0);
    }
    EXPECT_EQ(ItemAbserb::barrelCount, 5);
    int wood = PrefsStore::GetInt("Wood");
    Touch("Box");
    EXPECT_TRUE(offer->activeSelf());
    EXPECT_EQ(PrefsStore::GetInt("Wood"), wood);  // nothing by itself
    EXPECT_EQ(LastPost(), Localization::GetText("Barrel"));
    absorb->GetBarrelItems(2);  // the reward of the video
    // The doubled wood is a draw of at least 1 times 2, so the gain is at least 2 and even,
    // whatever was drawn.
    EXPECT_GE(PrefsStore::GetInt("Wood") - wood, 2);
    EXPECT_EQ((PrefsStore::GetInt("Wood") - wood) % 2, 0);
}

TEST_F(PickupTest, a_barrel_gives_its_drawn_mix_and_the_doubled_one_doubles_all_but_the_potato) {
    BuildWithPickup();
    bool sawScrap = false, sawPalm = false, sawNoPalm = false;
    // Calling GetBarrelItems directly keeps the barrel count and the offer out of it. The counters
    // keep growing over these 16 barrels, so a fresh copy is taken before each.
    for (uint64_t seed = 1; seed <= 8; ++seed)
        for (int k : {1, 2}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", multiplier " + std::to_string(k));
            const Draws d = Predict(seed);
            sawScrap |= d.m > 0;
            (d.b * k > 2 ? sawPalm : sawNoPalm) = true;
            auto before = Counters();
            MessageArray::message.clear();
            absorb->GetBarrelItems(k);
            ExpectBarrel(d, k, before);
        }
    // The seeds reach every branch the mix has.
    EXPECT_TRUE(sawScrap);
    EXPECT_TRUE(sawPalm);
    EXPECT_TRUE(sawNoPalm);
}

TEST_F(PickupTest, yes_on_the_sixth_barrel_plays_a_video_whose_reward_gives_the_barrel_doubled) {
    auto* ads = scene().AddSystem(ads::CreateRewardedVideoService());
    // The static instance may still point into an earlier scene, so it is cleared before a new
    // manager is made and again at the end.
    MediationManager::instance = nullptr;
    scene().CreateObject("Mediation")->AddComponent<MediationManager>();
    BuildWithPickup();
    EXPECT_EQ(offer->GetChild(1)->GetChild(0)->GetComponent<Text>()->text, Localization::GetText("Yes"));
    EXPECT_EQ(offer->GetChild(0)->GetChild(0)->GetComponent<Text>()->text, Localization::GetText("No"));
    for (int i = 0; i < 5; ++i) Touch("Box");
    // Taken between the fifth and the sixth barrel. As the sixth gives nothing by itself, the same
    // copy is the base for the reward below.
    auto before = Counters();
    Touch("Box");
    ASSERT_TRUE(offer->activeSelf());
    EXPECT_EQ(Counters(), before);  // nothing by itself

    // A seed whose mix holds scrap and a potato, so that the doubling shows in every part of it.
    uint64_t seed = 1;
    while (Predict(seed).m == 0 || Predict(seed).c == 0) ++seed;
    // Called once more because it also reseeds the source. The reward is rolled when the video
    // ends, so nothing that runs during the video may draw from it.
    const Draws d = Predict(seed);
    absorb->ShowVideoAd();
    EXPECT_FALSE(offer->activeSelf());
    EXPECT_EQ(ads->state(), ads::VideoState::Playing);
    MessageArray::message.clear();
    // The limit of 30 * 60 = 1800 frames makes a video that never ends fail at the assertion below
    // instead of hanging the run.
    for (int i = 0; i < 30 * 60 && ads->state() == ads::VideoState::Playing; ++i) Frames(1);
    ASSERT_NE(ads->state(), ads::VideoState::Playing);
    ExpectBarrel(d, 2, before);

    // "No" only closes the offer.
    for (int i = 0; i < 10; ++i) Touch("Box");  // the count passes 15 and the series starts again
    for (int i = 0; i < 6; ++i) Touch("Box");
    ASSERT_TRUE(offer->activeSelf());
    auto atOffer = Counters();
    absorb->DropBarrel();
    EXPECT_FALSE(offer->activeSelf());
    // Gives a late reward 30 frames to show itself before the counters are compared.
    Frames(30);
    EXPECT_EQ(Counters(), atOffer);
    MediationManager::instance = nullptr;
}

TEST_F(PickupTest, rum_and_eggs_report_their_quests_only_when_enough_were_already_held) {
    struct Case {
        const char* tag;
        // heldBefore leaves out the unit being picked up. With 2 rum held the third moves quest 17
        // to 18, with 1 held the second does not; for eggs the edge lies between 28 and 29.
        int quest, heldBefore;
        bool reported;
    };
    const Case cases[] = {
        {"Rom", 17, 2, true},  {"Rom", 17, 1, false}, {"Rom", 17, 0, false},
        {"Egg", 12, 29, true}, {"Egg", 12, 28, false}, {"Egg", 12, 0, false},
        {"Egg", 17, 40, false},  // another quest's pickup
    };
    BuildWithPickup();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " for quest " + std::to_string(c.quest) + " with " +
                     std::to_string(c.heldBefore) + " held");
        DialogueManager::instance = nullptr;
        DialogueManager::onBarrelCountReset = nullptr;
        PrefsStore::SetInt("Quest", c.quest);
        PrefsStore::SetInt("QuestProgress", c.quest);
        auto* dm = scene().CreateObject("Dialogue")->AddConfigured<DialogueManager>(
            [](DialogueManager& d) { d.questsList.resize(28); });
        // With 0 held the key stays absent, so that row covers a kind not picked up before.
        if (c.heldBefore > 0) PrefsStore::SetInt(c.tag, c.heldBefore);
        Touch(c.tag);
        EXPECT_EQ(PrefsStore::GetInt(c.tag), c.heldBefore + 1);
        EXPECT_EQ(dm->QuestProgress(), c.quest + (c.reported ? 1 : 0));
        // Undoes the row: manager, counter and slot object go, and the frame lets the destruction
        // finish before the next row sets up its own.
        scene().Destroy(&dm->gameObject());
        PrefsStore::DeleteKey(c.tag);
        inventory->RemoveItem(catalogue.IdOf(c.tag));
        Frames(1);
    }
    DialogueManager::instance = nullptr;
    DialogueManager::onBarrelCountReset = nullptr;
}

TEST_F(PickupTest, barrels_count_for_quest_0_and_survive_a_restart_through_cv) {
    DialogueManager::instance = nullptr;
    DialogueManager::onBarrelCountReset = nullptr;
    PrefsStore::SetInt("Quest", 0);
    PrefsStore::SetInt("QuestProgress", 0);
    // Stored before the pickup is built, which reads its count from here. The next barrel makes it
    // 3, writes that back and moves the quest from 0 to 1.
    PrefsStore::SetInt("CV", 2);
    auto* dm = scene().CreateObject("Dialogue")->AddConfigured<DialogueManager>(
        [](DialogueManager& d) { d.questsList.resize(28); });
    BuildWithPickup();
    EXPECT_EQ(ItemAbserb::barrelCount, 2);
    Touch("Box");
    EXPECT_EQ(PrefsStore::GetInt("CV"), 3);
    EXPECT_EQ(dm->QuestProgress(), 1);
    DialogueManager::instance = nullptr;
    DialogueManager::onBarrelCountReset = nullptr;
}

TEST_F(PickupTest, zones_say_what_is_missing_or_show_their_button_and_islands_set_the_flag) {
    BuildWithPickup();
    absorb->cutAnimalButton = scene().CreateObject("CutButton", nullptr, false);
    Touch("EnemyDeath");
    EXPECT_EQ(LastPost(), Localization::GetText("NEED_KNIFE"));
    EXPECT_FALSE(absorb->cutAnimalButton->activeSelf());
    // The counter alone is enough; no knife has to lie in a slot.
    PrefsStore::SetInt("Knife", 1);
    GameObject* corpse = Touch("EnemyDeath");
    EXPECT_TRUE(absorb->cutAnimalButton->activeSelf());
    ComponentHooks::TriggerExit(*absorb, *corpse->GetComponent<BoxCollider>());
    EXPECT_FALSE(absorb->cutAnimalButton->activeSelf());

    GameObject* island = Touch("Island");
    EXPECT_TRUE(FirstPersonController::isIsland);
    ComponentHooks::TriggerExit(*absorb, *island->GetComponent<BoxCollider>());
    EXPECT_FALSE(FirstPersonController::isIsland);

    // A station shows the first child of its second child, and the hotbar hides it again.
    GameObject* filter = scene().CreateObject("Filter");
    filter->SetTag("WaterFilter");
    // Made first to take child 0, so that Zone becomes child 1, where the button is looked for.
    scene().CreateObject("Model", filter);
    GameObject* zone = scene().CreateObject("Zone", filter);
    GameObject* button = scene().CreateObject("FilterButton", zone, false);
    ComponentHooks::TriggerEnter(*absorb, *filter->AddComponent<BoxCollider>(Vec3{1.0f}));
    EXPECT_TRUE(button->activeSelf());
    absorb->HideButton();
    EXPECT_FALSE(button->activeSelf());
}

TEST_F(PickupTest, standing_in_two_station_zones_shows_only_the_nearer_stations_button) {
    BuildWithPickup();
    const Vec3 me = absorb->transform().position();
    auto station = [&](const char* tag, const Vec3& at) {
        GameObject* s = scene().CreateObject(tag);
        s->SetTag(tag);
        s->transform().SetPosition(me + at);
        scene().CreateObject("Model", s);
        GameObject* zone = scene().CreateObject("Zone", s);
        scene().CreateObject("Button", zone, false);
        return s;
    };
    GameObject* filter = station("WaterFilter", {1.0f, 0, 0});
    GameObject* grill = station("Cooking", {0, 0, 2.5f});
    auto shown = [](GameObject* s) { return s->GetChild(1)->GetChild(0)->activeSelf(); };
    auto* filterZone = filter->AddComponent<BoxCollider>(Vec3{4.0f});
    auto* grillZone = grill->AddComponent<BoxCollider>(Vec3{4.0f});

    ComponentHooks::TriggerEnter(*absorb, *filterZone);
    ComponentHooks::TriggerEnter(*absorb, *grillZone);
    EXPECT_TRUE(shown(filter));
    EXPECT_FALSE(shown(grill)) << "one button at a time, so that a tap opens the station the player stands at";

    // Walking over to the grill within both zones hands the button over.
    filter->transform().SetPosition(me + Vec3{2.8f, 0, 0});
    Frames(1);
    EXPECT_FALSE(shown(filter));
    EXPECT_TRUE(shown(grill));

    // Out of the grill's zone, still in the filter's: its button is back.
    ComponentHooks::TriggerExit(*absorb, *grillZone);
    // No frame runs in between: leaving a zone must bring the other button back at once.
    EXPECT_TRUE(shown(filter));
    EXPECT_FALSE(shown(grill));

    // The hotbar hides it, and it stays hidden while the player stays.
    ComponentHooks::TriggerEnter(*absorb, *grillZone);
    absorb->HideButton();
    // Two frames give the choice of the nearer station a chance to show a button again, which it
    // must not do here.
    Frames(2);
    EXPECT_FALSE(shown(filter));
    EXPECT_FALSE(shown(grill));
}

}  // namespace
}  // namespace tb::testing

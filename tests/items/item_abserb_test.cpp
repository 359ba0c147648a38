#include "items/item_abserb.h"
#include "platform/physics.h"
#include "player/first_person_controller.h"
#include "quests/dialogue_manager.h"
#include "tests/items/inventory_fixture.h"

namespace tb::testing {
namespace {

class PickupTest : public InventoryScene {
protected:
    void BuildWithPickup(int hotbar = 8, int grid = 4) {
        physics = scene().AddSystem(CreatePhysicsWorld());
        Build(hotbar, grid);
        offer = scene().CreateObject("BarrelPanel");
        GameObject* no = scene().CreateObject("No", offer);
        scene().CreateObject("Label", no)->AddComponent<Text>();
        GameObject* yes = scene().CreateObject("Yes", offer);
        scene().CreateObject("Label", yes)->AddComponent<Text>();
        GameObject* player = scene().Find("Player");
        scene().CreateObject("Camera", player);
        GameObject* pickup = scene().CreateObject("Pickup", player);
        pickup->AddComponent<Rigidbody>()->SetKinematic(true);
        pickup->AddComponent<SphereCollider>(1.0f)->SetTrigger(true);
        absorb = pickup->AddConfigured<ItemAbserb>([&](ItemAbserb& a) { a.barrelPanel = offer; });
        Frames(1);
    }
    // Something tagged `tag` touching the trigger.
    GameObject* Touch(const std::string& tag) {
        GameObject* o = scene().CreateObject(tag);
        o->SetTag(tag);
        auto* c = o->AddComponent<BoxCollider>(Vec3{0.3f});
        ComponentHooks::TriggerEnter(*absorb, *c);
        return o;
    }
    std::string LastPost() const { return MessageArray::message.empty() ? "" : MessageArray::message.back(); }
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
    for (int i = 0; i < 60 && ref; ++i) Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 21);
    EXPECT_EQ(LastPost(), "+1 " + Localization::GetText("Wood"));
    EXPECT_EQ(CountAt(inventory->itemPanel.get(), 1), "21");
}

TEST_F(PickupTest, a_first_coconut_counts_two_and_nothing_is_taken_while_the_hands_are_busy) {
    BuildWithPickup();
    Touch("Coconut");
    EXPECT_EQ(PrefsStore::GetInt("Coconut"), 2);
    EXPECT_TRUE(inventory->ItemAvaliable(24));
    EXPECT_EQ(LastPost(), "+2 " + Localization::GetText("Coconut"));
    ItemAbserb::canAbserb = false;
    GameObject* leaf = Touch("Leaves");
    Frames(1);
    EXPECT_EQ(PrefsStore::GetInt("Leaves"), 15);
    EXPECT_FALSE(leaf->destroyed());
    ItemAbserb::canAbserb = true;
}

TEST_F(PickupTest, with_no_free_slot_a_new_kind_is_lost_silently_but_the_object_still_goes) {
    BuildWithPickup(6, 0);
    MessageArray::message.clear();
    GameObject* rum = Touch("Rom");
    EXPECT_FALSE(PrefsStore::HasKey("Rom"));
    EXPECT_TRUE(MessageArray::message.empty());
    EXPECT_TRUE(rum->destroyed());
}

TEST_F(PickupTest, barrels_give_at_least_one_of_each_basic_and_the_sixth_is_offered_for_a_video) {
    BuildWithPickup();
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
    EXPECT_GE(PrefsStore::GetInt("Wood") - wood, 2);
    EXPECT_EQ((PrefsStore::GetInt("Wood") - wood) % 2, 0);
}

TEST_F(PickupTest, barrels_count_for_quest_0_and_survive_a_restart_through_cv) {
    DialogueManager::ResetStatics();
    PrefsStore::SetInt("Quest", 0);
    PrefsStore::SetInt("QuestProgress", 0);
    PrefsStore::SetInt("CV", 2);
    auto* dm = scene().CreateObject("Dialogue")->AddConfigured<DialogueManager>(
        [](DialogueManager& d) { d.questsList.resize(28); });
    BuildWithPickup();
    EXPECT_EQ(ItemAbserb::barrelCount, 2);
    Touch("Box");
    EXPECT_EQ(PrefsStore::GetInt("CV"), 3);
    EXPECT_EQ(dm->QuestProgress(), 1);
    DialogueManager::ResetStatics();
}

TEST_F(PickupTest, zones_say_what_is_missing_or_show_their_button_and_islands_set_the_flag) {
    BuildWithPickup();
    absorb->cutAnimalButton = scene().CreateObject("CutButton", nullptr, false);
    Touch("EnemyDeath");
    EXPECT_EQ(LastPost(), Localization::GetText("NEED_KNIFE"));
    EXPECT_FALSE(absorb->cutAnimalButton->activeSelf());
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
    scene().CreateObject("Model", filter);
    GameObject* zone = scene().CreateObject("Zone", filter);
    GameObject* button = scene().CreateObject("FilterButton", zone, false);
    ComponentHooks::TriggerEnter(*absorb, *filter->AddComponent<BoxCollider>(Vec3{1.0f}));
    EXPECT_TRUE(button->activeSelf());
    absorb->HideButton();
    EXPECT_FALSE(button->activeSelf());
}

}  // namespace
}  // namespace tb::testing

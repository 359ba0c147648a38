/*
 * Checks what a free-bonus offer changes in the saved counts, the inventory slots and the player's
 * vitals. Some tests take the whole path: the offer is asked for through IAPManager, a video plays
 * over scene frames, and reaching its end pays the pending bundle through MediationManager. Others
 * call RewardBonus directly and leave the video out. A test calls the fixture's Start first,
 * because it builds the scene and sets the ads and iap pointers that the other steps use.
 */
#include "tests/items/inventory_fixture.h"

#include "platform/ads.h"
#include "services/free_bonus.h"
#include "services/mediation_manager.h"

namespace tb::testing {
namespace {

class BonusScene : public InventoryScene {
protected:
    void Start(int hotbar = 6, int grid = 4) {
        ads = scene().AddSystem(ads::CreateRewardedVideoService());
        scene().AddSystem(ads::CreateSocialSdk());
        scene().CreateObject("Mediation")->AddComponent<MediationManager>();
        Build(hotbar, grid);
        iap = scene().CreateObject("IAP")->AddComponent<IAPManager>();
        Frames(1);
        // Drops messages raised during the build, so a test can count its own from zero.
        MessageArray::ClearArray();
    }
    void WatchToTheEnd() {
        // Stops after 600 frames, 20 seconds of game time, so a video that never ends cannot hang
        // the test.
        for (int i = 0; i < 30 * 20 && ads->state() == ads::VideoState::Playing; ++i) scene().Frame(1.0f / 30);
        if (ads->state() == ads::VideoState::Watched) ads->Close();
    }
    /// Fills every free slot with a structure piece so that no new item fits.
    void FillSlots() {
        for (int id : {6, 8, 24, 27, 30, 32, 11, 12, 2, 55}) {
            PrefsStore::SetInt(catalogue.ById(id)->name, 1);
            inventory->AddNewItemInInventory(id, 1);
        }
    }
    ads::RewardedVideoService* ads = nullptr;
    IAPManager* iap = nullptr;
};

TEST_F(BonusScene, each_offer_grants_its_bundle_once_per_watched_video) {
    struct Case {
        int item;
        const char* key;
        int amount;
    };
    const Case cases[] = {{0, "Leaves", 20}, {1, "Ropes", 5}, {2, "Metal", 5},
                          {3, "BigWood", 5}, {4, "Wood", 5},  {5, "Bandage", 1}};
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        int before = PrefsStore::GetInt(c.key);
        iap->ShowRewardedAd(c.item);
        WatchToTheEnd();
        EXPECT_EQ(PrefsStore::GetInt(c.key), before + c.amount);
        // A reward event with nothing pending (a second report of the same video) gives nothing more.
        MediationManager::instance->RewardedVideoAdRewardedEvent({});
        EXPECT_EQ(PrefsStore::GetInt(c.key), before + c.amount);
        EXPECT_TRUE(inventory->ItemAvaliable(FindFreeBonus(c.item)->id));
    }
}

TEST_F(BonusScene, only_the_last_offer_asked_for_is_paid) {
    Start();
    iap->ShowRewardedAd(0);
    scene().Frame(1.0f / 30);
    ads->Close();  // closed early: no leaves
    int leaves = PrefsStore::GetInt("Leaves"), wood = PrefsStore::GetInt("Wood");
    // Both counts are read before this second request: offer 4 adds 5 wood, while a leftover offer
    // 0 would show up as 20 more leaves.
    iap->ShowRewardedAd(4);
    WatchToTheEnd();
    EXPECT_EQ(PrefsStore::GetInt("Leaves"), leaves);
    EXPECT_EQ(PrefsStore::GetInt("Wood"), wood + 5);
}

TEST_F(BonusScene, a_held_resource_only_grows_and_a_new_one_takes_a_slot) {
    Start();
    PrefsStore::SetInt("Leaves", 3);
    inventory->AddNewItemInInventory(5, 3);
    int filled = 0;
    for (auto* s : scene().Find("Canvas")->GetComponentsInChildren<Slot>(true)) filled += s->item() != nullptr;
    EXPECT_TRUE(iap->RewardBonus(0));
    // The 3 leaves already held plus the bundle of 20.
    EXPECT_EQ(PrefsStore::GetInt("Leaves"), 23);
    int after = 0;
    for (auto* s : scene().Find("Canvas")->GetComponentsInChildren<Slot>(true)) after += s->item() != nullptr;
    EXPECT_EQ(after, filled);  // no new slot for leaves already held
    // Item and saved count both go, so ropes are no longer held: the bonus must bring the item
    // back, and the count ends at exactly 5.
    inventory->RemoveItem(9);
    PrefsStore::DeleteKey("Ropes");
    Frames(1);
    EXPECT_TRUE(iap->RewardBonus(1));
    EXPECT_EQ(PrefsStore::GetInt("Ropes"), 5);
    EXPECT_TRUE(inventory->ItemAvaliable(9));
}

TEST_F(BonusScene, no_room_for_a_new_resource_loses_it_and_says_so) {
    Start(2, 1);
    inventory->RemoveItem(7);
    PrefsStore::DeleteKey("Metal");
    Frames(1);
    FillSlots();
    MessageArray::ClearArray();
    // The refusal must leave no trace in the store: a saved count without a slot would be metal
    // the player cannot see.
    EXPECT_FALSE(iap->RewardBonus(2));
    EXPECT_FALSE(PrefsStore::HasKey("Metal"));
    ASSERT_EQ(MessageArray::message.size(), 1u);
    EXPECT_EQ(MessageArray::message[0], Localization::GetText("SLOTS"));
    // A resource already held still grows with no free slot.
    PrefsStore::SetInt("Wood", 2);
    EXPECT_TRUE(iap->RewardBonus(4));
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 7);
}

TEST_F(BonusScene, vitals_rise_within_their_bound_and_unknown_offers_change_nothing) {
    Start();
    stats->currentThirst = 50;
    stats->currentHungry = 90;
    EXPECT_TRUE(iap->RewardBonus(6));
    EXPECT_TRUE(iap->RewardBonus(7));
    // Thirst gains 35, from 50 to 85, while hunger starts at 90 and stops at the bound of 100.
    EXPECT_FLOAT_EQ(stats->currentThirst, 85);
    EXPECT_FLOAT_EQ(stats->currentHungry, 100);
    auto before = PrefsStore::Dump();
    // One past the last offer used here, a negative number and a far larger one; comparing full
    // dumps catches a change to any saved key.
    for (int item : {8, -1, 100}) EXPECT_FALSE(iap->RewardBonus(item));
    EXPECT_EQ(PrefsStore::Dump(), before);
    EXPECT_FLOAT_EQ(stats->currentThirst, 85);
}

}  // namespace
}  // namespace tb::testing

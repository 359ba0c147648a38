#include "items/grant.h"
#include "tests/items/inventory_fixture.h"

namespace tb::testing {
namespace {

TEST_F(InventoryScene, a_new_game_gives_the_kit_in_hotbar_positions_1_to_5) {
    Build();
    GameObject* bar = inventory->itemPanel.get();
    const int ids[] = {3, 4, 5, 7, 9};
    const char* counts[] = {"20", "5", "15", "5", "3"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(IdAt(bar, i + 1), ids[i]) << i;
        EXPECT_EQ(CountAt(bar, i + 1), counts[i]) << i;
    }
    EXPECT_EQ(IdAt(bar, 0), 1);  // the hammer, untouched
    EXPECT_FALSE(inventory->ItemAvaliable(1));  // position 0 is not searched
    EXPECT_EQ(PrefsStore::GetInt("Hammer"), 1);
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 20);
}

TEST_F(InventoryScene, a_stored_game_gets_no_kit_and_its_slots_back_skipping_unknown_ids) {
    PrefsStore::SetInt("Hammer", 1);
    PrefsStore::SetInt("Rom", 2);
    PrefsStore::SetInt("Wood", 7);
    PrefsStore::SetInt("ItemsPanelSlot2", 111);
    PrefsStore::SetInt("Inventory1", 3);
    PrefsStore::SetInt("ItemsPanelSlot3", 4000);
    PrefsStore::SetInt("Inventory0", -5);
    Build();
    GameObject* bar = inventory->itemPanel.get();
    EXPECT_EQ(IdAt(bar, 1), -1);
    EXPECT_EQ(IdAt(bar, 2), 111);
    EXPECT_EQ(CountAt(bar, 2), "2");
    EXPECT_EQ(IdAt(bar, 3), -1);
    EXPECT_EQ(IdAt(inventory->slotsPanel.get(), 0), -1);
    EXPECT_EQ(IdAt(inventory->slotsPanel.get(), 1), 3);
    EXPECT_EQ(CountAt(inventory->slotsPanel.get(), 1), "7");
    // Refilled slots are coloured as full, the others as empty.
    for (GameObject* panel : {bar, inventory->slotsPanel.get()})
        for (int i = 0; i < panel->childCount(); ++i) {
            Slot* s = panel->GetChild(i)->GetComponent<Slot>();
            SCOPED_TRACE(panel->GetChild(i)->name());
            EXPECT_EQ(s->GetComponent<Image>()->color, s->IsEmpty() ? s->empty : s->full);
        }
}

TEST_F(InventoryScene, slots_saved_on_pause_come_back_at_the_next_start_with_current_counts) {
    Build();
    PrefsStore::DeleteKey("Leaves");  // as the bin does before it takes the object out
    inventory->RemoveItem(5);         // leaves out of position 3
    EXPECT_FALSE(PrefsStore::HasKey("ItemsPanelSlot3"));
    PrefsStore::SetInt("Wood", 31);
    scene().Pause(true);
    struct Want {
        const char* key;
        int id;
    };
    for (auto w : {Want{"ItemsPanelSlot1", 3}, Want{"ItemsPanelSlot2", 4}, Want{"ItemsPanelSlot4", 7},
                   Want{"ItemsPanelSlot5", 9}})
        EXPECT_EQ(PrefsStore::GetInt(w.key, -1), w.id) << w.key;
    EXPECT_FALSE(PrefsStore::HasKey("ItemsPanelSlot3"));
    EXPECT_FALSE(PrefsStore::HasKey("Inventory0"));

    NewScene();
    Build();
    GameObject* bar = inventory->itemPanel.get();
    EXPECT_EQ(IdAt(bar, 1), 3);
    EXPECT_EQ(CountAt(bar, 1), "31");
    EXPECT_EQ(IdAt(bar, 3), -1);
    EXPECT_EQ(IdAt(bar, 5), 9);
}

TEST_F(InventoryScene, nothing_is_saved_after_game_over) {
    Build();
    scene().Pause(true);
    Slot::SwapItems(inventory->HotbarSlots()[1], inventory->GridSlots()[0]);
    stats->gameOver = true;
    scene().Pause(true);
    scene().Quit();
    EXPECT_EQ(PrefsStore::GetInt("ItemsPanelSlot1", -1), 3);
    EXPECT_FALSE(PrefsStore::HasKey("Inventory0"));
}

TEST_F(InventoryScene, with_everything_full_a_new_kind_is_lost_but_a_held_one_still_grows) {
    Build(/*hotbar=*/6, /*grid=*/2);  // the kit fills positions 1-5
    PrefsStore::SetInt("Rom", 1);
    PrefsStore::SetInt("Egg", 1);
    ASSERT_TRUE(inventory->AddNewItemInInventory(111, 1));
    ASSERT_TRUE(inventory->AddNewItemInInventory(112, 1));
    MessageArray::message.clear();

    GrantResult lost = GrantItem(*inventory, 24, "Coconut", 2, "Coconut");
    EXPECT_FALSE(lost.granted);
    EXPECT_FALSE(PrefsStore::HasKey("Coconut"));
    EXPECT_FALSE(inventory->ItemAvaliable(24));
    EXPECT_FALSE(inventory->added);  // a refused call releases the guard

    GrantResult more = GrantItem(*inventory, 3, "Wood", 4, "Wood");
    EXPECT_TRUE(more.granted);
    EXPECT_FALSE(more.placedNew);
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 24);
    EXPECT_EQ(CountAt(inventory->itemPanel.get(), 1), "24");
    EXPECT_EQ(MessageArray::message.back(), "+4 " + Localization::GetText("Wood"));
}

TEST_F(InventoryScene, a_counter_spent_to_zero_leaves_the_slots_at_the_next_refresh) {
    Build();
    PrefsStore::SetInt("Metal", 0);
    EXPECT_EQ(IdAt(inventory->itemPanel.get(), 4), 7);  // still shown until the refresh
    inventory->dHandlerUpdate();
    EXPECT_EQ(IdAt(inventory->itemPanel.get(), 4), -1);
    EXPECT_FALSE(PrefsStore::HasKey("Metal"));
    Frames(1);
    EXPECT_EQ(inventory->itemPanel->GetChild(4)->childCount(), 0);  // the object is gone at the end of the frame
}

TEST_F(InventoryScene, remove_item_empties_every_slot_of_that_id) {
    Build();
    ASSERT_TRUE(inventory->AddNewItemInInventory(3, 1));  // a second wood object (grid slot 0)
    EXPECT_EQ(IdAt(inventory->slotsPanel.get(), 0), 3);
    PrefsStore::DeleteKey("Wood");  // the counter is the caller's business
    inventory->RemoveItem(3);
    EXPECT_FALSE(inventory->ItemAvaliable(3));
    EXPECT_EQ(IdAt(inventory->itemPanel.get(), 1), -1);
    EXPECT_EQ(IdAt(inventory->slotsPanel.get(), 0), -1);
}

// Units that found no room when they came are not lost: the first refresh after a place frees up, or the next
// start, gives them their object.
TEST_F(InventoryScene, units_held_without_an_object_get_one_as_soon_as_there_is_room) {
    Build();
    int extra = 0;
    while (inventory->AddNewItemInInventory(9, 1) && extra < 100) ++extra;  // rope objects in every free place
    ASSERT_GT(extra, 0);
    ASSERT_FALSE(inventory->AddNewItemInInventory(30, 1));
    PrefsStore::SetInt("SharkMeat", 3);  // held, with no object to show it
    inventory->dHandlerUpdate();
    EXPECT_FALSE(inventory->ItemAvaliable(30));
    PrefsStore::DeleteKey("Ropes");  // spent: their places free at the refresh
    inventory->dHandlerUpdate();
    EXPECT_TRUE(inventory->ItemAvaliable(30));

    // And at the next start, for a save made while there was no room.
    PrefsStore::SetInt("Rom", 2);  // held by a save made while it had no object
    scene().Pause(true);
    NewScene();
    Build();
    EXPECT_TRUE(inventory->ItemAvaliable(111));
}

TEST_F(InventoryScene, a_call_made_while_another_add_runs_is_refused_and_the_guard_releases) {
    Build();
    PrefsStore::SetInt("Rom", 1);
    inventory->added = true;  // another add is in progress
    EXPECT_FALSE(inventory->AddNewItemInInventory(111, 1));
    EXPECT_FALSE(inventory->ItemAvaliable(111));
    inventory->added = false;
    EXPECT_TRUE(inventory->AddNewItemInInventory(111, 1));
    EXPECT_FALSE(inventory->added);
}

TEST_F(InventoryScene, panels_switch_as_the_buttons_ask) {
    Build();
    auto panel = [&](const char* n) {
        GameObject* o = scene().CreateObject(n);
        return Ref<GameObject>(o);
    };
    inventory->inventoryPanel = panel("Inv");
    inventory->buttonsPanel = panel("Buttons");
    inventory->statsPanel = panel("Stats");
    inventory->craftsPanel = panel("Crafts");
    inventory->OpenInventory();
    EXPECT_TRUE(inventory->inventoryPanel->activeSelf());
    EXPECT_FALSE(inventory->buttonsPanel->activeSelf());
    inventory->OpenCrafts();
    EXPECT_TRUE(inventory->craftsPanel->activeSelf());
    EXPECT_FALSE(inventory->inventoryPanel->activeSelf());
    EXPECT_FALSE(inventory->itemPanel->activeSelf());
    inventory->CloseCrafts();
    EXPECT_TRUE(inventory->itemPanel->activeSelf());
    EXPECT_TRUE(inventory->buttonsPanel->activeSelf());
    EXPECT_FALSE(inventory->craftsPanel->activeSelf());
}

}  // namespace
}  // namespace tb::testing

/*
 * Checks what tapping a hotbar position does for each sort of item: eating, drinking, healing,
 * filling a bottle, building, and the hook and hammer buttons. A held item lives in two places, a
 * stored counter and an object in a slot, and the tests set up both before they select a position.
 * They then read the vitals, counters, messages, sounds and buttons. Some results appear at once
 * and others on the next frame or at a refresh of the slots, so where a frame is run between two
 * checks matters.
 */
#include "items/item_abserb.h"
#include "platform/physics.h"
#include "player/water.h"
#include "quests/dialogue_manager.h"
#include "tests/items/inventory_fixture.h"

namespace tb::testing {
namespace {

class ItemUseTest : public InventoryScene {
protected:
    // Puts item `id` in hotbar position 6 (the kit fills 1-5) with `count` held.
    int Give(int id, int count) {
        PrefsStore::SetInt(inventory->KeyOf(id), count);
        // The counter is written first and the object added after it, so both agree. EXPECT is
        // used because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(inventory->AddNewToItemsPanel(id, count));
        // Holds only for the first item given after a fresh Build with a hotbar of at least 7; a
        // second one would land further on.
        return 6;
    }
    std::string LastPost() const { return MessageArray::message.empty() ? "" : MessageArray::message.back(); }
};

TEST_F(ItemUseTest, raw_shark_meat_is_eaten_with_a_hint_to_cook_it) {
    Build(8, 4);
    stats->currentHungry = 50;
    int pos = Give(30, 2);
    inventory->ItemPanelSelect(pos);
    EXPECT_FLOAT_EQ(stats->currentHungry, 70.0f);
    EXPECT_EQ(PrefsStore::GetInt("SharkMeat"), 1);
    EXPECT_EQ(LastPost(), Localization::GetText("NeedCook"));
}

TEST_F(ItemUseTest, a_coconut_needs_hunger_or_thirst_below_90) {
    Build(8, 4);
    int pos = Give(24, 2);
    stats->currentHungry = 95;
    stats->currentThirst = 95;
    inventory->ItemPanelSelect(pos);
    EXPECT_EQ(PrefsStore::GetInt("Coconut"), 2);
    EXPECT_EQ(LastPost(), Localization::GetText("Hungry"));
    // One vital below 90 is enough. The coconut adds 5 to hunger and 15 to thirst, so 95 becomes
    // 100 and 80 becomes 95.
    stats->currentThirst = 80;
    inventory->ItemPanelSelect(pos);
    EXPECT_EQ(PrefsStore::GetInt("Coconut"), 1);
    Frames(1);  // the vitals clamp on the next frame
    EXPECT_FLOAT_EQ(stats->currentHungry, 100.0f);
    EXPECT_FLOAT_EQ(stats->currentThirst, 95.0f);
}

TEST_F(ItemUseTest, clean_water_gives_the_bottle_back_unless_there_is_nowhere_to_put_it) {
    Build(7, 0);  // the kit fills 1-5, the water takes 6: nothing free afterwards
    int pos = Give(26, 1);
    stats->currentThirst = 40;
    inventory->ItemPanelSelect(pos);
    EXPECT_FLOAT_EQ(stats->currentThirst, 80.0f);  // drunk all the same
    EXPECT_EQ(PrefsStore::GetInt("WaterClear"), 0);  // ...and spent: water runs out even with no room
    EXPECT_FALSE(PrefsStore::HasKey("WaterBob"));    // the empty bottle had nowhere to go
    // The tap only lowers the counter to 0; the object in the slot goes when this refresh finds
    // nothing left.
    inventory->dHandlerUpdate();
    EXPECT_FALSE(inventory->ItemAvaliable(26));

    // The stored counters do not belong to the scene, so they are wiped separately before the
    // second build. With 8 positions the water takes 6 and leaves 7 for the empty bottle.
    NewScene();
    PrefsStore::DeleteAll();
    Build(8, 4);
    pos = Give(26, 1);
    stats->currentThirst = 40;
    inventory->ItemPanelSelect(pos);
    EXPECT_EQ(PrefsStore::GetInt("WaterBob"), 1);
    EXPECT_TRUE(inventory->ItemAvaliable(10));
    inventory->dHandlerUpdate();
    EXPECT_FALSE(inventory->ItemAvaliable(26));  // the last clean bottle is gone at the refresh
}

TEST_F(ItemUseTest, food_drink_and_the_bandage_raise_their_vital_or_are_refused_at_the_bound) {
    struct Case {
        // The table holds two rows for each item, one where it is used and one where it is
        // refused. The limit itself refuses: water works at thirst 89 but not at 90, the bandage
        // at health 84 but not at 85.
        int id;
        float hunger, thirst, health;  // before
        float wantHunger, wantThirst, wantHealth;  // right after the tap, before the next frame clamps
        int wantLeft;      // of 2 held
        const char* post;  // last text posted, or null for none
        // Sounds expected from this tap alone. A refused egg (112) still plays "Eat" and refused
        // rum (111) plays "Rom", while the other refusals are silent.
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        // Raw food: eaten below 90 with a hint to cook it.
        {30, 50, 50, 50, 70, 50, 50, 1, "NeedCook", {"Eat"}},    {30, 90, 50, 50, 90, 50, 50, 2, "Hungry", {}},
        {8, 89, 50, 50, 94, 50, 50, 1, "NeedCook", {"Eat"}},     {8, 90, 50, 50, 90, 50, 50, 2, "Hungry", {}},
        {72, 60, 50, 50, 70, 50, 50, 1, "NeedCook", {"Eat"}},    {72, 90, 50, 50, 90, 50, 50, 2, "Hungry", {}},
        // Food and drink: wanted while either vital is below 90.
        {24, 95, 80, 50, 100, 95, 50, 1, nullptr, {"Drink"}},    {24, 90, 90, 50, 90, 90, 50, 2, "Hungry", {}},
        {31, 50, 80, 50, 90, 90, 50, 1, nullptr, {"Eat"}},       {31, 90, 90, 50, 90, 90, 50, 2, "Hungry", {}},
        {73, 50, 95, 50, 90, 95, 50, 1, nullptr, {"Eat"}},       {73, 90, 90, 50, 90, 90, 50, 2, "Hungry", {}},
        // Cooked food and drink of one vital.
        {28, 50, 50, 50, 65, 50, 50, 1, nullptr, {"Eat"}},       {28, 90, 50, 50, 90, 50, 50, 2, "Hungry", {}},
        {29, 50, 50, 50, 60, 50, 50, 1, nullptr, {"Eat"}},       {29, 90, 50, 50, 90, 50, 50, 2, "Hungry", {}},
        {55, 50, 50, 50, 65, 50, 50, 1, nullptr, {"Eat"}},       {55, 90, 50, 50, 90, 50, 50, 2, "Hungry", {}},
        {112, 50, 50, 50, 85, 50, 50, 1, nullptr, {"Eat"}},      {112, 90, 50, 50, 90, 50, 50, 2, "Hungry", {"Eat"}},
        {111, 50, 50, 50, 50, 85, 50, 1, nullptr, {"Drink"}},    {111, 50, 90, 50, 50, 90, 50, 2, "Thirst", {"Rom"}},
        {26, 50, 89, 50, 50, 129, 50, 1, nullptr, {"Drink"}},    {26, 50, 90, 50, 50, 90, 50, 2, "Thirst", {}},
        // The bandage heals below 85 and clears the blood, silently.
        {75, 50, 50, 84, 50, 50, 104, 1, nullptr, {}},           {75, 50, 50, 85, 50, 50, 85, 2, nullptr, {}},
    };
    Build(8, 4);
    // Half transparent at the start of each row, so that both clearing it (0) and leaving it alone
    // (0.5) can be told apart.
    stats->bloodSplat = ui::CreateImage(scene().Find("Canvas"), "Blood", Color{1, 0, 0, 0.5f});
    for (const auto& c : cases) {
        std::string key = inventory->KeyOf(c.id);
        SCOPED_TRACE(key + " at hunger " + std::to_string(c.hunger) + ", thirst " + std::to_string(c.thirst) +
                     ", health " + std::to_string(c.health));
        PrefsStore::SetInt(key, 2);
        if (!inventory->ItemAvaliable(c.id)) {
            ASSERT_TRUE(inventory->AddNewToItemsPanel(c.id, 2));
        }
        // The position is looked up instead of taken as 6, starting at 1 because position 0 is not
        // one of those the kit or Give fills.
        int pos = 0;
        auto hotbar = inventory->HotbarSlots();
        for (size_t i = 1; i < hotbar.size(); ++i)
            if (hotbar[i]->ID() == c.id) pos = static_cast<int>(i);
        stats->currentHungry = c.hunger;
        stats->currentThirst = c.thirst;
        stats->currentHealth = c.health;
        stats->bloodSplat->color.a = 0.5f;
        MessageArray::message.clear();
        // Called only to drop the sounds made so far, so that the call after the tap returns just
        // this tap's.
        Sounds();
        inventory->ItemPanelSelect(pos);
        EXPECT_FLOAT_EQ(stats->currentHungry, c.wantHunger);
        EXPECT_FLOAT_EQ(stats->currentThirst, c.wantThirst);
        EXPECT_FLOAT_EQ(stats->currentHealth, c.wantHealth);
        EXPECT_EQ(PrefsStore::GetInt(key), c.wantLeft);
        EXPECT_EQ(LastPost(), c.post ? Localization::GetText(c.post) : "");
        EXPECT_EQ(Sounds(), c.sounds);
        EXPECT_FLOAT_EQ(stats->bloodSplat->color.a, c.id == 75 && c.wantLeft == 1 ? 0.0f : 0.5f);
        // Units left with no object would be given one again: the counters go first, as the bin does.
        PrefsStore::DeleteKey(key);
        PrefsStore::DeleteKey("WaterBob");
        inventory->RemoveItem(c.id);
        inventory->RemoveItem(10);  // the bottle a drink gives back
    }
}

TEST_F(ItemUseTest, the_bottle_fills_only_when_the_camera_looks_at_the_sea) {
    // The camera's look is tested against colliders, so a physics world has to exist before the
    // scene is built.
    auto* physics = scene().AddSystem(CreatePhysicsWorld());
    (void)physics;
    Build(8, 4);
    GameObject* cam = scene().CreateObject("Camera");
    cam->transform().SetPosition({0, 1.6f, 0});
    // From a height of 1.6 and 60 degrees down, the line of sight meets ground level after about
    // 1.6 / 0.87 = 1.85 units, well within the 7 that count.
    cam->transform().SetEulerAngles({60, 0, 0});  // looking down ahead
    inventory->cam = cam;
    int pos = Give(10, 1);
    inventory->ItemPanelSelect(pos);
    EXPECT_EQ(LastPost(), Localization::GetText("WaterLook"));  // nothing within 7 units

    GameObject* floor = scene().CreateObject("Floor");
    floor->AddComponent<BoxCollider>(Vec3{10, 0.2f, 10});
    floor->SetLayer(9);
    // Lets physics take in the new floor before the look is tested; the frame after the change to
    // water serves the same end.
    Frames(1);
    MessageArray::message.clear();
    inventory->ItemPanelSelect(pos);
    EXPECT_TRUE(MessageArray::message.empty());  // a raft floor: nothing happens
    EXPECT_EQ(PrefsStore::GetInt("WaterBob"), 1);

    floor->SetTag("Water");
    floor->SetLayer(4);
    Frames(1);
    inventory->ItemPanelSelect(pos);
    // Filling swaps one unit for another: the empty bottle's counter falls from 1 to 0 as the sea
    // water's rises to 1.
    EXPECT_EQ(PrefsStore::GetInt("WaterSea"), 1);
    EXPECT_EQ(PrefsStore::GetInt("WaterBob"), 0);
}

TEST_F(ItemUseTest, a_structure_piece_puts_the_hook_away_and_shows_the_hammer_button_next_frame) {
    Build(8, 4);
    inventory->hookButton = scene().CreateObject("HookButton", nullptr, false);
    inventory->hammerButton = scene().CreateObject("HammerButton", nullptr, false);
    int hookPos = Give(0, 1);
    inventory->ItemPanelSelect(hookPos);
    EXPECT_TRUE(inventory->hookButton->activeSelf());
    PrefsStore::SetInt("FloorMetal", 1);
    ASSERT_TRUE(inventory->AddNewToItemsPanel(92, 1));
    // The hook took position 6, so the metal floor went to 7, the last of the 8.
    inventory->ItemPanelSelect(7);
    EXPECT_FALSE(inventory->hookButton->activeSelf());
    EXPECT_TRUE(Inventory::isBuilding);
    // Must agree with the catalogue's own element for item 92.
    EXPECT_EQ(Inventory::BuildingIndexOf(92), 55);
    EXPECT_FALSE(inventory->hammerButton->activeSelf());
    Frames(1);
    EXPECT_TRUE(inventory->hammerButton->activeSelf());
}

TEST_F(ItemUseTest, the_hook_button_gives_a_lost_hook_back_into_the_hotbar_only) {
    struct Case {
        // A hotbar of 6 is already full with the kit in 1 to 5; a hotbar of 7 leaves just position
        // 6.
        const char* what;
        int hotbar, grid;
        bool hookInGrid;
        bool wantInHotbar;
        const char* post;
    };
    const Case cases[] = {
        {"no hook, room in the hotbar", 7, 2, false, true, nullptr},
        {"no hook, hotbar full", 6, 2, false, false, nullptr},  // counted, but no object: the grid is not tried
        {"a hook in the grid", 6, 2, true, false, "HaveOne"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewScene();
        PrefsStore::DeleteAll();
        Build(c.hotbar, c.grid);
        if (c.hookInGrid) {
            PrefsStore::SetInt("Hook", 1);
            ASSERT_TRUE(inventory->AddNewItemInInventory(0, 1));
        }
        MessageArray::message.clear();
        inventory->AddHook();
        // One in all three rows: the button raises it from nothing in the first two and leaves the
        // hook already held in the third uncounted.
        EXPECT_EQ(PrefsStore::GetInt("Hook"), 1);
        int hooks = 0, inHotbar = 0;
        for (Slot* s : inventory->HotbarSlots()) inHotbar += s->ID() == 0;
        for (Slot* s : inventory->GridSlots()) hooks += s->ID() == 0;
        hooks += inHotbar;
        EXPECT_EQ(inHotbar, c.wantInHotbar ? 1 : 0);
        // Counts objects, not units. In the second row the stored counter is 1 while no slot holds
        // a hook.
        EXPECT_EQ(hooks, c.wantInHotbar || c.hookInGrid ? 1 : 0);
        EXPECT_EQ(LastPost(), c.post ? Localization::GetText(c.post) : "");
    }
}

TEST_F(ItemUseTest, the_hammer_button_leaves_building_for_the_crafting_window) {
    Build(8, 4);
    auto make = [&](const char* name) { return Ref<GameObject>(scene().CreateObject(name)); };
    inventory->craftsPanel = make("Crafts");
    inventory->craftsPanel->SetActive(false);
    inventory->pausePanel = make("Pause");
    inventory->hammerButton = make("HammerButton");
    inventory->hammerObject = make("HammerInHand");
    // The pickup trigger on the player's second child, showing a station's button.
    GameObject* player = scene().Find("Player");
    scene().CreateObject("Camera", player);
    auto* absorb = scene().CreateObject("Pickup", player)->AddComponent<ItemAbserb>();
    PrefsStore::SetInt("Floor", 1);
    ASSERT_TRUE(inventory->AddNewToItemsPanel(13, 1));
    inventory->ItemPanelSelect(6);
    // The hammer button appears on the frame after the piece is selected, and the assertions below
    // need it shown.
    Frames(1);
    ASSERT_TRUE(Inventory::isBuilding);
    ASSERT_TRUE(inventory->hammerButton->activeSelf());
    GameObject* stationButton = scene().CreateObject("FilterButton");  // the player walked into a station's zone
    // Set by hand in place of a real trigger contact, so that leaving building has a station
    // button to hide.
    absorb->currButtonTrigered = stationButton;

    inventory->HammerClick();
    EXPECT_FALSE(Inventory::isBuilding);
    EXPECT_FALSE(inventory->hammerObject->activeSelf());
    EXPECT_FALSE(stationButton->activeSelf());
    EXPECT_TRUE(inventory->craftsPanel->activeSelf());
    EXPECT_FALSE(inventory->itemPanel->activeSelf());
    EXPECT_FALSE(inventory->pausePanel->activeSelf());
    // The panels change within the click, but the hammer button follows on the next frame.
    Frames(1);
    EXPECT_FALSE(inventory->hammerButton->activeSelf());
}

TEST_F(ItemUseTest, eating_cooked_fish_reports_its_quest) {
    // These statics may still refer to an earlier scene, so they are cleared before a manager is
    // made and again once the test is done.
    DialogueManager::instance = nullptr;
    DialogueManager::onBarrelCountReset = nullptr;
    PrefsStore::SetInt("Quest", 4);
    PrefsStore::SetInt("QuestProgress", 4);
    auto* dm = scene().CreateObject("Dialogue")->AddConfigured<DialogueManager>(
        [](DialogueManager& d) { d.questsList.resize(28); });
    Build(8, 4);
    int pos = Give(28, 1);
    stats->currentHungry = 50;
    inventory->ItemPanelSelect(pos);
    // One cooked fish is enough to move quest 4 to 5, and it still feeds as usual: 50 + 15 = 65.
    EXPECT_EQ(dm->QuestProgress(), 5);
    EXPECT_FLOAT_EQ(stats->currentHungry, 65.0f);
    DialogueManager::instance = nullptr;
    DialogueManager::onBarrelCountReset = nullptr;
}

TEST_F(ItemUseTest, nothing_can_be_used_while_swimming_and_the_hand_is_emptied_on_entering_the_water) {
    Build(8, 4);
    GameObject* sea = scene().CreateObject("Sea");
    sea->SetTag("Water");
    auto* water = sea->AddComponent<Water>();
    inventory->axeButton = scene().CreateObject("AxeButton");
    Frames(1);
    int pos = Give(30, 1);
    stats->currentHungry = 50;
    // Set directly, without moving the player into the sea. The tap is refused at once, whereas
    // the button in hand goes only when the next frame runs.
    water->isWater = true;
    inventory->ItemPanelSelect(pos);
    EXPECT_EQ(LastPost(), Localization::GetText("CantUse"));
    EXPECT_EQ(PrefsStore::GetInt("SharkMeat"), 1);
    EXPECT_TRUE(inventory->axeButton->activeSelf());
    Frames(1);
    EXPECT_FALSE(inventory->axeButton->activeSelf());  // swimming puts everything away
}

}  // namespace
}  // namespace tb::testing

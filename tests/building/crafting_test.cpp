/*
 * Runs crafting against an inventory scene and reads the outcome from stored counters, slots,
 * posted messages and sounds. A test builds the inventory, hands `crafting` a short recipe list
 * and crafts by index; the starting kit leaves 20 wood and 3 ropes, the figures later sums start
 * from. Paid crafts, video rewards and the free hook are checked for what they charge, grant,
 * refuse and report to the quest record. That record and the message feed are static, so tests
 * that read them reset them around their own steps. The last two tests cover the built window and
 * the authored recipe file.
 */
#include "building/crafting.h"
#include "items/resource_update.h"
#include "platform/ads.h"
#include "quests/dialogue_manager.h"
#include "services/mediation_manager.h"
#include "tests/items/inventory_fixture.h"

namespace tb::testing {
namespace {

// Adds recipe, window template and quest helpers to the inventory scene. An item's state lives in
// two places, a counter in `PrefsStore` under its tag and an object in a slot under its id, and
// the tests set or check the two separately because they can disagree.
class CraftingTest : public InventoryScene {
protected:
    // One string serves as both shown name and counter key, so a test can look up the counter and
    // the localized text with the same tag. Costs left at 0 make the recipe free.
    static CraftItem Recipe(const char* tag, int id, int wood = 0, int ropes = 0) {
        CraftItem r;
        r.name = tag;
        r.prefsTag = tag;
        r.inventoryID = id;
        r.woodCount = wood;
        r.ropesCount = ropes;
        return r;
    }
    // An entry template with the five children the window expects, and a cost icon.
    void Templates() {
        GameObject* e = scene().CreateTemplate("UI/TestEntry", "Entry");
        ui::Rect(*e).SetSizeDelta({300, 20});
        // The order of creation matters, because the window test reaches the children by index:
        // Picture 0, Name 1, Costs 2, Create 3, Video 4.
        ui::CreateImage(e, "Picture", Color::White());
        ui::CreateText(e, "Name", "", 20);
        ui::CreateObject(scene(), "Costs", e);
        Button* create = ui::CreateButton(e, "Create", "");
        // Create sits at the left edge and Video at the right, 20 wide each in a 300 wide entry,
        // so the two do not overlap and a tap meant for one cannot land on the other.
        ui::Rect(create->gameObject()).Place({0, 0.5f}, {0, 0}, {20, 20});
        ui::CreateText(&create->gameObject(), "Caption", "", 20);
        ui::Rect(ui::CreateButton(e, "Video", "")->gameObject()).Place({1, 0.5f}, {0, 0}, {20, 20});
        GameObject* cost = scene().CreateTemplate("UI/TestCost", "Cost");
        cost->AddComponent<Image>();
        GameObject* label = ui::CreateObject(scene(), "Count", cost);
        label->AddComponent<Text>();
        label->AddComponent<ResourceUpdate>();
        crafting->componentEntryTemplate = e;
        crafting->toolEntryTemplate = e;
        crafting->costIconTemplate = cost;
        // All three panels share this one list, so entries stay countable and indexable in a
        // single place whichever panel a recipe belongs to.
        GameObject* list = ui::CreateObject(scene(), "List", scene().Find("Canvas"));
        ui::Rect(*list).Place({0.5f, 1}, {0, 0}, {300, 700});
        list->AddComponent<RowLayout>()->vertical = true;
        crafting->componentsPanel = list;
        crafting->toolsPanel = list;
        crafting->upgradesPanel = list;
    }
    // Gives an empty string when nothing was posted, since calling `back()` on an empty vector is
    // undefined.
    std::string LastPost() const { return MessageArray::message.empty() ? "" : MessageArray::message.back(); }
    // A quest record at quest `q`, its objective pending.
    DialogueManager* QuestAt(int q) {
        // The old manager and its callback are static and outlive a row's scene object, so they
        // are cleared before a new one is made. Quest and progress are stored equal, meaning
        // pending: quest 10 with progress 10 is open, and progress 11 means met.
        DialogueManager::instance = nullptr;
        DialogueManager::onBarrelCountReset = nullptr;
        PrefsStore::SetInt("Quest", q);
        PrefsStore::SetInt("QuestProgress", q);
        return scene().CreateObject("Dialogue")->AddConfigured<DialogueManager>(
            [](DialogueManager& d) { d.questsList.resize(28); });
    }
    // Counts the slots showing the id, not how many pieces the counter holds, so 8 bullets in one
    // slot give 1. The hook has id 0, so its count relies on empty slots reporting some other id.
    int Objects(int id) {
        int n = 0;
        for (Slot* s : inventory->HotbarSlots()) n += s->ID() == id;
        for (Slot* s : inventory->GridSlots()) n += s->ID() == id;
        return n;
    }
    using Sounds_t = std::vector<std::string>;
};

// One craft costs 1 wood and adds 4 bullets, so two crafts give 8. The second must grow the
// counter of the existing object rather than place another.
TEST_F(CraftingTest, bullets_come_four_at_a_time_and_make_one_item_object) {
    Build(8, 4);
    crafting->crafts = {Recipe("Bullets", 61, 1)};
    crafting->Craft(0);
    EXPECT_EQ(PrefsStore::GetInt("Bullets"), 4);
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 19);
    EXPECT_TRUE(inventory->ItemAvaliable(61));
    crafting->Craft(0);
    EXPECT_EQ(PrefsStore::GetInt("Bullets"), 8);
    // The post says +1 although the counter rose by 4: it speaks of the craft, not of the bullets.
    EXPECT_EQ(LastPost(), "+1 " + Localization::GetText("Bullets"));
    int objects = 0;
    // The hotbar has 8 places and the kit takes 6, so there was room for a wrongly made second
    // object to show up here.
    for (Slot* s : inventory->HotbarSlots()) objects += s->ID() == 61;
    EXPECT_EQ(objects, 1);
}

TEST_F(CraftingTest, a_second_spear_is_refused_at_no_cost_yet_still_counts_for_its_quest) {
    DialogueManager::instance = nullptr;
    DialogueManager::onBarrelCountReset = nullptr;
    PrefsStore::SetInt("Quest", 10);
    PrefsStore::SetInt("QuestProgress", 10);
    auto* dm = scene().CreateObject("Dialogue")->AddConfigured<DialogueManager>(
        [](DialogueManager& d) { d.questsList.resize(28); });
    Build(8, 4);
    crafting->crafts = {Recipe("Spear", 11, 6, 2)};
    // Set after `Build` and without placing an object, which yields the odd state under test: the
    // counter says one spear is held while no slot shows it.
    PrefsStore::SetInt("Spear", 1);
    crafting->Craft(0);
    EXPECT_EQ(LastPost(), Localization::GetText("HaveOne"));
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 20);
    EXPECT_EQ(PrefsStore::GetInt("Ropes"), 3);
    // The refusal still moves the progress from 10 to 11, so a player who already owns a spear is
    // not stuck on the quest that asks for one.
    EXPECT_EQ(dm->QuestProgress(), 11);
    EXPECT_TRUE(inventory->ItemAvaliable(11));  // it had vanished: given back with counter 1
    EXPECT_EQ(PrefsStore::GetInt("Spear"), 1);
    // The scene and its manager go away after this test; clearing the statics keeps later tests
    // from reaching a destroyed object.
    DialogueManager::instance = nullptr;
    DialogueManager::onBarrelCountReset = nullptr;
}

// Each row sets up one way of already holding the item, crafts it for 1 wood, and expects a single
// refusal with no charge, no sound and no change of counter or slots.
TEST_F(CraftingTest, tools_and_unique_things_already_held_answer_have_one_at_no_cost) {
    struct Case {
        const char* tag;
        int id;
        const char* heldKey;  // the counter that says it is held ("" = a placed object says so)
        const char* worldTag;  // a scene object that says it is held
    };
    const Case cases[] = {
        {"Axe", 2, "Axe", ""},           {"Spear", 11, "Spear", ""},         {"Rifle", 63, "Rifle", ""},
        {"Knife", 80, "Knife", ""},      {"Binocular", 81, "Binocular", ""}, {"Crowbar", 62, "Crowbar", ""},
        {"DevilHook", 44, "DevilHook", ""}, {"SpearBoo", 42, "SpearBoo", ""}, {"FishRog", 12, "FishRog", ""},
        {"Boat", 69, "BoatPosition", ""}, {"Portal", 48, "Portal", ""},     {"Generator", 37, "Generator", ""},
        {"Portal", 48, "", "PortalRaft"}, {"Generator", 37, "", "Generator"},
    };
    Build(8, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " held by " + (*c.heldKey ? c.heldKey : c.worldTag));
        crafting->crafts = {Recipe(c.tag, c.id, 1)};
        GameObject* placed = nullptr;
        if (*c.heldKey) {
            PrefsStore::SetInt(c.heldKey, 1);
            // For most rows this writes the same key twice. The boat differs: `BoatPosition` says
            // it is held, while its own counter is `Boat`.
            PrefsStore::SetInt(c.tag, 1);
            ASSERT_TRUE(inventory->AddNewItemInInventory(c.id, 1));  // and still shown
        } else {
            placed = scene().CreateObject("Placed");
            placed->SetTag(c.worldTag);
        }
        // Taken before the craft as the baseline, so the later check is that no object was added
        // or removed.
        const int objects = Objects(c.id);
        MessageArray::message.clear();
        // Reading the sounds also empties the record, so this call drops the earlier ones and the
        // check below hears this craft alone.
        Sounds();
        crafting->Craft(0);
        EXPECT_EQ(LastPost(), Localization::GetText("HaveOne"));
        EXPECT_EQ(MessageArray::message.size(), 1u);
        EXPECT_EQ(PrefsStore::GetInt("Wood"), 20);
        EXPECT_TRUE(Sounds().empty());
        if (*c.heldKey) {
            EXPECT_EQ(PrefsStore::GetInt(c.tag), 1);
            EXPECT_EQ(Objects(c.id), objects);
        }
        // Clean up for the next row.
        for (const char* k : {c.heldKey, c.tag})
            if (*k) PrefsStore::DeleteKey(k);
        inventory->RemoveItem(c.id);
        if (placed) scene().Destroy(placed);
        Frames(1);
    }
    // Anything else can be made again while held.
    crafting->crafts = {Recipe("Ropes", 9, 1)};
    // Fourteen refused crafts have left the wood at 20, so this one paid craft brings it to 19 and
    // the ropes from 3 to 4.
    crafting->Craft(0);
    EXPECT_EQ(PrefsStore::GetInt("Ropes"), 4);
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 19);
}

// The quest advances only when the item and the current quest match: the rifle meets 16 but not
// 15, the spear 10 but not 16. Every row still crafts its item normally.
TEST_F(CraftingTest, crafting_the_spear_rifle_binocular_or_a_scarecrow_meets_its_own_quest_only) {
    struct Case {
        const char* tag;
        int id, quest;
        bool met;
    };
    const Case cases[] = {
        {"Spear", 11, 10, true},      {"Rifle", 63, 16, true},     {"Binocular", 81, 18, true},
        {"ScareCrowPumpkin", 101, 19, true}, {"Rifle", 63, 15, false}, {"Spear", 11, 16, false},
        {"Binocular", 81, 19, false}, {"Axe", 2, 10, false},
    };
    Build(8, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " at quest " + std::to_string(c.quest));
        DialogueManager* dm = QuestAt(c.quest);
        crafting->crafts = {Recipe(c.tag, c.id, 1)};
        Sounds();
        crafting->Craft(0);
        EXPECT_EQ(PrefsStore::GetInt(c.tag), 1);
        EXPECT_EQ(dm->QuestProgress(), c.quest + (c.met ? 1 : 0));
        Sounds_t want = {"Craft"};
        // The notification comes first because the quest is met before the craft sound plays; the
        // comparison is by order.
        if (c.met) want.insert(want.begin(), "Notification");
        EXPECT_EQ(Sounds(), want);
        EXPECT_EQ(LastPost(), "+1 " + Localization::GetText(c.tag));
        // The rifle, spear and binocular each appear in two rows, and a leftover counter or object
        // would turn the second craft into a refusal.
        PrefsStore::DeleteKey(c.tag);
        inventory->RemoveItem(c.id);
        scene().Destroy(&dm->gameObject());
        Frames(1);
    }
    DialogueManager::instance = nullptr;
    DialogueManager::onBarrelCountReset = nullptr;
}

TEST_F(CraftingTest, a_video_craft_spends_nothing_and_meets_the_quest_only_for_a_new_item) {
    auto* ads = scene().AddSystem(ads::CreateRewardedVideoService());
    MediationManager::instance = nullptr;
    scene().CreateObject("Mediation")->AddComponent<MediationManager>();
    Build(8, 4);
    DialogueManager* dm = QuestAt(19);
    // The cost of 99 each against 20 wood and 3 ropes shows that the video path does not even ask
    // whether the recipe is affordable.
    crafting->crafts = {Recipe("ScareCrowPumpkin", 101, 99, 99)};  // far beyond the resources held
    crafting->ShowRewardAd(0);
    ASSERT_EQ(ads->state(), ads::VideoState::Playing);
    EXPECT_FALSE(PrefsStore::HasKey("ScareCrowPumpkin"));  // nothing before the reward
    // The cap of 1800 frames makes a video that never ends fail the checks below instead of
    // hanging the test.
    for (int i = 0; i < 30 * 60 && ads->state() == ads::VideoState::Playing; ++i) Frames(1);
    EXPECT_EQ(PrefsStore::GetInt("ScareCrowPumpkin"), 1);
    EXPECT_EQ(Objects(101), 1);
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 20);
    EXPECT_EQ(PrefsStore::GetInt("Ropes"), 3);
    EXPECT_EQ(dm->QuestProgress(), 20);
    EXPECT_EQ(LastPost(), "+1 " + Localization::GetText("ScareCrowPumpkin"));

    // Held already: the counter grows, but only a paid craft counts for the quest.
    dm->SetQuestProgress(19);
    Sounds();
    // Calls the reward step directly, without another video. The counter goes from 1 to 2 in the
    // same slot, and the progress put back to 19 stays there.
    crafting->RewardCraft(0);
    EXPECT_EQ(PrefsStore::GetInt("ScareCrowPumpkin"), 2);
    EXPECT_EQ(Objects(101), 1);
    EXPECT_EQ(dm->QuestProgress(), 19);
    EXPECT_EQ(Sounds(), Sounds_t{"Craft"});
    // The recipe is swapped for one costing 1 wood, since a paid craft at 99 would be turned away
    // before it could reach the quest.
    crafting->crafts[0] = Recipe("ScareCrowPumpkin", 101, 1);
    crafting->Craft(0);
    EXPECT_EQ(PrefsStore::GetInt("ScareCrowPumpkin"), 3);
    EXPECT_EQ(dm->QuestProgress(), 20);
    DialogueManager::instance = nullptr;
    DialogueManager::onBarrelCountReset = nullptr;
    MediationManager::instance = nullptr;
}

// The hook needs no recipe. Its counter and its object are varied separately, which gives the four
// rows: absent, held, counted but not shown, and absent with nowhere to put it.
TEST_F(CraftingTest, the_hook_button_makes_a_free_hook_once_and_gives_a_lost_one_back) {
    struct Case {
        const char* what;
        int grid;
        int hookBefore;      // 0 = absent
        bool objectBefore;
        int wantObjects;
        const char* postKey;  // of the last text
        bool announced;       // posted as "+1 " and the text
        Sounds_t sounds;
    };
    const Case cases[] = {
        {"none held", 4, 0, false, 1, "Hook", true, {"Craft"}},
        {"held and shown", 4, 1, true, 1, "HaveOne", false, {}},
        {"held but lost", 4, 3, false, 1, "HaveOne", false, {}},
        {"none held, no free place", 0, 0, false, 0, "SLOTS", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewScene();
        // Each row starts from an empty store, cleared before `Build` so that the kit is granted
        // afresh and no hook counter carries over.
        PrefsStore::DeleteAll();
        Build(6, c.grid);  // the kit fills the hotbar
        if (c.hookBefore > 0) PrefsStore::SetInt("Hook", c.hookBefore);
        if (c.objectBefore) {
            ASSERT_TRUE(inventory->AddNewItemInInventory(0, 1));
        }
        MessageArray::message.clear();
        Sounds();
        crafting->HookCraft();
        EXPECT_EQ(Objects(0), c.wantObjects);
        // With no object at the end the counter must read 0; a hook that was shown keeps its
        // counter; otherwise it is 1. The lost hook thus goes from 3 to 1, because giving it back
        // starts the count again.
        EXPECT_EQ(PrefsStore::GetInt("Hook"), c.wantObjects > 0 ? (c.objectBefore ? c.hookBefore : 1) : 0);
        EXPECT_EQ(LastPost(), (c.announced ? "+1 " : "") + Localization::GetText(c.postKey));
        EXPECT_EQ(Sounds(), c.sounds);
    }
}

TEST_F(CraftingTest, too_few_resources_change_nothing_and_free_recipes_can_be_made_again_and_again) {
    Build(8, 4);
    crafting->crafts = {Recipe("Axe", 2, 99), Recipe("Ropes", 9)};
    // Emptied first, so the check below proves that an unaffordable craft is silent: 99 wood is
    // asked, 20 is held, and nothing is posted.
    MessageArray::message.clear();
    crafting->Craft(0);
    EXPECT_FALSE(PrefsStore::HasKey("Axe"));
    EXPECT_TRUE(MessageArray::message.empty());
    for (int i = 0; i < 3; ++i) crafting->Craft(1);
    EXPECT_EQ(PrefsStore::GetInt("Ropes"), 6);
}

// Ropes come with the kit and already have a slot, so they grow from 3 to 4 in a full inventory.
// The egg would need a new slot and is refused without leaving a counter.
TEST_F(CraftingTest, with_no_free_place_a_held_item_still_grows_and_a_new_one_is_refused) {
    Build(6, 1);  // the kit fills the hotbar; one grid cell
    PrefsStore::SetInt("Rom", 1);
    ASSERT_TRUE(inventory->AddNewItemInInventory(111, 1));  // the grid is full now
    crafting->crafts = {Recipe("Ropes", 9), Recipe("Egg", 112)};
    crafting->Craft(0);
    EXPECT_EQ(PrefsStore::GetInt("Ropes"), 4);
    crafting->Craft(1);
    EXPECT_FALSE(PrefsStore::HasKey("Egg"));
    EXPECT_EQ(LastPost(), Localization::GetText("SLOTS"));
}

TEST_F(CraftingTest, a_generator_boat_or_portal_in_the_world_only_answers_have_one_and_grants_nothing) {
    struct Case {
        const char* tag;
        int id;
        const char* worldTag;  // the placed object's tag; "" = the boat, known by "BoatPosition"
    };
    const Case cases[] = {{"Generator", 37, "Generator"}, {"Portal", 48, "PortalRaft"}, {"Boat", 69, ""}};
    Build(8, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        crafting->crafts = {Recipe(c.tag, c.id, 1)};
        GameObject* placed = nullptr;
        if (*c.worldTag) {
            placed = scene().CreateObject("Placed");
            placed->SetTag(c.worldTag);
        } else {
            PrefsStore::SetInt("BoatPosition", 1);
        }
        // Both ways of crafting run against the same placed object. The second attempt is only
        // meaningful because the first leaves no counter behind that could itself explain a
        // refusal.
        for (bool video : {false, true}) {
            MessageArray::message.clear();
            if (video)
                crafting->RewardCraft(0);
            else
                crafting->Craft(0);
            EXPECT_EQ(MessageArray::message, std::vector<std::string>{Localization::GetText("HaveOne")});
            EXPECT_EQ(PrefsStore::GetInt(c.tag), 0);  // the counter is not set to 1...
            EXPECT_FALSE(inventory->ItemAvaliable(c.id));  // ...and no new piece is placed in the inventory
            EXPECT_EQ(PrefsStore::GetInt("Wood"), 20);
        }
        PrefsStore::DeleteKey("BoatPosition");
        if (placed) scene().Destroy(placed);
        Frames(1);
    }
}

TEST_F(CraftingTest, the_window_builds_entries_that_craft_follow_the_language_and_mute_some_videos) {
    Build(8, 4);
    Templates();
    // 27 entries are the fewest that reach index 26, so that the muted video button at 25 can be
    // set against a working one right after it.
    std::vector<CraftItem> recipes(27, Recipe("Ropes", 9));
    recipes[0] = Recipe("Axe", 2, 4, 2);
    // A second crafting component builds its window from these recipes before its first frame.
    auto* c = scene().CreateObject("Workbench")->AddConfigured<Crafting>([&](Crafting& k) {
        k.crafts = recipes;
        k.componentEntryTemplate = crafting->componentEntryTemplate;
        k.toolEntryTemplate = crafting->toolEntryTemplate;
        k.costIconTemplate = crafting->costIconTemplate;
        k.componentsPanel = crafting->componentsPanel;
        k.toolsPanel = crafting->toolsPanel;
        k.upgradesPanel = crafting->upgradesPanel;
        k.slots = crafting->slots;
    });
    Frames(1);
    GameObject* list = c->componentsPanel.get();
    ASSERT_EQ(list->childCount(), 27);
    EXPECT_EQ(list->GetChild(0)->GetChild(1)->GetComponent<Text>()->text, Localization::GetText("Axe"));
    // An icon is made for each resource with a cost, so 4 wood and 2 ropes give two.
    EXPECT_EQ(list->GetChild(0)->GetChild(2)->childCount(), 2);  // ropes and wood
    EXPECT_FALSE(list->GetChild(25)->GetChild(4)->GetComponent<Button>()->interactable);
    EXPECT_TRUE(list->GetChild(26)->GetChild(4)->GetComponent<Button>()->interactable);
    Localization::SetLanguage("DE");
    // No frame runs between the switch and this read, so the entries already built must take the
    // new language at once.
    EXPECT_EQ(list->GetChild(0)->GetChild(1)->GetComponent<Text>()->text, Localization::GetText("Axe"));
    EXPECT_EQ(list->GetChild(3)->GetChild(3)->GetChild(0)->GetComponent<Text>()->text, Localization::GetText("CREATE"));
    std::string err;
    // Goes through the UI rather than calling `Craft`, which proves that the button is wired to
    // its own recipe: the axe takes 4 of 20 wood and leaves 16.
    ASSERT_TRUE(ui->Tap(*list->GetChild(0)->GetChild(3), err)) << err;
    EXPECT_EQ(PrefsStore::GetInt("Axe"), 1);
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 16);
}

TEST_F(CraftingTest, the_authored_recipes_load_with_the_hammer_second_from_the_top) {
    auto recipes = Crafting::LoadRecipes(files::AssetPath("building/recipes.json"));
    // Stops the test on a failed or short load, before index 2 is read.
    ASSERT_GT(recipes.size(), 60u);
    EXPECT_EQ(recipes[2].prefsTag, "Hammer");
    for (const auto& r : recipes) {
        // The tag names the counter and the id names the object, so a recipe whose two disagree
        // would count one item and show another.
        const ItemInfo* info = catalogue.ById(r.inventoryID);
        ASSERT_NE(info, nullptr) << r.prefsTag;
        EXPECT_EQ(info->name, r.prefsTag);
    }
}

}  // namespace
}  // namespace tb::testing

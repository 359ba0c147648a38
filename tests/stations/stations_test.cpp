// The processing stations on a small interface scene with the real item catalogue, station table and panel
// layout: items are dragged with the same pointer dispatch the mouse and touch use.
#include "core/game_module.h"
#include "core/position_text.h"
#include "items/item_abserb.h"
#include "platform/physics.h"
#include "quests/dialogue_manager.h"
#include "quests/game_layouts.h"
#include "stations/spinner.h"
#include "stations/station.h"
#include "stations/station_assembly.h"
#include "tests/items/inventory_fixture.h"

namespace tb::testing {
namespace {

// The step Seconds() runs the scene with: 30 frames make one second, so a twenty-second job takes
// 600 of them.
constexpr float kFrame = 1.0f / 30;

// A test calls BuildStations() first, since Place() needs the kit and the table it fills. Place()
// then gives a live station, Hold() sets what the player has, Drop() feeds the station through its
// panel, and Seconds() lets it work. The tests then compare three things that have to agree: the
// station's own fields, the objects in the slots and the counters in the store.
class StationScene : public InventoryScene {
protected:
    void TearDown() override {
        // This pointer is static and would outlive the scene that holds the manager, so it is
        // cleared before the base class tears the scene down.
        DialogueManager::instance = nullptr;
        InventoryScene::TearDown();
    }

    /// The interface, the panels' parent and the station templates; the store is read as the game starts.
    void BuildStations() {
        Build(10, 4);
        GameObject* panels = ui::CreateObject(scene(), "Panels", scene().Find("Canvas"));
        ui::Rect(*panels).Stretch(0, 0, 0, 0);
        ContentErrors errors;
        auto layout = LoadGameLayout("ui/stations.json", StationLayoutComponents(), {}, errors);
        // A failed ASSERT returns from this helper only. The calling test runs on, with `kit` and
        // `table` not filled for this scene.
        ASSERT_TRUE(layout) << errors.Text();
        kit = BuildStationKit(scene(), *layout);
        ASSERT_TRUE(kit.buttonTemplate && kit.panelTemplate);
        table = LoadStationTable(catalogue);
    }

    /// A placed station of `kind` at `at`, as the building module's template would give it.
    Station* Place(const std::string& kind, Vec3 at) {
        // `kind` must be one the table holds: EXPECT_NE records a failure but does not stop, and
        // the definition is copied from the pointer right after it.
        const StationDef* d = table.ByKind(kind);
        EXPECT_NE(d, nullptr) << kind;
        // The station gets a shared copy of its own, so a later BuildStations() may replace
        // `table` without touching stations already placed.
        auto def = std::make_shared<const StationDef>(*d);
        // The running number keeps template names apart when one kind is placed twice: two filters
        // in a row come from "WaterFilter0" and "WaterFilter1".
        GameObject* t = scene().CreateTemplate("Prefabs/" + kind + std::to_string(placed_++));
        t->AddComponent<BoxCollider>(Vec3{1.0f});
        OutfitStation(scene(), *t, def, kit, BuildPlaceholders(scene(), *def, catalogue, ui));
        GameObject* o = scene().Instantiate(*t, at, Quat{1, 0, 0, 0});
        // The new station has a frame behind it before a test reads its state or opens its panel.
        Frames(1);
        return o->GetComponent<Station>();
    }

    /// `n` of `item` held, in a hotbar position of their own.
    GameObject* Hold(const std::string& item, int n) {
        int id = catalogue.IdOf(item);
        // What the player has lives in two places, the object in a slot and the counter in the
        // store. The old object goes first, so holding the same item again does not leave two.
        inventory->RemoveItem(id);
        if (n <= 0) {
            // Holding nothing means no key at all rather than a key with 0. GetInt reads 0 for it
            // and HasKey is false, the same state the last spent unit leaves.
            PrefsStore::DeleteKey(item);
            Frames(1);
            return nullptr;
        }
        PrefsStore::SetInt(item, n);
        EXPECT_TRUE(inventory->AddNewToItemsPanel(id, n)) << item;
        Frames(1);
        return HotbarObject(id);
    }
    // Looks at the hotbar alone, not the grid, and gives null when the item is not there. Look the
    // object up again after a drop: a stack that loses a unit comes back as a new object.
    GameObject* HotbarObject(int id) {
        for (Slot* s : inventory->HotbarSlots())
            if (s->ID() == id) return s->item();
        return nullptr;
    }
    // Counts slots, not units: a stack of two in one slot gives 1. A result of 2 means that one
    // counter has two objects showing it.
    int Objects(int id) {
        int n = 0;
        for (const auto& slots : {inventory->HotbarSlots(), inventory->GridSlots()})
            for (Slot* s : slots) n += s->ID() == id;
        return n;
    }
    // The search starts at index 1, so the first position is passed over even when empty. Callers
    // dereference the result, so a test must leave another position free.
    Slot* FreeHotbarSlot() {
        auto slots = inventory->HotbarSlots();
        for (size_t i = 1; i < slots.size(); ++i)
            if (slots[i]->IsEmpty()) return slots[i];
        return nullptr;
    }
    // Runs one frame after the drop, so the station has had its turn when this returns. A test
    // that needs to act before that turn calls ui->Drag itself.
    void Drag(GameObject* from, GameObject* to) {
        ASSERT_TRUE(from && to);
        std::string error;
        ASSERT_TRUE(ui->Drag(*from, *to, error)) << error;
        Frames(1);
    }
    // Leaves the panel open. That matters when the work ends: with an open panel the output is
    // made at once, with a closed one it waits for the next OpenPanel(). Tests of the second case
    // close the panel themselves.
    void Drop(const std::string& item, Station* s) {
        s->OpenPanel();
        Frames(1);
        Drag(HotbarObject(catalogue.IdOf(item)), &s->slot->gameObject());
    }
    // Adding 0.5 rounds to the nearest whole frame, so a quotient a hair below a whole number
    // loses none: 18.5 seconds are 555 frames and 20.2 are 606.
    void Seconds(float t) {
        for (int i = 0; i < static_cast<int>(t / kFrame + 0.5f); ++i) scene().Frame(kFrame);
    }
    // The station's `visuals` run parallel to those of its definition, so the index found by name
    // in one picks the object in the other. An unknown name gives null.
    static GameObject* Visual(Station* s, const std::string& name) {
        for (size_t i = 0; i < s->def->visuals.size(); ++i)
            if (s->def->visuals[i].name == name) return s->visuals[i].get();
        return nullptr;
    }
    // The count is the text on the item's first child. A missing item also reads "(hidden)", so
    // tests check the object for null before they rely on that answer.
    static std::string Count(GameObject* itemObject) {
        GameObject* c = itemObject ? itemObject->GetChild(0) : nullptr;
        if (!c || !c->activeSelf()) return "(hidden)";
        return c->GetComponent<Text>()->text;
    }

    StationKit kit;
    StationTable table;
    int placed_ = 0;
};

// Every kind goes through the same round: three units held, one dropped in, the work watched to
// its end, the output dragged out. The player holds none of the output, which is what makes it
// wait in the slot instead of joining a stack.
TEST_F(StationScene, each_station_takes_one_unit_works_twenty_seconds_and_hands_over_in_its_panel) {
    struct Case {
        const char* kind;
        const char* input;
        const char* output;
        int amount;
        const char* working;  // a visual shown only while working ("" none)
        const char* spinning; // a part that turns while working ("" none)
        // Whether the placeholder in the slot shows "1" during the work or has its count hidden.
        bool countWhileWorking;
    };
    const Case cases[] = {
        {"WaterFilter", "WaterSea", "WaterClear", 1, "Fire", "", true},
        {"Cooking", "FishCatched", "Fish", 1, "Fire", "", true},
        {"Stove", "Meal", "Bread", 1, "Fire", "", false},
        {"Mill", "PalmBob", "Meal", 1, "", "Rotor", false},
        {"Sawmill", "BigWood", "Wood", 4, "Log", "Blade", true},
    };
    BuildStations();
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each station stands three further along x, at 3, 6, 9, 12 and 15. The saved progress is
        // keyed by position, so no two cases share a key.
        Station* s = Place(c.kind, {x += 3, 0, -2});
        const std::string key = s->def->key + PositionText({x, 0, -2});
        Hold(c.output, 0);
        Hold(c.input, 3);
        Drop(c.input, s);

        // One unit taken, the other two back in the hotbar as a new object.
        EXPECT_EQ(PrefsStore::GetInt(c.input), 2);
        EXPECT_EQ(Count(HotbarObject(catalogue.IdOf(c.input))), "2");
        GameObject* held = s->slot->item();
        ASSERT_NE(held, nullptr);
        // The slot now holds the station's own placeholder, which carries the recipe's tag, and
        // not the object the player dragged in.
        EXPECT_EQ(held, s->item.get());
        EXPECT_EQ(held->tag(), s->def->recipes[0].tag);
        EXPECT_FALSE(s->slot->enabled());  // nothing in or out while working
        if (*c.working) {
            EXPECT_TRUE(Visual(s, c.working)->activeSelf());
        }
        Frames(1);
        EXPECT_EQ(Count(held), c.countWhileWorking ? "1" : "(hidden)");
        if (*c.spinning) {
            // The rotation is read on both sides of a single frame, so the part has to turn on
            // every step and not merely have turned once.
            Quat before = Visual(s, c.spinning)->transform().localRotation();
            Frames(1);
            EXPECT_NE(Visual(s, c.spinning)->transform().localRotation(), before);
        }

        // The two waits make 555 + 45 = 600 frames, a full twenty seconds, on top of the few
        // frames already run since the drop. The first check therefore falls over a second short
        // of the end and the second just past it.
        Seconds(18.5f);
        EXPECT_FALSE(s->isCompleted);
        EXPECT_NEAR(s->progressUi->fillAmount, s->progressValue, 1e-6);
        Seconds(1.5f);
        EXPECT_TRUE(s->isCompleted);
        // The saved number carries the state as well as the progress: 1 is finished and not yet
        // collected, and it goes back to 0 once the output is dragged out.
        EXPECT_FLOAT_EQ(PrefsStore::GetFloat(key), 1);
        EXPECT_TRUE(s->slot->enabled());
        if (*c.working) {
            EXPECT_FALSE(Visual(s, c.working)->activeSelf());
        }

        // The player holds none: the output waits in the slot, without its count, until dragged out.
        GameObject* out = s->slot->item();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out, s->newitem.get());
        EXPECT_EQ(TemplateName(out->name()), c.output);
        EXPECT_EQ(Count(out), "(hidden)");
        EXPECT_EQ(PrefsStore::GetInt(c.output), 0);
        // Only this drag pays out. The counter was still 0 with the output lying in the slot, and
        // now rises by the full amount, 4 for the sawmill.
        Drag(out, &FreeHotbarSlot()->gameObject());
        EXPECT_EQ(PrefsStore::GetInt(c.output), c.amount);
        EXPECT_EQ(Count(HotbarObject(catalogue.IdOf(c.output))), std::to_string(c.amount));
        EXPECT_FALSE(s->isCompleted);
        EXPECT_FLOAT_EQ(PrefsStore::GetFloat(key), 0);
        // The two units left over are untouched: an emptied station does not take the next one by
        // itself.
        EXPECT_EQ(PrefsStore::GetInt(c.input), 2);
        s->ClosePanel();
        // Both items are cleared so that left-over stacks do not fill the hotbar that later cases
        // need free positions in.
        Hold(c.input, 0);
        Hold(c.output, 0);
    }
}

// One grill cooks all four foods in turn, so each pass also shows that the one before left it
// idle. The player already holds two of the cooked food, so the output joins that stack with no
// drag.
TEST_F(StationScene, the_grill_cooks_each_raw_food_and_adds_it_to_what_the_player_holds) {
    struct Case {
        const char* raw;
        const char* cooked;
        // The number the grill saves under "CurrentItem" plus its position, by which it knows its
        // recipe after a restart.
        int currentId;
        const char* food;
    };
    const Case cases[] = {
        {"FishCatched", "Fish", 1, "FishFood"},
        {"Potato", "PotatoCooked", 2, "PotatoFood"},
        {"SharkMeat", "SharkCooked", 3, "SharkFood"},
        {"AnimalMeat", "AnimalMeatCooked", 4, "MeatFood"},
    };
    BuildStations();
    Station* grill = Place("Cooking", {4, 1.5f, -2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        Hold(c.cooked, 2);
        Hold(c.raw, 1);
        Drop(c.raw, grill);
        // The last unit: its counter and its object are gone.
        EXPECT_FALSE(PrefsStore::HasKey(c.raw));
        EXPECT_EQ(Objects(catalogue.IdOf(c.raw)), 0);
        EXPECT_EQ(PrefsStore::GetInt("CurrentItem(4.0, 1.5, -2.0)"), c.currentId);
        EXPECT_TRUE(Visual(grill, c.food)->activeSelf());
        // Closed before the work ends, since an open panel would hand the food over at once and
        // the next checks could not see it waiting.
        grill->ClosePanel();
        Seconds(20.2f);
        ASSERT_TRUE(grill->isCompleted);
        EXPECT_EQ(PrefsStore::GetInt(c.cooked), 2);  // nothing is handed over while the panel is closed
        EXPECT_TRUE(Visual(grill, c.food)->activeSelf());
        grill->OpenPanel();
        Frames(1);
        // Opening the panel is enough here: 2 held and 1 cooked make 3, the slot empties, and
        // there is still one object for the stack.
        EXPECT_EQ(PrefsStore::GetInt(c.cooked), 3);
        EXPECT_TRUE(grill->slot->IsEmpty());
        EXPECT_FALSE(Visual(grill, c.food)->activeSelf());
        EXPECT_EQ(Objects(catalogue.IdOf(c.cooked)), 1);
        grill->ClosePanel();
        Hold(c.cooked, 0);
    }
}

// The saw starts ten seconds after the other two, so one restart meets finished stations and one
// still working. At the restart the first two have run about 20.2 seconds and the saw 10.2.
TEST_F(StationScene, progress_survives_a_restart_idle_working_or_completed) {
    BuildStations();
    Station* filter = Place("WaterFilter", {4, 1.5f, -2});
    Station* grill = Place("Cooking", {6, 1.5f, -2});
    Station* saw = Place("Sawmill", {8, 1.5f, -2});
    Hold("WaterSea", 2);
    Drop("WaterSea", filter);
    filter->ClosePanel();
    Hold("SharkMeat", 2);
    Drop("SharkMeat", grill);
    grill->ClosePanel();
    Seconds(10);
    Hold("BigWood", 1);
    Drop("BigWood", saw);
    saw->ClosePanel();
    Seconds(10.2f);  // the filter and grill are done, the saw about half way
    ASSERT_TRUE(filter->isCompleted);
    scene().Pause(true);

    // A fresh scene reads what the last one wrote.
    NewScene();
    BuildStations();
    // The positions must match those of the first scene exactly, because the saved state is found
    // by them.
    filter = Place("WaterFilter", {4, 1.5f, -2});
    grill = Place("Cooking", {6, 1.5f, -2});
    saw = Place("Sawmill", {8, 1.5f, -2});
    EXPECT_TRUE(filter->isCompleted);
    EXPECT_TRUE(Visual(filter, "Water")->activeSelf());
    EXPECT_TRUE(filter->slot->enabled());
    EXPECT_EQ(grill->currentId, 3);
    EXPECT_TRUE(Visual(grill, "SharkFood")->activeSelf());
    EXPECT_FALSE(Visual(grill, "FishFood")->activeSelf());
    EXPECT_FALSE(saw->isCompleted);
    // 10.2 of 20 seconds is 0.51, so the tolerance of 0.02 covers the extra fifth of a second.
    EXPECT_NEAR(saw->progressUi->fillAmount, 0.5f, 0.02f);
    ASSERT_NE(saw->slot->item(), nullptr);
    EXPECT_EQ(saw->slot->item()->tag(), "SawOb");  // the log's placeholder
    EXPECT_FALSE(saw->slot->enabled());
    // Nine seconds bring the saw to about 19.2 and one more to 20.2. Work begun again from nothing
    // would not be finished by then.
    Seconds(9);
    EXPECT_FALSE(saw->isCompleted);
    Seconds(1);
    EXPECT_TRUE(saw->isCompleted);
    EXPECT_TRUE(Visual(saw, "Desks")->activeSelf());
    EXPECT_FALSE(Visual(saw, "Log")->activeSelf());

    // And the grill hands over its shark after the restart.
    Hold("SharkCooked", 0);
    // With no cooked shark held, the output stays in the slot as `newitem`, where its kind can be
    // read.
    grill->OpenPanel();
    Frames(1);
    ASSERT_NE(grill->newitem.get(), nullptr);
    EXPECT_EQ(TemplateName(grill->newitem->name()), "SharkCooked");
}

// The counters stand one step short of the goal: 9 logs cut, quest progress 11. One log makes it
// 10 and moves the progress to 12. They are written before the station is placed, which reads "CV"
// into logCut.
TEST_F(StationScene, the_sawmill_announces_four_planks_and_the_tenth_log_advances_quest_11) {
    PrefsStore::SetInt("Quest", 11);
    PrefsStore::SetInt("QuestProgress", 11);
    PrefsStore::SetInt("CV", 9);
    auto* dm = scene().CreateObject("Dialogue")->AddConfigured<DialogueManager>(
        [](DialogueManager& d) { d.questsList.resize(28); });
    BuildStations();
    Station* saw = Place("Sawmill", {2, 0, 1});
    EXPECT_EQ(Station::logCut, 9);
    Hold("Wood", 6);
    Hold("BigWood", 2);
    Drop("BigWood", saw);
    Seconds(20.2f);
    // No drag is needed: Drop() left the panel open and the player already holds planks, so 6 + 4
    // = 10 are there as soon as the work ends.
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 10);
    EXPECT_EQ(MessageArray::message.back(), "+4 " + Localization::GetText("Wood"));
    EXPECT_EQ(PrefsStore::GetInt("CV"), 10);
    EXPECT_EQ(dm->QuestProgress(), 12);
}

TEST_F(StationScene, the_zone_shows_the_stations_button_which_opens_its_panel) {
    BuildStations();
    Station* s = Place("Mill", {2, 0, 1});
    GameObject* player = scene().Find("Player");
    auto* absorb = scene().CreateObject("Pickup", player)->AddComponent<ItemAbserb>();
    Frames(1);
    auto* zone = s->GetComponent<BoxCollider>();
    // The zone events are sent by hand rather than by moving the player, so the test does not
    // depend on physics finding the overlap.
    ComponentHooks::TriggerEnter(*absorb, *zone);
    ASSERT_TRUE(s->button->activeInHierarchy());
    EXPECT_FALSE(s->PanelOpen());
    s->button->GetComponent<Button>()->onClick.Invoke();
    EXPECT_TRUE(s->PanelOpen());
    EXPECT_EQ(s->slot->gameObject().name(), "millSlot");
    ComponentHooks::TriggerExit(*absorb, *zone);
    EXPECT_FALSE(s->button->activeInHierarchy());
    EXPECT_FALSE(s->PanelOpen());  // walking away closes it
}

// Faults mended: each of these lost, doubled or stuck something.
TEST_F(StationScene, a_zone_switched_off_inside_a_station_zone_takes_the_stations_button_with_it) {
    // Rowing switches the pickup zone off where the player sat down: it hears of no zone left after that, and
    // the station's button stayed up over the quest giver's talk button on the island.
    BuildStations();
    Station* s = Place("Sawmill", {2, 0, 1});
    GameObject* player = scene().Find("Player");
    GameObject* pickup = scene().CreateObject("Pickup", player);
    auto* absorb = pickup->AddComponent<ItemAbserb>();
    Frames(1);
    ComponentHooks::TriggerEnter(*absorb, *s->GetComponent<BoxCollider>());
    ASSERT_TRUE(s->button->activeInHierarchy());
    // No TriggerExit is sent and no frame is run before the check, so switching the object off
    // must itself take the button away.
    pickup->SetActive(false);
    EXPECT_FALSE(s->button->activeInHierarchy());
    // Switching it on again does not bring the button back; that takes a new TriggerEnter.
    pickup->SetActive(true);
    Frames(2);
    EXPECT_FALSE(s->button->activeInHierarchy());
}

// Both outputs become objects while the counter is 0, so each is set to be the player's first.
// After the second drag there must be one stack of two, not two objects for one counter.
TEST_F(StationScene, two_outputs_dragged_out_one_after_the_other_leave_one_object_for_the_counter) {
    BuildStations();
    Station* a = Place("WaterFilter", {2, 0, 1});
    Station* b = Place("WaterFilter", {4, 0, 1});
    Hold("WaterClear", 0);
    Hold("WaterSea", 2);
    Drop("WaterSea", a);
    a->ClosePanel();
    Drop("WaterSea", b);
    b->ClosePanel();
    Seconds(20.2f);
    // Each panel opened once while the player held none: both outputs wait in their slots.
    a->OpenPanel();
    Frames(1);
    ASSERT_NE(a->newitem.get(), nullptr);
    a->ClosePanel();
    b->OpenPanel();
    Frames(1);
    ASSERT_NE(b->newitem.get(), nullptr);
    b->ClosePanel();
    a->OpenPanel();
    Frames(1);
    Drag(a->newitem.get(), &FreeHotbarSlot()->gameObject());
    a->ClosePanel();
    b->OpenPanel();
    Frames(1);
    // The player holds one by now, yet this output is still an object in its slot, because it was
    // made before the first was dragged out. It goes to another empty position and has to merge
    // from there.
    Drag(b->newitem.get(), &FreeHotbarSlot()->gameObject());
    EXPECT_EQ(PrefsStore::GetInt("WaterClear"), 2);
    EXPECT_EQ(Objects(catalogue.IdOf("WaterClear")), 1);
}

TEST_F(StationScene, a_grill_restored_with_progress_but_no_recipe_starts_afresh) {
    // Progress is saved without the "CurrentItem" number that says what is cooking. The key ends
    // in the position the grill is placed at below, and it has to be written before that.
    PrefsStore::SetFloat("CookState(2.0, 0.0, 1.0)", 0.4f);
    BuildStations();
    Station* grill = Place("Cooking", {2, 0, 1});
    EXPECT_FLOAT_EQ(grill->progressValue, 0);
    // An enabled slot is what sets an idle station apart from a working one, so a grill stuck on
    // the old progress would fail here.
    EXPECT_TRUE(grill->slot->enabled());
    Hold("Potato", 1);
    Drop("Potato", grill);
    EXPECT_EQ(grill->currentId, 2);
    Seconds(20.2f);
    EXPECT_TRUE(grill->isCompleted);
}

// The counter decides, not the object: with no units behind it, the drop must start no work and
// make no meal.
TEST_F(StationScene, an_item_object_with_no_units_behind_it_is_not_worked) {
    BuildStations();
    Station* mill = Place("Mill", {2, 0, 1});
    Hold("PalmBob", 1);
    PrefsStore::DeleteKey("PalmBob");  // spent elsewhere, its object not yet refreshed
    Drop("PalmBob", mill);
    EXPECT_EQ(mill->item.get(), nullptr);
    EXPECT_TRUE(mill->slot->IsEmpty());
    Seconds(20.2f);
    EXPECT_FALSE(mill->isCompleted);
    EXPECT_EQ(PrefsStore::GetInt("Meal"), 0);
}

}  // namespace
}  // namespace tb::testing

namespace tb::testing {
namespace {

TEST(StationTable, faults_in_the_table_name_the_file_and_the_station) {
    files::SetAssetsDir(TB_ASSETS_DIR);
    ItemCatalogue items = ItemCatalogue::LoadDefault();
    // Builds a table with one mill. `recipes` fills the array and `extra` goes in after it, inside
    // the same station, so extra fields must begin with a comma.
    auto row = [](const std::string& extra, const std::string& recipes) {
        return R"({"stations": [{"kind": "Mill", "tag": "Mill", "template": "Prefabs/Mill", "model": "structure_mill",
                 "slot": "millSlot", "key": "Mills", "title": "Mill", "recipes": [)" + recipes + "]" + extra + "}]}";
    };
    // A recipe without faults, so a row built on it fails only for the one thing the case adds.
    const std::string palm = R"({"tag": "MillOb", "input": "PalmBob", "output": "Meal"})";
    struct Case {
        std::string json, expected;
    };
    const Case cases[] = {
        {row(R"(, "colour": 1)", palm), "stations.json: Mill: unknown field \"colour\""},
        {row("", R"({"tag": "MillOb", "input": "PalmFibre", "output": "Meal"})"), "Mill: no item named \"PalmFibre\""},
        {row("", R"({"tag": "SawOb", "input": "PalmBob", "output": "Meal"})"), "does not carry the tag \"SawOb\""},
        {row("", palm + "," + R"({"tag": "SawOb", "input": "BigWood", "output": "Wood"})"), "need a \"recipeKey\""},
        {row("", R"({"tag": "MillOb", "input": "PalmBob", "output": "Meal", "visual": "Sails"})"), "\"Sails\" is not a result"},
        {row(R"(, "visuals": [{"name": "Sails", "part": "structure_part_b_mill_rotor", "role": "spin"}])", palm),
         "a spinning part needs an axis and a speed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        try {
            StationTableFromJson(c.json, items);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // Looks for a part of the message, so each case names only the words that matter to
            // it.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // The authored table loads, every model with it.
    EXPECT_EQ(LoadStationTable(items).stations.size(), 5u);
}

}  // namespace
}  // namespace tb::testing

namespace tb::testing {
namespace {

// The panel is still open from Drop(), so the output is made as the work ends. The refresh then
// comes while the dragged object is already in the hotbar but the station has not had its frame,
// and it must not remove that object.
TEST_F(StationScene, an_output_dragged_out_survives_a_count_refresh_before_the_station_sees_it) {
    BuildStations();
    Station* filter = Place("WaterFilter", {2, 0, 1});
    Hold("WaterClear", 0);
    Hold("WaterSea", 1);
    Drop("WaterSea", filter);
    Seconds(20.2f);
    ASSERT_NE(filter->newitem.get(), nullptr);
    std::string error;
    // The scene's own Drag() would run a frame here and close the gap the test is about.
    ASSERT_TRUE(ui->Drag(*filter->newitem.get(), FreeHotbarSlot()->gameObject(), error)) << error;
    inventory->dHandlerUpdate();  // a pickup in the same frame, before the station's turn
    Frames(1);
    EXPECT_EQ(PrefsStore::GetInt("WaterClear"), 1);
    EXPECT_EQ(Objects(catalogue.IdOf("WaterClear")), 1);
}

}  // namespace
}  // namespace tb::testing

/*
 * Checks the item catalogue both as loaded from the game's assets and as built from short JSON
 * strings. An item's id is also its position in the list, and the tests use this to walk the rows
 * and compare them with tables written out here. Those tables fix the link from id to counter key,
 * to announcement text and to building element, so a changed row in the assets shows up as a
 * failure. The last test feeds the loader malformed input and expects an exception.
 */
#include <gtest/gtest.h>

#include "items/item_catalogue.h"
#include "platform/files.h"

namespace tb {
namespace {

// The assets directory has to be set before the load that reads from it. The result is a separate
// copy, not the shared catalogue.
ItemCatalogue Real() {
    files::SetAssetsDir(TB_ASSETS_DIR);
    return ItemCatalogue::LoadDefault();
}

TEST(ItemCatalogue, the_authored_catalogue_holds_the_ids_and_counter_keys_the_game_names) {
    ItemCatalogue cat = Real();
    ASSERT_GE(cat.size(), 113);
    // Every row of the table of counter keys: id, key and the text it is announced with ("" = none).
    struct Case {
        int id;
        const char* key;
        const char* announce;
    };
    const Case cases[] = {
        {0, "Hook", "Hook"},           {1, "Hammer", ""},
        {2, "Axe", "Axe"},             {3, "Wood", "Wood"},
        {4, "BigWood", "Log"},         {5, "Leaves", "Leaves"},
        {6, "PalmBob", "Palm"},        {7, "Metal", "Scrap"},
        {8, "Potato", "Potato"},       {9, "Ropes", "ROPE"},
        {10, "WaterBob", ""},          {11, "Spear", "Spear"},
        {12, "FishRog", "FishRog"},    {24, "Coconut", "Coconut"},
        {25, "WaterSea", ""},          {26, "WaterClear", ""},
        {27, "FishCatched", "Fish"},   {28, "Fish", ""},
        {29, "PotatoCooked", ""},      {30, "SharkMeat", "MEAT"},
        {31, "SharkCooked", ""},       {32, "Torch", "Torch"},
        {42, "SpearBoo", "SpearBoo"},  {44, "DevilHook", "DevilHook"},
        {51, "Core", ""},              {52, "Mill", ""},
        {53, "Meal", ""},              {54, "Stove", ""},
        {55, "Bread", "Bread"},        {56, "Bed", ""},
        {61, "Bullets", "Bullets"},    {62, "Crowbar", "Crowbar"},
        {63, "Rifle", "Rifle"},        {64, "Sawmill", ""},
        {69, "Boat", ""},              {72, "AnimalMeat", "MEAT"},  // two kinds share one announcement
        {73, "AnimalMeatCooked", ""},  {74, "AnimalSkin", "SKIN"},
        {75, "Bandage", "Bandage"},    {81, "Binocular", "Binocular"},
        {92, "FloorMetal", ""},        {93, "PillarMetal", ""},
        {94, "WallWindowMetal", ""},   {95, "WallMetal", ""},
        {111, "Rom", "Rom"},           {112, "Egg", "Egg"},
    };
    for (const auto& c : cases) {
        // Stops the test on a missing row, because the next line dereferences the result. The key
        // is then looked up in both directions, id to name and name to id.
        ASSERT_NE(cat.ById(c.id), nullptr) << c.id;
        EXPECT_EQ(cat.ById(c.id)->name, c.key) << c.id;
        EXPECT_EQ(cat.IdOf(c.key), c.id);
        EXPECT_EQ(cat.AnnounceOf(c.key), c.announce) << c.key;
    }
    EXPECT_EQ(cat.ById(27)->stationTag, "FishOb");
    // Ids run from 0 to 112, so 113 is the first one past the end.
    EXPECT_EQ(cat.ById(113), nullptr);
    EXPECT_EQ(cat.IdOf("Nothing"), -1);
    EXPECT_EQ(cat.AnnounceOf("Nothing"), "");
}

TEST(ItemCatalogue, structure_pieces_select_the_building_elements_of_the_hotbar_table_and_nothing_else_does) {
    ItemCatalogue cat = Real();
    struct Range {
        int firstId, lastId, firstElement;
    };
    // An id maps to firstElement + id - firstId: item 92 lies in 82 to 107, so it gives 45 + 92 -
    // 82 = 55. Together the ranges cover elements 0 to 70 once each. Up to element 10 the order
    // differs from that of the ids; from item 33 on both rise together.
    const Range table[] = {{13, 15, 0},  {16, 16, 7},  {17, 17, 3},  {18, 18, 10}, {19, 19, 4},  {20, 20, 6},
                           {21, 21, 5},  {22, 22, 9},  {23, 23, 8},  {33, 41, 11}, {43, 43, 20}, {46, 50, 21},
                           {52, 52, 26}, {54, 54, 27}, {56, 60, 28}, {64, 71, 33}, {76, 79, 41}, {82, 107, 45}};
    // Ids outside the ranges keep -1, so the loop below also catches an item that wrongly selects
    // an element or is wrongly marked as a structure.
    std::vector<int> want(static_cast<size_t>(cat.size()), -1);
    for (const Range& r : table)
        for (int id = r.firstId; id <= r.lastId; ++id) want[static_cast<size_t>(id)] = r.firstElement + id - r.firstId;
    for (int id = 0; id < cat.size(); ++id) {
        EXPECT_EQ(cat.ElementOf(id), want[static_cast<size_t>(id)]) << "item " << id << " " << cat.ById(id)->name;
        EXPECT_EQ(cat.ById(id)->kind == "structure", want[static_cast<size_t>(id)] >= 0) << "item " << id;
    }
    EXPECT_EQ(cat.ElementOf(-1), -1);
    EXPECT_EQ(cat.ElementOf(cat.size()), -1);
    // The run's shared catalogue is the authored one.
    EXPECT_EQ(ItemCatalogue::Shared().size(), cat.size());
    EXPECT_EQ(ItemCatalogue::Shared().ElementOf(92), 55);
}

TEST(ItemCatalogue, bad_entries_fail_at_load_naming_the_entry) {
    struct Case {
        const char* json;
        const char* mention;
    };
    const char* icon = R"("icon":{"shape":"circle","fg":"#ffffff","bg":"#000000","symbol":"A"})";
    std::string ok = std::string(R"({"id":0,"name":"A","display":"A","kind":"tool",)") + icon + "}";
    const Case cases[] = {
        {"{", "does not parse"},
        {R"({"things":[]})", "missing \"items\""},
        {R"({"items":[{"id":1,"name":"A"}]})", "item 0: \"id\" must equal its position 0"},
        {R"({"items":[{"id":0,"display":"A"}]})", "item 0: missing \"name\""},
    };
    for (const auto& c : cases) {
        // Caught by hand instead of with EXPECT_THROW, because the text of the error is checked
        // too. Reaching the line after the call means the bad input was accepted.
        try {
            ItemCatalogue::FromJson(c.json, "x.json");
            ADD_FAILURE() << c.json;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.mention), std::string::npos) << e.what();
        }
    }
    std::string dup = "{\"items\":[" + ok + "," + ok.replace(ok.find("\"id\":0"), 6, "\"id\":1") + "]}";
    EXPECT_THROW(ItemCatalogue::FromJson(dup), std::runtime_error);
    // Differs from the valid entry above only in its shape, so the shape alone must cause the
    // exception.
    std::string badShape = std::string(R"({"items":[{"id":0,"name":"A","display":"A","kind":"tool","icon":{"shape":"blob","fg":"#ffffff","bg":"#000000","symbol":"A"}}]})");
    EXPECT_THROW(ItemCatalogue::FromJson(badShape), std::runtime_error);
}

}  // namespace
}  // namespace tb

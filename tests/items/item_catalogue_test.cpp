#include <gtest/gtest.h>

#include "items/item_catalogue.h"
#include "platform/files.h"

namespace tb {
namespace {

ItemCatalogue Real() {
    files::SetAssetsDir(TB_ASSETS_DIR);
    return ItemCatalogue::LoadDefault();
}

TEST(ItemCatalogue, the_authored_catalogue_holds_the_ids_and_counter_keys_the_game_names) {
    ItemCatalogue cat = Real();
    ASSERT_GE(cat.size(), 113);
    struct Case {
        int id;
        const char* key;
    };
    const Case cases[] = {{0, "Hook"},       {1, "Hammer"},      {3, "Wood"},        {4, "BigWood"},    {5, "Leaves"},
                          {6, "PalmBob"},    {7, "Metal"},       {9, "Ropes"},       {10, "WaterBob"},  {12, "FishRog"},
                          {24, "Coconut"},   {25, "WaterSea"},   {26, "WaterClear"}, {27, "FishCatched"},
                          {30, "SharkMeat"}, {32, "Torch"},      {51, "Core"},       {53, "Meal"},      {55, "Bread"},
                          {61, "Bullets"},   {63, "Rifle"},      {69, "Boat"},       {72, "AnimalMeat"},
                          {74, "AnimalSkin"}, {75, "Bandage"},   {81, "Binocular"},  {95, "WallMetal"},
                          {111, "Rom"},      {112, "Egg"}};
    for (const auto& c : cases) {
        ASSERT_NE(cat.ById(c.id), nullptr) << c.id;
        EXPECT_EQ(cat.ById(c.id)->name, c.key) << c.id;
        EXPECT_EQ(cat.IdOf(c.key), c.id);
    }
    EXPECT_EQ(cat.ById(30)->announce, "MEAT");
    EXPECT_EQ(cat.ById(72)->announce, "MEAT");  // two kinds share one announcement
    EXPECT_EQ(cat.ById(27)->stationTag, "FishOb");
    EXPECT_EQ(cat.ById(113), nullptr);
    EXPECT_EQ(cat.IdOf("Nothing"), -1);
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
        try {
            ItemCatalogue::FromJson(c.json, "x.json");
            ADD_FAILURE() << c.json;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.mention), std::string::npos) << e.what();
        }
    }
    std::string dup = "{\"items\":[" + ok + "," + ok.replace(ok.find("\"id\":0"), 6, "\"id\":1") + "]}";
    EXPECT_THROW(ItemCatalogue::FromJson(dup), std::runtime_error);
    std::string badShape = std::string(R"({"items":[{"id":0,"name":"A","display":"A","kind":"tool","icon":{"shape":"blob","fg":"#ffffff","bg":"#000000","symbol":"A"}}]})");
    EXPECT_THROW(ItemCatalogue::FromJson(badShape), std::runtime_error);
}

}  // namespace
}  // namespace tb

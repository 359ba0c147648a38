#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quests/case_roll.h"

namespace tb::testing {
namespace {

// Antennas are spent by the generator, the portal, the rifle and the binoculars, and no barrel, palm, animal or
// debris gives one: the case is where a player gets them, so an antenna card must be among the kinds drawn.
TEST(CaseCards, an_antenna_card_is_among_the_kinds_the_strip_draws) {
    std::ifstream in(std::string(TB_ASSETS_DIR) + "/ui/case.json");
    ASSERT_TRUE(in.good());
    const auto layout = nlohmann::json::parse(in);
    std::string tagOfKind[13];
    int idOfKind[13] = {};
    for (const auto& o : layout.at("templates")) {
        const std::string path = o.value("path", "");
        if (path.rfind("Cases/Card", 0) != 0) continue;
        const int k = std::stoi(path.substr(10));
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 13);
        for (const auto& c : o.at("components"))
            if (c.is_object() && c.value("type", "") == "CaseItem") {
                tagOfKind[k] = c.value("prefsTag", "");
                idOfKind[k] = c.value("id", 0);
            }
    }
    std::set<int> drawn;
    for (int d = 0; d < 1000; ++d)
        for (int pick = 0; pick < 3; ++pick)
            drawn.insert(CaseKind(d, 0, [pick](int lo, int hi) { return std::min(lo + pick, hi - 1); }));
    bool antenna = false;
    for (int k : drawn)
        if (tagOfKind[k] == "Antenna" && idOfKind[k] == 45) antenna = true;
    EXPECT_TRUE(antenna);
}

}  // namespace
}  // namespace tb::testing

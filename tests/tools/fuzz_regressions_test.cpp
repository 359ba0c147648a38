// Inputs the fuzzers found faults with, kept beside their seeds in fuzz/corpus/ and replayed here through the
// reader that failed, with what it must give now.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "items/item_catalogue.h"
#include "quests/daily_gift.h"
#include "stations/station_data.h"

namespace tb {
namespace {

std::string Corpus(const std::string& name) {
    std::ifstream in(std::string(TB_SOURCE_DIR) + "/fuzz/corpus/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The answers are turned into the local day: read them on a clock at UTC.
class TimeAnswerRegression : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        if (saved_) ::setenv("TZ", saved_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    std::optional<std::string> saved_;
};

TEST_F(TimeAnswerRegression, an_answer_dated_past_the_year_2262_reads_as_its_own_day) {
    // The clock's nanoseconds overflowed past 2262: garbage days, and undefined behaviour.
    const std::string found = Corpus("time_answer/regression_far_year.txt");
    ASSERT_FALSE(found.empty());
    struct Case {
        std::string body;
        CivilDate want;
    } cases[] = {
        {found, {3330, 5, 1}},
        {R"({"$id":"1","currentDateTime":"9999-12-31T23:59:59Z","utcOffset":"00:00:00"})", {9999, 12, 31}},
        {R"({"$id":"1","currentDateTime":"2263-01-01T00:30+01:00","utcOffset":"01:00:00"})", {2262, 12, 31}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseTimeAnswer(c.body), std::optional(c.want)) << c.body;
}

TEST(StoredDateRegression, a_day_out_of_the_month_is_no_date) {
    // A day below 1 or past 255 wrapped through the calendar's byte-sized fields into a valid one.
    ASSERT_EQ(Corpus("time_answer/regression_negative_day.txt"), "-501 May 2024");
    ASSERT_EQ(Corpus("time_answer/regression_day_781.txt"), ", 781 May 2024");
    for (const char* text : {"-501 May 2024", ", 781 May 2024", "May -1, 2024", "Wednesday, -0 May 2024", "May 257, 2024"})
        EXPECT_EQ(ParseStoredDate(text), std::nullopt) << text;
    EXPECT_EQ(ParseStoredDate("1 May 2024"), std::optional(CivilDate{2024, 5, 1}));
}

TEST(StationDataRegression, a_number_past_a_floats_range_is_refused) {
    // "seconds" of 2.8e65 became an infinite float: every station worked for ever.
    const std::string found = Corpus("station_data/regression_huge_seconds.json");
    ASSERT_NE(found.find("\"seconds\": 2777"), std::string::npos);
    const ItemCatalogue items = ItemCatalogue::LoadDefault();
    for (const std::string& text : {found, std::string(R"({"seconds": -1e300, "stations": []})")}) {
        try {
            StationTableFromJson(text, items);
            ADD_FAILURE() << "accepted: " << text.substr(0, 200);
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("\"seconds\" is out of range"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tb

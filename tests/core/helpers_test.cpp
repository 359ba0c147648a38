#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/position_text.h"
#include "core/random.h"
#include "core/text.h"

namespace tb {
namespace {

TEST(PositionText, one_decimal_per_coordinate_with_a_point) {
    EXPECT_EQ(PositionText({4.0f, 1.5f, -2.0f}), "(4.0, 1.5, -2.0)");
    EXPECT_EQ(PositionText({0.04f, 12.349f, -0.96f}), "(0.0, 12.3, -1.0)");
    EXPECT_EQ(PositionText({-0.04f, 0.0f, 100.25f}), "(0.0, 0.0, 100.2)");
}

TEST(SamePosition, equal_below_a_squared_distance_of_1e10) {
    EXPECT_TRUE(SamePosition({1, 2, 3}, {1, 2, 3}));
    EXPECT_TRUE(SamePosition({1, 2, 3}, {1.000005f, 2, 3}));
    EXPECT_FALSE(SamePosition({1, 2, 3}, {1.0001f, 2, 3}));
}

TEST(RandomSource, integer_ranges_exclude_the_upper_bound_and_floats_include_both) {
    Random::Seed(1);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        sawLow |= v == 0;
        sawHigh |= v == 2;
        float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        ASSERT_LE(glm::length(Random::InsideUnitSphere()), 1.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(Random::Range(5, 5), 5);
}

TEST(RandomSource, the_same_seed_gives_the_same_sequence) {
    Random::Seed(99);
    std::vector<int> a;
    for (int i = 0; i < 10; ++i) a.push_back(Random::Range(0, 1000));
    Random::Seed(99);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Random::Range(0, 1000), a[static_cast<size_t>(i)]);
}

TEST(Utf16, round_trips_text_outside_the_basic_plane) {
    std::string s = "a\xF0\x9F\x90\x9F" "ß";  // a, fish emoji, sharp s
    std::string back;
    ASSERT_TRUE(Utf16LeToUtf8(Utf8ToUtf16Le(s), back));
    EXPECT_EQ(back, s);
    EXPECT_FALSE(Utf16LeToUtf8(std::string("\x00\xD8", 2), back));  // lone high surrogate
}

// The component model stands alone: platform/ implements its interfaces (the plain store), never the reverse.
TEST(Layering, core_includes_nothing_from_platform) {
    for (const auto& e : std::filesystem::directory_iterator(std::string(TB_SOURCE_DIR) + "/core")) {
        std::ifstream in(e.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            EXPECT_EQ(line.rfind("#include \"platform/", 0), std::string::npos) << e.path().filename().string() << ":" << n << ": " << line;
    }
}

TEST(NumberText, parses_whole_finite_numbers_only) {
    const std::pair<const char*, float> good[] = {{"1.5", 1.5f}, {"+2", 2.0f}, {"-0.25", -0.25f}, {"1e3", 1000.0f}};
    for (const auto& [text, want] : good) {
        float f = -99.0f;
        EXPECT_TRUE(ParseFloat(text, f)) << text;
        EXPECT_EQ(f, want) << text;
    }
    // nan and inf would be kept in saves and run lengths for good; the rest is simply not a number.
    const char* bad[] = {"nan", "NaN", "-nan", "inf", "-inf", "+inf", "infinity", "1e39", "-1e39",
                         "", "+", "+-1", " 1", "1 ", "1,5", "0x10", "1.5f"};
    for (const char* text : bad) {
        float f = 7.0f;
        EXPECT_FALSE(ParseFloat(text, f)) << text;
        EXPECT_EQ(f, 7.0f) << "a refused text must leave the number as it was: " << text;
    }
    int n = 0;
    EXPECT_TRUE(ParseInt("+12", n));
    EXPECT_EQ(n, 12);
    for (const char* text : {"+-1", "+", "", "2147483648", "1.0"}) EXPECT_FALSE(ParseInt(text, n)) << text;
}

TEST(Utf8, well_formed_text_is_told_from_damaged_bytes) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ascii 123", true},
        {"Привет, 世界", true},
        {"a\xF0\x9F\x90\x9F", true},           // outside the basic plane
        {"\xF4\x8F\xBF\xBF", true},            // U+10FFFF, the last code point
        {std::string("a\0b", 3), true},          // NUL is a character like any other
        {"\xFF", false},                         // never a UTF-8 byte
        {"\x80", false},                         // a continuation byte alone
        {"\xC3\x28", false},                     // a lead byte without its continuation
        {"\xE2\x82", false},                     // cut short at the end
        {"\xC0\xAF", false},                     // overlong "/"
        {"\xE0\x80\xAF", false},                 // overlong "/" in three bytes
        {"\xED\xA0\x80", false},                 // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", false},             // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},         // five-byte form
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(IsValidUtf8(text), valid) << ::testing::PrintToString(text);
}

}  // namespace
}  // namespace tb

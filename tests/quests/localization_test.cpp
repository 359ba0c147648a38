/*
 * Runs Localization against a small XML asset held in the test: text lookup, subscriptions,
 * damaged input, and saving the language as an index. The fixture replaces the asset source with a
 * lambda that counts its calls, so the tests can tell when the text is read again. Preferences go
 * to a memory store. The last test needs none of this and checks only how a device language name
 * maps to an index.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/test_prefs.h"

#include "core/prefs_store.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "quests/localization.h"
#include "tests/core/scene_fixture.h"

namespace tb {
namespace {

// Each entry is one lookup case: a language left out, an empty text, a name used twice, an element
// that is not a Value, markup inside a text, and a second Entries block that must be ignored.
// Changing an entry changes the expected strings in the table below.
const char* kAsset = R"(<?xml version="1.0" encoding="utf-8"?>
<Texts>
  <Entries>
    <Value name="Wood"><EN>Wood</EN><DE>Holz</DE><TH>ไม้</TH></Value>
    <Value name="OnlyEnglish"><EN>Only English</EN></Value>
    <Value name="Empty"><EN></EN></Value>
    <Value name="Twice"><EN>first</EN><DE>erste</DE></Value>
    <Value name="Twice"><EN>second</EN></Value>
    <Other name="Ignored"><EN>no</EN></Other>
    <Value name="Nested"><EN>a<b>b</b>c &amp; d</EN></Value>
  </Entries>
  <Entries><Value name="SecondContainer"><EN>never read</EN></Value></Entries>
</Texts>
)";

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::ResetForTests();
        // The count starts again here, and the tests compare it with exact numbers.
        loads = 0;
        Localization::SetSource([this] {
            ++loads;
            return std::string(kAsset);
        });
        testing::OpenTestPrefs(plain);
    }
    void TearDown() override {
        PrefsStore::Close();
        Localization::ResetForTests();
    }
    MemoryStore plain;
    int loads = 0;
};

// An empty text and an absent one give different messages. A language without a translation does
// not fall back to English: OnlyEnglish in DE reports that no text is defined.
TEST_F(LocalizationTest, get_text_reads_the_current_language_and_marks_what_is_missing) {
    struct Case {
        const char* lang;
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"EN", "Wood", "Wood"},
        {"EN", "Nested", "abc & d"},
        {"EN", "Empty", "No text for Empty found"},
        {"EN", "Sleep", "Sleep[EN] No text defined"},
        {"EN", "Ignored", "Ignored[EN] No text defined"},
        {"EN", "SecondContainer", "SecondContainer[EN] No text defined"},
        {"DE", "Wood", "Holz"},
        {"DE", "OnlyEnglish", "OnlyEnglish[DE] No text defined"},
        {"TH", "Wood", "ไม้"},
        // Both copies define English: the key warns; only one defines German: that one counts.
        {"EN", "Twice", "Twice has been found multiple times in the XML allowed only once!"},
        {"DE", "Twice", "erste"},
    };
    for (const auto& c : cases) {
        Localization::SetLanguage(c.lang);
        EXPECT_EQ(Localization::GetText(c.key), c.text) << c.lang << " " << c.key;
    }
}

TEST_F(LocalizationTest, setting_the_same_code_tells_subscribers_without_reloading) {
    int told = 0;
    int ticket = Localization::Subscribe([&] { ++told; });
    // This forces the first load, so the counts below show only what SetLanguage adds.
    Localization::GetText("Wood");
    EXPECT_EQ(loads, 1);
    Localization::SetLanguage("EN");
    EXPECT_EQ(told, 1);
    EXPECT_EQ(loads, 1);
    Localization::SetLanguage("DE");
    EXPECT_EQ(told, 2);
    // The new language is loaded by SetLanguage itself, as no text was asked for in between.
    EXPECT_EQ(loads, 2);
    Localization::Unsubscribe(ticket);
    // The language does change here, so an unchanged count shows that the ticket was given up.
    Localization::SetLanguage("EN");
    EXPECT_EQ(told, 2);
}

TEST_F(LocalizationTest, a_damaged_or_too_deep_asset_is_read_and_reported_once_and_every_text_shows_its_key) {
    // The tags are balanced, so the depth of 50000 is the only thing wrong with this text.
    std::string deep = R"(<?xml version="1.0"?><Texts><Entries><Value name="Wood"><EN>)";
    for (int i = 0; i < 50000; ++i) deep += "<b>";
    deep += "x";
    for (int i = 0; i < 50000; ++i) deep += "</b>";
    deep += "</EN></Value></Entries></Texts>";
    struct Case {
        std::string text;
        const char* fault;
    };
    const Case cases[] = {
        {"<Texts><Entries><Value name=\"Wood\"><EN>Wood</Value>", "mismatch"},
        {deep, "nested deeper than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Localization::ResetForTests();
        loads = 0;
        Localization::SetSource([&] {
            ++loads;
            return c.text;
        });
        ::testing::internal::CaptureStderr();
        // A hundred lookups with one load and one log line show that the failure is remembered and
        // not tried again on each call.
        for (int i = 0; i < 100; ++i) EXPECT_EQ(Localization::GetText("Wood"), "Wood[EN] No text defined");
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(loads, 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("localization/Localization.xml: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.fault), std::string::npos) << log;
        EXPECT_NE(Localization::CheckAsset(c.text).find(c.fault), std::string::npos);
    }
    // The asset holds a duplicate name, which is reported at lookup and does not count as a fault
    // here.
    EXPECT_EQ(Localization::CheckAsset(kAsset), "");
}

TEST_F(LocalizationTest, save_language_stores_the_index_of_the_code) {
    Localization::SetLanguage("SP");
    Localization::SaveLanguage();
    // The default of -1 tells a missing entry from a stored 0.
    EXPECT_EQ(PrefsStore::GetInt("Language", -1), 7);
    // A code outside the list is saved as index 0, which is English.
    Localization::SetLanguageCode("XX");
    Localization::SaveLanguage();
    EXPECT_EQ(PrefsStore::GetInt("Language", -1), 0);
}

TEST_F(LocalizationTest, the_scene_component_saves_the_choice_on_pause_and_when_destroyed) {
    Scene scene;
    GameObject* o = scene.CreateObject("Localization");
    o->AddComponent<Localization>();
    scene.Frame(1.0f / 30);
    Localization::SetLanguage("TR");
    scene.Pause(true);
    EXPECT_EQ(PrefsStore::GetInt("Language", -1), 8);
    Localization::SetLanguage("TH");
    // The language is already TH here, so a save on resume would turn the stored 8 into 9.
    scene.Pause(false);
    EXPECT_EQ(PrefsStore::GetInt("Language", -1), 8);  // resuming saves nothing
    scene.Destroy(o);
    scene.Frame(1.0f / 30);
    EXPECT_EQ(PrefsStore::GetInt("Language", -1), 9);
}

// Covers locale codes and plain language names. Several languages can share an index: Belarusian
// and Bulgarian go to 6 with Russian. The region does not decide: ca_ES gives 0 although es_MX
// gives 7. Names without a match, the empty one included, give 0.
TEST(SystemLanguage, first_run_choice_follows_the_device_language) {
    struct Case {
        const char* sys;
        int index;
    };
    const Case cases[] = {{"be_BY.UTF-8", 6}, {"ru_RU.UTF-8", 6}, {"bg_BG", 6},    {"zh_TW.UTF-8", 2}, {"zh_CN", 2},
                          {"fr_CA.UTF-8", 4}, {"de_AT", 1},       {"pt_BR", 3},    {"es_MX.UTF-8", 7}, {"th_TH", 9},
                          {"tr_TR", 8},       {"uk_UA.UTF-8", 5}, {"ca_ES.UTF-8", 0}, {"C", 0},         {"", 0},
                          {"Belarusian", 6},  {"Chinese Simplified", 2}, {"Catalan", 0}};
    for (const auto& c : cases) EXPECT_EQ(LanguageIndexForSystemLanguage(c.sys), c.index) << c.sys;
}

}  // namespace
}  // namespace tb

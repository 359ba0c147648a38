/*
 * Checks how the game learns the device's language, how it finds or makes a device identifier, and
 * how pausing and quitting reach the game. The language tests work through the process
 * environment, so LocaleEnv saves it and puts it back around them. The identifier tests pass in
 * both paths, the machine's file and the game's own, and so decide what each holds; files they
 * write go into a temporary folder. The last test watches the application events through a
 * component on the fixture's host object.
 */
#include <cstdlib>

#include "core/application.h"
#include "core/prefs_store.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/system.h"
#include "tests/services/platform/services_fixture.h"

namespace tb::testing {
namespace {

using sys::SystemLanguage;

TEST(SystemLanguageTest, locale_names_map_to_the_device_language) {
    // The encoding after the dot and the modifier after the at sign do not matter, nor does letter
    // case, as "RU_ru" shows. The region counts for Chinese: CN and SG give simplified, TW and HK
    // traditional, and a bare "zh" stays plain Chinese. "C", "POSIX" and codes that are not known
    // give Unknown and no default language.
    const std::pair<const char*, SystemLanguage> cases[] = {
        {"ru_RU.UTF-8", SystemLanguage::Russian},          {"be_BY@latin", SystemLanguage::Belarusian},
        {"bg_BG.UTF-8", SystemLanguage::Bulgarian},        {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
        {"zh_SG", SystemLanguage::ChineseSimplified},      {"zh_TW.Big5", SystemLanguage::ChineseTraditional},
        {"zh_HK.UTF-8", SystemLanguage::ChineseTraditional}, {"zh-Hant", SystemLanguage::ChineseTraditional},
        {"zh", SystemLanguage::Chinese},                   {"fr_CA.UTF-8", SystemLanguage::French},
        {"de_DE@euro", SystemLanguage::German},            {"pt_BR", SystemLanguage::Portuguese},
        {"es_MX.UTF-8", SystemLanguage::Spanish},          {"th_TH.TIS-620", SystemLanguage::Thai},
        {"tr_TR.UTF-8", SystemLanguage::Turkish},          {"uk_UA.UTF-8", SystemLanguage::Ukrainian},
        {"ca_ES.UTF-8", SystemLanguage::Catalan},          {"en_GB.UTF-8", SystemLanguage::English},
        {"RU_ru", SystemLanguage::Russian},                {"sr_RS@latin", SystemLanguage::SerboCroatian},
        {"C", SystemLanguage::Unknown},                    {"C.UTF-8", SystemLanguage::Unknown},
        {"POSIX", SystemLanguage::Unknown},                {"", SystemLanguage::Unknown},
        {"xx_YY", SystemLanguage::Unknown},
    };
    // Compared by name so that a failure prints a language and not an enum number.
    for (const auto& [locale, lang] : cases)
        EXPECT_EQ(sys::LanguageName(sys::LanguageFromLocale(locale)), sys::LanguageName(lang)) << locale;
}

// Sets the three locale variables for one test and puts the old values back.
class LocaleEnv {
public:
    // Copies each value, since the pointer from getenv may go stale once setenv runs. had_ keeps a
    // variable that was unset apart from one that was set but empty.
    LocaleEnv() {
        for (int i = 0; i < 3; ++i)
            if (const char* v = std::getenv(kVars[i])) old_[i] = v, had_[i] = true;
    }
    // Runs however the test ends. A variable that did not exist before is removed and not left
    // behind empty, and the locale override is reset as well because it too outlives the test.
    ~LocaleEnv() {
        for (int i = 0; i < 3; ++i) had_[i] ? ::setenv(kVars[i], old_[i].c_str(), 1) : ::unsetenv(kVars[i]);
        sys::SetLocaleOverride("");
    }
    // A null argument removes the variable, while an empty string sets it to an empty value. The
    // two are different cases for the lookup and both are tested.
    void Set(const char* all, const char* messages, const char* lang) {
        const char* v[3] = {all, messages, lang};
        for (int i = 0; i < 3; ++i) v[i] ? ::setenv(kVars[i], v[i], 1) : ::unsetenv(kVars[i]);
    }

private:
    // The order must match the arguments of Set, which pairs names and values by index.
    static constexpr const char* kVars[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string old_[3];
    bool had_[3] = {};
};

TEST(SystemLanguageTest, the_first_set_of_lc_all_lc_messages_and_lang_decides) {
    LocaleEnv env;
    // With LC_ALL unset, LC_MESSAGES comes before LANG, so the result is German and not Russian.
    env.Set(nullptr, "de_DE.UTF-8", "ru_RU.UTF-8");
    EXPECT_EQ(sys::DeviceLanguage(), SystemLanguage::German);
    env.Set("", "", "ru_RU.UTF-8");
    EXPECT_EQ(sys::DeviceLanguage(), SystemLanguage::Russian) << "empty variables do not count";
    env.Set("be_BY.UTF-8", "de_DE.UTF-8", "ru_RU.UTF-8");
    EXPECT_EQ(sys::DeviceLanguage(), SystemLanguage::Belarusian);
    EXPECT_EQ(sys::DeviceLocale(), "be_BY.UTF-8");
    env.Set(nullptr, nullptr, nullptr);
    EXPECT_EQ(sys::DeviceLanguage(), SystemLanguage::Unknown);
    // All three variables are unset at this point, so Thai can only come from the override.
    sys::SetLocaleOverride("th_TH");
    EXPECT_EQ(sys::DeviceLanguage(), SystemLanguage::Thai);
}

TEST(DeviceIdTest, the_machine_id_wins_else_one_is_generated_once_and_kept) {
    TempDir dir;
    std::string machine = dir / "machine-id", kept = dir / "device-id";

    ASSERT_TRUE(files::WriteFileAtomic(machine, "0f1e2d3c4b5a69788796a5b4c3d2e1f0\n"));
    // The newline at the end of the file is not part of the identifier.
    EXPECT_EQ(sys::ResolveDeviceId(machine, kept), "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    EXPECT_FALSE(files::Exists(kept)) << "nothing to keep when the machine has an id";

    ASSERT_TRUE(files::WriteFileAtomic(machine, "\n"));  // an empty machine-id counts as none
    std::string made = sys::ResolveDeviceId(machine, kept);
    // A made identifier has the same form as the machine's in this test: 32 lower-case hexadecimal
    // digits.
    EXPECT_EQ(made.size(), 32u);
    EXPECT_EQ(made.find_first_not_of("0123456789abcdef"), std::string::npos) << made;
    // The machine file is now missing, where before it was empty; both lead to the kept file. The
    // next line uses a path where nothing has been kept, so a fresh identifier is made.
    EXPECT_EQ(sys::ResolveDeviceId(dir / "absent", kept), made) << "the kept id must be reused";
    EXPECT_NE(sys::ResolveDeviceId(dir / "absent", dir / "other"), made) << "a new device gets a new id";
}

TEST(DeviceIdTest, identifiers_the_store_cannot_key_by_are_refused) {
    // A usable identifier has 1 to 255 bytes in these cases, is valid UTF-8 and holds no control
    // characters. "ab\xc3" ends in the middle of a two-byte character. The NUL case gives its
    // length, as the string would otherwise end before the NUL.
    const std::pair<std::string, bool> cases[] = {
        {"0f1e2d3c4b5a69788796a5b4c3d2e1f0", true}, {"test-dev", true}, {"устройство", true},
        {std::string(255, 'a'), true},              {"", false},         {std::string(256, 'a'), false},
        {"\xff\xfe", false},                        {"ab\xc3", false},   {"tab\there", false},
        {std::string("nul\0", 4), false},            {"del\x7f", false},
    };
    // PrintToString escapes the raw bytes, so a failing case can be read in the log.
    for (const auto& [id, usable] : cases) EXPECT_EQ(sys::IsUsableDeviceId(id), usable) << ::testing::PrintToString(id);
}

TEST(DeviceIdTest, a_damaged_identifier_is_replaced_and_the_game_still_saves) {
    TempDir dir;
    std::string machine = dir / "machine-id", kept = dir / "device-id";
    ASSERT_TRUE(files::WriteFileAtomic(machine, ""));
    // The last literal piece is split because a \x escape takes in every hexadecimal digit that
    // follows: without the split, "cd" would become part of the escape.
    for (const char* damage : {"\xff\xfe\xfd\n", "ab\x01" "cd", "\xc3"}) {
        ASSERT_TRUE(files::WriteFileAtomic(kept, damage));
        ::testing::internal::CaptureStderr();
        std::string id = sys::ResolveDeviceId(machine, kept);
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(id.size(), 32u) << ::testing::PrintToString(damage);
        // One line per replaced file: the damage is reported, but not repeatedly.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_EQ(files::ReadFile(kept), id + "\n") << "the damaged file is replaced";
        EXPECT_EQ(sys::ResolveDeviceId(machine, kept), id) << "and the new id is kept";

        // The whole way: every save works under the new identifier.
        JsonFileStore plain(dir / "prefs.json");
        // The store gets the address of a local object, so it must be closed before this turn of
        // the loop ends.
        PrefsStore::Open(&plain, PrefsCipher::FromConfigJson(*files::ReadFile(std::string(TB_ASSETS_DIR) + "/config.json")), id);
        PrefsStore::SetInt("Health", 80);
        EXPECT_TRUE(PrefsStore::Save()) << PrefsStore::SaveError();
        PrefsStore::Close();
    }
    // A damaged machine-id is passed over for the game's own.
    ASSERT_TRUE(files::WriteFileAtomic(machine, "\xff\xff\n"));
    ::testing::internal::CaptureStderr();
    // The kept file still holds the good identifier from the last turn of the loop, and the result
    // must agree with it.
    std::string id = sys::ResolveDeviceId(machine, kept);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(files::ReadFile(kept), id + "\n");
}

TEST(DeviceIdTest, a_kept_identifier_that_cannot_be_read_is_not_replaced) {
    TempDir dir;
    std::string kept = dir / "device-id";
    // A folder in place of the file is something that exists but cannot be read as one. The caller
    // still gets a usable identifier, and what stands at the path is left alone, since an
    // identifier that may only be unreadable for now must not be lost.
    std::filesystem::create_directory(kept);
    ::testing::internal::CaptureStderr();
    std::string id = sys::ResolveDeviceId(dir / "absent", kept);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(sys::IsUsableDeviceId(id)) << id;
    EXPECT_TRUE(files::IsDirectory(kept)) << "left as it was";
}

class PauseProbe : public Component {
    TB_COMPONENT(PauseProbe)
public:
    // Keeps the events in order, so a test can check both their number and their values.
    std::vector<bool> seen;

protected:
    void OnApplicationPause(bool p) override { seen.push_back(p); }
};

TEST_F(ServicesTest, pausing_raises_the_event_once_per_change_and_quit_ends_the_run) {
    auto* probe = host->gameObject().AddComponent<PauseProbe>();
    Frames(1);
    sys::SetApplicationPaused(scene, true);
    // The second identical call changes nothing and must raise no event; the probe sees one true
    // and one false for three calls.
    sys::SetApplicationPaused(scene, true);
    EXPECT_TRUE(Application::isPaused);
    sys::SetApplicationPaused(scene, false);
    EXPECT_EQ(probe->seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(Application::quitRequested);
    sys::Quit();
    EXPECT_TRUE(Application::quitRequested);
    // The flag is shared by the whole process, so it is put back for whatever runs next.
    Application::quitRequested = false;
}

}  // namespace
}  // namespace tb::testing

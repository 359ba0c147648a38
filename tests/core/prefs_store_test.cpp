// The settings store against vectors computed with md5sum and
// `iconv -t UTF-16LE | openssl enc -des-cbc -K <key> -iv <iv> -provider legacy -provider default | base64`.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "tests/support/temp_dir.h"
#include "core/prefs_store.h"
#include "platform/files.h"
#include "platform/settings_store.h"

namespace tb {
namespace {

// Takes key, iv and suffix from the config.json in the assets folder, so the fixed strings in
// these tests hold only for those entries; changing one there means computing the vectors anew.
PrefsCipher TestCipher() {
    auto text = files::ReadFile(std::string(TB_ASSETS_DIR) + "/config.json");
    EXPECT_TRUE(text.has_value());
    return PrefsCipher::FromConfigJson(*text);
}

// PrefsStore is used through static calls and is given a pointer to the plain store, so each test
// opens it on its own MemoryStore and TearDown closes it while that member still exists. Tests can
// look at `plain` directly to see what was really stored.
class PrefsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { PrefsStore::Open(&plain, TestCipher(), "dev-1"); }
    void TearDown() override { PrefsStore::Close(); }
    MemoryStore plain;
};

// The first 32 characters depend on the name alone; the rest is the same tail for both names,
// ending in the id that SetUp passed to Open.
TEST_F(PrefsStoreTest, stored_key_is_md5_hex_then_suffix_then_device_id) {
    EXPECT_EQ(PrefsStore::StoredKey("Health"), "605669cab962bf944d99ce89cf9e58d9Wq3Zp7Rv!mKdev-1");
    EXPECT_EQ(PrefsStore::StoredKey("Inventory3"), "0cc72ab1c8d12ed739ae7dbfa741fe32Wq3Zp7Rv!mKdev-1");
}

TEST_F(PrefsStoreTest, values_encode_as_des_cbc_of_utf16le_in_base64) {
    struct Case {
        const char* text;
        const char* stored;
    };
    // DES works on 8-byte blocks. "100" is 6 bytes in UTF-16LE, padded to 8, which makes 12 base64
    // characters. The last text has 10 characters, so 20 bytes, padded to 24, which makes 32. That
    // row also shows that the input is converted from UTF-8 and not encrypted byte for byte.
    const Case cases[] = {{"100", "HHYCVoEEIHo="},
                          {"0.5", "3l/5/TcrdoM="},
                          {"", "7UI5wY3wB14="},
                          {"-7", "z84WE3EYiz8="},
                          {"Привет, 世界", "D/MRgxO4iONYfWDYM3vD0VYK6qrFk4yT"}};
    for (const auto& c : cases) {
        EXPECT_EQ(PrefsStore::EncodeValue(c.text), c.stored) << c.text;
        std::string back;
        // The fixed strings are decoded as well, so encoder and decoder cannot drift together and
        // still pass.
        ASSERT_TRUE(PrefsStore::DecodeValue(c.stored, back)) << c.text;
        EXPECT_EQ(back, c.text);
    }
}

TEST_F(PrefsStoreTest, typed_values_round_trip_and_reach_the_plain_store_at_once) {
    PrefsStore::SetInt("Health", 100);
    PrefsStore::SetFloat("Thirst", 0.5f);
    PrefsStore::SetString("Language", "Привет, 世界");
    // No Save has been called yet: a set must reach the plain store by itself, under the hashed
    // key and in the encoded form.
    EXPECT_EQ(plain.Get(PrefsStore::StoredKey("Health")).value_or(""), "HHYCVoEEIHo=");
    EXPECT_EQ(plain.Get(PrefsStore::StoredKey("Thirst")).value_or(""), "3l/5/TcrdoM=");
    // Read through a fresh cache so the plain store is what answers.
    PrefsStore::ClearCache();
    EXPECT_EQ(PrefsStore::GetInt("Health"), 100);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Thirst"), 0.5f);
    EXPECT_EQ(PrefsStore::GetString("Language"), "Привет, 世界");
    EXPECT_TRUE(PrefsStore::HasKey("Health"));
}

TEST_F(PrefsStoreTest, absent_and_undecodable_values_read_as_the_default) {
    EXPECT_EQ(PrefsStore::GetInt("Missing"), 0);
    EXPECT_EQ(PrefsStore::GetInt("Missing", 7), 7);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Missing", 2.5f), 2.5f);
    EXPECT_EQ(PrefsStore::GetString("Missing", "x"), "x");
    EXPECT_FALSE(PrefsStore::HasKey("Missing"));

    // "HHYCVoEEIHo=" is "100" with one byte changed: a value that is there but does not decode must not read as
    // present, or "if there, read it" turns a damaged health into 0.
    const char* damaged[] = {"not base64 at all!", "AAAA", "HHYCVoEEIHo", "3l/5/TcrdoMA", "", "HHYCVoEFIHo=",
                             "IHYCVoEEIHo="};
    // "AAAA" decodes to 3 bytes and "3l/5/TcrdoMA" to 9, neither a multiple of the 8-byte block,
    // while "HHYCVoEEIHo" lacks its closing "=". The last two have the right length and differ
    // from a good value in one character, so a length check alone would let them through.
    for (const char* raw : damaged) {
        plain.Set(PrefsStore::StoredKey("Damaged"), raw);
        // The name is the same in every round, so the cache is emptied to make the newly planted
        // text the one that is read.
        PrefsStore::ClearCache();
        EXPECT_FALSE(PrefsStore::HasKey("Damaged")) << raw;
        EXPECT_EQ(PrefsStore::GetInt("Damaged", 42), 42) << raw;
        EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Damaged", 100.0f), 100.0f) << raw;
        EXPECT_EQ(PrefsStore::GetString("Damaged", "d"), "d") << raw;
        EXPECT_TRUE(plain.Has(PrefsStore::StoredKey("Damaged"))) << "reading must not drop the stored bytes";
    }
    // A value written under another device id still decodes (same cipher) but lives under another key.
    PrefsStore::SetInt("Health", 5);
    PrefsStore::Close();
    // The same plain store is opened again and still holds the entry ending in dev-1. The lookup
    // now builds a key ending in dev-2, so the old 5 is not found and the default 100 comes back.
    PrefsStore::Open(&plain, TestCipher(), "dev-2");
    EXPECT_FALSE(PrefsStore::HasKey("Health"));
    EXPECT_EQ(PrefsStore::GetInt("Health", 100), 100);
}

TEST_F(PrefsStoreTest, an_int_read_of_a_float_text_falls_back_to_the_default) {
    PrefsStore::SetFloat("Speed", 1.25f);
    // "1.25" is not cut down to 1: the whole text has to be an int. The other direction works
    // because the text "3" is also a valid float.
    EXPECT_EQ(PrefsStore::GetInt("Speed", -1), -1);
    PrefsStore::SetInt("Count", 3);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Count"), 3.0f);
}

TEST_F(PrefsStoreTest, non_finite_numbers_are_never_stored_nor_read) {
    PrefsStore::SetFloat("Thirst", 50.0f);
    // Kept in its encoded form, to show that a refused write leaves the stored text as it was and
    // not just the value read back.
    const std::string good = plain.Get(PrefsStore::StoredKey("Thirst")).value_or("");
    ::testing::internal::CaptureStderr();
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        // A refused write must change neither what GetFloat returns nor the plain store; both
        // still give the earlier 50.
        PrefsStore::SetFloat("Thirst", bad);
        EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Thirst"), 50.0f) << bad;
        EXPECT_EQ(plain.Get(PrefsStore::StoredKey("Thirst")).value_or(""), good) << bad;
    }
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Thirst"), std::string::npos) << log;
    // Three writes to the same key were refused, yet only one line may appear, so a value set
    // again and again does not flood the log.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "said once per key: " << log;
    PrefsStore::ClearCache();
    // With the cache empty, this 50 can only come from the plain store.
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Thirst"), 50.0f);

    // Texts an older build or a hand edit may have left: read as the caller's default.
    for (const char* text : {"nan", "-nan", "inf", "-inf", "infinity", "1e39"}) {
        // The text is encoded and planted directly because SetFloat refuses such numbers. It
        // decodes well, so it is the number parsing that has to turn it down; "1e39" is above the
        // largest float, about 3.4e38, and would become infinity.
        plain.Set(PrefsStore::StoredKey("Speed"), PrefsStore::EncodeValue(text));
        PrefsStore::ClearCache();
        EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Speed", 1.0f), 1.0f) << text;
    }
}

// A plain store whose device is full.
class FullDiskStore : public MemoryStore {
public:
    // Only saving fails here. Setting and getting still work as in MemoryStore, so the test sees a
    // session that runs normally but cannot be kept.
    bool Save() override { return false; }
    std::string SaveError() const override { return "could not write prefs.json (No space left on device)"; }
};

// Does without the fixture, as each part needs another store or device id. Every part closes
// PrefsStore before opening the next, since Open binds it to one store at a time.
TEST(PrefsStoreSave, reports_whether_the_values_reached_the_device) {
    FullDiskStore full;
    PrefsStore::Open(&full, TestCipher(), "dev");
    PrefsStore::SetInt("Wood", 3);
    EXPECT_FALSE(PrefsStore::Save());
    // The plain store's own reason has to come through, so that the caller can show why the save
    // failed.
    EXPECT_NE(PrefsStore::SaveError().find("No space left"), std::string::npos) << PrefsStore::SaveError();
    PrefsStore::Close();

    MemoryStore fine;
    PrefsStore::Open(&fine, TestCipher(), "dev");
    PrefsStore::SetInt("Wood", 3);
    EXPECT_TRUE(PrefsStore::Save());
    EXPECT_EQ(PrefsStore::SaveError(), "");
    PrefsStore::Close();

    // A device id that is not UTF-8 would put bytes into the file's keys that JSON cannot hold: the plain store
    // refuses them, the session still reads its own value, and the save says it is incomplete.
    MemoryStore plain;
    PrefsStore::Open(&plain, TestCipher(), "dev\xff");
    ::testing::internal::CaptureStderr();
    PrefsStore::SetInt("Wood", 4);
    PrefsStore::SetInt("Rope", 5);
    std::string log = ::testing::internal::GetCapturedStderr();
    // Two keys were refused for the same cause, the device id, and that is said once.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 4);
    EXPECT_TRUE(plain.Entries().empty());
    // MemoryStore itself would have nothing to complain about; the save fails because values of
    // this session never got into the plain store. The reason names a key so that the loss can be
    // traced.
    EXPECT_FALSE(PrefsStore::Save());
    EXPECT_NE(PrefsStore::SaveError().find("Wood"), std::string::npos) << PrefsStore::SaveError();
    PrefsStore::Close();
    EXPECT_FALSE(PrefsStore::Save()) << "a closed store saves nothing";
}

TEST_F(PrefsStoreTest, delete_key_and_delete_all_remove_values_and_plain_keys) {
    PrefsStore::SetInt("A", 1);
    PrefsStore::SetInt("B", 2);
    // Written straight to the plain store, past the hashing and encoding, as a key PrefsStore
    // knows nothing about.
    plain.Set("gameOpenCounter", "3");
    PrefsStore::DeleteKey("A");
    EXPECT_FALSE(PrefsStore::HasKey("A"));
    EXPECT_EQ(PrefsStore::GetInt("B"), 2);
    PrefsStore::DeleteAll();
    EXPECT_FALSE(PrefsStore::HasKey("B"));
    // DeleteAll empties the whole plain store, not just the entries PrefsStore wrote; anything
    // else kept there goes too.
    EXPECT_FALSE(plain.Has("gameOpenCounter"));
    EXPECT_TRUE(plain.Entries().empty());
}

TEST_F(PrefsStoreTest, floats_are_written_with_a_point_whatever_the_locale) {
    // This text is what gets encoded, so its form is part of the stored data: another spelling of
    // 0.5 would no longer give the vector checked above. A whole number has no fraction, so 100.0f
    // is stored just like the int 100.
    EXPECT_EQ(PrefsStore::FloatText(0.5f), "0.5");
    EXPECT_EQ(PrefsStore::FloatText(100.0f), "100");
    EXPECT_EQ(PrefsStore::FloatText(-1.75f), "-1.75");
}

TEST_F(PrefsStoreTest, dump_names_known_keys_and_shows_plain_ones_raw) {
    PrefsStore::SetInt("Health", 80);
    plain.Set("gameOpenCounter", "2");
    auto d = PrefsStore::Dump();
    // Exactly two entries: Health may not show up a second time under its hashed key. The loop
    // below looks entries up by name, so their order does not matter.
    ASSERT_EQ(d.size(), 2u);
    bool sawHealth = false, sawCounter = false;
    for (auto& [k, v] : d) {
        if (k == "Health") sawHealth = v == "80";
        if (k == "gameOpenCounter") sawCounter = v == "2";
    }
    EXPECT_TRUE(sawHealth);
    EXPECT_TRUE(sawCounter);
}

TEST(PrefsCipherConfig, bad_config_names_the_missing_entry) {
    EXPECT_THROW(PrefsCipher::FromConfigJson("{"), std::runtime_error);
    try {
        // Only desIv is left out, so the message has to name that entry and not merely say that
        // the config is bad.
        PrefsCipher::FromConfigJson(R"({"prefs":{"desKey":"a452e907bb31c67d","keySuffix":"x"}})");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("desIv"), std::string::npos);
    }
    // All entries are present here, but "zz" is not hex, which must be refused as well.
    EXPECT_THROW(PrefsCipher::FromConfigJson(R"({"prefs":{"desKey":"zz","desIv":"5eb271c80a96d34f","keySuffix":"x"}})"),
                 std::runtime_error);
}

// Gives each test a folder of its own. The path of prefs.json is only put together here and no
// file is written, so a test starts as a first run unless it creates one.
class JsonFileStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        temp = std::make_unique<tb::testing::TempDir>("tb-prefs");
        dir = temp->path();
        path = (dir / "prefs.json").string();
    }
    void TearDown() override { temp.reset(); }
    std::unique_ptr<tb::testing::TempDir> temp;
    std::filesystem::path dir;
    std::string path;
};

TEST_F(JsonFileStoreTest, saved_values_survive_a_restart) {
    {
        // The inner scope ends the first store before the second one is built on the same path, so
        // the values read below must have come from the file. PrefsStore is closed first, while
        // the store it points to still exists.
        JsonFileStore s(path);
        PrefsStore::Open(&s, TestCipher(), "dev");
        PrefsStore::SetInt("Wood", 12);
        s.Set("gameOpenCounter", "1");
        PrefsStore::Save();
        PrefsStore::Close();
    }
    JsonFileStore s(path);
    PrefsStore::Open(&s, TestCipher(), "dev");
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 12);
    EXPECT_EQ(s.Get("gameOpenCounter").value_or(""), "1");
    PrefsStore::Close();
}

// Reads in binary mode so that the bytes compare exactly. A file that cannot be opened gives an
// empty string, not an error.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST_F(JsonFileStoreTest, every_damaged_file_is_kept_under_its_own_number) {
    // Three kinds of damage: text that is not JSON, JSON that is not an object, and an object
    // whose value is not a string.
    const char* junk[] = {"{first", "[2]", "{\"a\": 3}"};
    const char* kept[] = {"prefs.json.bad", "prefs.json.bad.1", "prefs.json.bad.2"};
    for (int i = 0; i < 3; ++i) {
        { std::ofstream(path) << junk[i]; }
        ::testing::internal::CaptureStderr();
        // The constructor reads the file, so the damage is found, moved and logged here, before
        // any other call.
        JsonFileStore s(path);
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(s.readFailed());
        EXPECT_NE(log.find(std::string("moved aside to ") + (dir / kept[i]).string()), std::string::npos) << log;
        EXPECT_TRUE(s.Save()) << "once the damaged copy is safe, the session saves";
    }
    // Checked after all rounds, because a later move could have overwritten an earlier copy.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Slurp((dir / kept[i]).string()), junk[i]) << kept[i];
}

TEST_F(JsonFileStoreTest, a_damaged_file_that_cannot_be_moved_aside_is_left_alone_and_never_overwritten) {
    // Every name a copy could take is in use, so the move fails (a read-only folder does the same, but not for root).
    for (int i = 0; i < 1000; ++i) std::ofstream((dir / ("prefs.json.bad" + (i ? "." + std::to_string(i) : ""))).string());
    { std::ofstream(path) << "{damaged"; }
    ::testing::internal::CaptureStderr();
    JsonFileStore s(path);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("moved aside to"), std::string::npos) << "the message must not claim a move that failed: " << log;
    EXPECT_NE(log.find("could not be moved aside"), std::string::npos) << log;
    EXPECT_TRUE(s.readFailed());
    s.Set("k", "v");
    // The damaged file is still the only copy of the player's data, so Save has to refuse rather
    // than replace it.
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(Slurp(path), "{damaged");
    // The files that block the names were created empty and must stay so: a move may not overwrite
    // one of them.
    EXPECT_EQ(Slurp((dir / "prefs.json.bad").string()), "");
}

// Runs `fn` in a child process as an unprivileged user when this test runs as root (whom permissions do not stop);
// returns what the child exits with, or fn() directly for a normal user.
template <class Fn>
int AsUnprivilegedUser(Fn fn) {
    if (::geteuid() != 0) return fn();
    ::fflush(nullptr);
    // The flush just before keeps the child from inheriting buffered output that could then be
    // printed twice.
    pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. 99 lies outside the callers' bits, which add up to at most 31.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
        ::_exit(fn());
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    // A child killed by a signal gives -1, so a crash cannot pass for the 0 of success.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST_F(JsonFileStoreTest, a_file_that_is_there_but_cannot_be_read_is_never_replaced) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    // The link's target is relative to its own folder, so it leads back to itself and opening it
    // fails. In the last case the file is sound but unreadable, which must not be taken for a
    // missing one.
    const Case cases[] = {
        {"a folder in its place", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"a link to itself", [](const std::string& p) { std::filesystem::create_symlink("prefs.json", p); }},
        {"no permission", [](const std::string& p) {
             std::ofstream(p) << "{\"k\": \"saved game\"}";
             ::chmod(p.c_str(), 0);
         }},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ::chmod(dir.c_str(), 0777);  // the unprivileged child writes here, as the game would
        c.make(path);
        // symlink_status looks at the link itself; following one that loops would end in an error.
        const auto before = std::filesystem::symlink_status(path).type();
        int result = AsUnprivilegedUser([&] {
            ::testing::internal::CaptureStderr();
            JsonFileStore s(path);
            std::string log = ::testing::internal::GetCapturedStderr();
            // The checks may run in a child process, where a failed EXPECT would not reach the
            // parent. Each check therefore sets its own bit, and the sum comes back as the exit
            // status: 10, for example, means 2 and 8 failed.
            int fails = 0;
            if (!s.readFailed()) fails |= 1;
            if (s.readError().find(path) == std::string::npos || log.find(path) == std::string::npos) fails |= 2;
            if (!s.Entries().empty()) fails |= 4;
            PrefsStore::Open(&s, TestCipher(), "dev");
            PrefsStore::SetInt("Wood", 1);  // a new game starting over the old one
            if (PrefsStore::Save()) fails |= 8;
            if (PrefsStore::SaveError().empty()) fails |= 16;
            PrefsStore::Close();
            return fails;
        });
        EXPECT_EQ(result, 0) << c.what << " (bits: 1 not reported, 2 file not named, 4 not empty, 8 saved, 16 no reason)";
        auto type = std::filesystem::symlink_status(path).type();
        EXPECT_EQ(type, before) << c.what;
        // Only the case without permission leaves a regular file; it is made readable again to
        // compare its content.
        if (type == std::filesystem::file_type::regular) {
            ::chmod(path.c_str(), 0600);
            EXPECT_EQ(Slurp(path), "{\"k\": \"saved game\"}") << c.what;
        }
        std::vector<std::string> left;
        for (auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"prefs.json"}) << c.what << ": nothing moved, nothing written";
    }
}

TEST_F(JsonFileStoreTest, a_missing_file_is_a_first_run) {
    JsonFileStore s(path);
    EXPECT_FALSE(s.readFailed());
    EXPECT_EQ(s.readError(), "");
    s.Set("k", "v");
    EXPECT_TRUE(s.Save());
    // A new store on the same path shows that the value is in the file and not just in `s`.
    EXPECT_EQ(JsonFileStore(path).Get("k").value_or(""), "v");
}

TEST_F(JsonFileStoreTest, nothing_that_is_not_utf8_reaches_the_file_and_no_encoding_error_escapes_a_save) {
    JsonFileStore s(path);
    EXPECT_FALSE(s.Set("gameOpenCounter\xff", "1"));
    EXPECT_FALSE(s.Set("gameOpenCounter", "\xc3\x28"));
    // Control characters, quotes and NUL are valid UTF-8 and must survive the JSON escaping. The
    // length 11 covers the 10 characters and the literal's closing zero, so there is a NUL inside
    // and one at the end.
    EXPECT_TRUE(s.Set("line\nbreak \"quoted\"", std::string("nul\0inside", 11)));
    ASSERT_TRUE(s.Save());
    JsonFileStore back(path);
    EXPECT_FALSE(back.readFailed());
    EXPECT_EQ(back.Entries().size(), 1u);
    EXPECT_EQ(back.Get("line\nbreak \"quoted\"").value_or(""), std::string("nul\0inside", 11));

    // Should bytes get in some other way, the writer's exception is a failed save, not a crash.
    struct Sneaky : JsonFileStore {
        using JsonFileStore::JsonFileStore;
        // Writes to the map directly, past the check in Set that refuses such a key.
        void Plant() { map_.emplace("\xff", "x"); }
    } sneaky(path);
    sneaky.Plant();
    EXPECT_FALSE(sneaky.Save());
    EXPECT_NE(sneaky.SaveError().find("previous copy is kept"), std::string::npos) << sneaky.SaveError();
    EXPECT_EQ(JsonFileStore(path).Entries().size(), 1u);
}

TEST_F(JsonFileStoreTest, a_file_that_does_not_parse_is_moved_aside_and_the_store_starts_empty) {
    for (const char* junk : {"{not json", "[1,2,3]", "{\"a\": 5}"}) {
        // Frees the plain ".bad" name for each round; otherwise the next copy would get a number.
        std::filesystem::remove(path + ".bad");
        { std::ofstream(path) << junk; }
        JsonFileStore s(path);
        EXPECT_TRUE(s.Entries().empty()) << junk;
        EXPECT_TRUE(std::filesystem::exists(path + ".bad")) << junk;
        // The file was moved, not copied, and the constructor writes no new one in its place.
        EXPECT_FALSE(std::filesystem::exists(path)) << junk;
        std::ifstream bad(path + ".bad");
        std::string content((std::istreambuf_iterator<char>(bad)), {});
        EXPECT_EQ(content, junk);
    }
}

TEST_F(JsonFileStoreTest, a_failed_save_leaves_the_previous_file_intact) {
    JsonFileStore s(path);
    s.Set("k", "v1");
    ASSERT_TRUE(s.Save());
    // 64 KiB is far above the 4096-byte limit set below, so the write cannot finish.
    s.Set("k", std::string(64 * 1024, 'x'));
    // A file-size limit makes the write fail part-way, even for root (a full disk looks the same).
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process when the limit is passed. Ignored, it lets the write
    // return an error that Save can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // without special rights.
    small.rlim_cur = 4096;  // room for the captured log, not for the file
    setrlimit(RLIMIT_FSIZE, &small);
    PrefsStore::Open(&s, TestCipher(), "dev");
    ::testing::internal::CaptureStderr();
    bool saved = PrefsStore::Save();
    bool savedAgain = PrefsStore::Save();
    std::string log = ::testing::internal::GetCapturedStderr();
    std::string why = PrefsStore::SaveError();
    PrefsStore::Close();
    // The limit and the signal handler apply to the whole process, so both are restored before the
    // checks print anything.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(savedAgain);
    EXPECT_NE(why.find(path), std::string::npos) << why;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "the same failure is said once: " << log;
    // Reads the file afresh: `s` still holds the long value in memory, while the disk must have
    // "v1".
    JsonFileStore again(path);
    EXPECT_EQ(again.Get("k").value_or(""), "v1");
    for (auto& e : std::filesystem::directory_iterator(dir))  // no temporary file left behind
        EXPECT_EQ(e.path().filename(), "prefs.json");
}

}  // namespace
}  // namespace tb

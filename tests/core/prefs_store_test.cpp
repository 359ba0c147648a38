// The settings store against vectors computed with md5sum and
// `iconv -t UTF-16LE | openssl enc -des-cbc -K <key> -iv <iv> -provider legacy -provider default | base64`.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/prefs_store.h"
#include "platform/files.h"
#include "platform/settings_store.h"

namespace tb {
namespace {

PrefsCipher TestCipher() {
    auto text = files::ReadFile(std::string(TB_ASSETS_DIR) + "/config.json");
    EXPECT_TRUE(text.has_value());
    return PrefsCipher::FromConfigJson(*text);
}

class PrefsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { PrefsStore::Open(&plain, TestCipher(), "dev-1"); }
    void TearDown() override { PrefsStore::Close(); }
    MemoryStore plain;
};

TEST_F(PrefsStoreTest, stored_key_is_md5_hex_then_suffix_then_device_id) {
    EXPECT_EQ(PrefsStore::StoredKey("Health"), "605669cab962bf944d99ce89cf9e58d9Wq3Zp7Rv!mKdev-1");
    EXPECT_EQ(PrefsStore::StoredKey("Inventory3"), "0cc72ab1c8d12ed739ae7dbfa741fe32Wq3Zp7Rv!mKdev-1");
}

TEST_F(PrefsStoreTest, values_encode_as_des_cbc_of_utf16le_in_base64) {
    struct Case {
        const char* text;
        const char* stored;
    };
    const Case cases[] = {{"100", "HHYCVoEEIHo="},
                          {"0.5", "3l/5/TcrdoM="},
                          {"", "7UI5wY3wB14="},
                          {"-7", "z84WE3EYiz8="},
                          {"Привет, 世界", "D/MRgxO4iONYfWDYM3vD0VYK6qrFk4yT"}};
    for (const auto& c : cases) {
        EXPECT_EQ(PrefsStore::EncodeValue(c.text), c.stored) << c.text;
        std::string back;
        ASSERT_TRUE(PrefsStore::DecodeValue(c.stored, back)) << c.text;
        EXPECT_EQ(back, c.text);
    }
}

TEST_F(PrefsStoreTest, typed_values_round_trip_and_reach_the_plain_store_at_once) {
    PrefsStore::SetInt("Health", 100);
    PrefsStore::SetFloat("Thirst", 0.5f);
    PrefsStore::SetString("Language", "Привет, 世界");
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

    const char* damaged[] = {"not base64 at all!", "AAAA", "HHYCVoEEIHo", "3l/5/TcrdoMA", ""};
    for (const char* raw : damaged) {
        plain.Set(PrefsStore::StoredKey("Damaged"), raw);
        PrefsStore::ClearCache();
        EXPECT_EQ(PrefsStore::GetInt("Damaged", 42), 42) << raw;
        EXPECT_EQ(PrefsStore::GetString("Damaged", "d"), "d") << raw;
    }
    // A value written under another device id still decodes (same cipher) but lives under another key.
    PrefsStore::SetInt("Health", 5);
    PrefsStore::Close();
    PrefsStore::Open(&plain, TestCipher(), "dev-2");
    EXPECT_FALSE(PrefsStore::HasKey("Health"));
    EXPECT_EQ(PrefsStore::GetInt("Health", 100), 100);
}

TEST_F(PrefsStoreTest, an_int_read_of_a_float_text_falls_back_to_the_default) {
    PrefsStore::SetFloat("Speed", 1.25f);
    EXPECT_EQ(PrefsStore::GetInt("Speed", -1), -1);
    PrefsStore::SetInt("Count", 3);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("Count"), 3.0f);
}

TEST_F(PrefsStoreTest, delete_key_and_delete_all_remove_values_and_plain_keys) {
    PrefsStore::SetInt("A", 1);
    PrefsStore::SetInt("B", 2);
    plain.Set("gameOpenCounter", "3");
    PrefsStore::DeleteKey("A");
    EXPECT_FALSE(PrefsStore::HasKey("A"));
    EXPECT_EQ(PrefsStore::GetInt("B"), 2);
    PrefsStore::DeleteAll();
    EXPECT_FALSE(PrefsStore::HasKey("B"));
    EXPECT_FALSE(plain.Has("gameOpenCounter"));
    EXPECT_TRUE(plain.Entries().empty());
}

TEST_F(PrefsStoreTest, floats_are_written_with_a_point_whatever_the_locale) {
    EXPECT_EQ(PrefsStore::FloatText(0.5f), "0.5");
    EXPECT_EQ(PrefsStore::FloatText(100.0f), "100");
    EXPECT_EQ(PrefsStore::FloatText(-1.75f), "-1.75");
}

TEST_F(PrefsStoreTest, dump_names_known_keys_and_shows_plain_ones_raw) {
    PrefsStore::SetInt("Health", 80);
    plain.Set("gameOpenCounter", "2");
    auto d = PrefsStore::Dump();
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
        PrefsCipher::FromConfigJson(R"({"prefs":{"desKey":"a452e907bb31c67d","keySuffix":"x"}})");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("desIv"), std::string::npos);
    }
    EXPECT_THROW(PrefsCipher::FromConfigJson(R"({"prefs":{"desKey":"zz","desIv":"5eb271c80a96d34f","keySuffix":"x"}})"),
                 std::runtime_error);
}

class JsonFileStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("tb_prefs_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                        "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "prefs.json").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::string path;
};

TEST_F(JsonFileStoreTest, saved_values_survive_a_restart) {
    {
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

TEST_F(JsonFileStoreTest, a_file_that_does_not_parse_is_moved_aside_and_the_store_starts_empty) {
    for (const char* junk : {"{not json", "[1,2,3]", "{\"a\": 5}"}) {
        std::filesystem::remove(path + ".bad");
        { std::ofstream(path) << junk; }
        JsonFileStore s(path);
        EXPECT_TRUE(s.Entries().empty()) << junk;
        EXPECT_TRUE(std::filesystem::exists(path + ".bad")) << junk;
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
    s.Set("k", std::string(4096, 'x'));
    // A file-size limit makes the write fail part-way, even for root (a full disk looks the same).
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    bool saved = s.Save();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    JsonFileStore again(path);
    EXPECT_EQ(again.Get("k").value_or(""), "v1");
    for (auto& e : std::filesystem::directory_iterator(dir))  // no temporary file left behind
        EXPECT_EQ(e.path().filename(), "prefs.json");
}

}  // namespace
}  // namespace tb

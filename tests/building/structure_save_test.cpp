// The structure save file: its layers against vectors made with independent tools, the database manager's file
// handling, and the save manager's record, rebuild and mends (atomic writes, damaged files kept aside).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "building/database_manager.h"
#include "building/save_manager.h"
#include "building/structure_codec.h"
#include "core/game_module.h"
#include "core/position_text.h"
#include "core/scene.h"
#include "items/message_array.h"
#include "platform/files.h"
#include "quests/localization.h"
#include "tests/support/fresh_state.h"
#include "tests/support/temp_dir.h"

namespace tb::testing {
namespace {

namespace codec = structure_codec;
namespace fs = std::filesystem;

// Test-only cipher settings (the game's own live in assets/config.json). The vectors below were made with
// python3's hashlib.pbkdf2_hmac and the `cryptography` package (AES-CBC over the zero-padded plaintext); the
// 33-byte case and the pass-phrase key were checked again with `openssl enc -aes-128-cbc -nopad` and
// `openssl kdf ... PBKDF2`.
constexpr const char* kPhrase = "IvTestPhrase16b!";
constexpr const char* kSalt = "NaClTest#42";
constexpr const char* kConnect = "https://example.test/raft/connect";
constexpr const char* kPhraseKeyHex = "83bbe0332e606f29912e64f7e5667068";
// The key for the file comes in two steps: connect string, phrase and salt give this password,
// then the password and the same salt give kFileKeyHex. Changing any of the three inputs means
// making all the vectors below anew.
constexpr const char* kPassword = "08xu5fM1oeNyFWMbqfM7v8HCLtq5egZfMhI6ZoM+cJDlYagnKPpLvq0hZaXjd9h4";
constexpr const char* kFileKeyHex = "ccdb2bcd1280ce1bd78777a105e157e0";
// Starts with the 32 hex digits of kFileKeyHex: PBKDF2 yields one stream, so a 32-byte key begins
// with the 16-byte one.
constexpr const char* kFileKey256Hex = "ccdb2bcd1280ce1bd78777a105e157e0492b62f2a127c021f13c464ec3092809";
// Compared byte for byte, so member order, the absence of spaces and whole numbers written without
// a point (0, not 0.0) are all part of the expected form.
constexpr const char* kFloorJson = R"({"savedObjects":[{"name":"Floor","pos":[1.5,0,-2],"rot":[0,90,0]}]})";
// The whole file holding kFloorJson, as the same script wrote it.
constexpr const char* kFloorFileHex =
    "0001000000ffffffff010000000000000006010000006c776d5362705664454a39632b6e4a486156427458564d36707a59502b31"
    "4553573644357a34772b32355672786c4670556a354c6d4c7978784f4375512f7a534a7a6854756c5a54733736424554474d63"
    "49514b4972426e4951516c707a45494b2f2b6f667150436a58646b3d0b";

// Takes two digits at a time. A lone last digit is dropped and empty input gives an empty string;
// a pair that does not begin with a hex digit makes std::stoi throw.
std::string FromHex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

std::string ToHex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The loop variable is unsigned because plain char may be signed: a byte such as c8 would
    // otherwise be negative, and its shift would index before the start of digits.
    for (unsigned char c : bytes) out.append({digits[c >> 4], digits[c & 15]});
    return out;
}

// Leaves the other settings at their defaults. The fixture relies on those: File() expects the
// default file name, and kPassword was derived with a key length of 128.
StructureSaveConfig TestConfig() {
    StructureSaveConfig c;
    c.connectUrl = kConnect;
    c.passPhrase = kPhrase;
    c.salt = kSalt;
    return c;
}

// The same one entry as kFloorJson, so the two can be checked against each other in both
// directions.
Save FloorSave() { return Save{{Info{"Floor", {1.5f, 0, -2}, {0, 90, 0}}}}; }

// A size mismatch leaves this helper but not the test that called it, which runs on. Floats are
// compared with ==, so the match is exact except that -0 and 0 count as equal.
void ExpectSameList(const Save& got, const Save& want) {
    ASSERT_EQ(got.savedObjects.size(), want.savedObjects.size());
    for (size_t i = 0; i < want.savedObjects.size(); ++i) {
        const Info &g = got.savedObjects[i], &w = want.savedObjects[i];
        EXPECT_EQ(g.name, w.name) << "entry " << i;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(g.pos[k], w.pos[k]) << "entry " << i << " pos " << k;
            EXPECT_EQ(g.rot[k], w.rot[k]) << "entry " << i << " rot " << k;
        }
    }
}

// --- The layers ---------------------------------------------------------------------------------------------

TEST(StructureCodec, key_derivation_and_cipher_match_the_independent_vectors) {
    EXPECT_EQ(ToHex(codec::DeriveKey(kPhrase, kSalt, 16)), kPhraseKeyHex);
    EXPECT_EQ(DatabaseManager::DerivePassword(kConnect, kPhrase, kSalt, 128), kPassword);
    EXPECT_EQ(ToHex(codec::DeriveKey(kPassword, kSalt, 16)), kFileKeyHex);
    EXPECT_EQ(ToHex(codec::DeriveKey(kPassword, kSalt, 32)), kFileKey256Hex);

    struct Case {
        std::string plain;
        const char* cipherHex;
    };
    const Case cases[] = {
        // A plaintext that fills whole blocks gets no padding block; one byte more takes a whole block.
        {std::string(32, 'A'), "52ccde6241c6116fe58cd869118e59c0e43239d9a5b6b3cce9e98bdbb0329284"},
        {std::string(33, 'A'), "52ccde6241c6116fe58cd869118e59c0e43239d9a5b6b3cce9e98bdbb03292849eda18c4ad90481c1197b3d67af7579e"},
    };
    std::string key = FromHex(kFileKeyHex);
    for (const Case& c : cases) {
        // The phrase serves here as the initial vector, which AES-CBC needs to be 16 bytes, one
        // block. 32 bytes of text give 32 of cipher and 33 give 48; the first 32 are the same in
        // both, since a CBC block depends on nothing after it.
        std::string cipher = codec::EncryptBytes(c.plain, key, kPhrase);
        EXPECT_EQ(ToHex(cipher), c.cipherHex) << c.plain.size() << " bytes";
        // Only the plaintext's own length is compared, so zero bytes filling the last block do not
        // count: for the 33-byte case the other 15 are left out.
        EXPECT_EQ(codec::DecryptBytes(cipher, key, kPhrase).substr(0, c.plain.size()), c.plain);
    }
}

TEST(StructureCodec, encrypt_and_decrypt_give_the_independent_base64_and_cut_trailing_nuls) {
    // A bare manager outside any scene is enough: Encrypt and Decrypt are handed the password, and
    // the phrase and salt are set by hand.
    DatabaseManager db;
    db.passPhrase = kPhrase;
    db.salt = kSalt;
    // The explicit string_view picks the text form of Encrypt, which also takes a byte vector. The
    // 19 characters are padded to 32 bytes, which Base64 turns into 44.
    EXPECT_EQ(db.Encrypt(std::string_view(R"({"savedObjects":[]})"), kPassword), "wmIsbJjBF2w+uYXyUKdZHRQ0zAYsPKv2Hf+4EVfWH+e=");
    // 67 characters of JSON fill up to 80 bytes, five blocks, and those become 108 Base64
    // characters.
    std::string floor = db.Encrypt(std::string_view(kFloorJson), kPassword);
    EXPECT_EQ(floor, "wmSbpVdEJ9c+nJHaVBtXVM6pzYP+1ESW6D5z4w+25VrxlFpUj5LmLyxxOCuQ/zSJzhTulZTs76BETGMcIQKIrBnIQQlpzEIK/+ofqPCjXdk=");
    // The padding and any NULs the text itself ended with are cut; NULs inside stay.
    EXPECT_EQ(db.Decrypt(floor, kPassword), kFloorJson);
    std::vector<std::uint8_t> bytes{'a', 0, 'b', 0, 0};
    // Five bytes go in and three come back: the NUL between a and b stays, the two at the end go.
    // The expected string needs its length given, or it would stop at the first NUL.
    EXPECT_EQ(db.Decrypt(db.Encrypt(bytes, kPassword), kPassword), std::string("a\0b", 3));
    EXPECT_THROW(db.Decrypt("QUJD", kPassword), StructureFileError);  // 3 bytes: not whole blocks
}

TEST(StructureCodec, container_holds_one_string_as_an_object_stream) {
    EXPECT_EQ(ToHex(codec::WrapString("QUJD")), "0001000000ffffffff010000000000000006010000000451554a440b");
    // 17 bytes of header, then the record's type byte, four bytes of id, one length byte, the four
    // characters and the end byte: 17 + 1 + 4 + 1 + 4 + 1 = 28.
    EXPECT_EQ(codec::WrapString("QUJD").size(), 28u);
    // 200 bytes need two length bytes: c8 01.
    std::string longer = codec::WrapString(std::string(200, 'x'));
    // The length starts after 17 header bytes, one type byte and four id bytes, at offset 22. It
    // is written seven bits at a time, low part first: 200 = 1 * 128 + 72, so 72 with the high bit
    // set (c8), then 01.
    EXPECT_EQ(ToHex(longer.substr(22, 2)), "c801");
    EXPECT_EQ(codec::UnwrapString(longer), std::string(200, 'x'));
    EXPECT_EQ(codec::UnwrapString(FromHex("0001000000ffffffff010000000000000006010000000451554a440b")), "QUJD");
    // Another string before the root one is read past.
    EXPECT_EQ(codec::UnwrapString(FromHex("0002000000ffffffff01000000000000000601000000015806020000000151" "0b")), "Q");

    // Apart from the empty one, these rows start from the good stream for QUJD and spoil one
    // thing. In the last, the fifth length group is 10 hex: 16 shifted left by 28 is 2^32, one
    // more than 32 bits can hold.
    const char* damaged[] = {
        "",
        "0001000000ffffffff01000000000000000601000000045155",          // cut short inside the string
        "0001000000ffffffff010000000000000006010000000451554a44",      // no end record
        "0001000000ffffffff010000000000000006010000000451554a440b00",  // bytes after the end
        "0101000000ffffffff010000000000000006010000000451554a440b",    // not a header
        "0001000000ffffffff020000000000000006010000000451554a440b",    // version 2
        "0002000000ffffffff010000000000000006010000000451554a440b",    // root is not the string
        "0001000000ffffffff010000000000000009010000000451554a440b",    // a record that is not a string
        "0001000000ffffffff0100000000000000060100000080808080100b",    // length past five groups' range
    };
    for (const char* hex : damaged) EXPECT_THROW(codec::UnwrapString(FromHex(hex)), StructureFileError) << hex;
}

TEST(StructureCodec, base64_is_strict) {
    EXPECT_EQ(codec::Base64Encode("ABC"), "QUJD");
    EXPECT_EQ(codec::Base64Decode("QUI="), "AB");
    EXPECT_EQ(codec::Base64Decode(""), "");
    // Covers a short group, a space, padding before data, a trailing newline, too much padding,
    // the URL variant's - and _, and padding after a group that is already full. Each must raise
    // the same error type as other file damage.
    for (const char* bad : {"QUJ", "QU JD", "QU=D", "QUJD\n", "Q===", "QU-_", "QUJD===="})
        EXPECT_THROW(codec::Base64Decode(bad), StructureFileError) << bad;
}

TEST(StructureCodec, json_is_compact_in_order_and_floats_read_back_exactly) {
    EXPECT_EQ(codec::SaveToJson(Save{}), R"({"savedObjects":[]})");
    EXPECT_EQ(codec::SaveToJson(FloorSave()), kFloorJson);

    // Floats that a double on the way, or too few digits, would change.
    Save awkward{{Info{"A", {0.1f, 1e-7f, 16777216.0f}, {3.4028235e38f, 1.17549435e-38f, 1e-45f}},
                  Info{"quote\"and\\slash", {-0.0f, 123456.7f, 0.3f}, {359.99997f, -1.5f, 2.3f}}}};
    std::string json = codec::SaveToJson(awkward);
    ExpectSameList(codec::SaveFromJson(json), awkward);
    // ExpectSameList cannot see a lost minus sign, because -0.0f == 0.0f; the sign bit has to be
    // looked at directly.
    EXPECT_EQ(std::signbit(codec::SaveFromJson(json).savedObjects[1].pos[0]), true);
    // Members a Save lacks are passed over.
    ExpectSameList(codec::SaveFromJson(R"({"v":[1,{"a":[]}],"savedObjects":[{"x":{"y":1},"rot":[0,90,0],"pos":[1.5,0,-2],"name":"Floor"}]})"),
                   FloorSave());
}

TEST(StructureCodec, text_that_is_not_a_save_is_refused) {
    // An empty object is refused although an empty savedObjects list is a valid save: a text that
    // merely lacks the list must not pass for a raft with nothing built. 1e39 is good JSON, but
    // lies above the largest float, about 3.4e38.
    const char* notSaves[] = {
        "",
        "hello",
        "[1,2]",
        R"("savedObjects")",
        "{}",
        R"({"savedObjects":5})",
        R"({"savedObjects":[1]})",
        R"({"savedObjects":[{"name":"Floor","pos":[1,2,3]}]})",              // no rot
        R"({"savedObjects":[{"name":"Floor","pos":[1,2],"rot":[0,0,0]}]})",   // two numbers
        R"({"savedObjects":[{"name":"Floor","pos":[1,2,3,4],"rot":[0,0,0]}]})",
        R"({"savedObjects":[{"name":7,"pos":[1,2,3],"rot":[0,0,0]}]})",
        R"({"savedObjects":[{"name":"Floor","pos":[1,"2",3],"rot":[0,0,0]}]})",
        R"({"savedObjects":[{"name":"Floor","pos":[1e39,2,3],"rot":[0,0,0]}]})",  // no such float
        R"({"savedObjects":[]}{})",
        R"({"savedObjects":[],"savedObjects":[]})",
    };
    for (const char* text : notSaves) EXPECT_THROW(codec::SaveFromJson(text), StructureFileError) << text;
}

// Numbers written as text must not follow the user's locale. glibc has no comma locale here unless one is
// made, so the test makes one when it must.
class CommaLocale {
public:
    // Tries the locales already installed, then compiles one into the temporary folder and points
    // LOCPATH there so setlocale can find it. When neither works active_ stays false, and the test
    // is skipped rather than passed without having tried a comma.
    CommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8"})
            if (std::setlocale(LC_ALL, name)) {
                Ready();
                return;
            }
        std::string cmd = "localedef -i de_DE -f UTF-8 '" + (dir_ / "de_DE.UTF-8") + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return;
        const char* old = std::getenv("LOCPATH");
        // Copied at once, since the setenv below may invalidate the pointer getenv returned.
        if (old) oldLocPath_ = old;
        hadLocPath_ = old != nullptr;
        setenv("LOCPATH", dir_.path().c_str(), 1);
        if (std::setlocale(LC_ALL, "de_DE.UTF-8")) Ready();
    }
    ~CommaLocale() {
        // Both locales belong to the whole process, so a comma left behind would reach every test
        // that runs later.
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
        if (hadLocPath_) setenv("LOCPATH", oldLocPath_.c_str(), 1);
        else unsetenv("LOCPATH");
    }
    bool active() const { return active_; }

private:
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    void Ready() {
        // C and C++ keep separate global locales: setlocale steers snprintf and strtod, this one
        // steers streams. Both must use the comma, or code of one kind would go untested. The
        // locale owns the facet and deletes it.
        std::locale::global(std::locale(std::locale::classic(), new Comma));
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 1.5);
        // Measured after the C++ locale is set, because changing that one can also change the C
        // locale. Only a real "1,5" counts as ready.
        active_ = std::string(buf) == "1,5";
    }
    TempDir dir_{"tb-locale"};
    bool active_ = false;
    bool hadLocPath_ = false;
    std::string oldLocPath_;
};

TEST(StructureCodec, numbers_keep_the_point_under_a_comma_locale) {
    CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no comma locale could be set up (localedef missing)";
    // With a comma written for the point, the position would become [1,5,0,-2]: still valid JSON,
    // but with four numbers.
    EXPECT_EQ(codec::SaveToJson(FloorSave()), kFloorJson);
    ExpectSameList(codec::SaveFromJson(kFloorJson), FloorSave());
    EXPECT_EQ(PositionText({4, 1.5f, -2}), "(4.0, 1.5, -2.0)");
    EXPECT_EQ(ParsePositionText("(4.0, 1.5, -2.0)"), std::optional(Vec3(4, 1.5f, -2)));
}

TEST(PositionTextParse, reads_point_and_comma_decimals_and_refuses_the_rest) {
    struct Case {
        const char* text;
        std::optional<Vec3> want;
    };
    // The comma can separate numbers or mark decimals. "(4,0, 1,5, -2,0)" has six digit groups yet
    // means three numbers, while in "(4,1.5,-2)" the commas separate without any space. Both must
    // give the same position.
    const Case cases[] = {
        {"(4.0, 1.5, -2.0)", Vec3(4, 1.5f, -2)},
        {"(4,0, 1,5, -2,0)", Vec3(4, 1.5f, -2)},
        {"(4,1.5,-2)", Vec3(4, 1.5f, -2)},
        {" (0.1, 0.3, 2.3) ", Vec3(0.1f, 0.3f, 2.3f)},
        {"(Clone)", std::nullopt},
        {"(1, 2)", std::nullopt},
        {"(1, 2, 3, 4)", std::nullopt},
        {"1, 2, 3", std::nullopt},
        {"(1, 2, x)", std::nullopt},
        {"(nan, 0, 0)", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParsePositionText(c.text), c.want) << c.text;
    // The text keeps one decimal, so a round trip can lose precision. -7.25 is exact in binary and
    // lies halfway, and printf rounds such a tie to the even digit: -7.2, not -7.3.
    EXPECT_EQ(ParsePositionText(PositionText({-7.25f, 0, 12})), std::optional(Vec3(-7.2f, 0, 12)));
}

TEST(StructureSaveConfigLoad, shipped_config_loads_and_bad_fields_are_named_without_their_values) {
    ContentErrors errors;
    // Must come before the load, which looks for config.json in the assets folder.
    files::SetAssetsDir(TB_ASSETS_DIR);
    auto shipped = LoadStructureSaveConfig(errors);
    ASSERT_TRUE(shipped) << errors.Text();
    EXPECT_EQ(shipped->passPhrase.size(), 16u);
    EXPECT_EQ(shipped->keyLength, 128);
    EXPECT_EQ(shipped->path, "/services_version.txt");

    struct Case {
        const char* json;
        const char* field;
    };
    // Each row breaks one rule: a missing section, a missing member, a phrase of 15 bytes where 16
    // are needed, a salt of two bytes, a key length of 100, and text that ends too early.
    const Case cases[] = {
        {R"({})", "\"structures\""},
        {R"({"structures":{"passPhrase":"IvTestPhrase16b!","salt":"NaClTest#42"}})", "connectUrl"},
        {R"({"structures":{"connectUrl":"u","passPhrase":"IvTestPhrase16b","salt":"NaClTest#42"}})", "passPhrase"},
        {R"({"structures":{"connectUrl":"u","passPhrase":"IvTestPhrase16b!","salt":"Na"}})", "salt"},
        {R"({"structures":{"connectUrl":"u","passPhrase":"IvTestPhrase16b!","salt":"NaClTest#42","keyLength":100}})", "keyLength"},
        {"{", "not valid JSON"},
    };
    for (const Case& c : cases) {
        try {
            StructureSaveConfigFromJson(c.json);
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const std::runtime_error& e) {
            std::string what = e.what();
            EXPECT_TRUE(what.starts_with("config.json")) << what;
            EXPECT_NE(what.find(c.field), std::string::npos) << what;
            // The first entry lacks the phrase's final mark, so it finds both the 16-byte phrase
            // and the 15-byte one. The short salt is searched with its quotes, as the bare letters
            // could turn up inside an ordinary word.
            for (const char* secret : {"IvTestPhrase16b", "NaClTest", "\"Na\""}) EXPECT_EQ(what.find(secret), std::string::npos) << what;
        }
    }
}

// --- The managers on a scene --------------------------------------------------------------------------------

// Every structure rebuilt, in the order its copy came to life.
std::vector<std::string>& Built() {
    // Shared by all tests in the process; NewScene empties it, so what a test reads belongs to the
    // latest run.
    static std::vector<std::string> log;
    return log;
}

// Sits on the templates, so each copy made from one reports itself when it awakes. The order of
// the log is therefore the order of rebuilding.
class BuiltMark : public Component {
    TB_COMPONENT(BuiltMark)
protected:
    void Awake() override { Built().push_back(gameObject().name()); }
};

class StructureSaveTest : public ::testing::Test {
protected:
    // The data folder is set before NewScene, because the managers built there keep their file in
    // it.
    void SetUp() override {
        files::SetAssetsDir(TB_ASSETS_DIR);
        Localization::ResetForTests();
        ASSERT_TRUE(files::SetDataDir(dir.path().string()));
        NewScene();
    }
    void TearDown() override {
        scene->Quit();
        scene.reset();
        ResetGlobalState();
    }
    // A fresh scene over the same data folder, as when the game starts again.
    void NewScene(StructureSaveConfig config = TestConfig()) {
        if (scene) scene->Quit();
        scene.reset();
        ResetGlobalState();
        Built().clear();
        scene = std::make_unique<Scene>();
        // Floor and Wall are the only names that can be rebuilt in these tests; any other stands
        // for a piece whose template is gone.
        for (const char* name : {"Prefabs/Floor", "Prefabs/Wall"}) scene->CreateTemplate(name)->AddComponent<BuiltMark>();
        GameObject* controller = scene->CreateObject("GameController");
        controller->SetTag("GameController");
        BuildStructureSave(*scene, config);
        manager = SaveManager::OfScene(*scene);
        db = DatabaseManager::instance.get();
    }
    // The stored structures are read and rebuilt in the first frame, not in NewScene, which leaves
    // a test room to put a file in place between the two.
    void Start() { scene->Frame(1.0f / 30.0f); }
    std::string File() const { return dir / "services_version.txt"; }
    void WriteRaw(const std::string& bytes) { ASSERT_TRUE(files::WriteFileAtomic(File(), bytes)); }
    // Compares whole messages with the localized text for the key, so it follows the language in
    // use and counts repeats: 2 would mean the player was told twice.
    int Posts(const std::string& key) const {
        int n = 0;
        for (const std::string& m : MessageArray::message) n += m == Localization::GetText(key);
        return n;
    }
    // Sorted because a directory iterator gives its entries in no particular order.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Outlives every scene a test makes, which is how a save passes from one run to the next.
    // Being declared before scene, it is also destroyed after it.
    TempDir dir{"tb-structsave"};
    std::unique_ptr<Scene> scene;
    // Both pointers belong to the current scene. NewScene replaces them, so a copy taken before
    // that call must not be used after it.
    SaveManager* manager = nullptr;
    DatabaseManager* db = nullptr;
};

TEST_F(StructureSaveTest, first_database_manager_derives_the_password_and_a_second_does_not_replace_it) {
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->password, kPassword);
    // The fields are filled in through the callback, because the password is derived while the
    // component is being added: the third manager below has its password as soon as the call
    // returns.
    auto* second = scene->CreateObject("Other")->AddConfigured<DatabaseManager>([](DatabaseManager& d) {
        d.connectUrl = "https://elsewhere.test";
        d.passPhrase = kPhrase;
        d.salt = kSalt;
    });
    EXPECT_EQ(DatabaseManager::instance.get(), db);
    EXPECT_TRUE(second->password.empty());
    // Once the first is gone the next one created serves.
    scene->Destroy(&db->gameObject());
    // A frame lets the destruction take effect. From here on db points at a removed manager and
    // must not be used.
    Start();
    auto* third = scene->CreateObject("Third")->AddConfigured<DatabaseManager>([](DatabaseManager& d) {
        d.connectUrl = kConnect;
        d.passPhrase = kPhrase;
        d.salt = kSalt;
    });
    // The second manager is still in the scene but does not step in by itself; the place goes to
    // the next one created.
    EXPECT_EQ(DatabaseManager::instance.get(), third);
    EXPECT_EQ(third->password, kPassword);
}

TEST_F(StructureSaveTest, saves_read_back_exactly_and_match_the_file_another_tool_wrote) {
    EXPECT_EQ(db->FilePath(), File());
    ExpectSameList(db->LoadData(), Save{});  // no file yet: an empty list, no error

    ASSERT_TRUE(db->SaveData(Save{}));
    ExpectSameList(db->LoadData(), Save{});

    ASSERT_TRUE(db->SaveData(FloorSave()));
    // Compared as hex so that a mismatch can be read in the output. The size follows from the
    // layers: 108 Base64 characters and 24 bytes of container, 132 in all.
    EXPECT_EQ(ToHex(*files::ReadFile(File())), kFloorFileHex);
    ExpectSameList(db->LoadData(), FloorSave());

    Save two{{Info{"Wall", {3, 2.2f, 0.3f}, {0, 270, 0}}, Info{"Floor", {1.5f, 0, -2}, {0, 90, 0}}}};
    ASSERT_TRUE(db->SaveData(two));
    ExpectSameList(db->LoadData(), two);

    // With the file gone the list must be empty again, which shows that LoadData goes to the disk
    // and does not answer from the last save.
    fs::remove(File());
    ExpectSameList(db->LoadData(), Save{});
}

TEST_F(StructureSaveTest, start_rebuilds_every_entry_in_order_at_its_place) {
    // The JSON is written out by hand and not made by SaveToJson, so a mistake shared by writer
    // and reader cannot hide here.
    WriteRaw(codec::WrapString(db->Encrypt(
        std::string_view(R"({"savedObjects":[{"name":"Wall","pos":[3,2.2,0],"rot":[0,270,0]},)"
                         R"({"name":"Floor","pos":[1.5,0,-2],"rot":[0,90,0]}]})"),
        db->password)));
    Start();
    EXPECT_EQ(Built(), (std::vector<std::string>{"Wall(Clone)", "Floor(Clone)"}));
    GameObject* floor = scene->Find("Floor(Clone)");
    ASSERT_NE(floor, nullptr);
    EXPECT_NEAR(glm::distance(floor->transform().position(), Vec3(1.5f, 0, -2)), 0, 1e-6);
    // The stored angles pass through a quaternion, so the rotation is compared by the angle
    // between the two, with more slack than the position.
    EXPECT_NEAR(math::Angle(floor->transform().rotation(), math::Euler(0, 90, 0)), 0, 1e-3);
    EXPECT_EQ(manager->sv.savedObjects.size(), 2u);
    EXPECT_EQ(db->writeCount, 0);  // rebuilding changes nothing
}

TEST_F(StructureSaveTest, create_new_appends_and_saves_each_time) {
    Start();
    manager->CreateNew("Floor", {1.5f, 0, -2}, {0, 90, 0});
    manager->CreateNew("Wall", {2, 0.2f, -1}, {0, 180, 0});
    EXPECT_EQ(db->writeCount, 2);
    NewScene();
    Start();
    ExpectSameList(manager->sv, Save{{Info{"Floor", {1.5f, 0, -2}, {0, 90, 0}}, Info{"Wall", {2, 0.2f, -1}, {0, 180, 0}}}});
    EXPECT_EQ(Built(), (std::vector<std::string>{"Floor(Clone)", "Wall(Clone)"}));
    std::ostringstream dump;
    std::string error;
    ASSERT_TRUE(DumpStructures(*scene, dump, error));
    // Numbers come out in their short form, 0.2 and not the longer decimal value the float really
    // holds.
    EXPECT_EQ(dump.str(), "structures count 2\nstructure Floor pos 1.5 0 -2 rot 0 90 0\nstructure Wall pos 2 0.2 -1 rot 0 180 0\n");
}

TEST_F(StructureSaveTest, remove_element_forgets_every_match_with_one_write_each) {
    struct Case {
        const char* nameBlock;
        Vec3 pos;
        int removed;
    };
    // The name may carry "(Clone)" or a full position, with | or parentheses and with point or
    // comma decimals. A position in the name wins over the one passed in; otherwise the match is
    // exact, so being off by 0.001 removes nothing.
    const Case cases[] = {
        {"Floor", {1.5f, 0, -2}, 2},
        {"Floor(Clone)", {1.5f, 0, -2}, 2},
        {"Floor", {1.5f, 0, -2.001f}, 0},
        {"Floo", {1.5f, 0, -2}, 0},
        // A released structure names where it was recorded; where it has fallen to does not matter.
        {"Floor|1.5|0|-2", {9, -30, 4}, 2},
        {"Floor|1,5|0|-2", {9, -30, 4}, 2},
        {"Floor(1.5, 0.0, -2.0)", {9, -30, 4}, 2},
        {"Floor|1.5|0", {1.5f, 0, -2}, 2},  // no full position in the name: the one given counts
        {"Wall", {1.5f, 0, -2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nameBlock);
        // Two floors share a spot and differ in rotation, a wall stands on the same spot and a
        // third floor lies elsewhere. Removing Floor at the spot must take two and leave two,
        // which shows that rotation is ignored while name and position both count.
        manager->sv = Save{{Info{"Floor", {1.5f, 0, -2}, {0, 90, 0}}, Info{"Wall", {1.5f, 0, -2}, {0, 0, 0}},
                            Info{"Floor", {1.5f, 0, -2}, {0, 180, 0}}, Info{"Floor", {2.5f, 0, -2}, {0, 0, 0}}}};
        db->writeCount = 0;
        manager->RemoveElement(c.nameBlock, c.pos);
        EXPECT_EQ(db->writeCount, c.removed);
        EXPECT_EQ(manager->sv.savedObjects.size(), 4u - c.removed);
        // When nothing matches nothing is written, so the file still holds whatever an earlier
        // case left and cannot be compared.
        if (c.removed) ExpectSameList(db->LoadData(), manager->sv);
    }
}

TEST_F(StructureSaveTest, a_write_cut_short_leaves_the_old_file_and_is_reported) {
    Start();
    manager->CreateNew("Floor", {1.5f, 0, -2}, {0, 90, 0});
    std::string before = *files::ReadFile(File());

    // The size limit is set in a child process, because an ordinary process cannot raise a hard
    // limit again and the rest of the run would be stuck with it.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A disk that fills up after a few bytes.
        signal(SIGXFSZ, SIG_IGN);
        // 64 bytes is less than even a one-entry file needs, so the write is bound to fail. With
        // SIGXFSZ ignored it fails with an error code instead of killing the child.
        rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        for (int i = 0; i < 100; ++i) manager->sv.savedObjects.push_back(Info{"Wall", {float(i), 0, 0}, {0, 0, 0}});
        bool saved = manager->SaveNow();
        manager->RemoveElement("Wall", {1, 0, 0});  // a second failure: no second message
        // The child's checks cannot reach the parent's test result, so they travel as bits in the
        // exit status: 3 would mean the save claimed success and the message was not posted
        // exactly once.
        int code = (saved ? 1 : 0) | (Posts("SaveFailed") == 1 ? 0 : 2) | (DatabaseManager::AnySaveFailed() ? 0 : 4);
        // Leaves without running destructors or exit handlers, which would otherwise clean up the
        // temporary folder the parent still needs.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save claimed success, 2: SaveFailed not posted once, 4: not recorded";

    EXPECT_EQ(*files::ReadFile(File()), before);
    EXPECT_EQ(Files(), std::vector<std::string>{"services_version.txt"});  // no temporary left behind
    NewScene();
    Start();
    ExpectSameList(manager->sv, FloorSave());
}

TEST_F(StructureSaveTest, damaged_files_are_kept_aside_numbered_before_anything_is_written) {
    // Another connect string gives another password and so another key. The phrase and salt stay
    // the same, which makes the key the one thing wrong in that case.
    StructureSaveConfig otherUrl = TestConfig();
    otherUrl.connectUrl = "https://another.test/raft";
    DatabaseManager other;
    other.passPhrase = kPhrase;
    other.salt = kSalt;
    std::string otherPassword = DatabaseManager::DerivePassword(otherUrl.connectUrl, kPhrase, kSalt, 128);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each row gets one layer further than the one before: container, Base64, cipher, JSON, then
    // the shape of a save. The bytes are made before the loop, while db still belongs to the first
    // scene.
    const Case cases[] = {
        {"bad container", "not a stream at all"},
        {"bad Base64", codec::WrapString("!!!!")},
        {"wrong key", codec::WrapString(other.Encrypt(std::string_view(kFloorJson), otherPassword))},
        {"not JSON", codec::WrapString(db->Encrypt(std::string_view("hello"), db->password))},
        {"not a Save", codec::WrapString(db->Encrypt(std::string_view("[1,2,3]"), db->password))},
    };
    const char* kept[] = {"services_version.txt.bad", "services_version.txt.bad.1", "services_version.txt.bad.2",
                          "services_version.txt.bad.3", "services_version.txt.bad.4"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        NewScene();
        WriteRaw(cases[i].bytes);
        ::testing::internal::CaptureStderr();
        Start();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        for (const char* secret : {kPhrase, kSalt, kConnect, kPassword}) EXPECT_EQ(err.find(secret), std::string::npos);
        EXPECT_EQ(Posts("StructuresKept"), 1);
        EXPECT_TRUE(manager->sv.savedObjects.empty());
        // The damaged file was moved away, not copied, so the save that follows finds its place
        // free.
        EXPECT_FALSE(files::Exists(File()));
        manager->CreateNew("Floor", {1.5f, 0, -2}, {0, 90, 0});
        ExpectSameList(db->LoadData(), FloorSave());
        fs::remove(File());
    }
    // Each damaged file is kept whole under its own name; none replaced an earlier one.
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(files::ReadFile(dir / kept[i]), cases[i].bytes) << kept[i];
    // Posts looks up the same text on both sides and so cannot tell what it says; this makes sure
    // the player is really told about damage.
    EXPECT_NE(Localization::GetText("StructuresKept").find("damaged"), std::string::npos);
}

TEST_F(StructureSaveTest, a_file_that_cannot_be_read_is_never_written_over) {
    // A folder where the file should be reads as an I/O error, not as damage (root reads any plain file).
    fs::create_directory(File());
    // A file inside the folder shows afterwards that the contents were left alone, not just that a
    // folder of that name exists.
    fs::path inside = fs::path(File()) / "keep";
    files::WriteFileAtomic(inside.string(), "x");
    Start();
    EXPECT_EQ(Posts("SaveRefused"), 1);
    EXPECT_EQ(Posts("StructuresKept"), 0);
    manager->CreateNew("Floor", {1.5f, 0, -2}, {0, 90, 0});
    // Refusing at the start is not the end of it: a later change still tries to save, fails and
    // says so, while the folder stays as it was.
    EXPECT_EQ(Posts("SaveFailed"), 1);
    EXPECT_TRUE(files::IsDirectory(File()));
    EXPECT_EQ(files::ReadFile(inside.string()), std::optional<std::string>("x"));
    EXPECT_FALSE(files::Exists(File() + ".bad"));
}

TEST_F(StructureSaveTest, a_name_without_a_template_is_skipped_and_kept) {
    // Gazebo has no template and appears twice, yet one line on stderr is expected, not one per
    // entry. It stands between known pieces to show that the rebuild carries on past it.
    Save stored{{Info{"Floor", {0, 0, 1}, {0, 0, 0}}, Info{"Gazebo", {5, 0, 5}, {0, 0, 0}}, Info{"Wall", {1, 0.2f, 0}, {0, 90, 0}},
                 Info{"Gazebo", {6, 0, 6}, {0, 0, 0}}}};
    ASSERT_TRUE(db->SaveData(stored));
    ::testing::internal::CaptureStderr();
    Start();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Built(), (std::vector<std::string>{"Floor(Clone)", "Wall(Clone)"}));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("Gazebo"), std::string::npos);
    EXPECT_EQ(manager->InstantiateBuilds("Gazebo", {}, {}), nullptr);
    manager->CreateNew("Floor", {0, 0, -1}, {0, 0, 0});
    // The new entry goes to the end and both Gazebo entries keep their places, so a rewrite
    // neither drops nor reorders what could not be rebuilt.
    stored.savedObjects.push_back(Info{"Floor", {0, 0, -1}, {0, 0, 0}});
    ExpectSameList(db->LoadData(), stored);
}

}  // namespace
}  // namespace tb::testing

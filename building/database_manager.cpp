/*
 * Keeps the structure list in one encrypted text file. SaveData turns the list into JSON, encrypts
 * it, encodes it as Base64 and wraps it, and LoadData undoes those steps in reverse. Both use the
 * password that Awake derives from the scene settings, so the settings must be filled in before
 * Awake runs.
 */
#include "building/database_manager.h"

#include <system_error>

#include "core/application.h"
#include "core/text.h"
#include "platform/files.h"

namespace tb {
// A component that finds another already serving derives no password, so saves and loads should go
// through `instance`.
void DatabaseManager::Awake() {
    if (instance.get()) return;
    instance = this;
    password = DerivePassword(connectUrl, passPhrase, salt, keyLength);
}

// The same settings must give the same result in every run, or files written earlier could not be
// decrypted. The key length is turned from bits into bytes: 128 gives 16.
std::string DatabaseManager::DerivePassword(std::string_view connectUrl, std::string_view passPhrase,
                                            std::string_view salt, int keyLength) {
    std::string key = structure_codec::DeriveKey(passPhrase, salt, static_cast<size_t>(keyLength / 8));
    return structure_codec::Base64Encode(structure_codec::EncryptBytes(connectUrl, key, passPhrase));
}

bool DatabaseManager::AnySaveFailed() { return Application::saveFailed; }
void DatabaseManager::ReportSaveFailed() { Application::saveFailed = true; }

// Only the password is compared, so `salt` and `keyLength` must stay fixed after first use. The
// returned reference changes when another password is passed.
const std::string& DatabaseManager::KeyFor(std::string_view pw) {
    // Every save derives the same key; a thousand PBKDF2 rounds each time would be wasted.
    if (key_.empty() || keyPassword_ != pw) {
        key_ = structure_codec::DeriveKey(pw, salt, static_cast<size_t>(keyLength / 8));
        keyPassword_ = std::string(pw);
    }
    return key_;
}

std::string DatabaseManager::Encrypt(std::string_view value, std::string_view pw) {
    return structure_codec::Base64Encode(structure_codec::EncryptBytes(value, KeyFor(pw), passPhrase));
}

std::string DatabaseManager::Encrypt(const std::vector<std::uint8_t>& value, std::string_view pw) {
    return Encrypt(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()), pw);
}

std::string DatabaseManager::Decrypt(std::string_view value, std::string_view pw) {
    std::string text = structure_codec::DecryptBytes(structure_codec::Base64Decode(value), KeyFor(pw), passPhrase);
    // Bytes that are not UTF-8 read as replacement characters, as a text decoder would give them.
    if (!IsValidUtf8(text)) text = Utf32ToUtf8(Utf8ToUtf32(text));
    // Cuts the zero padding added before encryption: "abc" followed by NULs has its last other
    // byte at 2 and is resized to 3. Text of nothing but NULs becomes empty.
    size_t end = text.find_last_not_of('\0');
    text.resize(end == std::string::npos ? 0 : end + 1);
    return text;
}

std::string DatabaseManager::FilePath() const {
    const std::string& dir = files::DataDir();
    if (dir.empty()) return {};
    // Adds a slash only when `path` does not begin with one.
    return path.empty() || path.front() != '/' ? dir + "/" + path : dir + path;
}

bool DatabaseManager::SaveData(const Save& data, std::string* error) {
    std::string file = FilePath();
    if (file.empty()) {
        if (error) *error = "there is no data folder for the structure file";
        ReportSaveFailed();
        return false;
    }
    std::string stream = structure_codec::WrapString(Encrypt(structure_codec::SaveToJson(data), password));
    std::error_code ec;
    if (!files::WriteFileAtomic(file, stream, &ec)) {
        if (error) *error = "the structure file " + file + " could not be written: " + ec.message();
        ReportSaveFailed();
        return false;
    }
    ++writeCount;
    return true;
}

Save DatabaseManager::LoadData() {
    std::string file = FilePath();
    if (file.empty()) return Save{};
    std::error_code ec;
    auto bytes = files::ReadFile(file, &ec);
    if (!bytes) {
        // A missing file means nothing was saved yet. Other errors throw, so an unreadable file is
        // not taken for an empty list that the next save would write over it.
        if (ec == std::errc::no_such_file_or_directory) return Save{};
        throw StructureReadError("the structure file " + file + " could not be read: " + ec.message());
    }
    return structure_codec::SaveFromJson(Decrypt(structure_codec::UnwrapString(*bytes), password));
}

}  // namespace tb

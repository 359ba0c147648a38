#pragma once
// Reads and writes the whole structure list at once, in the layers of building/structure_codec.h. The first
// one created serves every caller and derives the file password from `connectUrl`.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "building/structure_codec.h"
#include "core/class_wide.h"
#include "core/component.h"
#include "core/ref.h"

namespace tb {

/// The file is there but could not be read (permissions, an I/O error): not damaged, so never moved aside.
class StructureReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DatabaseManager : public Component {
    TB_COMPONENT(DatabaseManager)
public:
    /// The component that serves all callers (null once it is gone).
    static inline ClassWide<Ref<DatabaseManager>> instance;

    // Scene settings; secrets, never logged.
    std::string connectUrl;
    int keyLength = 128;                          // bits: 128, 192 or 256
    std::string path = "/services_version.txt";   // appended to the data folder
    std::string passPhrase;                       // 16 bytes: the IV, and the password behind `password`
    std::string salt;
    /// The file password, derived when the first component is created.
    std::string password;
    /// Files written by this component (tests count the writes of one removal).
    int writeCount = 0;

    void Awake() override;

    /// Where the file lives: the data folder followed by `path`; "" when there is no usable data folder.
    std::string FilePath() const;
    /// Replaces the file atomically. False when it could not be written (the old file is untouched); `error`
    /// then says why, without any secret.
    bool SaveData(const Save& data, std::string* error = nullptr);
    /// The stored list; an empty one when there is no file. Throws StructureFileError when the file does not
    /// decode and StructureReadError when it cannot be read.
    Save LoadData();

    /// `value` zero-padded, AES-CBC with the key derived from `password`, as Base64.
    std::string Encrypt(std::string_view value, std::string_view password);
    std::string Encrypt(const std::vector<std::uint8_t>& value, std::string_view password);
    /// Base64 decode, AES-CBC decrypt, UTF-8 decode, trailing NULs cut. Throws StructureFileError.
    std::string Decrypt(std::string_view value, std::string_view password);

    /// The password derived from a connect text with the given pass phrase and salt.
    static std::string DerivePassword(std::string_view connectUrl, std::string_view passPhrase,
                                      std::string_view salt, int keyLength);

    /// True once any structure save failed in this process (a headless run that lost progress must say so).
    static bool AnySaveFailed();
    static void ReportSaveFailed();

private:
    const std::string& KeyFor(std::string_view password);
    std::string keyPassword_;
    std::string key_;
};

}  // namespace tb

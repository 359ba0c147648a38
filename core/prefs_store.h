#pragma once
// The protected settings store: typed values under string keys, hidden from casual editing and bound to the
// device. Each key is stored as md5hex(key) + suffix + device id; each value as Base64(DES-CBC(UTF-16LE(text))).
// Decoded values are cached, so reads cost no cipher work.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tb {

class PlainStore;

struct PrefsCipher {
    unsigned char key[8];
    unsigned char iv[8];
    std::string keySuffix;
    /// Reads "prefs": {"desKey", "desIv", "keySuffix"} from a config JSON text; throws with a clear message.
    static PrefsCipher FromConfigJson(std::string_view json);
};

class PrefsStore {
public:
    /// Opens the store over a plain store for this device. The plain store must outlive the session.
    static void Open(PlainStore* plain, PrefsCipher cipher, std::string deviceId);
    static void Close();
    static bool IsOpen();
    /// The device's plain store under this one (null when closed), for the few keys kept there unprotected.
    static PlainStore* Plain();

    /// True when the key holds a value that decodes. A damaged value counts as absent, so that a caller's
    /// "if there, read it, else start fresh" starts fresh instead of reading 0.
    static bool HasKey(std::string_view key);
    /// The stored value, or `def` when the key is absent, damaged or not of this type.
    static int GetInt(std::string_view key, int def = 0);
    /// As GetInt; a stored "nan" or "inf" reads as `def` too.
    static float GetFloat(std::string_view key, float def = 0.0f);
    static std::string GetString(std::string_view key, std::string_view def = {});
    static void SetInt(std::string_view key, int v);
    /// A NaN or an infinity is not stored: the key keeps its last good value (said once per key on stderr).
    static void SetFloat(std::string_view key, float v);
    static void SetString(std::string_view key, std::string_view v);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    /// Writes the plain store to the device. False when it could not, or when a value set since the last good
    /// save could not be stored; SaveError() then says why. The copy on the device is intact either way.
    static bool Save();
    /// Why the last Save() failed ("" after a good one).
    static std::string SaveError();

    // Encoding, exposed for tests and tools.
    static std::string StoredKey(std::string_view key);
    static std::string EncodeValue(std::string_view text);
    /// Decodes a stored value; false when it does not decode (damaged, another device's key).
    static bool DecodeValue(std::string_view stored, std::string& text);
    /// Text forms of numbers: point as decimal separator whatever the locale, shortest round trip.
    static std::string FloatText(float v);

    /// Names a key so that dumps can show it by name (keys used this run are known already).
    static void RememberKeyName(std::string_view key);
    /// Every stored entry decoded: (key name, or "#" + stored key when the name is unknown, value text).
    /// Entries that do not decode are listed with the value "<undecodable>".
    static std::vector<std::pair<std::string, std::string>> Dump();
    /// Drops the decode cache (benchmarks).
    static void ClearCache();

private:
    struct State;
    static std::unique_ptr<State>& state();
};

}  // namespace tb

/*
 * Keeps typed settings in encoded form on top of a plain string store, one session at a time. A
 * read goes through State::Lookup, which turns the name into its stored key, fetches the text and
 * decodes it into the cache. A write turns numbers into text, then SetString passes the encoded
 * form to the plain store and updates the cache; Save has the plain store write to the device.
 * Open must come before reads, writes and key or value encoding, since these use the session
 * without checking for it.
 */
#include "core/prefs_store.h"

#include <nettle/base64.h>
#include <nettle/cbc.h>
#include <nettle/des.h>
#include <nettle/md5.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unordered_set>

#include "core/plain_store.h"
#include "core/text.h"

namespace tb {

// Everything that belongs to one open session. The plain store is borrowed, not owned, and the DES
// key schedule is set once in Open and reused for every value.
struct PrefsStore::State {
    PlainStore* plain = nullptr;
    PrefsCipher cipher{};
    std::string deviceId;
    des_ctx des{};
    // key -> decoded text; an entry with no value means "known absent".
    // Looked up by string_view without building a key string.
    struct Hash {
        using is_transparent = void;
        // The standard guarantees that a string and a string_view of the same text hash alike,
        // which lookup by view relies on.
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    std::unordered_map<std::string, std::optional<std::string>, Hash, std::equal_to<>> cache;

    /// The decoded text of a key (nullopt when absent or undecodable), read through the cache.
    const std::optional<std::string>& Lookup(std::string_view key);
    // StoredKey fills this map and nameOf together, so a key found here can also be named by Dump.
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> storedKeyOf;  // key -> stored key
    std::unordered_map<std::string, std::string> nameOf;       // stored key -> key
    std::unordered_set<std::string> warnedNonFinite;           // keys already reported for a NaN or infinity
    std::string refused;                                        // the first key the plain store refused since the last good save
    std::string saveError;
};

// The one holder of the session, created on first use; a null pointer inside means the store is
// closed.
std::unique_ptr<PrefsStore::State>& PrefsStore::state() {
    static std::unique_ptr<State> s;
    return s;
}

namespace {

int HexNibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two digits make one byte, high digit first: "1f" gives 1 * 16 + 15 = 31. The length is checked
// first, so the indexing below stays inside the string.
void ParseHex8(const std::string& hex, unsigned char out[8], const char* what) {
    if (hex.size() != 16) throw std::runtime_error(std::string("config.json: prefs.") + what + " must be 16 hex digits");
    for (int i = 0; i < 8; ++i) {
        int hi = HexNibble(hex[static_cast<size_t>(2 * i)]), lo = HexNibble(hex[static_cast<size_t>(2 * i + 1)]);
        if (hi < 0 || lo < 0) throw std::runtime_error(std::string("config.json: prefs.") + what + " is not hex");
        out[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
}

std::string Md5Hex(std::string_view s) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, s.size(), reinterpret_cast<const uint8_t*>(s.data()));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (uint8_t b : digest) {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

// The output is sized up front because the raw encoder writes the padded text without a
// terminator; 8 bytes become 12 characters.
std::string Base64Encode(const std::string& bytes) {
    std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(reinterpret_cast<char*>(out.data()), bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    return out;
}

// The buffer starts at an upper bound and is cut to the length the decoder reports: 12 characters
// reserve 9 bytes, of which 8 may be used. The final call rejects text that ends in the middle of
// a group.
bool Base64Decode(std::string_view text, std::string& bytes) {
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    bytes.assign(BASE64_DECODE_LENGTH(text.size()), '\0');
    size_t len = bytes.size();
    if (!base64_decode_update(&ctx, &len, reinterpret_cast<uint8_t*>(bytes.data()), text.size(), text.data()))
        return false;
    if (!base64_decode_final(&ctx)) return false;
    bytes.resize(len);
    return true;
}

}  // namespace

// All three fields are checked before any is read, so a missing one is reported by name. A
// top-level value that is not an object ends in the missing "prefs" error.
PrefsCipher PrefsCipher::FromConfigJson(std::string_view text) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("config.json does not parse: ") + e.what());
    }
    if (!j.contains("prefs") || !j["prefs"].is_object()) throw std::runtime_error("config.json: missing \"prefs\"");
    auto& p = j["prefs"];
    for (const char* k : {"desKey", "desIv", "keySuffix"})
        if (!p.contains(k) || !p[k].is_string())
            throw std::runtime_error(std::string("config.json: prefs.") + k + " missing or not a string");
    PrefsCipher c{};
    ParseHex8(p["desKey"].get<std::string>(), c.key, "desKey");
    ParseHex8(p["desIv"].get<std::string>(), c.iv, "desIv");
    c.keySuffix = p["keySuffix"].get<std::string>();
    return c;
}

// The new state is completed before it replaces the old one, so reopening starts with empty caches
// and no remembered key names.
void PrefsStore::Open(PlainStore* plain, PrefsCipher cipher, std::string deviceId) {
    auto s = std::make_unique<State>();
    s->plain = plain;
    s->cipher = cipher;
    s->deviceId = std::move(deviceId);
    des_set_key(&s->des, s->cipher.key);  // parity bits are ignored; the weak-key answer does not matter here
    state() = std::move(s);
}

// Does not save: a caller that wants pending changes on the device calls Save first.
void PrefsStore::Close() { state().reset(); }
bool PrefsStore::IsOpen() { return state() != nullptr; }
PlainStore* PrefsStore::Plain() { return state() ? state()->plain : nullptr; }

// The result is remembered because the digest would otherwise be computed on every write. Suffix
// and device id are fixed for the session, so a remembered entry cannot go out of date before the
// next Open.
std::string PrefsStore::StoredKey(std::string_view key) {
    auto& s = *state();
    auto it = s.storedKeyOf.find(key);
    if (it != s.storedKeyOf.end()) return it->second;
    std::string stored = Md5Hex(key) + s.cipher.keySuffix + s.deviceId;
    s.storedKeyOf.emplace(std::string(key), stored);
    s.nameOf.emplace(stored, std::string(key));
    return stored;
}

std::string PrefsStore::EncodeValue(std::string_view text) {
    auto& s = *state();
    std::string plain = Utf8ToUtf16Le(text);
    // Padding is always added, 1 to 8 bytes, each holding the count. "42" is 4 bytes in UTF-16 and
    // gets four bytes of value 4; "1234" is already 8 bytes and gets a full extra block, so the
    // decoder can always find a count at the end.
    size_t pad = DES_BLOCK_SIZE - plain.size() % DES_BLOCK_SIZE;
    plain.append(pad, static_cast<char>(pad));
    std::string cipher(plain.size(), '\0');
    uint8_t iv[DES_BLOCK_SIZE];
    // CBC updates the vector it is given, so it works on a copy; otherwise the next value would
    // start from a changed vector.
    std::memcpy(iv, s.cipher.iv, sizeof iv);
    cbc_encrypt(&s.des, reinterpret_cast<nettle_cipher_func*>(des_encrypt), DES_BLOCK_SIZE, iv, plain.size(),
                reinterpret_cast<uint8_t*>(cipher.data()), reinterpret_cast<const uint8_t*>(plain.data()));
    return Base64Encode(cipher);
}

// Undoes EncodeValue in reverse order and returns false at the first step that does not fit. The
// empty check also guarantees that there is a last byte to read the padding count from.
bool PrefsStore::DecodeValue(std::string_view stored, std::string& text) {
    auto& s = *state();
    std::string cipher;
    if (!Base64Decode(stored, cipher) || cipher.empty() || cipher.size() % DES_BLOCK_SIZE != 0) return false;
    std::string plain(cipher.size(), '\0');
    uint8_t iv[DES_BLOCK_SIZE];
    std::memcpy(iv, s.cipher.iv, sizeof iv);
    cbc_decrypt(&s.des, reinterpret_cast<nettle_cipher_func*>(des_decrypt), DES_BLOCK_SIZE, iv, cipher.size(),
                reinterpret_cast<uint8_t*>(plain.data()), reinterpret_cast<const uint8_t*>(cipher.data()));
    // The last byte gives the count and every padding byte must repeat it: a 4 at the end requires
    // four bytes of 4.
    unsigned pad = static_cast<unsigned char>(plain.back());
    if (pad == 0 || pad > DES_BLOCK_SIZE || pad > plain.size()) return false;
    for (size_t i = plain.size() - pad; i < plain.size(); ++i)
        if (static_cast<unsigned char>(plain[i]) != pad) return false;
    plain.resize(plain.size() - pad);
    // UTF-16 units take two bytes, so an odd length cannot be text.
    if (plain.size() % 2 != 0) return false;
    return Utf16LeToUtf8(plain, text);
}

std::string PrefsStore::FloatText(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Called for its side effect: StoredKey records the name, and the returned key is not needed.
void PrefsStore::RememberKeyName(std::string_view key) {
    if (state()) StoredKey(key);
}

// Absent and undecodable keys are cached as empty too, so repeated reads of them do not go back to
// the plain store. The returned reference survives later insertions, but DeleteAll, ClearCache and
// Close end it. Changes made directly in the plain store stay unseen for a cached key.
const std::optional<std::string>& PrefsStore::State::Lookup(std::string_view key) {
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    std::optional<std::string> value;
    if (auto raw = plain->Get(PrefsStore::StoredKey(key))) {
        std::string text;
        if (PrefsStore::DecodeValue(*raw, text)) value = std::move(text);
    }
    return cache.emplace(std::string(key), std::move(value)).first->second;
}

bool PrefsStore::HasKey(std::string_view key) { return state()->Lookup(key).has_value(); }

std::string PrefsStore::GetString(std::string_view key, std::string_view def) {
    const auto& v = state()->Lookup(key);
    return v ? *v : std::string(def);
}

int PrefsStore::GetInt(std::string_view key, int def) {
    const auto& v = state()->Lookup(key);
    if (!v) return def;
    int out = 0;
    auto r = std::from_chars(v->data(), v->data() + v->size(), out);
    // The whole text must be a number that fits an int: "12" reads as 12, while "12.5", "12 " and
    // "99999999999" give the default.
    if (r.ec != std::errc() || r.ptr != v->data() + v->size()) return def;
    return out;
}

float PrefsStore::GetFloat(std::string_view key, float def) {
    const auto& v = state()->Lookup(key);
    if (!v) return def;
    float out = 0.0f;
    return ParseFloat(*v, out) ? out : def;
}

void PrefsStore::SetString(std::string_view key, std::string_view v) {
    auto& s = *state();
    // The session goes on with the value either way; Save() reports that it did not reach the device.
    if (!s.plain->Set(StoredKey(key), EncodeValue(v)) && s.refused.empty()) {
        // Only the first refusal is kept and printed; later ones stay silent until Save has
        // reported it and cleared the field.
        s.refused = std::string(key);
        std::fprintf(stderr, "tideborne: the settings store refused the key \"%s\" (not valid UTF-8)\n",
                     s.refused.c_str());
    }
    if (auto it = s.cache.find(key); it != s.cache.end())
        it->second = std::string(v);
    else
        s.cache.emplace(std::string(key), std::string(v));
}

void PrefsStore::SetInt(std::string_view key, int v) { SetString(key, std::to_string(v)); }
void PrefsStore::SetFloat(std::string_view key, float v) {
    if (!std::isfinite(v)) {
        // Stored, a NaN would come back at every start; the last good value is the better guess.
        if (state()->warnedNonFinite.emplace(key).second)
            std::fprintf(stderr, "tideborne: not storing %s for \"%s\"; it keeps its last value\n",
                         FloatText(v).c_str(), std::string(key).c_str());
        return;
    }
    SetString(key, FloatText(v));
}

void PrefsStore::DeleteKey(std::string_view key) {
    auto& s = *state();
    s.plain->Delete(StoredKey(key));
    // The key is marked as absent instead of being dropped from the cache, so the next read is
    // answered without asking the plain store.
    if (auto it = s.cache.find(key); it != s.cache.end())
        it->second = std::nullopt;
    else
        s.cache.emplace(std::string(key), std::nullopt);
}

// Empties the whole plain store, including keys kept there unprotected. The name maps stay,
// because they depend on the key text and the session, not on stored values.
void PrefsStore::DeleteAll() {
    auto& s = *state();
    s.plain->DeleteAll();
    s.cache.clear();
}

// Fails in two ways: the plain store could not write, or it wrote but had earlier refused a key. A
// failed write leaves the refusal pending, so a later successful write still reports it.
bool PrefsStore::Save() {
    if (!state() || !state()->plain) return false;
    auto& s = *state();
    if (!s.plain->Save()) {
        s.saveError = s.plain->SaveError();
        // Keeps SaveError from being empty after a failed write when the plain store gives no
        // reason.
        if (s.saveError.empty()) s.saveError = "the settings could not be written";
        return false;
    }
    if (!s.refused.empty()) {
        s.saveError = "the key \"" + s.refused + "\" could not be stored (not valid UTF-8)";
        // Cleared once reported, so the next Save can succeed if nothing new is refused.
        s.refused.clear();
        return false;
    }
    s.saveError.clear();
    return true;
}

std::string PrefsStore::SaveError() { return state() ? state()->saveError : std::string("the settings store is not open"); }

// Later reads decode from the plain store again, so a value it refused, which lived only in the
// cache, is gone.
void PrefsStore::ClearCache() {
    if (state()) state()->cache.clear();
}

// Reads the plain store and not the cache, so refused values do not appear. The order follows the
// stored keys, hence the digests, not the names.
std::vector<std::pair<std::string, std::string>> PrefsStore::Dump() {
    auto& s = *state();
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& [stored, raw] : s.plain->Entries()) {
        auto n = s.nameOf.find(stored);
        std::string text;
        bool ok = DecodeValue(raw, text);
        if (n != s.nameOf.end())
            out.emplace_back(n->second, ok ? text : "<undecodable>");
        else if (ok)
            out.emplace_back("#" + stored, text);
        else
            out.emplace_back(stored, raw);  // a plain key the game keeps directly ("gameOpenCounter")
    }
    return out;
}

}  // namespace tb

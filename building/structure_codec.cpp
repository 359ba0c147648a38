/*
 * Turns a Save into the bytes of the structure save file and back, one free function per layer,
 * all working on strings in memory. Writing runs SaveToJson, EncryptBytes, Base64Encode,
 * WrapString; reading runs UnwrapString, Base64Decode, DecryptBytes, SaveFromJson, with the same
 * key and initialisation vector as for writing. No state is kept between calls. Two small parsers
 * do the checking on the way in: Reader walks the binary container, and SaveReader follows the
 * JSON events as a state machine. Input they refuse ends in a StructureFileError.
 */
#include "building/structure_codec.h"

#include <nettle/aes.h>
#include <nettle/base64.h>
#include <nettle/cbc.h>
#include <nettle/pbkdf2.h>

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <nlohmann/json.hpp>

namespace tb::structure_codec {
namespace {

// Part of the file format: another count derives another key from the same password, and files
// already written would no longer decrypt.
constexpr unsigned kIterations = 1000;
// AES has this block size for all three key lengths; it is also the length of the initialisation
// vector and the unit of padding.
constexpr size_t kBlock = 16;

// Least significant byte first, whatever the host's byte order. Shifting the unsigned copy keeps
// negative values well defined: -1 goes out as four 0xff bytes.
void PutInt32(std::string& out, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}

// A cursor over borrowed bytes. Every read checks what is left before it moves, so a truncated
// file throws and never reads past the end. The input must outlive both the Reader and the views
// that Bytes returns.
class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}
    uint8_t Byte() {
        Need(1);
        return static_cast<uint8_t>(s_[at_++]);
    }
    int32_t Int32() {
        Need(4);
        uint32_t u = 0;
        // The cast to uint8_t comes before the widening; a signed char of 0x80 or more would
        // otherwise spread ones over the higher bytes.
        for (int i = 0; i < 4; ++i) u |= uint32_t(static_cast<uint8_t>(s_[at_ + i])) << (8 * i);
        at_ += 4;
        return static_cast<int32_t>(u);
    }
    std::string_view Bytes(size_t n) {
        Need(n);
        auto v = s_.substr(at_, n);
        at_ += n;
        return v;
    }
    bool AtEnd() const { return at_ == s_.size(); }

private:
    // at_ never passes the size, so the subtraction cannot wrap. Comparing at_ + n with the size
    // instead could overflow for a huge n.
    void Need(size_t n) const {
        if (s_.size() - at_ < n) throw StructureFileError("the structure file ends in the middle of a record");
    }
    std::string_view s_;
    size_t at_ = 0;
};

// The 7-bit length of a LengthPrefixedString: at most five groups, and the fifth carries only 3 bits.
size_t ReadLength(Reader& r) {
    uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        uint8_t b = r.Byte();
        // Four groups give 28 bits, so three more reach the 31 bits of a non-negative int32. The
        // mask refuses higher bits and a continuation bit that would ask for a sixth group.
        if (i == 4 && (b & 0xf8)) throw StructureFileError("a string length in the structure file is out of range");
        value |= uint32_t(b & 0x7f) << (7 * i);
        if (!(b & 0x80)) {
            if (value > 0x7fffffff) throw StructureFileError("a string length in the structure file is out of range");
            return value;
        }
    }
    throw StructureFileError("a string length in the structure file is out of range");
}

// Nettle has a separate context type and set of functions for each key length; this bundles one
// set so that Cbc is written once.
template <class Ctx>
struct Aes {
    void (*setEnc)(Ctx*, const uint8_t*);
    void (*setDec)(Ctx*, const uint8_t*);
    void (*enc)(const Ctx*, size_t, uint8_t*, const uint8_t*);
    void (*dec)(const Ctx*, size_t, uint8_t*, const uint8_t*);
};

// Checks nothing itself: the vector must hold 16 bytes, the key must fit Ctx, and the input must
// be whole blocks. Cipher sees to the first two, EncryptBytes and DecryptBytes to the third.
template <class Ctx>
std::string Cbc(const Aes<Ctx>& aes, bool encrypt, std::string_view in, std::string_view key, std::string_view iv) {
    Ctx ctx;
    uint8_t ivb[kBlock];
    // Nettle overwrites the vector with the last cipher block as it chains, so it gets a copy and
    // the caller's view stays untouched.
    std::memcpy(ivb, iv.data(), kBlock);
    std::string out(in.size(), '\0');
    auto* o = reinterpret_cast<uint8_t*>(out.data());
    auto* i = reinterpret_cast<const uint8_t*>(in.data());
    auto* k = reinterpret_cast<const uint8_t*>(key.data());
    if (encrypt) {
        aes.setEnc(&ctx, k);
        cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes.enc), kBlock, ivb, in.size(), o, i);
    } else {
        aes.setDec(&ctx, k);
        cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes.dec), kBlock, ivb, in.size(), o, i);
    }
    return out;
}

// The key's length alone picks the AES variant. Both sizes are checked before Cbc reads raw
// pointers from the views.
std::string Cipher(bool encrypt, std::string_view in, std::string_view key, std::string_view iv) {
    if (iv.size() != kBlock) throw StructureFileError("the initialisation vector must be 16 bytes");
    switch (key.size()) {
        case 16: return Cbc(Aes<aes128_ctx>{aes128_set_encrypt_key, aes128_set_decrypt_key, aes128_encrypt, aes128_decrypt}, encrypt, in, key, iv);
        case 24: return Cbc(Aes<aes192_ctx>{aes192_set_encrypt_key, aes192_set_decrypt_key, aes192_encrypt, aes192_decrypt}, encrypt, in, key, iv);
        case 32: return Cbc(Aes<aes256_ctx>{aes256_set_encrypt_key, aes256_set_decrypt_key, aes256_encrypt, aes256_decrypt}, encrypt, in, key, iv);
        default: throw StructureFileError("the key must be 16, 24 or 32 bytes");
    }
}

void AppendFloat(std::string& out, float v) {
    // Callers never record a non-finite position; should one slip through, the file must still read back.
    if (!std::isfinite(v)) v = 0;
    // The shortest form of a float needs far fewer than 32 characters (-1.1754944e-38 has 14), so
    // the conversion cannot run out of room and its error code is not looked at.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest round trip, never the locale's separator
    out.append(buf, r.ptr);
    // "-0" would be read as the integer 0 and lose its sign.
    if (v == 0 && std::signbit(v)) out.append(".0");
}

void AppendVec(std::string& out, const float (&v)[3]) {
    out.push_back('[');
    for (int i = 0; i < 3; ++i) {
        if (i) out.push_back(',');
        AppendFloat(out, v[i]);
    }
    out.push_back(']');
}

// Reads the list straight from parser events: numbers come with their text, so a float is read as a float
// (through a double it could round twice), and a thousand entries build no tree.
class SaveReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    // Filled while events arrive, so after a failed parse it may end in a half-read entry;
    // SaveFromJson takes it only on success.
    Save save;
    std::string problem;

    // In this and the other callbacks, true lets the parser go on and false stops it.
    bool null() override { return Scalar("null"); }
    bool boolean(bool) override { return Scalar("a boolean"); }
    // Whole floats are written without a point (2.0f as "2") and come back through the two integer
    // callbacks.
    bool number_integer(number_integer_t v) override { return Number(static_cast<float>(v)); }
    bool number_unsigned(number_unsigned_t v) override { return Number(static_cast<float>(v)); }
    bool number_float(number_float_t, const string_t& raw) override {
        // The parser hands over its token with the C locale's decimal separator in place of the point.
        std::string text = raw;
        for (char& c : text)
            if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '+' && c != 'e' && c != 'E') c = '.';
        float f = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), f);
        // A number must be used up to its last character and fit a float: 1e50 is a valid double
        // but is refused here.
        if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return Fail("the number " + text + " is not a float");
        return Number(f);
    }
    bool string(string_t& v) override {
        if (skip_) return SkipScalar();
        if (state_ == State::Name) {
            // If an entry repeats a member, the last one wins: the name is overwritten here, and
            // pos and rot start again at index 0.
            save.savedObjects.back().name = std::move(v);
            have_ |= kName;
            state_ = State::Entry;
            return true;
        }
        return Scalar("a string");
    }
    bool binary(binary_t&) override { return Scalar("binary data"); }
    bool start_object(std::size_t) override {
        if (skip_) return ++skip_, true;
        switch (state_) {
            case State::Start: state_ = State::Root; return true;
            case State::List:
                save.savedObjects.emplace_back();
                // Each entry must bring its own three members, so the bits of the one before are
                // cleared.
                have_ = 0;
                state_ = State::Entry;
                return true;
            default: return Fail("an object stands where it does not belong");
        }
    }
    bool key(string_t& k) override {
        if (skip_) return true;
        if (state_ == State::Root) {
            if (k == "savedObjects") {
                if (haveList_) return Fail("\"savedObjects\" appears twice");
                state_ = State::ListKey;
            } else {
                skip_ = 1;  // members a Save does not have are ignored, as a lenient reader would
            }
            return true;
        }
        if (state_ == State::Entry) {
            if (k == "name") state_ = State::Name;
            else if (k == "pos") state_ = State::PosKey;
            else if (k == "rot") state_ = State::RotKey;
            else skip_ = 1;
            return true;
        }
        return Fail("unexpected key");
    }
    bool end_object() override {
        if (skip_) return EndNested();
        if (state_ == State::Entry) {
            // The number in the message counts from zero.
            if (have_ != (kName | kPos | kRot)) return Fail("entry " + std::to_string(save.savedObjects.size() - 1) + " lacks its name, pos or rot");
            state_ = State::List;
            return true;
        }
        if (state_ == State::Root) {
            if (!haveList_) return Fail("there is no \"savedObjects\" list");
            state_ = State::Done;
            return true;
        }
        return Fail("an object ends where it does not belong");
    }
    bool start_array(std::size_t) override {
        if (skip_) return ++skip_, true;
        switch (state_) {
            case State::ListKey: state_ = State::List; haveList_ = true; return true;
            case State::PosKey: state_ = State::Pos; index_ = 0; return true;
            case State::RotKey: state_ = State::Rot; index_ = 0; return true;
            default: return Fail("a list stands where it does not belong");
        }
    }
    bool end_array() override {
        if (skip_) return EndNested();
        if (state_ == State::List) {
            state_ = State::Root;
            return true;
        }
        if (state_ == State::Pos || state_ == State::Rot) {
            // Catches lists that are too short; a fourth number has already been refused in
            // Number.
            if (index_ != 3) return Fail("a pos or rot does not hold three numbers");
            have_ |= state_ == State::Pos ? kPos : kRot;
            state_ = State::Entry;
            return true;
        }
        return Fail("a list ends where it does not belong");
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        return Fail(std::string("not JSON (") + e.what() + ")");
    }

private:
    // What has been read so far. ListKey, Name, PosKey and RotKey mean that a key was seen and its
    // value must come next; a value of the wrong kind then fails.
    enum class State { Start, Root, ListKey, List, Entry, Name, PosKey, RotKey, Pos, Rot, Done };
    static constexpr int kName = 1, kPos = 2, kRot = 4;

    // Keeps the first reason, which is the one SaveFromJson reports.
    bool Fail(std::string why) {
        if (problem.empty()) problem = std::move(why);
        return false;
    }
    bool Number(float f) {
        if (skip_) return SkipScalar();
        if ((state_ == State::Pos || state_ == State::Rot) && index_ < 3) {
            Info& e = save.savedObjects.back();
            (state_ == State::Pos ? e.pos : e.rot)[index_++] = f;
            return true;
        }
        return Scalar("a number");
    }
    bool Scalar(const char* what) {
        if (skip_) return SkipScalar();
        return Fail(std::string(what) + " stands where it does not belong");
    }
    // skip_ is 1 while the next value is an ignored member's, and one more for each object or list open in it.
    bool SkipScalar() {
        // At depth 1 the scalar is the whole ignored value, so skipping ends; deeper down it is
        // just an element and the depth stays.
        if (skip_ == 1) skip_ = 0;
        return true;
    }
    // For {"a":{"b":[1]}} the key a sets skip_ to 1, the object makes it 2 and the list 3. The
    // list's end brings it to 2, and the object's end to 1, which closes the ignored value and
    // becomes 0.
    bool EndNested() {
        if (--skip_ == 1) skip_ = 0;
        return true;
    }

    State state_ = State::Start;
    int have_ = 0;
    int index_ = 0;
    int skip_ = 0;
    bool haveList_ = false;
};

}  // namespace

std::string WrapString(std::string_view text) {
    std::string out;
    // 28 is the most the framing can add: 17 bytes of header, 5 for record type and id, up to 5
    // for the length, 1 for the end.
    out.reserve(text.size() + 28);
    out.push_back(0);  // SerializationHeaderRecord
    PutInt32(out, 1);  // root id
    PutInt32(out, -1); // header id
    PutInt32(out, 1);  // major version
    PutInt32(out, 0);  // minor version
    out.push_back(6);  // BinaryObjectString
    // Must equal the root id above, because UnwrapString picks the string by that match.
    PutInt32(out, 1);
    auto n = static_cast<uint32_t>(text.size());
    // Seven bits at a time, lowest first, with the top bit set while more follow: 300 becomes 0xac
    // 0x02. The test stands at the end so that an empty text still writes its one zero byte.
    do {
        uint8_t b = n & 0x7f;
        n >>= 7;
        if (n) b |= 0x80;
        out.push_back(static_cast<char>(b));
    } while (n);
    out.append(text);
    out.push_back(11);  // MessageEnd
    return out;
}

std::string UnwrapString(std::string_view stream) {
    Reader r(stream);
    if (r.Byte() != 0) throw StructureFileError("the structure file does not start with a stream header");
    int32_t root = r.Int32();
    r.Int32();  // header id
    int32_t major = r.Int32(), minor = r.Int32();
    if (major != 1 || minor != 0) throw StructureFileError("the structure file's stream version is not 1.0");
    std::optional<std::string> found;
    // Other strings may stand beside the root and are read past. The loop cannot run forever,
    // since each turn consumes bytes or throws.
    for (;;) {
        uint8_t type = r.Byte();
        if (type == 11) break;
        if (type != 6) throw StructureFileError("the structure file holds a record other than a string (type " + std::to_string(type) + ")");
        int32_t id = r.Int32();
        size_t n = ReadLength(r);
        std::string_view bytes = r.Bytes(n);
        if (id == root) found = std::string(bytes);
    }
    if (!r.AtEnd()) throw StructureFileError("the structure file goes on after its end record");
    if (!found) throw StructureFileError("the structure file's root object is not a string");
    return *found;
}

std::string Base64Encode(std::string_view bytes) {
    // The raw length includes the "=" padding but no terminating zero.
    std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(out.data(), bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    return out;
}

std::string Base64Decode(std::string_view text) {
    // Nettle's decoder skips white space and tolerates a missing "="; the file's Base64 has neither.
    if (text.size() % 4 != 0) throw StructureFileError("the structure file's text is not Base64 (length)");
    // Leaves at most two trailing "=" out of the alphabet check. "QQ==" is checked as "QQ", while
    // "Q===" keeps one "=" in the body and is refused.
    size_t body = text.size();
    while (body > 0 && text.size() - body < 2 && text[body - 1] == '=') --body;
    for (size_t i = 0; i < body; ++i) {
        char c = text[i];
        bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!alpha) throw StructureFileError("the structure file's text is not Base64");
    }
    std::string out(BASE64_DECODE_LENGTH(text.size()), '\0');
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    size_t len = out.size();
    if (!base64_decode_update(&ctx, &len, reinterpret_cast<uint8_t*>(out.data()), text.size(), text.data()) ||
        !base64_decode_final(&ctx))
        throw StructureFileError("the structure file's text is not Base64");
    // The buffer was sized for an upper bound; len now holds the bytes really decoded, one for
    // "QQ==".
    out.resize(len);
    return out;
}

// The length asked for must be 16, 24 or 32 if the result is to serve as a key for Cipher.
std::string DeriveKey(std::string_view password, std::string_view salt, size_t length) {
    std::string key(length, '\0');
    pbkdf2_hmac_sha1(password.size(), reinterpret_cast<const uint8_t*>(password.data()), kIterations, salt.size(),
                     reinterpret_cast<const uint8_t*>(salt.data()), length, reinterpret_cast<uint8_t*>(key.data()));
    return key;
}

std::string EncryptBytes(std::string_view plain, std::string_view key, std::string_view iv) {
    std::string padded(plain);
    // Rounds up to whole blocks: 17 bytes become 32, 16 stay 16, and 0 stay 0.
    padded.resize((plain.size() + kBlock - 1) / kBlock * kBlock, '\0');
    return Cipher(true, padded, key, iv);
}

// The zero padding stays on the result, as it cannot be told from zeros that belonged to the
// plaintext. Only sizes are checked, so a different key yields garbage, not an exception.
std::string DecryptBytes(std::string_view cipher, std::string_view key, std::string_view iv) {
    if (cipher.size() % kBlock != 0) throw StructureFileError("the structure file's cipher text is not whole blocks");
    return Cipher(false, cipher, key, iv);
}

std::string SaveToJson(const Save& save) {
    std::string out = "{\"savedObjects\":[";
    out.reserve(32 + save.savedObjects.size() * 64);
    bool first = true;
    for (const Info& e : save.savedObjects) {
        if (!first) out.push_back(',');
        first = false;
        out.append("{\"name\":");
        // Invalid UTF-8 in a name is replaced by U+FFFD; with the default handler dump would throw
        // and the whole save would be lost.
        out.append(nlohmann::json(e.name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        out.append(",\"pos\":");
        AppendVec(out, e.pos);
        out.append(",\"rot\":");
        AppendVec(out, e.rot);
        out.push_back('}');
    }
    out.append("]}");
    return out;
}

Save SaveFromJson(std::string_view json) {
    SaveReader reader;
    // Nlohmann's lexer takes a zero byte for the end of input, so padding left by DecryptBytes
    // after the closing brace does no harm.
    bool ok = nlohmann::json::sax_parse(json.begin(), json.end(), &reader);
    if (!ok) throw StructureFileError("the structure list is not a Save: " + reader.problem);
    return std::move(reader.save);
}

}  // namespace tb::structure_codec

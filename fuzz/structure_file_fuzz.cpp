// fuzz-libs: tb_gameplay
// The structure save file read from damaged bytes, layer by layer as the game reads it (object stream, Base64,
// AES-CBC with the key from assets/config.json, the JSON list). Each layer either decodes or throws
// StructureFileError; a decoded layer written back must read back the same. Any other exception, a crash or a
// round trip that changes the data is a fault.
//
// The first byte picks where the bytes enter: 0 the whole file, 1 the JSON list, 2 the object stream,
// 3 Base64, 4 the cipher text. Seeds for 0 are files the game wrote.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "building/database_manager.h"
#include "building/save_manager.h"
#include "building/structure_codec.h"
#include "core/text.h"
#include "platform/files.h"

namespace {

namespace codec = tb::structure_codec;

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "structure_file_fuzz: %s\n", what);
    std::abort();
}

struct Keys {
    std::string key, iv;
};

// The game's own settings, read from the data at start: the harness carries no secret of its own.
const Keys& GameKeys() {
    static const Keys keys = [] {
        auto text = tb::files::ReadFile(tb::files::AssetPath("config.json"));
        Check(text.has_value(), "cannot read config.json");
        tb::StructureSaveConfig c = tb::StructureSaveConfigFromJson(*text);
        std::string password = tb::DatabaseManager::DerivePassword(c.connectUrl, c.passPhrase, c.salt, c.keyLength);
        return Keys{codec::DeriveKey(password, c.salt, static_cast<size_t>(c.keyLength / 8)), c.passPhrase};
    }();
    return keys;
}

bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void CheckJsonRoundTrip(const tb::Save& save) {
    for (const tb::Info& e : save.savedObjects) Check(tb::IsValidUtf8(e.name), "a name read is not UTF-8");
    tb::Save again = codec::SaveFromJson(codec::SaveToJson(save));
    Check(again.savedObjects.size() == save.savedObjects.size(), "the written list reads back with another length");
    for (size_t i = 0; i < save.savedObjects.size(); ++i) {
        const tb::Info& a = save.savedObjects[i];
        const tb::Info& b = again.savedObjects[i];
        Check(a.name == b.name, "a name changed in the round trip");
        for (int k = 0; k < 3; ++k)
            Check(SameFloat(a.pos[k], b.pos[k]) && SameFloat(a.rot[k], b.rot[k]), "a number changed in the round trip");
    }
}

// The plain text as the game's reader leaves it: invalid UTF-8 replaced, trailing zero padding cut.
std::string Plain(const std::string& cipher) {
    const Keys& k = GameKeys();
    std::string text = codec::DecryptBytes(cipher, k.key, k.iv);
    if (!tb::IsValidUtf8(text)) text = tb::Utf32ToUtf8(tb::Utf8ToUtf32(text));
    size_t end = text.find_last_not_of('\0');
    text.resize(end == std::string::npos ? 0 : end + 1);
    return text;
}

void Layers(unsigned mode, std::string_view bytes) {
    switch (mode) {
        case 0: {
            std::string b64 = codec::UnwrapString(bytes);
            CheckJsonRoundTrip(codec::SaveFromJson(Plain(codec::Base64Decode(b64))));
            break;
        }
        case 1:
            CheckJsonRoundTrip(codec::SaveFromJson(bytes));
            break;
        case 2: {
            std::string s = codec::UnwrapString(bytes);
            Check(codec::UnwrapString(codec::WrapString(s)) == s, "the object stream does not round-trip");
            break;
        }
        case 3: {
            std::string raw = codec::Base64Decode(bytes);
            Check(codec::Base64Decode(codec::Base64Encode(raw)) == raw, "Base64 does not round-trip");
            break;
        }
        default: {
            std::string cipher(bytes);
            cipher.resize(cipher.size() / 16 * 16);
            const Keys& k = GameKeys();
            std::string plain = codec::DecryptBytes(cipher, k.key, k.iv);
            Check(codec::EncryptBytes(plain, k.key, k.iv) == cipher, "the cipher does not round-trip whole blocks");
            Plain(cipher);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        Layers(data[0] % 5u, bytes);
    } catch (const tb::StructureFileError&) {
        // the documented refusal
    }
    return 0;
}

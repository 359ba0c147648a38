#pragma once
// The layers of the structure save file, outside in: a one-string object stream, Base64, AES-128-CBC with zero
// padding (key from PBKDF2-HMAC-SHA1), and the compact JSON of the structure list. No file access here.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

/// One placed structure.
struct Info {
    std::string name;           // element name, without "(Clone)"
    float pos[3] = {0, 0, 0};   // world position, metres
    float rot[3] = {0, 0, 0};   // Euler angles, degrees
};

/// The whole content of the structure save file, in order of placement.
struct Save {
    std::vector<Info> savedObjects;
};

/// Thrown for any layer that does not decode (container, Base64, key, JSON, shape of a Save).
class StructureFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace structure_codec {

/// The object stream holding one string (record types 0, 6, 11).
std::string WrapString(std::string_view text);
/// The root string of an object stream; throws StructureFileError when it is not one.
std::string UnwrapString(std::string_view stream);

std::string Base64Encode(std::string_view bytes);
/// Standard alphabet with "=" padding; throws StructureFileError on anything else.
std::string Base64Decode(std::string_view text);

/// PBKDF2-HMAC-SHA1, 1000 iterations, `length` bytes.
std::string DeriveKey(std::string_view password, std::string_view salt, size_t length);
/// AES-CBC; the plaintext is zero-padded to whole blocks (none added when it already fills them).
std::string EncryptBytes(std::string_view plain, std::string_view key, std::string_view iv);
/// AES-CBC without padding removal; throws StructureFileError when the length is not whole blocks.
std::string DecryptBytes(std::string_view cipher, std::string_view key, std::string_view iv);

/// {"savedObjects":[{"name":N,"pos":[x,y,z],"rot":[x,y,z]},...]}, floats in shortest round-trip form.
std::string SaveToJson(const Save& save);
/// Throws StructureFileError when the text is not JSON or not a Save.
Save SaveFromJson(std::string_view json);

}  // namespace structure_codec
}  // namespace tb

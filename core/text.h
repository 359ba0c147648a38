#pragma once
// Small text helpers: UTF-8/UTF-16 conversion and locale-independent number text.

#include <string>
#include <string_view>
#include <vector>

namespace tb {

/// UTF-8 to UTF-16 little-endian bytes; invalid sequences become U+FFFD.
std::string Utf8ToUtf16Le(std::string_view utf8);
/// UTF-16 little-endian bytes to UTF-8; false on an odd length or an unpaired surrogate.
bool Utf16LeToUtf8(std::string_view utf16, std::string& utf8);
/// Decodes UTF-8 into code points (invalid bytes become U+FFFD).
std::u32string Utf8ToUtf32(std::string_view utf8);
std::string Utf32ToUtf8(std::u32string_view s);

std::string ToLower(std::string_view s);
std::string_view Trim(std::string_view s);
std::vector<std::string_view> SplitWhitespace(std::string_view s);
bool StartsWith(std::string_view s, std::string_view prefix);

/// True when `s` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsValidUtf8(std::string_view s);

/// Parses a whole string as a finite number (point as decimal separator); false when anything is left over,
/// when it is out of range, and for "nan" and "inf", which no setting or command may hold.
bool ParseFloat(std::string_view s, float& out);
bool ParseInt(std::string_view s, int& out);
/// "%.Nf" with a point whatever the locale.
std::string FormatFixed(double v, int decimals);

}  // namespace tb

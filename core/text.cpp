/*
 * Converts text between UTF-8, UTF-16 and code points, splits and trims it, and turns numbers into
 * text and back. Both UTF-16 conversions pass through UTF-32, so surrogate arithmetic stays in
 * those two functions. Utf8ToUtf32 is lenient and puts U+FFFD in place of what it cannot read,
 * while IsValidUtf8, Utf16LeToUtf8 and the number parsers refuse the whole input. No state is
 * shared between the functions.
 */
#include "core/text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tb {

std::u32string Utf8ToUtf32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int len;
        // The high bits of the first byte give the length, and each later byte adds six bits. E2
        // 82 AC starts with 2, becomes 0x82, then 0x20AC.
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c >> 5) == 6) { cp = c & 0x1f; len = 2; }
        else if ((c >> 4) == 14) { cp = c & 0x0f; len = 3; }
        else if ((c >> 3) == 30) { cp = c & 0x07; len = 4; }
        else { out.push_back(0xFFFD); ++i; continue; }
        // A sequence cut off by the end of the text becomes a single U+FFFD, whatever bytes of it
        // remain.
        if (i + static_cast<size_t>(len) > s.size()) { out.push_back(0xFFFD); break; }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc >> 6) != 2) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Step over one byte only, so a good character behind a broken lead byte survives: C3 41
        // gives U+FFFD and then "A".
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { out.push_back(0xFFFD); ++i; continue; }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

// Code points are not checked here, so callers must pass valid ones.
std::string Utf32ToUtf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : s) {
        if (cp < 0x80) out.push_back(static_cast<char>(cp));
        else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        }
    }
    return out;
}

std::string Utf8ToUtf16Le(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    auto put = [&](uint16_t u) {
        out.push_back(static_cast<char>(u & 0xff));
        out.push_back(static_cast<char>(u >> 8));
    };
    for (char32_t cp : Utf8ToUtf32(utf8)) {
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here. Its upper ten bits, 0x3D, give D83D and its lower ten,
            // 0x200, give DE00.
            cp -= 0x10000;
            put(static_cast<uint16_t>(0xD800 + (cp >> 10)));
            put(static_cast<uint16_t>(0xDC00 + (cp & 0x3ff)));
        } else {
            put(static_cast<uint16_t>(cp));
        }
    }
    return out;
}

// Decodes everything before assigning, so `utf8` keeps its old value when the result is false.
bool Utf16LeToUtf8(std::string_view b, std::string& utf8) {
    if (b.size() % 2) return false;
    std::u32string cps;
    for (size_t i = 0; i < b.size(); i += 2) {
        char32_t u = static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 >= b.size()) return false;
            char32_t lo = static_cast<unsigned char>(b[i + 2]) | (static_cast<unsigned char>(b[i + 3]) << 8);
            if (lo < 0xDC00 || lo > 0xDFFF) return false;
            cps.push_back(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
            // Skips the low surrogate; the loop's own step skips the high one.
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        } else {
            cps.push_back(u);
        }
    }
    utf8 = Utf32ToUtf8(cps);
    return true;
}

std::string ToLower(std::string_view s) {
    std::string out(s);
    // The cast is needed because std::tolower is undefined for negative values, which bytes of
    // 0x80 and up have where char is signed.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The result points into the caller's text, which must outlive it. Text of blanks alone gives an
// empty view.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The words are views into `s` and must not outlive its text.
std::vector<std::string_view> SplitWhitespace(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        size_t j = i;
        while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
        // After trailing blanks j equals i, so no empty word is added.
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// substr stops at the end of `s`, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        char32_t cp, min;
        // min is the smallest code point that needs this length. C0 80 decodes to 0, below 0x80,
        // and is refused as overlong.
        if ((c >> 5) == 6) { len = 2; cp = c & 0x1f; min = 0x80; }
        else if ((c >> 4) == 14) { len = 3; cp = c & 0x0f; min = 0x800; }
        else if ((c >> 3) == 30) { len = 4; cp = c & 0x07; min = 0x10000; }
        else return false;
        if (s.size() - i < len) return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) return false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

bool ParseFloat(std::string_view s, float& out) {
    if (s.empty()) return false;
    // from_chars does not accept a leading plus, so it is removed first.
    if (s.front() == '+') {
        s.remove_prefix(1);
        if (s.empty() || s.front() == '-') return false;  // "+" and "+-1" are no numbers
    }
    // Parsed into a local so that `out` changes only on success.
    float v = 0.0f;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars reads "nan" and "inf" as numbers; a stored or typed NaN would stick for good.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Read `out` only after true: "12x" returns false with 12 already written.
bool ParseInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    if (s.front() == '+') {
        s.remove_prefix(1);
        if (s.empty() || s.front() == '-') return false;  // "+" and "+-1" are no numbers
    }
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string FormatFixed(double v, int decimals) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, r.ptr);
    // "-0.0" reads oddly in keys; print zero plainly
    bool allZero = true;
    // Small negatives land here too: -0.04 with one decimal is "-0.0" and becomes "0.0". Any digit
    // from 1 to 9 keeps the sign.
    for (char c : s)
        if (c != '-' && c != '0' && c != '.') allZero = false;
    if (allZero && !s.empty() && s[0] == '-') s.erase(0, 1);
    return s;
}

}  // namespace tb

/*
 * Answers what language the device speaks and which identifier it goes by, and passes pause and
 * quit requests on to the application. The language comes from an override or the environment and
 * is looked up in a table of codes. The identifier comes from an override, the machine's own file,
 * a file kept by the game or a fresh random draw, in that order, and DeviceId remembers it after
 * the first call. An override for it therefore has to be set before anything asks for the
 * identifier.
 */
#include "platform/system.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>

#include "core/application.h"
#include "core/scene.h"
#include "core/text.h"
#include "platform/files.h"

namespace tb::sys {
namespace {

// Built on first use, so it is ready even when called while other globals are being set up. An
// empty string means no override.
std::string& LocaleOverrideRef() {
    static std::string s;
    return s;
}

std::string& DeviceIdOverrideRef() {
    static std::string s;
    return s;
}

// Changes ASCII letters only and does not depend on the C locale, as tolower would.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The result points into the argument's text, which must outlive it. Text of nothing but blanks
// gives an empty view.
std::string_view Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The older codes iw and in stand beside he and id. Chinese is absent because its variant depends
// on the script or region, which LanguageFromLocale checks first.
constexpr std::pair<const char*, SystemLanguage> kCodes[] = {
    {"af", SystemLanguage::Afrikaans},  {"ar", SystemLanguage::Arabic},     {"eu", SystemLanguage::Basque},
    {"be", SystemLanguage::Belarusian}, {"bg", SystemLanguage::Bulgarian},  {"ca", SystemLanguage::Catalan},
    {"cs", SystemLanguage::Czech},      {"da", SystemLanguage::Danish},     {"nl", SystemLanguage::Dutch},
    {"en", SystemLanguage::English},    {"et", SystemLanguage::Estonian},   {"fo", SystemLanguage::Faroese},
    {"fi", SystemLanguage::Finnish},    {"fr", SystemLanguage::French},     {"de", SystemLanguage::German},
    {"el", SystemLanguage::Greek},      {"he", SystemLanguage::Hebrew},     {"iw", SystemLanguage::Hebrew},
    {"hi", SystemLanguage::Hindi},      {"hu", SystemLanguage::Hungarian},  {"is", SystemLanguage::Icelandic},
    {"id", SystemLanguage::Indonesian}, {"in", SystemLanguage::Indonesian}, {"it", SystemLanguage::Italian},
    {"ja", SystemLanguage::Japanese},   {"ko", SystemLanguage::Korean},     {"lv", SystemLanguage::Latvian},
    {"lt", SystemLanguage::Lithuanian}, {"nb", SystemLanguage::Norwegian},  {"nn", SystemLanguage::Norwegian},
    {"no", SystemLanguage::Norwegian},  {"pl", SystemLanguage::Polish},     {"pt", SystemLanguage::Portuguese},
    {"ro", SystemLanguage::Romanian},   {"ru", SystemLanguage::Russian},    {"sh", SystemLanguage::SerboCroatian},
    {"sr", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian}, {"bs", SystemLanguage::SerboCroatian},
    {"sk", SystemLanguage::Slovak},     {"sl", SystemLanguage::Slovenian},  {"es", SystemLanguage::Spanish},
    {"sv", SystemLanguage::Swedish},    {"th", SystemLanguage::Thai},       {"tr", SystemLanguage::Turkish},
    {"uk", SystemLanguage::Ukrainian},  {"vi", SystemLanguage::Vietnamese},
};

// Indexed by the value of SystemLanguage, so the names must stay in the order of the enum.
constexpr const char* kNames[] = {
    "Unknown", "Afrikaans", "Arabic", "Basque", "Belarusian", "Bulgarian", "Catalan", "Chinese",
    "Chinese Simplified", "Chinese Traditional", "Czech", "Danish", "Dutch", "English", "Estonian", "Faroese",
    "Finnish", "French", "German", "Greek", "Hebrew", "Hindi", "Hungarian", "Icelandic", "Indonesian", "Italian",
    "Japanese", "Korean", "Latvian", "Lithuanian", "Norwegian", "Polish", "Portuguese", "Romanian", "Russian",
    "Serbo-Croatian", "Slovak", "Slovenian", "Spanish", "Swedish", "Thai", "Turkish", "Ukrainian", "Vietnamese",
};
// Catches a missing or surplus name, but not two names that have changed places.
static_assert(std::size(kNames) == static_cast<size_t>(SystemLanguage::Vietnamese) + 1);

}  // namespace

// Two examples: "pt_BR.UTF-8" is lowered and cut to "pt_br", then split into "pt" and "br", which
// gives Portuguese; "C" matches no code and gives Unknown.
SystemLanguage LanguageFromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]; "zh-Hant" style tags are read as well.
    std::string s = Lower(Trim(locale));
    if (size_t at = s.find_first_of(".@"); at != std::string::npos) s.resize(at);
    size_t sep = s.find_first_of("_-");
    std::string lang = s.substr(0, sep);
    std::string rest = sep == std::string::npos ? std::string() : s.substr(sep + 1);
    if (lang == "zh") {
        // The script is matched as a prefix because a region may follow: "zh-Hant-TW" leaves
        // "hant-tw". A region alone must match exactly.
        if (rest.starts_with("hant") || rest == "tw" || rest == "hk" || rest == "mo")
            return SystemLanguage::ChineseTraditional;
        if (rest.starts_with("hans") || rest == "cn" || rest == "sg") return SystemLanguage::ChineseSimplified;
        return SystemLanguage::Chinese;
    }
    for (const auto& [code, l] : kCodes)
        if (lang == code) return l;
    return SystemLanguage::Unknown;
}

// The first variable that is set and not empty wins, in the order POSIX gives them for messages.
std::string DeviceLocale() {
    if (!LocaleOverrideRef().empty()) return LocaleOverrideRef();
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return {};
}

SystemLanguage DeviceLanguage() { return LanguageFromLocale(DeviceLocale()); }

void SetLocaleOverride(std::string locale) { LocaleOverrideRef() = std::move(locale); }

std::string_view LanguageName(SystemLanguage lang) {
    auto i = static_cast<size_t>(lang);
    // A value outside the table, such as a cast from a bad number, reads as Unknown.
    return i < std::size(kNames) ? kNames[i] : "Unknown";
}

// The limit of 255 counts bytes, not characters. The cast to unsigned keeps the bytes of non-ASCII
// UTF-8, which may be negative as char, from being taken for control characters.
bool IsUsableDeviceId(std::string_view id) {
    if (id.empty() || id.size() > 255 || !IsValidUtf8(id)) return false;
    for (char c : id)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

// Tries the machine's file, then the kept one, then makes a new identifier, so it always returns a
// usable one.
std::string ResolveDeviceId(const std::string& machineIdFile, const std::string& keptFile) {
    if (auto text = files::ReadFile(machineIdFile)) {
        std::string_view t = Trim(*text);
        // Only the first line counts, so text after it does no harm. A missing or blank file is
        // passed over silently.
        std::string_view first = Trim(t.substr(0, t.find('\n')));
        if (IsUsableDeviceId(first)) return std::string(first);
        if (!first.empty())
            std::fprintf(stderr, "tideborne: %s holds no usable identifier; using the game's own\n",
                         machineIdFile.c_str());
    }
    std::error_code ec;
    bool keep = true;
    if (auto text = files::ReadFile(keptFile, &ec)) {
        std::string_view t = Trim(*text);
        if (IsUsableDeviceId(t)) return std::string(t);
        std::fprintf(stderr, "tideborne: %s is damaged; a new device identifier replaces it\n", keptFile.c_str());
    } else if (ec != std::errc::no_such_file_or_directory) {
        // Maybe only this session cannot read it: replacing it would cut the player off from every save.
        std::fprintf(stderr, "tideborne: %s cannot be read (%s); using a new device identifier for this session\n",
                     keptFile.c_str(), ec.message().c_str());
        keep = false;
    }
    std::random_device rd;
    // 32 digits of 4 random bits each make 128 bits. The range of rd() is a multiple of 16, so the
    // remainder favours no digit.
    std::string id(32, '0');
    for (char& c : id) c = "0123456789abcdef"[rd() % 16];
    if (keep && !keptFile.empty()) files::WriteFileAtomic(keptFile, id + "\n");
    return id;
}

// Settled on the first call and copied to Application::deviceId then; later calls return the same
// string.
const std::string& DeviceId() {
    static std::string id;
    if (id.empty()) {
        const std::string& given = DeviceIdOverrideRef();
        if (!given.empty() && !IsUsableDeviceId(given))
            std::fprintf(stderr, "tideborne: the device identifier given is not usable; using the device's own\n");
        // An empty override is not usable either, so it takes the second path, without the message
        // above.
        id = IsUsableDeviceId(given) ? given : ResolveDeviceId("/etc/machine-id", files::DataPath("device-id"));
        Application::deviceId = id;
    }
    return id;
}

void SetDeviceIdOverride(std::string id) { DeviceIdOverrideRef() = std::move(id); }

// Shares Application::isPaused with the window's focus handling, so the scene is told once per
// change whichever of them comes first.
void SetApplicationPaused(Scene& scene, bool paused) {
    if (Application::isPaused == paused) return;
    Application::isPaused = paused;
    scene.Pause(paused);
}

void Quit() { Application::Quit(); }

}  // namespace tb::sys

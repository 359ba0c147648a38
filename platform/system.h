#pragma once
// Facts about the device and the run: its language, its identifier, pausing, quitting and the back key.

#include <string>
#include <string_view>

#include "platform/input.h"

namespace tb {
class Scene;
}

namespace tb::sys {

/// The device's language, as the first-run language choice reads it.
enum class SystemLanguage {
    Unknown,
    Afrikaans, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, ChineseSimplified, ChineseTraditional,
    Czech, Danish, Dutch, English, Estonian, Faroese, Finnish, French, German, Greek, Hebrew, Hindi, Hungarian,
    Icelandic, Indonesian, Italian, Japanese, Korean, Latvian, Lithuanian, Norwegian, Polish, Portuguese,
    Romanian, Russian, SerboCroatian, Slovak, Slovenian, Spanish, Swedish, Thai, Turkish, Ukrainian, Vietnamese,
};

/// The language of a POSIX locale name ("ru_RU.UTF-8", "be_BY@latin", "zh_TW", "pt"); "C", "POSIX" and
/// unknown codes give Unknown. Chinese is Simplified for CN/SG/Hans, Traditional for TW/HK/MO/Hant.
SystemLanguage LanguageFromLocale(std::string_view locale);
/// The device's locale name: the first non-empty of LC_ALL, LC_MESSAGES and LANG (or the override); "" if none.
std::string DeviceLocale();
/// LanguageFromLocale(DeviceLocale()).
SystemLanguage DeviceLanguage();
/// Takes this locale name in place of the environment's (--language, tests); empty restores the environment.
void SetLocaleOverride(std::string locale);
/// The language's English name: "Russian", "Chinese Simplified", ... ("Unknown").
std::string_view LanguageName(SystemLanguage lang);

/// The device's identifier: the override if given, else /etc/machine-id, else an identifier generated once and
/// kept as "device-id" in the data folder. Resolved on first use and cached; also written to
/// Application::deviceId.
const std::string& DeviceId();
/// --device-id: used instead of the device's own (call before DeviceId()). One that IsUsableDeviceId() refuses
/// is ignored, with one line on stderr.
void SetDeviceIdOverride(std::string id);
/// An identifier the settings store can key its values by: 1 to 255 bytes of valid UTF-8 with no control
/// characters. Anything else would end up in the store file's keys and make every save fail.
bool IsUsableDeviceId(std::string_view id);
/// The rule of DeviceId() over explicit places: the first line of `machineIdFile` if usable, else the content of
/// `keptFile` if usable, else a new random 32-hex-digit identifier written to `keptFile` atomically. A kept file
/// that is damaged is replaced (one line on stderr); one that exists but cannot be read is left alone and the
/// new identifier lasts this session only.
std::string ResolveDeviceId(const std::string& machineIdFile, const std::string& keptFile);

/// The application was paused (minimised, focus lost, a script's pause) or resumed. Raises OnApplicationPause on
/// the scene's components and systems only when the state changes; keeps Application::isPaused.
void SetApplicationPaused(Scene& scene, bool paused);
/// Ends the run after this frame, the way the player's quit does (the frame loop raises OnApplicationQuit).
void Quit();
/// The device's back key went down this frame.
inline bool BackKeyDown() { return Input::BackKeyDown(); }

}  // namespace tb::sys

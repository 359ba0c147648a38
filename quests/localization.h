#pragma once
// Every text the player reads is looked up here by key, in the current language.
//
// The table lives for the whole run (across scene loads) and holds the current language only; it is read
// from the XML asset "Localization" and read again whenever the language code changes. A Localization
// component in each scene only writes the choice to the store.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/component.h"

namespace pugi {
class xml_document;
}

namespace tb {

class Localization : public Component {
    TB_COMPONENT(Localization)
public:
    /// The language codes in stored-index order.
    static const std::vector<std::string>& Codes();
    /// Index of a code, or -1.
    static int IndexOf(std::string_view code);

    /// The text of `key` in the current language; key + "[" + code + "] No text defined" when missing or empty.
    static std::string GetText(std::string_view key);
    static const std::string& GetLanguage() { return language_; }
    /// Writing a different code reloads the table at once; writing the same code does nothing.
    static void SetLanguageCode(std::string_view code);
    /// Sets the code as above, then tells every subscriber (whether or not the code changed).
    static void SetLanguage(std::string_view code);
    static const std::unordered_map<std::string, std::string>& GetContent();
    /// Stores the index of the current code under "Language" (0 for a code outside the table).
    static void SaveLanguage();

    /// Subscribers run synchronously inside SetLanguage, in subscription order. Returns a ticket for Unsubscribe.
    static int Subscribe(std::function<void()> fn);
    static void Unsubscribe(int ticket);

    /// Where the asset text comes from (the game's assets by default); tests give their own.
    static void SetSource(std::function<std::string()> loader);
    /// Back to the start state: empty table, "EN", no subscribers, the default source.
    static void ResetForTests();

    /// Reads the table from the asset text (exposed for tests and tools).
    static void CreateContent();
    /// What is wrong with an asset text that the table cannot be read from ("" = nothing): malformed XML, or
    /// elements nested deeper than any translation needs.
    static std::string CheckAsset(const std::string& text);

protected:
    void OnDestroy() override { SaveLanguage(); }
    void OnApplicationPause(bool paused) override {
        if (paused) SaveLanguage();
    }

private:
    static std::string Parse(const std::string& text, pugi::xml_document& doc);
    static inline std::unordered_map<std::string, std::string> content_;
    /// The table was read for the current language (it may be empty: a damaged asset is not read again).
    static inline bool loaded_ = false;
    static inline std::string language_ = "EN";
    static inline std::vector<std::pair<int, std::function<void()>>> subscribers_;
    static inline int nextTicket_ = 1;
    static inline std::function<std::string()> loader_;
};

/// The first-run language index for a system language given as a POSIX locale name ("be_BY.UTF-8", "zh_TW")
/// or a language name ("Belarusian"). Unknown languages give 0 ("EN").
int LanguageIndexForSystemLanguage(std::string_view systemLanguage);

}  // namespace tb

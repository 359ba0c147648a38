#include "quests/language_menu.h"

#include "core/prefs_store.h"
#include "quests/localization.h"

namespace tb {

void LanguageMenu::Awake() {
    const int count = static_cast<int>(Localization::Codes().size());
    if (PrefsStore::HasKey("Language"))
        languageIndex = PrefsStore::GetInt("Language");
    else
        languageIndex = LanguageIndexForSystemLanguage(systemLanguage);
    // A stored index from elsewhere that is out of range would show no flag and no language.
    if (languageIndex < 0 || languageIndex >= count) languageIndex = 0;
    // The flag follows the language whoever switches it.
    ticket_ = Localization::Subscribe([this] {
        int i = Localization::IndexOf(Localization::GetLanguage());
        if (i >= 0) languageIndex = i;
        ShowFlag();
    });
    Apply();
}

void LanguageMenu::OnDestroy() { Localization::Unsubscribe(ticket_); }

void LanguageMenu::ChangeLanguage() {
    languageIndex = (languageIndex + 1) % static_cast<int>(Localization::Codes().size());
    Apply();
}

void LanguageMenu::Apply() { Localization::SetLanguage(Localization::Codes()[static_cast<size_t>(languageIndex)]); }

void LanguageMenu::ShowFlag() {
    if (auto* b = langButton.get()) {
        if (auto* img = b->GetComponent<Image>();
            img && languageIndex < static_cast<int>(flags.size()))
            img->sprite = flags[static_cast<size_t>(languageIndex)];
    }
}

}  // namespace tb

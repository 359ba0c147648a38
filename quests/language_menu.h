#pragma once
// Picks the language at start (the stored choice, or the device's language on a first run) and cycles through
// the ten languages with the flag button.

#include <vector>

#include "core/component.h"
#include "core/ref.h"
#include "platform/ui.h"

namespace tb {

class LanguageMenu : public Component {
    TB_COMPONENT(LanguageMenu)
public:
    /// The button whose image shows the current flag.
    Ref<Button> langButton;
    /// One flag per language index.
    std::vector<Sprite> flags;
    int languageIndex = 0;
    /// The device's language as the system reports it (a locale name such as "be_BY.UTF-8"); read when created.
    std::string systemLanguage;

    /// Next language, from the last back to the first; bound to the flag button.
    void ChangeLanguage();

protected:
    void Awake() override;
    void OnDestroy() override;
    void RemapReferences(const CloneMap& m) override { m.Remap(langButton); }

private:
    void Apply();
    void ShowFlag();
    int ticket_ = 0;
};

}  // namespace tb

/*
 * Sets the label to its key's text when created and on each SetLanguage call, until OnDestroy
 * drops the subscription.
 */
#include "quests/localized_text.h"

#include "platform/ui.h"
#include "quests/localization.h"

namespace tb {

void LocalizedText::Awake() {
    ticket_ = Localization::Subscribe([this] { Refresh(); });
    Refresh();
}

void LocalizedText::OnDestroy() { Localization::Unsubscribe(ticket_); }

void LocalizedText::Refresh() {
    if (auto* t = GetComponent<Text>()) t->text = Localization::GetText(key);
}

}  // namespace tb

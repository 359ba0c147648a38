/*
 * Picks one hint a frame: no open window may cover the view, and the first button in `hints` that
 * is active in the hierarchy supplies the key.
 */
#include "items/tool_hint.h"

#include "core/scene.h"
#include "platform/ui.h"
#include "quests/localization.h"

namespace tb {

void ToolHint::Update() {
    std::string key;
    bool covered = false;
    if (GameObject* p = panels.get())
        for (auto* w : p->children()) covered |= w->activeSelf();
    if (!covered)
        for (const auto& [button, k] : hints)
            if (button && button->activeInHierarchy()) {
                key = k;
                break;
            }
    // Set even without a Text, so shownKey() stays current.
    shown_ = key;
    // Read every frame, so a change of language shows at once.
    if (Text* t = text.get()) t->text = key.empty() ? std::string() : Localization::GetText(key);
}

void ToolHint::RemapReferences(const CloneMap& map) {
    map.Remap(panels);
    map.Remap(text);
}

}  // namespace tb

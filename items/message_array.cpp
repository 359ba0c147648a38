/*
 * Feeds queued texts to the screen one at a time. Texts posted to the shared message list wait
 * until Update finds the timer past timeout; it takes the first non-blank one and hands it to
 * AddNewMessage, which clones the template block. Each block later destroys itself, so the
 * references kept here are checked before use.
 */
#include "items/message_array.h"

#include "core/time.h"
#include "items/message_block.h"
#include "platform/ui.h"

namespace tb {

void MessageArray::Awake() {
    message.clear();
    curTimeout = timeout;
    if (auto* t = messageBlock.get()) t->SetActive(false);
    tmp.assign(static_cast<size_t>(std::max(blockCount, 0)), Ref<GameObject>{});
}

void MessageArray::Update() {
    if (message.empty()) {
        curTimeout = timeout;
        return;
    }
    curTimeout += Time::deltaTime;
    if (!(curTimeout > timeout)) return;
    for (auto& m : message) {
        if (m.empty()) continue;
        std::string text = m;
        m.clear();
        AddNewMessage(text);
        curTimeout = 0.0f;
        return;
    }
    // Blank entries keep the list non-empty for one more timeout after the last text, so a text
    // posted meanwhile still waits its turn.
    ClearArray();
}

void MessageArray::AddNewMessage(const std::string& text) {
    GameObject* tpl = messageBlock.get();
    if (!tpl) return;
    GameObject* block = scene().Instantiate(*tpl);
    block->SetActive(true);
    block->SetParent(&gameObject(), true);
    auto* tplRect = tpl->GetComponent<RectTransform>();
    auto* rect = block->GetComponent<RectTransform>();
    if (rect && tplRect) rect->SetAnchoredPosition(tplRect->anchoredPosition());
    if (auto* mb = block->GetComponent<MessageBlock>()) {
        mb->message = text;
        mb->lifetime = lifetime;
    }
    if (blockCount <= 1) {
        if (auto* old = clone.get()) scene().Destroy(old);
        clone = block;
        return;
    }
    for (auto& r : tmp) {
        GameObject* o = r.get();
        if (!o) continue;
        if (auto* rt = o->GetComponent<RectTransform>()) {
            Vec2 p = rt->anchoredPosition();
            float h = rt->size().y;
            p.y = moveUp ? p.y - h + shift : p.y - h - shift;
            rt->SetAnchoredPosition(p);
        }
    }
    if (auto* oldest = tmp[0].get()) scene().Destroy(oldest);
    // With blockCount 3, {a, b, c} becomes {b, c, new}; a place not yet used is empty.
    for (size_t i = 0; i + 1 < tmp.size(); ++i) tmp[i] = tmp[i + 1];
    tmp.back() = block;
}

}  // namespace tb

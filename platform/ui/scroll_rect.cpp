#include "platform/ui_scroll.h"

#include <algorithm>

namespace tb {

float ScrollRect::maxOffset() const {
    auto* c = content.get();
    auto* own = GetComponent<RectTransform>();
    if (!c || !own) return 0.0f;
    return std::max(0.0f, c->size().y - own->size().y);
}

void ScrollRect::SetOffset(float units) {
    offset_ = std::clamp(units, 0.0f, maxOffset());
    if (auto* c = content.get()) {
        // The content hangs from the top edge.
        c->SetAnchors({0, 1}, {1, 1});
        c->SetPivot({0.5f, 1.0f});
        c->SetAnchoredPosition({0.0f, offset_});
    }
}

void ScrollRect::OnBeginDrag(PointerEvent&) {}

void ScrollRect::OnDrag(PointerEvent& e) {
    auto* canvas = gameObject().GetComponentInParent<Canvas>();
    float scale = canvas ? canvas->scaleFactor() : 1.0f;
    // Window y runs down: dragging the finger up (negative delta) scrolls further down the list.
    SetOffset(offset_ - e.delta.y / (scale > 0.0f ? scale : 1.0f));
}

}  // namespace tb

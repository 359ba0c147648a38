#pragma once
// A vertically scrolled list: the content (a child, usually with a RowLayout set to vertical and fitToContent)
// moves with a drag inside this object's rectangle, which should carry a Mask.

#include "core/component.h"
#include "core/ref.h"
#include "platform/ui.h"

namespace tb {

class ScrollRect : public Component, public UiBeginDragHandler, public UiDragHandler, public UiEndDragHandler {
    TB_COMPONENT(ScrollRect)
public:
    /// The moving child; its top is kept at or above this rectangle's top, its bottom at or below the bottom.
    Ref<RectTransform> content;

    /// How far the content is scrolled down from the top, in canvas units (0 = at the top).
    float offset() const { return offset_; }
    void SetOffset(float units);
    /// The most the content can scroll (0 when it fits).
    float maxOffset() const;

    void OnBeginDrag(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;
    void OnEndDrag(PointerEvent&) override {}

protected:
    void LateUpdate() override { SetOffset(offset_); }  // follow content that grew or shrank
    void RemapReferences(const CloneMap& m) override { m.Remap(content); }

private:
    float offset_ = 0.0f;
};

}  // namespace tb

#pragma once
// The bin: its lid opens while a dragged item hovers over it. The drop itself is handled by the item.

#include "core/component.h"
#include "core/ref.h"
#include "platform/animation.h"
#include "platform/ui.h"

namespace tb {

class Trash : public Component, public UiPointerEnterHandler, public UiPointerExitHandler {
    TB_COMPONENT(Trash)
public:
    /// The bin's animator, with the bool parameter "State".
    Ref<Animator> trashAnimator;

    void OnPointerEnter(PointerEvent& e) override;
    void OnPointerExit(PointerEvent& e) override;

protected:
    void RemapReferences(const CloneMap& m) override { m.Remap(trashAnimator); }
};

}  // namespace tb

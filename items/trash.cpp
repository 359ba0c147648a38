/*
 * Raises the animator's "State" on entry only during a drag, but clears it on exit regardless.
 */
#include "items/trash.h"

#include "items/drag_handler.h"

namespace tb {

void Trash::OnPointerEnter(PointerEvent&) {
    if (DragHandler::draggedItem && trashAnimator) trashAnimator->SetBool("State", true);
}

void Trash::OnPointerExit(PointerEvent&) {
    if (trashAnimator) trashAnimator->SetBool("State", false);
}

}  // namespace tb

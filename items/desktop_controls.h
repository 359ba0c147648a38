#pragma once
// Keyboard-and-mouse habits of a desktop game on top of the touch-first interface: the pointer is locked for
// mouse look while the view is played and free while a window is open or the interface is used.
//   Escape      frees the pointer (and closes the inventory window)
//   Tab or I    opens or closes the inventory window
//   left click  on the view (not on the interface) locks the pointer again
//   left button held in mouse look: the tool in hand acts as its on-screen button does (the hook charges and
//               throws on release, or reels in)

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class Inventory;
class UiSystem;

class DesktopControls : public Component {
    TB_COMPONENT(DesktopControls)
public:
    Ref<Inventory> inventory;

protected:
    void Start() override;
    void Update() override;

private:
    UiSystem* ui_ = nullptr;
    bool mouseHooking_ = false;  // the hook's flag is ours to clear
};

}  // namespace tb

#include "items/desktop_controls.h"

#include "core/application.h"
#include "core/scene.h"
#include "items/inventory.h"
#include "ocean/float.h"
#include "ocean/hook.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace tb {

void DesktopControls::Start() { ui_ = scene().GetSystem<UiSystem>(); }

void DesktopControls::Update() {
    Inventory* inv = inventory.get();
    GameObject* window = inv ? inv->inventoryPanel.get() : nullptr;
    bool open = window && window->activeSelf();
    if (Input::GetKeyDown(Key::Escape)) {
        if (open) inv->CloseInventory();
        Input::SetPointerLock(false);
        return;
    }
    if (inv && (Input::GetKeyDown(Key::Tab) || Input::GetKeyDown(Key::I))) {
        if (open)
            inv->CloseInventory();
        else
            inv->OpenInventory();
        Input::SetPointerLock(open);  // closing hands the view back to mouse look
        return;
    }
    // Any window over the view (inventory, game over, a video...) needs the pointer.
    bool anyWindow = open;
    if (GameObject* panels = scene().Find("Canvas/Panels"))
        for (auto* w : panels->children()) anyWindow |= w->activeSelf();
    if (anyWindow && Input::pointerLocked()) Input::SetPointerLock(false);
    bool overUi = ui_ && ui_->IsPointerOverUi();
    // While the view is played, the left button is the hook button of a player on a touch screen.
    GameObject* hookButton = inv ? inv->hookButton.get() : nullptr;
    bool hookInHand = hookButton && hookButton->activeInHierarchy();
    if (Input::pointerLocked() && !anyWindow && hookInHand && Input::GetKeyDown(Key::MouseLeft)) {
        Hook::hooking = true;
        mouseHooking_ = true;
    } else if (mouseHooking_ && (!Input::GetKey(Key::MouseLeft) || !hookInHand || anyWindow)) {
        Hook::hooking = false;
        Float::hookSpeed = 0;
        mouseHooking_ = false;
    }
    if (!anyWindow && !Application::isHeadless && Input::GetKeyUp(Key::MouseLeft) && !overUi)
        Input::SetPointerLock(true);
}

}  // namespace tb

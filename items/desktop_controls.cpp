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
    // Building mode: the left button places, R turns the next piece.
    GameObject* hammer = inv ? inv->hammerButton.get() : nullptr;
    if (hammer && hammer->activeInHierarchy() && Input::pointerLocked() && !anyWindow) {
        auto press = [this](const char* path) {
            if (GameObject* o = scene().Find(path))
                if (auto* b = o->GetComponent<Button>(); b && b->interactable) b->onClick.Invoke();
        };
        if (Input::GetKeyDown(Key::MouseLeft)) press("Canvas/ButtonsPanel/BuildButton");
        if (Input::GetKeyDown(Key::R)) press("Canvas/ButtonsPanel/RotateButton");
    }
    // Any other tool in hand: the left button is its action button.
    if (inv && Input::pointerLocked() && !anyWindow && !hookInHand && Input::GetKeyDown(Key::MouseLeft))
        for (const Ref<GameObject>* b : {&inv->axeButton, &inv->spearButton, &inv->crowbarButton, &inv->rifleButton,
                                         &inv->knifeButton, &inv->unlockerButton, &inv->binocularButton})
            if (GameObject* o = b->get(); o && o->activeInHierarchy()) {
                if (auto* button = o->GetComponent<Button>(); button && button->interactable) button->onClick.Invoke();
                break;
            }
    if (!anyWindow && !Application::isHeadless && Input::GetKeyUp(Key::MouseLeft) && !overUi)
        Input::SetPointerLock(true);
}

}  // namespace tb

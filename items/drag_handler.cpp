/*
 * Keeps an item's shown count in step with its stored counter and carries the item's picture along
 * with the pointer during a drag. Awake must come before Start, because it sets the counter key
 * and the inventory that UpdateInfo uses. A drag records the item, its slot and a floating copy in
 * fields shared by the whole game; OnDrag moves the copy, and OnEndDrag destroys it, tells the
 * listeners and clears the fields.
 */
#include "items/drag_handler.h"

#include "core/prefs_store.h"
#include "feedback/audios_manager.h"
#include "items/inventory.h"
#include "items/slot.h"

namespace tb {
namespace {
constexpr int kHammerId = 1;
}

void DragHandler::Awake() {
    _name = TemplateName(gameObject().name());
    if (GameObject* gc = scene().Find("GameController")) inventoryManager = gc->GetComponent<Inventory>();
    if (auto* inv = inventoryManager.get()) inv->Register(this);
}

void DragHandler::Start() { UpdateInfo(); }

void DragHandler::UpdateInfo() {
    int n = PrefsStore::GetInt(_name);
    if (n <= 0) {
        PrefsStore::DeleteKey(_name);
        if (auto* inv = inventoryManager.get()) inv->RemoveItem(itemID);
        return;
    }
    if (auto* t = itemCount.get()) t->text = std::to_string(n);
}

void DragHandler::MakeVisible(bool on) {
    if (auto* img = GetComponent<Image>()) img->SetEnabled(on);
}

void DragHandler::MakeRaycast(bool on) {
    if (auto* img = GetComponent<Image>()) img->raycastTarget = on;
}

void DragHandler::OnBeginDrag(PointerEvent& e) {
    if (itemID == kHammerId) return;
    sourceCell = gameObject().GetComponentInParent<Slot>();
    draggedItem = this;
    if (GameObject* first = gameObject().GetChild(0)) first->SetActive(false);

    // A floating copy of the picture, drawn on top of everything in the item's canvas.
    GameObject* ic = ui::CreateObject(scene(), "Icon", nullptr);
    auto* img = ic->AddComponent<Image>();
    if (auto* own = GetComponent<Image>()) {
        img->sprite = own->sprite;
        img->color = own->color;
        img->preserveAspect = own->preserveAspect;
    }
    // As a raycast target the copy would lie under the pointer itself and hide the slot or bin
    // below it from the drop.
    img->raycastTarget = false;
    auto& r = ui::Rect(*ic);
    if (auto* mine = GetComponent<RectTransform>()) r.SetSizeDelta(mine->size());
    if (auto* canvas = gameObject().GetComponentInParent<Canvas>()) {
        ic->SetParent(&canvas->gameObject(), true);
        ic->SetSiblingIndex(canvas->gameObject().childCount());
    }
    ic->transform().SetPosition(e.worldPosition);
    // Dividing by the parent's world scale keeps the copy at the item's own size: an item at scale
    // 2 under a canvas at 0.5 gets a local scale of 4.
    ic->transform().SetLocalScale(transform().lossyScale() /
                                  (ic->parent() ? ic->parent()->transform().lossyScale() : Vec3{1.0f}));
    icon = ic;
    OnItemDragStartEvent.Invoke(this);
}

void DragHandler::OnDrag(PointerEvent& e) {
    if (itemID == kHammerId) return;
    if (auto* ic = icon.get()) ic->transform().SetPosition(e.worldPosition);
}

void DragHandler::OnEndDrag(PointerEvent& e) {
    if (itemID == kHammerId) return;
    if (auto* ic = icon.get()) scene().Destroy(ic);
    MakeVisible(true);
    if (GameObject* first = gameObject().GetChild(0)) first->SetActive(true);
    // Runs before the shared fields are cleared, so that listeners can still read draggedItem and
    // sourceCell.
    OnItemDragEndEvent.Invoke(this);
    GameObject* under = e.objectUnderPointer();
    if (under && under->name() == "Trash") {
        PrefsStore::DeleteKey(_name);
        if (auto* inv = inventoryManager.get()) inv->RemoveItem(itemID);
        AudiosManager::Play("Trash");
    }
    draggedItem = nullptr;
    icon = nullptr;
    sourceCell = nullptr;
}

}  // namespace tb

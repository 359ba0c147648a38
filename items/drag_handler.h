#pragma once
// The component of every item object: shows the item's count, removes the item when its counter runs out, and
// lets the player drag it from slot to slot (or onto the bin).

#include <string>

#include "core/class_wide.h"
#include "core/component.h"
#include "core/ref.h"
#include "platform/ui.h"

namespace tb {

class Inventory;
class Slot;

class DragHandler : public Component, public UiBeginDragHandler, public UiDragHandler, public UiEndDragHandler {
    TB_COMPONENT(DragHandler)
public:
    int itemID = -1;
    /// The text element that shows the count.
    Ref<Text> itemCount;
    /// The counter key: the object's name up to the first "(".
    std::string _name;
    Ref<Inventory> inventoryManager;

    // One drag at a time for the whole game.
    static inline ClassWide<Ref<DragHandler>> draggedItem;
    static inline ClassWide<Ref<GameObject>> icon;
    static inline ClassWide<Ref<Slot>> sourceCell;
    static inline ClassWide<UiEvent<DragHandler*>> OnItemDragStartEvent;
    static inline ClassWide<UiEvent<DragHandler*>> OnItemDragEndEvent;

    /// Shows the counter, or deletes it and removes the item from the slots when it is 0 or less.
    void UpdateInfo();
    /// Shows or hides the item's image.
    void MakeVisible(bool on);
    /// Whether the item's image catches pointer events.
    void MakeRaycast(bool on);

    void OnBeginDrag(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;
    void OnEndDrag(PointerEvent& e) override;

protected:
    void Awake() override;
    void Start() override;
    void RemapReferences(const CloneMap& m) override { m.Remap(itemCount); }
};

}  // namespace tb

#pragma once
// A place that can hold one item object: a hotbar position, a grid cell or a station slot. Its item is its first
// child object.

#include <string_view>

#include "core/component.h"
#include "core/math.h"
#include "platform/ui.h"

namespace tb {

namespace ui {
class LayoutComponents;
}

/// Lets layouts build a "Slot" component, with its colours when empty and full as parameters.
void AddSlotLayoutComponent(ui::LayoutComponents& c);

class DragHandler;

class Slot : public Component, public UiDropHandler {
    TB_COMPONENT(Slot)
public:
    enum class CellType { Swap = 0, DropOnly = 1, DragOnly = 2, UnlimitedSource = 3 };

    CellType cellType = CellType::Swap;
    Color empty{1, 1, 1, 0.35f};
    Color full{1, 1, 1, 0.85f};

    /// The item object (first child that is not being destroyed), or null.
    GameObject* item() const;
    GameObject* GetItem() const { return item(); }
    /// The item's id; -1 when empty.
    int ID() const;
    bool IsEmpty() const { return item() == nullptr; }

    /// Takes out (destroys) what is there, then makes `itemObj` the slot's item.
    void PlaceItem(GameObject* itemObj);
    /// Destroys every item object under the slot.
    void RemoveItem();
    /// Exchanges the items of two slots; station slots allow only their own pairs.
    static void SwapItems(Slot* first, Slot* second);
    /// Colours the slot's own image as full or empty.
    void SetBackgroundState(bool isFull);

    /// For station slots ("WaterSlot", "cookSlot", "millSlot", "StoveSlot", "LogSlot"): whether `id` may stay
    /// here at the end of a drag. Other slots accept everything.
    bool Accepts(int id) const;
    bool IsStationSlot() const;
    /// Whether a station slot allows exchanging `a` and `b` (in either order).
    static bool ExchangeAllowed(std::string_view slotName, int a, int b);

    void OnDrop(PointerEvent& e) override;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnDragStart(DragHandler* d);
    void OnDragEnd(DragHandler* d);
    /// A drop from a slot that does not swap: an empty slot takes the item; an occupied one swaps with `source`.
    void Receive(GameObject* obj, Slot* source);
    static void MoveInto(GameObject* itemObj, Slot* slot);
    int startTicket_ = 0, endTicket_ = 0;
};

}  // namespace tb

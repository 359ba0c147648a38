/*
 * Moves item objects between slots by reparenting them; the child list that item() reads is the
 * only record of what a slot holds. A drag reaches slots in two ways: DragHandler's start and end
 * events go to each enabled slot, while OnDrop handles the drop itself and picks a swap, a
 * placement or nothing from the two cell types. Slots whose object name is in the station table
 * also restrict swaps, and try to send an item they do not accept back to the drag's source when
 * the drag ends.
 */
#include "items/slot.h"

#include <algorithm>
#include <optional>
#include <string>

#include "items/drag_handler.h"
#include "platform/ui/layout.h"

namespace tb {

void AddSlotLayoutComponent(ui::LayoutComponents& c) {
    // A slot's colours when empty and full.
    c.Add("Slot", [](ui::ComponentParams& p) -> ui::ComponentAdder {
        // Left unset when the layout omits them, so that the Slot keeps its own default colours.
        // The adder captures them by value and does not need `p` later.
        std::optional<Color> empty, full;
        if (p.Has("empty")) empty = p.ColorValue("empty", {});
        if (p.Has("full")) full = p.ColorValue("full", {});
        return [=](GameObject& o) {
            auto* s = o.AddComponent<Slot>();
            if (empty) s->empty = *empty;
            if (full) s->full = *full;
        };
    });
}
namespace {

// `accepts` is checked when a drag ends, `exchanges` when two occupied slots swap. They are
// separate: 26 is not accepted by "WaterSlot", yet it may leave it in exchange for 25.
struct StationRule {
    const char* name;
    std::vector<int> accepts;
    std::vector<std::pair<int, int>> exchanges;
};

const std::vector<StationRule>& StationRules() {
    static const std::vector<StationRule> rules = {
        {"WaterSlot", {25}, {{25, 26}}},
        {"cookSlot", {27, 8, 30, 72},
         {{8, 28}, {8, 29}, {8, 31}, {8, 73}, {27, 28}, {27, 29}, {27, 31}, {27, 73},
          {30, 28}, {30, 29}, {30, 31}, {30, 73}, {72, 28}, {72, 29}, {72, 31}, {72, 73}}},
        {"millSlot", {6}, {{6, 53}}},
        {"StoveSlot", {53}, {{53, 55}}},
        {"LogSlot", {4}, {{4, 3}}},
    };
    return rules;
}

// The object's name alone makes a slot a station, by exact match; a renamed object gets no rule
// and accepts everything.
const StationRule* RuleFor(std::string_view name) {
    for (const auto& r : StationRules())
        if (name == r.name) return &r;
    return nullptr;
}

int IdOf(GameObject* o) {
    if (!o) return -1;
    auto* d = o->GetComponent<DragHandler>();
    return d ? d->itemID : -1;
}

}  // namespace

GameObject* Slot::item() const {
    // Objects being destroyed this frame are already gone as far as the game is concerned.
    for (auto* c : gameObject().children())
        if (!c->destroyed()) return c;
    return nullptr;
}

int Slot::ID() const { return IdOf(item()); }

bool Slot::IsStationSlot() const { return RuleFor(gameObject().name()) != nullptr; }

bool Slot::Accepts(int id) const {
    const StationRule* r = RuleFor(gameObject().name());
    return !r || std::find(r->accepts.begin(), r->accepts.end(), id) != r->accepts.end();
}

// Each pair is stored one way round but matched both ways: {6, 53} lets either replace the other
// in "millSlot", while 6 for 6 is refused.
bool Slot::ExchangeAllowed(std::string_view slotName, int a, int b) {
    const StationRule* r = RuleFor(slotName);
    if (!r) return true;
    for (auto [x, y] : r->exchanges)
        if ((x == a && y == b) || (x == b && y == a)) return true;
    return false;
}

void Slot::SetBackgroundState(bool isFull) {
    if (auto* img = GetComponent<Image>()) img->color = isFull ? full : empty;
}

// Colours only the receiving slot; the one the item came from keeps its background until another
// call sets it.
void Slot::MoveInto(GameObject* itemObj, Slot* slot) {
    itemObj->SetParent(&slot->gameObject(), false);
    itemObj->transform().SetLocalPosition(Vec3{0.0f});
    itemObj->transform().SetLocalScale(Vec3{1.0f});
    if (auto* r = itemObj->GetComponent<RectTransform>()) r->SetAnchoredPosition(Vec2{0.0f});
    slot->SetBackgroundState(true);
}

void Slot::RemoveItem() {
    // Loops over a copy of the child list, so that changes to the original during Destroy cannot
    // upset the loop.
    for (auto* c : std::vector<GameObject*>(gameObject().children())) scene().Destroy(c);
    SetBackgroundState(false);
}

void Slot::PlaceItem(GameObject* itemObj) {
    RemoveItem();
    if (!itemObj) return;
    MoveInto(itemObj, this);
    if (auto* d = itemObj->GetComponent<DragHandler>()) d->MakeRaycast(true);
}

void Slot::SwapItems(Slot* first, Slot* second) {
    if (!first || !second) return;
    // Both items are looked up before either moves: once `a` sits under `second`, that slot has
    // two children and item() could give the wrong one.
    GameObject* a = first->item();
    GameObject* b = second->item();
    // With one side empty this is a plain move and no rule is asked. If both slots are stations,
    // both must allow the pair.
    if (a && b) {
        for (Slot* s : {first, second})
            if (s->IsStationSlot() && !ExchangeAllowed(s->gameObject().name(), IdOf(a), IdOf(b))) return;
    }
    if (a) MoveInto(a, second);
    if (b) MoveInto(b, first);
}

// A first child without a DragHandler counts as empty for the colour, though item() still returns
// it.
void Slot::Start() { SetBackgroundState(item() && item()->GetComponent<DragHandler>()); }

void Slot::OnEnable() {
    // The listeners capture `this`, so the tickets are kept for OnDisable to remove them.
    startTicket_ = DragHandler::OnItemDragStartEvent.AddListener([this](DragHandler* d) { OnDragStart(d); });
    endTicket_ = DragHandler::OnItemDragEndEvent.AddListener([this](DragHandler* d) { OnDragEnd(d); });
}

void Slot::OnDisable() {
    DragHandler::OnItemDragStartEvent.RemoveListener(startTicket_);
    DragHandler::OnItemDragEndEvent.RemoveListener(endTicket_);
}

void Slot::OnDragStart(DragHandler* dragged) {
    GameObject* it = item();
    if (!it) return;
    auto* d = it->GetComponent<DragHandler>();
    if (d) d->MakeRaycast(false);
    if (d != dragged) return;
    if (cellType == CellType::UnlimitedSource) return;
    if (cellType == CellType::DropOnly) {
        // OnDrop ignores an inactive icon, so hiding it here is what stops an item from being
        // dragged out of a DropOnly slot.
        if (auto* ic = DragHandler::icon.get()) ic->SetActive(false);
        return;
    }
    d->MakeVisible(false);
    SetBackgroundState(false);
}

void Slot::OnDragEnd(DragHandler* dragged) {
    GameObject* it = item();
    if (!it) {
        SetBackgroundState(false);
        return;
    }
    auto* d = it->GetComponent<DragHandler>();
    if (d == dragged) SetBackgroundState(true);
    if (d) d->MakeRaycast(true);
    // Drops into an empty station slot are not checked earlier. If 4 lands in an empty
    // "WaterSlot", which accepts only 25, this moves it back to the now empty source cell.
    if (IsStationSlot() && !Accepts(IdOf(it))) SwapItems(DragHandler::sourceCell.get(), this);
}

void Slot::Receive(GameObject* obj, Slot* source) {
    GameObject* occupant = item();
    if (!occupant || occupant == obj) {
        PlaceItem(obj);
        return;
    }
    // Placing over an occupant would destroy its object while its counter stays: the stack would be held but
    // never shown again. It goes where the dropped item came from instead, or, when the source keeps its own
    // item (a copy was handed out), the drop is refused.
    if (source && source->cellType != CellType::UnlimitedSource && source->item() == obj) SwapItems(source, this);
}

void Slot::OnDrop(PointerEvent&) {
    GameObject* ic = DragHandler::icon.get();
    if (!ic || !ic->activeSelf()) return;
    Slot* s = DragHandler::sourceCell.get();
    DragHandler* x = DragHandler::draggedItem.get();
    if (!x || s == this) return;
    GameObject* obj = &x->gameObject();
    if (s && s->cellType == CellType::UnlimitedSource) {
        // The source keeps its item; a copy travels.
        std::string name = obj->name();
        // The slot gets a clone under the source's name, and from here on `obj` differs from the
        // dragged object, which is how the end of the method recognises a copy.
        obj = scene().Instantiate(*obj);
        obj->SetName(name);
    }
    switch (cellType) {
        case CellType::DropOnly: Receive(obj, s); break;
        case CellType::Swap:
            if (s && s->cellType == CellType::Swap)
                SwapItems(s, this);
            else
                Receive(obj, s);
            break;
        case CellType::DragOnly:
        case CellType::UnlimitedSource: break;
    }
    // A copy that found no place goes again.
    if (obj != &x->gameObject() && !obj->GetComponentInParent<Slot>()) scene().Destroy(obj);
}

}  // namespace tb

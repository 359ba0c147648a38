// Dragging items between slots with the same pointer dispatch the mouse and touch use.
#include "items/trash.h"
#include "platform/animation.h"
#include "tests/items/inventory_fixture.h"

namespace tb::testing {
namespace {

// Works on the hotbar that Build() fills for a new game: position 0 holds the hammer (id 1), then
// wood (3), log (4), leaves (5), metal (7) and rope (9) in positions 1 to 5. Grid slots start
// empty.
class DragTest : public InventoryScene {
protected:
    // Both objects must exist, since they are dereferenced: a drag from an empty slot would pass a
    // null item. A failed ASSERT leaves only this helper, not the test that called it. The frame
    // afterwards lets objects destroyed by the drop really go.
    void Drag(GameObject* from, GameObject* to) {
        std::string error;
        ASSERT_TRUE(ui->Drag(*from, *to, error)) << error;
        Frames(1);
    }
    // The fixture creates the slots in order, so the child index is also the slot position.
    GameObject* HotbarSlot(int i) { return inventory->itemPanel->GetChild(i); }
    GameObject* GridSlot(int i) { return inventory->slotsPanel->GetChild(i); }
    /// A slot of `type` named `name` at the top right, `n` places left of the corner.
    Slot* CornerSlot(const std::string& name, Slot::CellType type, int n) {
        Slot* s = MakeSlot(scene().Find("Canvas"), name);
        s->cellType = type;
        // Slot 0 lies at x = -60 and slot 1 at x = -180. Steps of 120 leave 24 between slots 96
        // wide, so a drop can hit only one of them.
        ui::Rect(s->gameObject()).Place({1, 1}, {-60.0f - 120.0f * static_cast<float>(n), -60}, {96, 96});
        return s;
    }
    /// A new item object of `id` in `slot`.
    GameObject* Put(int id, Slot* slot) {
        // Templates are indexed by item id. No counter is written, so the stored amount stays
        // whatever the kit or the test made it.
        GameObject* o = scene().Instantiate(*templates[static_cast<size_t>(id)].get(), &slot->gameObject(), false);
        // The item bypasses the inventory, so the slot has to be told that it is now full.
        slot->SetBackgroundState(true);
        return o;
    }
};

TEST_F(DragTest, a_log_dropped_on_leaves_swaps_and_on_an_empty_cell_moves) {
    Build();
    Drag(HotbarSlot(2)->GetComponent<Slot>()->item(), GridSlot(0));  // log to an empty cell
    EXPECT_EQ(IdAt(inventory->slotsPanel.get(), 0), 4);
    EXPECT_EQ(IdAt(inventory->itemPanel.get(), 2), -1);
    // The log now starts from the grid, so the leaves must end up in grid slot 0, the place it
    // left.
    Drag(GridSlot(0)->GetComponent<Slot>()->item(), HotbarSlot(3));  // log onto the leaves
    EXPECT_EQ(IdAt(inventory->itemPanel.get(), 3), 4);
    EXPECT_EQ(IdAt(inventory->slotsPanel.get(), 0), 5);
    EXPECT_EQ(DragHandler::icon.get(), nullptr);  // the floating icon is gone after the drop
}

TEST_F(DragTest, the_hammer_cannot_be_dragged) {
    Build();
    Drag(HotbarSlot(0)->GetComponent<Slot>()->item(), GridSlot(0));
    EXPECT_EQ(IdAt(inventory->itemPanel.get(), 0), 1);
    EXPECT_EQ(IdAt(inventory->slotsPanel.get(), 0), -1);
}

TEST_F(DragTest, a_stack_dropped_on_the_bin_is_gone_with_its_counter) {
    Build();
    // This bin is a bare image without a Trash component, so the drop has only the name to know it
    // by.
    GameObject* bin = &ui::CreateImage(scene().Find("Canvas"), "Trash", Color::White())->gameObject();
    ui::Rect(*bin).Place({0, 0}, {20, 20}, {80, 80});
    // Throws away the cues played so far, so the next call returns only those of the drag.
    Sounds();
    Drag(HotbarSlot(4)->GetComponent<Slot>()->item(), bin);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"Trash"}));
    EXPECT_FALSE(PrefsStore::HasKey("Metal"));
    EXPECT_FALSE(inventory->ItemAvaliable(7));
    EXPECT_EQ(IdAt(inventory->itemPanel.get(), 4), -1);
}

TEST_F(DragTest, a_station_slot_takes_its_own_input_and_sends_anything_else_back) {
    Build();
    // The cell type is left at its default. What this slot accepts depends on its name.
    Slot* log = MakeSlot(scene().Find("Canvas"), "LogSlot");
    ui::Rect(log->gameObject()).Place({1, 1}, {-20, -20}, {96, 96});
    Frames(1);
    Drag(HotbarSlot(3)->GetComponent<Slot>()->item(), &log->gameObject());  // leaves: refused
    EXPECT_EQ(log->ID(), -1);
    EXPECT_EQ(IdAt(inventory->itemPanel.get(), 3), 5);
    Drag(HotbarSlot(2)->GetComponent<Slot>()->item(), &log->gameObject());  // a log: taken
    EXPECT_EQ(log->ID(), 4);
    EXPECT_EQ(IdAt(inventory->itemPanel.get(), 2), -1);
}

TEST_F(DragTest, each_cell_type_gives_takes_or_copies_as_its_kind_says) {
    using T = Slot::CellType;
    struct Case {
        T from, to;
        int wantFrom, wantTo;  // ids afterwards (-1 = empty)
    };
    const Case cases[] = {
        {T::Swap, T::DropOnly, -1, 3},             // accepts drops
        {T::Swap, T::DragOnly, 3, -1},             // drops on it are ignored
        {T::Swap, T::UnlimitedSource, 3, -1},      // so are drops on a source
        {T::DropOnly, T::Swap, 3, -1},             // its own item goes nowhere
        {T::DragOnly, T::Swap, -1, 3},             // dragged out
        {T::UnlimitedSource, T::Swap, 3, 3},       // hands out a copy and keeps its own
        {T::UnlimitedSource, T::DropOnly, 3, 3},
        {T::UnlimitedSource, T::DragOnly, 3, -1},  // a copy that found no place is gone
    };
    Build();
    for (const Case& c : cases) {
        // Names the pair in a failure message, as all rows share the same checks.
        SCOPED_TRACE("from type " + std::to_string(static_cast<int>(c.from)) + " to type " +
                     std::to_string(static_cast<int>(c.to)));
        Slot* from = CornerSlot("From", c.from, 0);
        Slot* to = CornerSlot("To", c.to, 1);
        GameObject* wood = Put(3, from);
        Frames(1);
        Drag(wood, &to->gameObject());
        Frames(1);
        EXPECT_EQ(from->ID(), c.wantFrom);
        EXPECT_EQ(to->ID(), c.wantTo);
        EXPECT_EQ(DragHandler::icon.get(), nullptr);
        // A drop must leave the item visible and able to catch the pointer, or it could not be
        // dragged again.
        for (Slot* s : {from, to})
            if (GameObject* it = s->item()) {
                auto* img = it->GetComponent<Image>();
                EXPECT_TRUE(img->enabled());
                EXPECT_TRUE(img->raycastTarget);
            }
        // No item object is left lying outside a slot.
        for (auto* d : scene().FindObjectsOfType<DragHandler>())
            if (!d->gameObject().destroyed()) {
                EXPECT_NE(d->gameObject().GetComponentInParent<Slot>(), nullptr);
            }
        // The kit's 20 wood stays 20 in every row: moving, copying or discarding an item object
        // never changes the counter.
        EXPECT_EQ(PrefsStore::GetInt("Wood"), 20);
        // The next row builds its slots in the same two places, so these must be gone first. The
        // frame completes the removal.
        scene().Destroy(&from->gameObject());
        scene().Destroy(&to->gameObject());
        Frames(1);
    }
}

TEST_F(DragTest, a_drop_on_an_occupied_slot_never_loses_the_occupant) {
    using T = Slot::CellType;
    // Unlike the table for empty targets, the target here already holds an item. A DropOnly slot,
    // whose item cannot be dragged out, still gives it up in an exchange: wood from a Swap slot
    // goes in and the coconut comes back, giving 24 and 3.
    struct Case {
        T from, to;
        int wantFrom, wantTo;  // ids afterwards: 3 the dropped wood, 24 the coconut that was there
    };
    const Case cases[] = {
        {T::DragOnly, T::Swap, 24, 3},            // the two change places
        {T::DragOnly, T::DropOnly, 24, 3},
        {T::Swap, T::DropOnly, 24, 3},
        {T::UnlimitedSource, T::Swap, 3, 24},     // the source keeps its own: the copy is refused
        {T::UnlimitedSource, T::DropOnly, 3, 24},
    };
    Build();
    // The coconut needs a stored amount, because an inventory refresh takes out items whose
    // counter is zero.
    PrefsStore::SetInt("Coconut", 2);
    for (const Case& c : cases) {
        SCOPED_TRACE("from type " + std::to_string(static_cast<int>(c.from)) + " to type " +
                     std::to_string(static_cast<int>(c.to)));
        Slot* from = CornerSlot("From", c.from, 0);
        Slot* to = CornerSlot("To", c.to, 1);
        GameObject* wood = Put(3, from);
        // Kept as a Ref because it is examined after the drop, when a raw pointer could be left
        // dangling if the coconut had been destroyed.
        Ref<GameObject> coconut(Put(24, to));
        Frames(1);
        Drag(wood, &to->gameObject());
        Frames(1);
        EXPECT_EQ(from->ID(), c.wantFrom);
        EXPECT_EQ(to->ID(), c.wantTo);
        EXPECT_TRUE(coconut && !coconut->destroyed());  // still shown: the held coconuts are not lost from view
        for (Slot* s : {from, to}) {
            GameObject* it = s->item();
            // Stops the test here, since the next line dereferences the item.
            ASSERT_NE(it, nullptr);
            EXPECT_TRUE(it->GetComponent<Image>()->enabled());
            EXPECT_EQ(s->GetComponent<Image>()->color, s->full);
        }
        EXPECT_EQ(PrefsStore::GetInt("Coconut"), 2);
        scene().Destroy(&from->gameObject());
        scene().Destroy(&to->gameObject());
        Frames(1);
    }
}

TEST_F(DragTest, station_slots_exchange_only_their_own_pairs) {
    // The station's name decides which ids may change places. Both slots are of type Swap, so a
    // refusal comes from the pair and not from the cell type.
    struct Case {
        const char* station;
        int inStation, other;
        bool exchanged;
    };
    const Case cases[] = {
        {"WaterSlot", 26, 25, true},  {"WaterSlot", 25, 26, true},  {"WaterSlot", 26, 3, false},
        {"cookSlot", 28, 27, true},   {"cookSlot", 29, 8, true},    {"cookSlot", 31, 30, true},
        {"cookSlot", 73, 72, true},   {"cookSlot", 28, 72, true},   {"cookSlot", 27, 8, false},  // raw for raw
        {"cookSlot", 28, 29, false},  {"cookSlot", 28, 55, false},  // cooked for cooked, bread
        {"millSlot", 53, 6, true},    {"millSlot", 53, 4, false},
        {"StoveSlot", 55, 53, true},  {"StoveSlot", 55, 6, false},
        {"LogSlot", 3, 4, true},      {"LogSlot", 3, 5, false},
    };
    Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.station) + " holding " + std::to_string(c.inStation) + ", offered " +
                     std::to_string(c.other));
        Slot* station = CornerSlot(c.station, Slot::CellType::Swap, 0);
        Slot* cell = CornerSlot("Cell", Slot::CellType::Swap, 1);
        Put(c.inStation, station);
        Put(c.other, cell);
        // Either slot may come first.
        Slot::SwapItems(cell, station);
        EXPECT_EQ(station->ID(), c.exchanged ? c.other : c.inStation);
        EXPECT_EQ(cell->ID(), c.exchanged ? c.inStation : c.other);
        // Reversed arguments must undo the first call: a cookSlot with 28 offered 27 goes to 27
        // and then back to 28. A refused pair stays put both times.
        Slot::SwapItems(station, cell);
        EXPECT_EQ(station->ID(), c.inStation);
        EXPECT_EQ(cell->ID(), c.other);
        scene().Destroy(&station->gameObject());
        scene().Destroy(&cell->gameObject());
        Frames(1);
    }
}

TEST_F(DragTest, a_drag_that_ends_over_nothing_leaves_everything_as_it_was) {
    Build();
    // A plain object at the top centre, away from the hotbar at the bottom and the grid in the
    // middle, so the drag ends over no slot.
    GameObject* nowhere = ui::CreateObject(scene(), "Nowhere", scene().Find("Canvas"));
    ui::Rect(*nowhere).Place({0.5f, 1}, {0, -10}, {10, 10});
    Drag(HotbarSlot(1)->GetComponent<Slot>()->item(), nowhere);
    EXPECT_EQ(IdAt(inventory->itemPanel.get(), 1), 3);
    auto* img = HotbarSlot(1)->GetComponent<Slot>()->item()->GetComponent<Image>();
    EXPECT_TRUE(img->enabled());
    EXPECT_TRUE(img->raycastTarget);
}

TEST_F(DragTest, the_bin_lid_opens_only_while_an_item_is_dragged_over_it) {
    Build();
    GameObject* bin = &ui::CreateImage(scene().Find("Canvas"), "Trash", Color::White())->gameObject();
    auto* animator = bin->AddComponent<Animator>();
    auto* trash = bin->AddConfigured<Trash>([&](Trash& t) { t.trashAnimator = animator; });
    // The handlers are called directly with a default event, so what decides is whether an item is
    // being dragged, not where the pointer is.
    PointerEvent e;
    trash->OnPointerEnter(e);
    EXPECT_FALSE(animator->GetBool("State"));  // no drag: just the pointer passing
    // Set by hand to stand for a drag in progress, without running one through the interface.
    DragHandler::draggedItem = HotbarSlot(1)->GetComponent<Slot>()->item()->GetComponent<DragHandler>();
    trash->OnPointerEnter(e);
    EXPECT_TRUE(animator->GetBool("State"));
    // The lid closes when the pointer leaves, even though the drag is still going on.
    trash->OnPointerExit(e);
    EXPECT_FALSE(animator->GetBool("State"));
    // This is static and outlasts the test's scene, so it is cleared by hand.
    DragHandler::draggedItem = nullptr;
}

}  // namespace
}  // namespace tb::testing

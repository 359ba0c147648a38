// Dragging items between slots with the same pointer dispatch the mouse and touch use.
#include "items/trash.h"
#include "platform/animation.h"
#include "tests/items/inventory_fixture.h"

namespace tb::testing {
namespace {

class DragTest : public InventoryScene {
protected:
    void Drag(GameObject* from, GameObject* to) {
        std::string error;
        ASSERT_TRUE(ui->Drag(*from, *to, error)) << error;
        Frames(1);
    }
    GameObject* HotbarSlot(int i) { return inventory->itemPanel->GetChild(i); }
    GameObject* GridSlot(int i) { return inventory->slotsPanel->GetChild(i); }
};

TEST_F(DragTest, a_log_dropped_on_leaves_swaps_and_on_an_empty_cell_moves) {
    Build();
    Drag(HotbarSlot(2)->GetComponent<Slot>()->item(), GridSlot(0));  // log to an empty cell
    EXPECT_EQ(IdAt(inventory->slotsPanel.get(), 0), 4);
    EXPECT_EQ(IdAt(inventory->itemPanel.get(), 2), -1);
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
    GameObject* bin = &ui::CreateImage(scene().Find("Canvas"), "Trash", Color::White())->gameObject();
    ui::Rect(*bin).Place({0, 0}, {20, 20}, {80, 80});
    Drag(HotbarSlot(4)->GetComponent<Slot>()->item(), bin);
    EXPECT_FALSE(PrefsStore::HasKey("Metal"));
    EXPECT_FALSE(inventory->ItemAvaliable(7));
    EXPECT_EQ(IdAt(inventory->itemPanel.get(), 4), -1);
}

TEST_F(DragTest, a_station_slot_takes_its_own_input_and_sends_anything_else_back) {
    Build();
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

TEST_F(DragTest, a_drag_that_ends_over_nothing_leaves_everything_as_it_was) {
    Build();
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
    PointerEvent e;
    trash->OnPointerEnter(e);
    EXPECT_FALSE(animator->GetBool("State"));  // no drag: just the pointer passing
    DragHandler::draggedItem = HotbarSlot(1)->GetComponent<Slot>()->item()->GetComponent<DragHandler>();
    trash->OnPointerEnter(e);
    EXPECT_TRUE(animator->GetBool("State"));
    trash->OnPointerExit(e);
    EXPECT_FALSE(animator->GetBool("State"));
    DragHandler::draggedItem = nullptr;
}

}  // namespace
}  // namespace tb::testing

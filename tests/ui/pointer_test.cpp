// Pointer dispatch: event order, bubbling, drags and drops, buttons, pointer blocking, 2-D ray casts.

#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"

namespace tb::test {
namespace {

using Events = std::vector<std::string>;

class PointerTest : public UiTest {
protected:
    // Mouse gestures through tb::Input, one frame per step, as the window feeds them.
    void MouseTo(Vec2 p, bool down) {
        Input::BeginFrame();
        Input::SetMousePosition(p);
        Input::SetKey(Key::MouseLeft, down);
        Frame();
    }
};

TEST_F(PointerTest, tap_raises_enter_down_up_click_then_exit_for_script_and_mouse) {
    Image* a = Box(canvas, "A", {0, 0}, {200, 100});
    a->gameObject().AddComponent<PointerLogger>();
    Frame();

    std::string error;
    ASSERT_TRUE(ui->Tap(a->gameObject(), error)) << error;
    EXPECT_EQ(EventLog(), (Events{"A:enter", "A:down", "A:up", "A:click", "A:exit"}));

    // The mouse: it stays over the object after the click, so no exit.
    EventLog().clear();
    Vec2 c = ScreenCentre(&a->gameObject());
    MouseTo(c + Vec2{300, 0}, false);
    MouseTo(c, false);
    MouseTo(c, true);
    MouseTo(c + Vec2{3, 2}, true);  // under the drag threshold: still a click
    MouseTo(c, false);
    EXPECT_EQ(EventLog(), (Events{"A:enter", "A:down", "A:up", "A:click"}));
    MouseTo(c + Vec2{300, 0}, false);
    EXPECT_EQ(EventLog().back(), "A:exit");
}

TEST_F(PointerTest, events_bubble_to_the_nearest_handler_and_report_the_object_under_the_pointer) {
    Image* panel = Box(canvas, "Panel", {0, 0}, {400, 300});
    auto* log = panel->gameObject().AddComponent<PointerLogger>();
    Image* icon = Box(&panel->gameObject(), "Icon", {0, 0}, {50, 50});
    Frame();

    std::string error;
    ASSERT_TRUE(ui->Tap(icon->gameObject(), error)) << error;
    EXPECT_EQ(EventLog(), (Events{"Panel:enter", "Panel:down", "Panel:up", "Panel:click", "Panel:exit"}));
    EXPECT_EQ(log->lastUnder, "Icon");
}

TEST_F(PointerTest, release_away_from_the_pressed_object_gives_no_click) {
    Image* a = Box(canvas, "A", {-300, 0}, {100, 100});
    Image* b = Box(canvas, "B", {300, 0}, {100, 100});
    a->gameObject().AddComponent<PointerLogger>();
    b->gameObject().AddComponent<PointerLogger>();
    Frame();
    std::string error;
    ASSERT_TRUE(ui->PointerDown(a->gameObject(), error)) << error;
    ASSERT_TRUE(ui->PointerUp(b->gameObject(), error)) << error;
    EXPECT_EQ(EventLog(), (Events{"A:enter", "A:down", "A:exit", "B:enter", "A:up", "B:exit"}));
}

// Two slots side by side, an item in the first: the drag goes to the item, the drop to the slot under the
// pointer, and the end of the drag comes last.
class DragTest : public PointerTest {
protected:
    void SetUp() override {
        PointerTest::SetUp();
        slotA = Box(canvas, "SlotA", {-200, 0}, {100, 100});
        slotB = Box(canvas, "SlotB", {200, 0}, {100, 100});
        item = Box(&slotA->gameObject(), "Item", {0, 0}, {80, 80});
        for (Image* i : {slotA, slotB, item}) i->gameObject().AddComponent<PointerLogger>();
        item->GetComponent<PointerLogger>()->draggable = true;
        Frame();
    }
    Image *slotA, *slotB, *item;
};

TEST_F(DragTest, scripted_drag_from_one_slot_to_another_ends_in_drop_then_end_drag) {
    std::string error;
    ASSERT_TRUE(ui->Drag(item->gameObject(), slotB->gameObject(), error)) << error;
    // Without hover events and repeated drags, the order is press, drag, drop, end.
    Events core;
    for (auto& e : EventLog())
        if (e.find(":enter") == std::string::npos && e.find(":exit") == std::string::npos &&
            (core.empty() || core.back() != e))
            core.push_back(e);
    EXPECT_EQ(core, (Events{"Item:down", "Item:begindrag", "Item:drag", "Item:up", "SlotB:drop", "Item:enddrag"}));
    auto at = [](const std::string& e) { return std::find(EventLog().begin(), EventLog().end(), e) - EventLog().begin(); };
    EXPECT_LT(at("SlotB:enter"), at("SlotB:drop"));
    EXPECT_LT(at("Item:enddrag"), at("SlotB:exit"));
    // The handler saw the slot under the pointer at the end, and the item followed the pointer there.
    EXPECT_EQ(item->GetComponent<PointerLogger>()->lastUnder, "SlotB");
    EXPECT_NEAR(item->transform().position().x, slotB->transform().position().x, 0.5f);
}

TEST_F(DragTest, mouse_drag_past_the_threshold_drops_on_the_target_and_gives_no_click) {
    Vec2 a = ScreenCentre(&item->gameObject()), b = ScreenCentre(&slotB->gameObject());
    MouseTo(a, false);
    MouseTo(a, true);
    for (int i = 1; i <= 4; ++i) MouseTo(a + (b - a) * (i / 4.0f), true);
    MouseTo(b, false);
    auto has = [](const std::string& e) { return std::find(EventLog().begin(), EventLog().end(), e) != EventLog().end(); };
    auto at = [](const std::string& e) { return std::find(EventLog().begin(), EventLog().end(), e) - EventLog().begin(); };
    ASSERT_TRUE(has("Item:begindrag") && has("SlotB:drop") && has("Item:enddrag"));
    EXPECT_LT(at("Item:down"), at("Item:begindrag"));
    EXPECT_LT(at("Item:begindrag"), at("SlotB:drop"));
    EXPECT_LT(at("SlotB:drop"), at("Item:enddrag"));
    EXPECT_FALSE(has("Item:click"));
    EXPECT_FALSE(has("SlotA:drop"));
}

TEST_F(DragTest, drag_ending_over_nothing_ends_without_a_drop) {
    GameObject* empty = ui::CreateObject(scene, "Nowhere", canvas);
    empty->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 250}, {10, 10});
    std::string error;
    ASSERT_TRUE(ui->Drag(item->gameObject(), *empty, error)) << error;
    EXPECT_EQ(EventLog().back(), "Item:enddrag");
    for (auto& e : EventLog()) EXPECT_EQ(e.find(":drop"), std::string::npos) << e;
    EXPECT_EQ(item->GetComponent<PointerLogger>()->lastUnder, "");
}

TEST_F(PointerTest, button_clicks_only_while_interactable) {
    struct Case {
        bool interactable;
        int clicks;
    };
    for (Case c : {Case{true, 1}, Case{false, 0}}) {
        Button* b = ui::CreateButton(canvas, "Btn", "OK");
        b->interactable = c.interactable;
        int clicks = 0, downs = 0;
        b->onClick.AddListener([&] { ++clicks; });
        b->onDown.AddListener([&] { ++downs; });
        Frame();
        std::string error;
        ASSERT_TRUE(ui->Tap(b->gameObject(), error)) << error;
        EXPECT_EQ(clicks, c.clicks) << "interactable " << c.interactable;
        EXPECT_EQ(downs, c.clicks);
        // A disabled button looks disabled.
        Frame();
        EXPECT_EQ(b->GetComponent<Image>()->tint().a, c.interactable ? 1.0f : b->disabledColor.a);
        b->gameObject().SetActive(false);
        scene.Destroy(&b->gameObject());
        Frame();
    }
}

TEST_F(PointerTest, image_that_does_not_catch_events_lets_the_one_behind_receive_them) {
    Button* back = ui::CreateButton(canvas, "Back", "");
    back->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {200, 200});
    int clicks = 0;
    back->onClick.AddListener([&] { ++clicks; });
    Image* front = Box(canvas, "Front", {0, 0}, {300, 300}, Color{0, 0, 0, 0.5f});
    front->gameObject().AddComponent<PointerLogger>();
    Frame();
    Vec2 c = ScreenCentre(&back->gameObject());

    // Catching: the front takes the press and the injector reports the cover.
    std::string error;
    EXPECT_FALSE(ui->Tap(back->gameObject(), error));
    EXPECT_NE(error.find("covered by \"Front\""), std::string::npos) << error;
    MouseTo(c, true);
    MouseTo(c, false);
    EXPECT_EQ(clicks, 0);
    EXPECT_NE(std::find(EventLog().begin(), EventLog().end(), "Front:click"), EventLog().end());
    EXPECT_TRUE(ui->IsPointerOverUi());

    // Not catching: the button behind gets the click, the front nothing.
    front->raycastTarget = false;
    EventLog().clear();
    MouseTo(c, true);
    MouseTo(c, false);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(EventLog(), (Events{"Front:exit"}));  // it stopped catching: the pointer left it
    ASSERT_TRUE(ui->Tap(back->gameObject(), error)) << error;
    EXPECT_EQ(clicks, 2);
}

TEST_F(PointerTest, hidden_and_masked_out_objects_catch_nothing) {
    Image* a = Box(canvas, "A", {0, 0}, {100, 100});
    Frame();
    Vec2 c = ScreenCentre(&a->gameObject());
    EXPECT_EQ(ui->RaycastUi(c), &a->gameObject());
    a->gameObject().SetActive(false);
    EXPECT_EQ(ui->RaycastUi(c), nullptr);
    a->gameObject().SetActive(true);

    // A child sticking out of a masked parent is hit only inside the mask.
    Image* viewport = Box(canvas, "Viewport", {300, 0}, {100, 100});
    viewport->raycastTarget = false;
    viewport->gameObject().AddComponent<Mask>();
    Image* content = Box(&viewport->gameObject(), "Content", {100, 0}, {300, 60});
    (void)content;
    ui->UpdateLayout();
    Vec2 v = ScreenCentre(&viewport->gameObject());
    EXPECT_EQ(ui->RaycastUi(v + Vec2{40, 0}), &content->gameObject());
    EXPECT_EQ(ui->RaycastUi(v + Vec2{120, 0}), nullptr);
}

TEST_F(PointerTest, dragging_over_a_bin_enters_it_and_leaves_it_when_released) {
    Image* slot = Box(canvas, "Slot", {-200, 0}, {100, 100});
    Image* item = Box(&slot->gameObject(), "Item", {0, 0}, {80, 80});
    item->gameObject().AddComponent<PointerLogger>()->draggable = true;
    Image* bin = Box(canvas, "Trash", {200, 0}, {100, 100});
    bin->gameObject().AddComponent<PointerLogger>();
    Frame();
    std::string error;
    ASSERT_TRUE(ui->Drag(item->gameObject(), bin->gameObject(), error)) << error;
    auto at = [](const std::string& e) { return std::find(EventLog().begin(), EventLog().end(), e) - EventLog().begin(); };
    EXPECT_LT(at("Trash:enter"), at("Item:enddrag"));
    EXPECT_LT(at("Item:enddrag"), at("Trash:exit"));
    EXPECT_EQ(item->GetComponent<PointerLogger>()->lastUnder, "Trash");
}

TEST_F(PointerTest, script_pointer_reports_bad_targets) {
    GameObject* plain = scene.CreateObject("NotUi");
    Image* a = Box(canvas, "A", {0, 0}, {100, 100});
    a->raycastTarget = false;
    Frame();
    std::string error;
    EXPECT_FALSE(ui->Tap(*plain, error));
    EXPECT_NE(error.find("not an interface object"), std::string::npos);
    EXPECT_FALSE(ui->Tap(a->gameObject(), error));
    EXPECT_NE(error.find("nothing catches"), std::string::npos);
    EXPECT_FALSE(ui->PointerUp(a->gameObject(), error));
    EXPECT_NE(error.find("not down"), std::string::npos);
}

// A strip of cards under a marker line, as a case roll uses it: the ray straight up finds the card over the line.
TEST_F(PointerTest, ray_cast_2d_finds_the_card_over_the_line_as_the_strip_moves) {
    GameObject* strip = ui::CreateObject(scene, "Strip", canvas);
    strip->GetComponent<RectTransform>()->Place({0, 0.5f}, {0, 0}, {10, 120});
    auto* row = strip->AddComponent<RowLayout>();
    row->spacing = {20, 0};
    row->fitToContent = true;
    for (int i = 0; i < 5; ++i) {
        Image* card = Box(strip, "Card" + std::to_string(i), {0, 0}, {100, 120});
        card->gameObject().AddComponent<BoxCollider2D>();
    }
    GameObject* line = ui::CreateObject(scene, "Line", canvas);
    line->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, -100}, {4, 10});
    Frame();
    Vec2 origin = Vec2(line->transform().position());

    // The strip's left edge starts at the canvas centre minus 640: card i spans [-640 + 120 i, -540 + 120 i].
    struct Case {
        float stripX;
        const char* card;  // null: the line is over a gap
    };
    for (Case c : {Case{640 - 50, "Card0"}, Case{640 - 170, "Card1"}, Case{640 - 110, nullptr}, Case{640 - 530, "Card4"}}) {
        strip->GetComponent<RectTransform>()->SetAnchoredPosition({c.stripX, 0});
        ui->UpdateLayout();
        RaycastHit2D hit = ui->Raycast2D(origin, {0, 1});
        if (c.card) {
            ASSERT_TRUE(hit) << c.stripX;
            EXPECT_EQ(hit.gameObject()->name(), c.card);
            EXPECT_NEAR(hit.distance, 40.0f, 0.01f);  // from 100 below the centre to the cards' lower edge
        } else {
            EXPECT_FALSE(hit) << "over a gap at " << c.stripX;
        }
    }
    // Moving the strip by its Transform, as a roll does each frame, moves the colliders with it.
    strip->GetComponent<RectTransform>()->SetAnchoredPosition({640 - 50, 0});
    strip->transform().Translate({30, 0, 0});
    ui->UpdateLayout();
    ASSERT_TRUE(ui->Raycast2D(origin, {0, 1}));
    EXPECT_EQ(ui->Raycast2D(origin, {0, 1}).gameObject()->name(), "Card0");  // a little right: still card 0
    strip->transform().Translate({-150, 0, 0});
    ui->UpdateLayout();
    EXPECT_EQ(ui->Raycast2D(origin, {0, 1}).gameObject()->name(), "Card1");
    // Inside a box the hit is at distance 0; a ray pointing away misses.
    EXPECT_EQ(ui->Raycast2D(origin + Vec2{0, 100}, {0, 1}).distance, 0.0f);
    EXPECT_FALSE(ui->Raycast2D(origin, {0, -1}));
}

}  // namespace
}  // namespace tb::test

namespace tb::test {
namespace {

// Whether the pointer is over the interface is what lies under it after the frame's handlers ran: a click
// that closes the window under it, or opens one, counts in that same frame; hovering alone keeps the answer.
TEST_F(PointerTest, a_click_that_closes_or_opens_a_window_under_the_pointer_counts_in_its_frame) {
    Button* close = ui::CreateButton(canvas, "Close", "");
    close->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {200, 200});
    Image* window = Box(canvas, "Window", {0, 0}, {400, 400});
    window->gameObject().SetActive(false);
    Button* open = ui::CreateButton(canvas, "Open", "");
    open->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {500, 0}, {100, 100});
    close->onClick.AddListener([&] { close->gameObject().SetActive(false); });
    open->onClick.AddListener([&] { window->gameObject().SetActive(true); });
    Frame();
    Vec2 overClose = ScreenCentre(&close->gameObject());
    Vec2 besideOpen = ScreenCentre(&open->gameObject()) - Vec2{400, 0};  // inside the window once it shows

    MouseTo(overClose, false);
    EXPECT_TRUE(ui->IsPointerOverUi());
    MouseTo(overClose, true);
    EXPECT_TRUE(ui->IsPointerOverUi());
    MouseTo(overClose, false);  // the click hides the only thing there
    EXPECT_FALSE(ui->IsPointerOverUi());
    MouseTo(overClose, false);
    EXPECT_FALSE(ui->IsPointerOverUi());

    MouseTo(ScreenCentre(&open->gameObject()), true);
    MouseTo(ScreenCentre(&open->gameObject()), false);
    EXPECT_TRUE(window->gameObject().activeInHierarchy());
    MouseTo(besideOpen, false);
    EXPECT_TRUE(ui->IsPointerOverUi());
}

}  // namespace
}  // namespace tb::test

// Canvas scaling, rect transforms, layout containers and the HUD frame.

#include <gtest/gtest.h>

#include <cmath>

#include "feedback/hud.h"
#include "tests/ui/ui_fixture.h"

namespace tb::test {
namespace {

class LayoutTest : public UiTest {
protected:
    // Window-pixel rectangle of an object: left, top, right, bottom.
    Vec4 ScreenRect(GameObject* o) {
        ui->UpdateLayout();
        Vec3 c[4];
        o->GetComponent<RectTransform>()->GetWorldCorners(c);
        Vec2 a = ui->WorldToScreen(c[1]), b = ui->WorldToScreen(c[3]);
        return {a.x, a.y, b.x, b.y};
    }
};

TEST_F(LayoutTest, canvas_scales_the_reference_layout_to_any_window) {
    // A button 20 units in from the lower-right corner, 100 units square.
    Image* b = Box(canvas, "Corner", {0, 0}, {100, 100});
    b->GetComponent<RectTransform>()->Place({1, 0}, {-20, 20}, {100, 100});
    struct Case {
        int w, h;
        float scale;
    };
    for (Case c : {Case{1280, 720, 1.0f}, Case{2560, 1440, 2.0f}, Case{640, 360, 0.5f},
                   Case{1920, 720, std::sqrt(1.5f)}, Case{1024, 768, std::sqrt(0.8f * 768 / 720.0f)}}) {
        ui->SetScreenSize(c.w, c.h);
        Vec4 r = ScreenRect(&b->gameObject());
        float s = canvas->GetComponent<Canvas>()->scaleFactor();
        EXPECT_NEAR(s, c.scale, 1e-4f) << c.w << "x" << c.h;
        EXPECT_NEAR(r.z, c.w - 20 * s, 0.01f) << c.w << "x" << c.h;  // stays at the right edge
        EXPECT_NEAR(r.w, c.h - 20 * s, 0.01f);                     // and at the bottom
        EXPECT_NEAR(r.z - r.x, 100 * s, 0.01f);
    }
}

TEST_F(LayoutTest, stretched_rectangles_follow_the_parent_with_their_insets) {
    GameObject* panel = ui::CreateObject(scene, "Panel", canvas);
    panel->GetComponent<RectTransform>()->Stretch(10, 20, 30, 40);
    auto& rt = *panel->GetComponent<RectTransform>();
    EXPECT_EQ(rt.size(), (Vec2{1280 - 40, 720 - 60}));
    EXPECT_EQ(ScreenRect(panel), (Vec4{10, 40, 1250, 700}));
    EXPECT_EQ(rt.offsetMin(), (Vec2{10, 20}));
    EXPECT_EQ(rt.offsetMax(), (Vec2{-30, -40}));
    ui->SetScreenSize(1920, 1080);  // scale 1.5: insets scale with it
    EXPECT_EQ(ScreenRect(panel), (Vec4{15, 60, 1875, 1050}));
}

TEST_F(LayoutTest, anchored_position_and_transform_stay_in_step) {
    Image* box = Box(canvas, "Box", {100, 50}, {40, 40});
    auto* rt = box->GetComponent<RectTransform>();
    EXPECT_EQ(Vec2(box->transform().localPosition()), (Vec2{100, 50}));
    // Moving the Transform moves the rectangle.
    box->transform().Translate({-30, 10, 0});
    EXPECT_EQ(rt->anchoredPosition(), (Vec2{70, 60}));
    // Anchored at the upper-left corner, the same spot has another anchored position.
    rt->SetAnchors({0, 1}, {0, 1});
    EXPECT_EQ(Vec2(box->transform().localPosition()), (Vec2{-640 + 70, 360 + 60}));
    rt->SetAnchoredPosition({70, 60});
    ui->SetScreenSize(1920, 720);  // wider: the box keeps its place from the left edge
    ui->UpdateLayout();
    EXPECT_NEAR(box->transform().position().x, 70 * std::sqrt(1.5f), 0.01f);
}

TEST_F(LayoutTest, reparenting_keeps_the_world_position_and_a_copy_keeps_its_rectangle) {
    GameObject* a = ui::CreateObject(scene, "A", canvas);
    a->GetComponent<RectTransform>()->Place({0, 0}, {100, 100}, {300, 300});
    GameObject* b = ui::CreateObject(scene, "B", canvas);
    b->GetComponent<RectTransform>()->Place({1, 1}, {-100, -100}, {300, 300});
    Image* block = Box(a, "Block", {20, 30}, {50, 20});
    ui->UpdateLayout();
    Vec3 world = block->transform().position();

    // The message feed's way: copy a template, re-parent keeping the world position, then set the anchored
    // position the template had.
    GameObject* copy = scene.Instantiate(block->gameObject());
    copy->SetParent(b, true);
    ui->UpdateLayout();
    EXPECT_NEAR(glm::distance(copy->transform().position(), world), 0.0f, 1e-3f);
    auto* crt = copy->GetComponent<RectTransform>();
    EXPECT_EQ(crt->size(), (Vec2{50, 20}));
    crt->SetAnchoredPosition(block->GetComponent<RectTransform>()->anchoredPosition());
    ui->UpdateLayout();
    Vec3 want = b->GetComponent<RectTransform>()->worldCenter() + Vec3{20, 30, 0};  // centre of B plus the offset
    EXPECT_NEAR(glm::distance(copy->transform().position(), want), 0.0f, 1e-3f);
    // Without keeping the world position the local position is kept.
    GameObject* other = scene.Instantiate(block->gameObject());
    Vec3 local = other->transform().localPosition();
    other->SetParent(b, false);
    ui->UpdateLayout();
    EXPECT_EQ(other->transform().localPosition(), local);
}

TEST_F(LayoutTest, row_places_active_children_in_order_and_a_strip_fits_its_content) {
    GameObject* row = ui::CreateObject(scene, "Row", canvas);
    row->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {10, 100});
    auto* lg = row->AddComponent<RowLayout>();
    lg->spacing = {10, 0};
    lg->paddingLeft = 5;
    lg->paddingRight = 7;
    lg->fitToContent = true;
    lg->childAlignment = TextAnchor::MiddleLeft;
    std::vector<Image*> kids;
    for (int i = 0; i < 4; ++i) {
        std::string name(1, 'K');  // built by append: GCC 12 warns falsely about "K" + std::string in Release
        kids.push_back(Box(row, name.append(std::to_string(i)), {0, 0}, {50.0f + 10 * i, 40}));
    }
    kids[2]->gameObject().SetActive(false);
    ui->UpdateLayout();
    EXPECT_EQ(row->GetComponent<RectTransform>()->size().x, 5 + 50 + 10 + 60 + 10 + 80 + 7);
    Vec4 r0 = ScreenRect(&kids[0]->gameObject()), r1 = ScreenRect(&kids[1]->gameObject()),
         r3 = ScreenRect(&kids[3]->gameObject()), rr = ScreenRect(row);
    EXPECT_FLOAT_EQ(r0.x, rr.x + 5);
    EXPECT_FLOAT_EQ(r1.x, r0.z + 10);
    EXPECT_FLOAT_EQ(r3.x, r1.z + 10);  // the hidden child takes no room
    EXPECT_FLOAT_EQ((r0.y + r0.w) / 2, (rr.y + rr.w) / 2);  // middle aligned
}

TEST_F(LayoutTest, grid_fills_rows_of_cells_left_to_right_top_to_bottom) {
    GameObject* grid = ui::CreateObject(scene, "Grid", canvas);
    grid->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {330, 400});
    auto* g = grid->AddComponent<GridLayout>();
    g->cellSize = {100, 80};
    g->spacing = {10, 5};
    std::vector<GameObject*> cells;
    for (int i = 0; i < 7; ++i) {
        std::string name(1, 'C');  // built by append: GCC 12 warns falsely about "C" + std::string in Release
        cells.push_back(&Box(grid, name.append(std::to_string(i)), {0, 0}, {10, 10})->gameObject());
    }
    ui->UpdateLayout();
    Vec4 gr = ScreenRect(grid);
    // 330 wide fits three columns of 100 with 10 between.
    for (int i = 0; i < 7; ++i) {
        Vec4 r = ScreenRect(cells[i]);
        EXPECT_FLOAT_EQ(r.x, gr.x + (i % 3) * 110) << i;
        EXPECT_FLOAT_EQ(r.y, gr.y + (i / 3) * 85) << i;
        EXPECT_FLOAT_EQ(r.z - r.x, 100);
    }
    g->columns = 2;
    ui->UpdateLayout();
    EXPECT_FLOAT_EQ(ScreenRect(cells[2]).x, gr.x);
    EXPECT_FLOAT_EQ(ScreenRect(cells[2]).y, gr.y + 85);
}

TEST_F(LayoutTest, slider_clamps_notifies_changes_and_follows_the_pointer) {
    Image* bg = Box(canvas, "Slider", {0, 0}, {400, 30});
    auto* s = bg->gameObject().AddComponent<Slider>();
    GameObject* area = ui::CreateObject(scene, "Fill Area", &bg->gameObject());
    area->GetComponent<RectTransform>()->Stretch();
    Image* fill = ui::CreateImage(area, "Fill", Color{0, 1, 0, 1});
    fill->GetComponent<RectTransform>()->Stretch();
    s->fillRect = fill->GetComponent<RectTransform>();
    s->minValue = 0.1f;
    s->maxValue = 2.0f;
    std::vector<float> seen;
    s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    s->SetValue(5);
    s->SetValue(5);  // no change, no event
    s->SetValue(-1);
    EXPECT_EQ(seen, (std::vector<float>{2.0f, 0.1f}));
    s->SetValue(1.05f);
    EXPECT_NEAR(fill->GetComponent<RectTransform>()->size().x, 200, 0.01f);

    // A tap at three quarters of the width sets three quarters of the range.
    Frame();
    Vec2 c = ScreenCentre(&bg->gameObject());
    Input::SetMousePosition(c + Vec2{100, 0});
    Input::SetKey(Key::MouseLeft, true);
    Frame();
    EXPECT_NEAR(s->value(), 0.1f + 1.9f * 0.75f, 1e-4f);
}

TEST_F(LayoutTest, hud_frame_has_its_named_areas_in_place) {
    Scene hudScene;
    UiSystem* hui = hudScene.AddSystem(CreateUiSystem());
    BuildHud(hudScene);
    GameObject* root = hudScene.FindWithTag("UI");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "Canvas");
    ASSERT_NE(root->GetComponent<Canvas>(), nullptr);
    for (const char* n : {"Hotbar", "ButtonsPanel", "StatsPanel", "StatsPanel/HealthBar/Fill",
                          "StatsPanel/HungerBar/Fill", "StatsPanel/ThirstBar/Fill", "MessageFeed", "Panels"})
        EXPECT_NE(root->FindChild(n), nullptr) << n;
    // Hotbar slots line up at the bottom centre; panels cover the view and come last.
    GameObject* hotbar = root->FindChild("Hotbar");
    for (int i = 0; i < 5; ++i) ui::CreateImage(hotbar, "Slot" + std::to_string(i), Color::White())
                                    ->GetComponent<RectTransform>()->SetSizeDelta({80, 80});
    hui->UpdateLayout();
    Vec3 c[4];
    hotbar->GetComponent<RectTransform>()->GetWorldCorners(c);
    EXPECT_NEAR((c[0].x + c[2].x) / 2, 640, 0.01f);
    EXPECT_NEAR(c[0].y, 10, 0.01f);
    EXPECT_NEAR(c[2].x - c[0].x, 5 * 80 + 4 * 6 + 16, 0.01f);
    GameObject* panels = root->FindChild("Panels");
    EXPECT_EQ(panels->GetComponent<RectTransform>()->size(), (Vec2{1280, 720}));
    EXPECT_EQ(panels->GetSiblingIndex(), root->childCount() - 1);
    EXPECT_EQ(root->FindChild("StatsPanel/HealthBar/Fill")->GetComponent<Image>()->type, Image::Type::Filled);
}

}  // namespace
}  // namespace tb::test

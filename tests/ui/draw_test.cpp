// The draw list, drawn by a software rasteriser: labels land in their rectangles, hierarchy order, clipping,
// fills and alpha.

#include <gtest/gtest.h>

#include "tests/ui/language_panel.h"
#include "tests/ui/soft_raster.h"
#include "tests/ui/ui_fixture.h"

namespace tb::test {
namespace {

TEST(DrawLanguages, each_label_has_ink_inside_its_rectangle_and_none_outside) {
    Scene scene;
    const int W = 1280, H = 720;
    auto labels = BuildLanguagePanel(scene, W, H);
    auto* ui = scene.GetSystem<UiSystem>();
    RgbaImage img = Rasterize(ui->BuildDrawList(W, H), W, H, 0xFF303030u);
    for (const LabelBox& l : labels) {
        Ink in = InkIn(img.px, W, l.left, l.top, l.right, l.bottom);
        EXPECT_GT(in.count, 400) << l.code;
        // The text starts at the left edge and sits inside the box with room to spare.
        EXPECT_LT(in.left, l.left + 12) << l.code;
        EXPECT_GT(in.top, l.top) << l.code;
        EXPECT_LT(in.bottom, l.bottom) << l.code;
    }
    // Between the labels the panel is clean: no glyph strayed.
    for (size_t i = 0; i + 1 < labels.size(); ++i) {
        Ink gap = InkIn(img.px, W, labels[i].left, labels[i].bottom, labels[i].right, labels[i + 1].top);
        EXPECT_EQ(gap.count, 0) << "between " << labels[i].code << " and " << labels[i + 1].code;
    }
}

class DrawTest : public UiTest {
protected:
    RgbaImage Draw() { return Rasterize(ui->BuildDrawList(1280, 720), 1280, 720, 0xFF000000u); }
    static std::array<int, 3> Px(const RgbaImage& img, int x, int y) {
        const uint8_t* p = img.at(x, y);
        return {p[0], p[1], p[2]};
    }
};

TEST_F(DrawTest, children_draw_over_parents_and_later_siblings_over_earlier_ones) {
    Image* back = Box(canvas, "Back", {0, 0}, {400, 400}, Color{1, 0, 0, 1});
    Box(&back->gameObject(), "Child", {0, 0}, {100, 100}, Color{0, 1, 0, 1});
    Box(canvas, "Later", {150, 150}, {200, 200}, Color{0, 0, 1, 1});
    // A second canvas with a higher sort order draws over the first.
    GameObject* top = ui::CreateCanvas(scene, "Top", 5);
    Image* over = Box(top, "Over", {-150, -150}, {60, 60}, Color{1, 1, 1, 1});
    (void)over;
    GameObject* below = ui::CreateCanvas(scene, "Below", -5);
    Box(below, "Under", {0, 0}, {1280, 720}, Color{0.5f, 0.5f, 0.5f, 1});
    RgbaImage img = Draw();
    EXPECT_EQ(Px(img, 640, 360), (std::array<int, 3>{0, 255, 0}));   // child over parent
    EXPECT_EQ(Px(img, 500, 360), (std::array<int, 3>{255, 0, 0}));   // parent
    EXPECT_EQ(Px(img, 800, 200), (std::array<int, 3>{0, 0, 255}));   // later sibling over parent
    EXPECT_EQ(Px(img, 490, 510), (std::array<int, 3>{255, 255, 255}));  // higher canvas
    EXPECT_EQ(Px(img, 100, 100), (std::array<int, 3>{128, 128, 128}));  // lower canvas behind everything
}

TEST_F(DrawTest, mask_clips_children_to_its_rectangle) {
    Image* view = Box(canvas, "View", {0, 0}, {200, 100}, Color{0.2f, 0.2f, 0.2f, 1});
    view->gameObject().AddComponent<Mask>();
    Box(&view->gameObject(), "Wide", {0, 0}, {600, 50}, Color{1, 1, 0, 1});
    RgbaImage img = Draw();
    EXPECT_EQ(Px(img, 640, 360), (std::array<int, 3>{255, 255, 0}));
    EXPECT_EQ(Px(img, 735, 360), (std::array<int, 3>{255, 255, 0}));
    EXPECT_EQ(Px(img, 745, 360), (std::array<int, 3>{0, 0, 0}));  // outside the mask
    EXPECT_EQ(Px(img, 530, 360), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(DrawTest, fills_cover_their_share_and_alpha_blends) {
    struct Case {
        Image::FillMethod method;
        int origin;
        float amount;
        Vec2 inside, outside;  // offsets from the centre in pixels (y down)
    };
    const Case cases[] = {
        {Image::FillMethod::Horizontal, 0, 0.5f, {-40, 0}, {40, 0}},
        {Image::FillMethod::Horizontal, 1, 0.25f, {80, 0}, {20, 0}},
        {Image::FillMethod::Vertical, 0, 0.5f, {0, 40}, {0, -40}},
        {Image::FillMethod::Radial360, 2, 0.25f, {40, -40}, {-40, -40}},  // from the top, clockwise: upper right
        {Image::FillMethod::Radial360, 2, 0.75f, {-40, 40}, {-40, -40}},
        {Image::FillMethod::Radial360, 0, 0.5f, {-40, 10}, {40, 10}},     // from the bottom, clockwise: left half
    };
    for (const Case& c : cases) {
        Image* img = Box(canvas, "Fill", {0, 0}, {200, 200}, Color{1, 1, 1, 1});
        img->type = Image::Type::Filled;
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillAmount = c.amount;
        RgbaImage px = Draw();
        EXPECT_EQ(Px(px, 640 + int(c.inside.x), 360 + int(c.inside.y))[0], 255) << int(c.method) << " " << c.amount;
        EXPECT_EQ(Px(px, 640 + int(c.outside.x), 360 + int(c.outside.y))[0], 0) << int(c.method) << " " << c.amount;
        img->gameObject().SetActive(false);
    }
    Box(canvas, "Half", {0, 0}, {100, 100}, Color{1, 1, 1, 0.5f});
    EXPECT_NEAR(Px(Draw(), 640, 360)[0], 128, 1);
}

}  // namespace
}  // namespace tb::test

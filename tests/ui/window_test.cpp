// The interface in a real window under a private Xvfb: a panel with a label in each language over the first
// scene; each label's text must land inside its rectangle. The picture is kept as ui_window_languages.png.

#include <gtest/gtest.h>

#include "core/application.h"
#include "core/scene.h"
#include "core/time.h"
#include "ocean/world.h"
#include "tools/stand_ins.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/window.h"
#include "tests/render/xvfb.h"
#include "tests/ui/language_panel.h"

namespace tb::test {
namespace {

TEST(UiWindow, each_language_label_renders_with_ink_inside_its_rectangle) {
    testing::XvfbDisplay xvfb;
    std::string err;
    ASSERT_TRUE(xvfb.Start(1280, 720, err)) << err;
    files::SetAssetsDir(TB_ASSETS_DIR);
    Time::Reset();
    Input::Reset();
    Application::quitRequested = false;

    Scene scene;
    WindowSettings ws;
    ws.lockPointerAtStart = false;
    auto win = CreateWindowSystem(scene, ws, err);
    ASSERT_TRUE(win) << err;
    WindowSystem* w = scene.AddSystem(std::move(win));
    BuildPreviewWorld(scene, {12.0f, 0.0f});
    std::vector<LabelBox> labels = BuildLanguagePanel(scene, w->width(), w->height());
    for (int i = 0; i < 3; ++i) {
        Input::BeginFrame();
        scene.Frame(1.0f / 30.0f);
    }
    PixelImage img = w->ReadPixels();
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);
    WritePng(std::string(TB_BINARY_DIR) + "/ui_window_languages.png", img, err);

    for (const LabelBox& l : labels) {
        Ink in = InkIn(img.rgba, img.width, l.left, l.top, l.right, l.bottom);
        EXPECT_GT(in.count, 400) << l.code;
        EXPECT_LT(in.left, l.left + 12) << l.code;
        EXPECT_GT(in.top, l.top) << l.code;
        EXPECT_LT(in.bottom, l.bottom) << l.code;
    }
    for (size_t i = 0; i + 1 < labels.size(); ++i) {
        Ink gap = InkIn(img.rgba, img.width, labels[i].left, labels[i].bottom, labels[i].right, labels[i + 1].top);
        EXPECT_EQ(gap.count, 0) << "between " << labels[i].code << " and " << labels[i + 1].code;
    }
}

}  // namespace
}  // namespace tb::test

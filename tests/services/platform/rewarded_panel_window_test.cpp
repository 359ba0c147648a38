// The rewarded video's panel drawn by the real renderer over the first scene, under a private Xvfb. The picture
// is kept as rewarded_panel.png in the build folder.

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/application.h"
#include "core/scene.h"
#include "core/time.h"
#include "ocean/world.h"
#include "tools/stand_ins.h"
#include "platform/ads.h"
#include "platform/ads/rewarded_panel.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "tests/render/xvfb.h"

namespace tb::testing {
namespace {

struct Mean {
    double r = 0, g = 0, b = 0;
    long bright = 0, dark = 0;  // pixels of near-white and near-black
};

// Window pixels, origin top left, inclusive of the corners.
Mean MeanIn(const PixelImage& img, int x0, int y0, int x1, int y1) {
    Mean m;
    long n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
            if (p[0] > 220 && p[1] > 220 && p[2] > 220) ++m.bright;
            if (p[0] < 60 && p[1] < 60 && p[2] < 60) ++m.dark;
            ++n;
        }
    m.r /= n;
    m.g /= n;
    m.b /= n;
    return m;
}

void Frames(Scene& scene, int n) {
    for (int i = 0; i < n; ++i) {
        Input::BeginFrame();
        scene.Frame(1.0f / 30.0f);
    }
}

TEST(RewardedPanelWindow, the_panel_covers_the_game_with_the_playing_clip_its_countdown_and_a_close_button) {
    XvfbDisplay xvfb;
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
    scene.AddSystem(CreateUiSystem());
    ads::Config c;
    c.appKey = "5c0e7b21";
    c.clipSeconds = 6.0f;
    auto* service = scene.AddSystem(std::make_unique<ads::RewardedVideoService>(c));
    service->Init(c.appKey);
    BuildPreviewWorld(scene, {12.0f, 0.0f});
    ads::AttachRewardedPanel(scene, *service);

    service->ShowRewardedVideo();
    Frames(scene, 45);
    PixelImage shot = w->ReadPixels();
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 720);
    EXPECT_TRUE(WritePng(std::string(TB_BINARY_DIR) + "/rewarded_panel.png", shot, err)) << err;

    // The clip fills the window: a blue sky at the top, the warm glow at the horizon, the sea below it.
    Mean sky = MeanIn(shot, 700, 30, 1000, 60), glow = MeanIn(shot, 700, 370, 1000, 385),
         sea = MeanIn(shot, 100, 600, 400, 680);
    EXPECT_GT(sky.b, sky.r + 60) << "sky";
    EXPECT_GT(glow.r, glow.b + 60) << "horizon";
    EXPECT_GT(sea.b, sea.r + 40) << "sea";
    // The countdown: a dark disc with a white number in the upper left, darker than the sky beside it.
    Mean disc = MeanIn(shot, 34, 56, 44, 72), timer = MeanIn(shot, 38, 38, 90, 90);
    EXPECT_LT(disc.r + disc.g + disc.b, 0.6 * (sky.r + sky.g + sky.b));
    EXPECT_GT(timer.bright, 60);
    // The close button: a white disc with a dark cross in the upper right.
    Mean close = MeanIn(shot, 1190, 38, 1242, 90);
    EXPECT_GT(close.bright, 600);
    EXPECT_GT(close.dark, 60);

    // The clip plays on screen: the sun has moved on, so the picture changes.
    Frames(scene, 30);
    PixelImage later = w->ReadPixels();
    long changed = 0;
    for (size_t i = 0; i < shot.rgba.size(); i += 4)
        changed += std::abs(int(shot.rgba[i]) - int(later.rgba[i])) > 8;
    EXPECT_GT(changed, 5000);
}

}  // namespace
}  // namespace tb::testing

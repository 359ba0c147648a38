// The rewarded video's panel, headless: the script pointer taps it by name as the script runner does.

#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/ads/rewarded_panel.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "tests/services/platform/services_fixture.h"

namespace tb::testing {
namespace {

// Every test starts with the panel attached but hidden, over a HUD whose button counts clicks that
// get through. Frames steps 1/30 s at a time, so the 3 second clip lasts 90 frames and the frame
// counts in the tests can be read as clip time.
class RewardedPanelTest : public ServicesTest {
protected:
    RewardedPanelTest() {
        // Input is state shared by the whole process, so a pointer lock left by an earlier test
        // would leak into this one. The destructor resets it again for the next.
        Input::Reset();
        ui = scene.AddSystem(CreateUiSystem());
        ui->SetScreenSize(1280, 720);
        ads::Config c;
        c.appKey = "5c0e7b21";
        c.clipSeconds = 3.0f;
        ads = scene.AddSystem(std::make_unique<ads::RewardedVideoService>(c));
        ads->SetClientSideCallbacks(true);
        ads->Init(c.appKey);
        ads->AddRewardedListener([this](const ads::Placement&) { ++rewards; });

        // A HUD under the panel with a button over the whole window.
        GameObject* hud = ui::CreateCanvas(scene, "Canvas");
        hudButton = ui::CreateButton(hud, "HudButton", "");
        ui::Rect(hudButton->gameObject()).Stretch();
        hudButton->onClick.AddListener([this] { ++hudClicks; });

        panel = ads::AttachRewardedPanel(scene, *ads);
    }
    ~RewardedPanelTest() override { Input::Reset(); }

    // Find gives nothing for the objects of a hidden panel, so a closed panel reads as "(not
    // shown)" and a failed comparison with a number explains itself.
    std::string Countdown() const {
        GameObject* o = scene.Find("RewardedCountdown");
        return o ? o->GetComponent<Text>()->text : "(not shown)";
    }
    // Fails with a reason in two ways: the name is not found, or the UI system refuses the tap, as
    // it does when something else covers the object. The tests use the second to show that the HUD
    // cannot be pressed through the panel.
    bool Tap(const char* name, std::string& error) {
        GameObject* o = scene.Find(name);
        if (!o) {
            error = std::string(name) + " is not found";
            return false;
        }
        return ui->Tap(*o, error);
    }

    // Borrowed pointers: the scene owns its systems and objects, so none of these may be used
    // after what they point to is destroyed.
    UiSystem* ui = nullptr;
    ads::RewardedVideoService* ads = nullptr;
    ads::RewardedPanel* panel = nullptr;
    Button* hudButton = nullptr;
    int rewards = 0, hudClicks = 0;
};

TEST_F(RewardedPanelTest, showing_a_video_opens_the_panel_over_the_hud_with_the_seconds_left) {
    Frames(2);
    EXPECT_EQ(scene.Find("RewardedPanel"), nullptr) << "hidden until a video is shown";
    std::string err;
    // Shows that the button works while the panel is hidden, so the refused tap later on comes
    // from the panel.
    ASSERT_TRUE(Tap("HudButton", err)) << err;
    EXPECT_EQ(hudClicks, 1);

    ads->ShowRewardedVideo();
    ASSERT_NE(scene.Find("RewardedPanel"), nullptr) << "opened by the service's event, not a frame later";
    EXPECT_TRUE(panel->shown());
    EXPECT_GT(scene.Find("RewardedPanel")->GetComponent<Canvas>()->sortOrder, 0);
    EXPECT_EQ(Countdown(), "3");
    // The number is the time left, rounded up: 29 frames are 0.97 s, which leaves 2.03 s and still
    // shows 3.
    Frames(29);
    EXPECT_EQ(Countdown(), "3");
    Frames(1);  // 1.0 s played: two whole seconds left
    EXPECT_EQ(Countdown(), "2");
    Frames(30);
    EXPECT_EQ(Countdown(), "1");

    // Nothing of the game is pressed through the video.
    EXPECT_FALSE(Tap("HudButton", err));
    EXPECT_NE(err.find("covered"), std::string::npos) << err;
    EXPECT_EQ(hudClicks, 1);
    // The centre of the 1280 by 720 window, where the stretched HUD button lies too, so the hit
    // tells which of the two is on top.
    GameObject* hit = ui->RaycastUi({640, 360});
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->IsChildOf(scene.Find("RewardedPanel"))) << hit->name();

    // The panel's two signs are drawn from the fonts, not as missing-glyph boxes.
    ASSERT_TRUE(ui->hasFonts());
    for (const char* sign : {"\u2713", "\u00d7"}) {
        auto glyphs = ui->ShapeText(sign, 40.0f, true);
        // Each sign is one character and must give one glyph; index 0 is what a font returns for a
        // character it lacks.
        ASSERT_EQ(glyphs.size(), 1u) << sign;
        EXPECT_NE(glyphs[0].glyph, 0u) << sign;
    }
}

TEST_F(RewardedPanelTest, tapping_close_during_the_clip_hides_the_panel_and_gives_no_reward) {
    Input::SetPointerLock(true);  // mouse look
    ads->ShowRewardedVideo();
    EXPECT_FALSE(Input::pointerLocked()) << "the close button must be reachable with the mouse";
    // These 44 frames and the one after the new lock make 1.5 s, half of the clip, so the close
    // below comes too early for a reward.
    Frames(44);
    Input::SetPointerLock(true);  // a click on the video taken for mouse look
    Frames(1);
    // Freeing the pointer once on opening is not enough: a lock taken while the video runs must be
    // undone by the next frame.
    EXPECT_FALSE(Input::pointerLocked());
    std::string err;
    ASSERT_TRUE(Tap("RewardedClose", err)) << err;
    EXPECT_EQ(ads->state(), ads::VideoState::Hidden);
    EXPECT_FALSE(panel->shown());
    EXPECT_EQ(scene.Find("RewardedClose"), nullptr);
    EXPECT_TRUE(Input::pointerLocked()) << "mouse look is given back";
    // 120 frames are 4 s, longer than the whole clip, so a reward still counting down behind the
    // closed panel would show up here.
    Frames(120);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(hudClicks, 0);

    // The next video opens from its start again: the first picture is the clip's first, not the last one shown.
    ads->ShowRewardedVideo();
    // No frame has been stepped since the video was shown, so the opening itself must set both the
    // number and the picture.
    EXPECT_EQ(Countdown(), "3");
    std::vector<uint8_t> start;
    ads::RenderClipFrame(0.0f, ads->duration(), ads::RewardedPanel::kClipWidth, ads::RewardedPanel::kClipHeight,
                         start);
    EXPECT_EQ(panel->clipImage().rgba, start);
}

TEST_F(RewardedPanelTest, a_video_watched_to_the_end_rewards_once_and_the_panel_closes) {
    struct Case {
        const char* name;
        bool tapClose;
    };
    for (const Case& c : {Case{"left to close itself", false}, Case{"closed with the button after the end", true}}) {
        SCOPED_TRACE(c.name);
        // Both cases run in one scene and the total carries over, so each is measured against the
        // count at its own start.
        const int before = rewards;
        ASSERT_TRUE(ads->IsRewardedVideoAvailable());
        ads->ShowRewardedVideo();
        // 89 frames are 2.97 s, one frame short of the end, so there is no reward yet and the
        // number is still 1. The next frame reaches 3 s.
        Frames(89);
        EXPECT_EQ(rewards, before);
        EXPECT_EQ(Countdown(), "1");
        Frames(1);
        EXPECT_EQ(rewards, before + 1);
        EXPECT_TRUE(panel->shown()) << "the end stays up a moment";
        EXPECT_EQ(Countdown(), "\u2713");
        EXPECT_FLOAT_EQ(scene.Find("RewardedProgress")->GetComponent<Image>()->fillAmount, 1.0f);
        if (c.tapClose) {
            std::string err;
            ASSERT_TRUE(Tap("RewardedClose", err)) << err;
        } else {
            // Stops about three frames before the closing delay runs out, then steps four to get
            // just past it. The margin allows for the cut to whole frames and for rounding in the
            // summed frame times.
            Frames(static_cast<int>(panel->closeWhenWatchedAfter * 30.0f) - 3);
            EXPECT_TRUE(panel->shown());
            Frames(4);
        }
        EXPECT_FALSE(panel->shown());
        EXPECT_EQ(ads->state(), ads::VideoState::Hidden);
        Frames(60);
        EXPECT_EQ(rewards, before + 1) << "one reward per video";
    }
    EXPECT_EQ(hudClicks, 0);
}

TEST_F(RewardedPanelTest, the_clip_picture_changes_between_frames_and_reaches_the_renderer) {
    ads->ShowRewardedVideo();
    Frames(1);
    // A reference to the panel's own picture, which changes as frames run. The pixels and the
    // version are therefore copied before the next step, or the comparison would be of the picture
    // with itself.
    const UiImage& img = panel->clipImage();
    ASSERT_EQ(img.width, ads::RewardedPanel::kClipWidth);
    ASSERT_EQ(img.height, ads::RewardedPanel::kClipHeight);
    EXPECT_NE(img.id, ui->glyphAtlas().id);
    EXPECT_NE(img.id, ui->iconAtlas().id);
    EXPECT_GT(img.id, 0);
    const std::vector<uint8_t> first = img.rgba;
    const uint64_t v1 = img.version;
    Frames(1);
    EXPECT_NE(img.rgba, first);
    EXPECT_GT(img.version, v1) << "the renderer uploads only a new version";

    std::vector<uint8_t> expected;
    // The same function draws the expected picture at the same time and size, so the two can be
    // compared byte for byte.
    ads::RenderClipFrame(ads->elapsed(), ads->duration(), img.width, img.height, expected);
    EXPECT_EQ(img.rgba, expected) << "drawn at the service's clip time";

    const UiDrawList& list = ui->BuildDrawList(1280, 720);
    bool drawn = false;
    // Matched by address, so the draw list must point at the panel's own image and not at a copy.
    // A command without indices draws nothing and does not count.
    for (const UiDrawCmd& cmd : list.commands) drawn |= cmd.image == &img && cmd.indexCount > 0;
    EXPECT_TRUE(drawn) << "the panel's picture is in the draw list";

    // Held by a paused application: no new picture to upload.
    scene.Pause(true);
    const uint64_t held = img.version;
    Frames(10);
    EXPECT_EQ(img.version, held);
    EXPECT_EQ(rewards, 0);
}

TEST_F(RewardedPanelTest, a_panel_built_after_a_scene_load_takes_over_the_video_on_screen) {
    Input::SetPointerLock(true);
    ads->ShowRewardedVideo();
    Frames(10);
    scene.Destroy(&panel->gameObject());
    Frames(1);
    ASSERT_EQ(scene.Find("RewardedPanel"), nullptr);
    EXPECT_TRUE(Input::pointerLocked()) << "the destroyed panel gave mouse look back";
    Frames(20);  // the video plays on with no panel and nothing calls into the destroyed one

    // The video was opened before this panel existed, so there is no opening event to wait for.
    // Attaching must look at the service's present state, show the panel and free the pointer at
    // once.
    panel = ads::AttachRewardedPanel(scene, *ads);
    EXPECT_TRUE(panel->shown());
    EXPECT_FALSE(Input::pointerLocked());

    // The next scene's panel built before the old one is freed keeps the service's events.
    ads::RewardedPanel* old = panel;
    // No frame runs between the two calls, so the old panel is torn down while the new one is
    // already up. That must neither cut the new panel off from the service nor lock the pointer
    // again.
    scene.Destroy(&old->gameObject());
    panel = ads::AttachRewardedPanel(scene, *ads);
    Frames(2);
    EXPECT_FALSE(Input::pointerLocked()) << "the old panel's hand-back waits for the new one to close";
    // 33 frames have run since the video was shown, which is 1.1 s, so the 1.9 s left round up to
    // 2.
    EXPECT_EQ(Countdown(), "2");
    std::string err;
    ASSERT_TRUE(Tap("RewardedClose", err)) << err;
    EXPECT_FALSE(panel->shown());
    EXPECT_TRUE(Input::pointerLocked());
    Frames(120);
    EXPECT_EQ(rewards, 0);
}

}  // namespace
}  // namespace tb::testing

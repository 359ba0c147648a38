/*
 * Steps a small scene frame by frame and checks when posted texts appear, fade and leave, and what
 * a resource label shows. Texts go in through the static MessageArray::Post, a feed built with one
 * block to work from turns them into MessageBlock objects, and the tests read these back from the
 * scene. The message list, the clock and the preferences are shared by the whole process, so the
 * fixture resets them before a test. Time moves only through Frames, which makes the expected
 * moments countable in steps.
 */
#include <gtest/gtest.h>

#include "tests/support/fresh_state.h"
#include "tests/support/test_prefs.h"

#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/time.h"
#include "items/message_array.h"
#include "items/message_block.h"
#include "items/resource_update.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/ui.h"

namespace tb {
namespace {

class FeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        tb::testing::ResetGlobalState();
        testing::OpenTestPrefs(plain);
        scene.AddSystem(CreateUiSystem());
        GameObject* canvas = ui::CreateCanvas(scene, "Canvas");
        GameObject* feedObj = ui::CreateObject(scene, "Feed", canvas);
        GameObject* block = ui::CreateObject(scene, "Block", feedObj);
        ui::Rect(*block).Place({0, 0}, {0, 0}, {400, 40});
        // The text sits on a child of the block, which is where the fade test looks for it with
        // GetComponentInChildren.
        ui::CreateText(block, "Text", "", 24);
        block->AddComponent<MessageBlock>();
        feed = feedObj->AddConfigured<MessageArray>([&](MessageArray& m) { m.messageBlock = block; });
    }
    void TearDown() override {
        // The scene quits first, while the preferences are still open; the store is closed before
        // the member plain, with which it was opened, is destroyed.
        scene.Quit();
        PrefsStore::Close();
    }
    // Skips blocks already marked destroyed, which the search may still return.
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (auto* mb : scene.FindObjectsOfType<MessageBlock>())
            if (!mb->gameObject().destroyed()) out.push_back(mb->message);
        return out;
    }
    void Frames(int n, float dt = 1.0f / 30) {
        for (int i = 0; i < n; ++i) scene.Frame(dt);
    }
    MemoryStore plain;
    Scene scene;
    MessageArray* feed = nullptr;
};

TEST_F(FeedTest, five_texts_posted_at_once_come_one_every_one_and_a_half_seconds_three_at_most) {
    // Frames of 1/32 s add up without rounding: 48 of them make exactly 1.5 s, which is not yet enough.
    const float dt = 1.0f / 32;
    Frames(1, dt);
    for (const char* t : {"a", "b", "c", "d", "e"}) MessageArray::Post(t);
    Frames(1, dt);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"a"}));
    int framesToSecond = 0;
    // The limit of 100 frames turns a feed that never shows a second text into a failure instead
    // of an endless loop.
    while (Shown().size() < 2 && framesToSecond < 100) {
        Frames(1, dt);
        ++framesToSecond;
    }
    EXPECT_EQ(framesToSecond, 49);  // the first frame past 1.5 s
    // The same gap of 49 frames brings the third text, which fills the feed.
    Frames(49, dt);
    EXPECT_EQ(Shown().size(), 3u);
    Frames(49, dt);  // the fourth arrives, the oldest goes
    auto shown = Shown();
    EXPECT_EQ(shown.size(), 3u);
    // With three texts shown, "a" gone and "d" present, the other two are "b" and "c": the oldest
    // made room.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "a"), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "d"), 1);
}

TEST_F(FeedTest, a_text_is_opaque_only_at_its_first_frame_and_gone_after_its_lifetime) {
    Frames(1);
    MessageArray::Post("hello");
    Frames(2);  // shown by the feed, then the block's first frame
    auto blocks = scene.FindObjectsOfType<MessageBlock>();
    ASSERT_EQ(blocks.size(), 1u);
    Text* text = blocks[0]->gameObject().GetComponentInChildren<Text>();
    EXPECT_EQ(text->text, "hello");
    EXPECT_FLOAT_EQ(text->color.a, 1.0f);
    Frames(1);
    EXPECT_LT(text->color.a, 1.0f);
    // That makes 76 steps of 1/30 s since the opaque frame, about 2.53 s. An even fade over 5 s
    // leaves 0.49 of the opacity, inside the tolerance.
    Frames(75);  // 2.5 s in: about half
    EXPECT_NEAR(text->color.a, 0.5f, 0.05f);
    // Now 152 steps, about 5.07 s. The text pointer belongs to the block and must not be read from
    // here on.
    Frames(76);  // past 5 s
    EXPECT_TRUE(Shown().empty());
}

TEST_F(FeedTest, an_emptied_feed_starts_a_new_list) {
    Frames(1);
    MessageArray::Post("x");
    Frames(1);
    EXPECT_EQ(MessageArray::message.size(), 1u);  // shown entries are blanked, not removed
    EXPECT_EQ(MessageArray::message[0], "");
    // 50 steps are about 1.67 s, more than the 1.5 s between two texts but far less than a text's
    // 5 s: the list empties while "x" may still be on screen.
    Frames(50);
    EXPECT_TRUE(MessageArray::message.empty());
}

TEST_F(FeedTest, a_resource_label_reads_held_over_needed_in_red_while_short) {
    GameObject* label = ui::CreateObject(scene, "Cost", scene.Find("Canvas"));
    label->AddComponent<Text>();
    auto* ru = label->AddComponent<ResourceUpdate>();
    ru->resourceType = ResourceUpdate::ResourceType::LEAVES;
    ru->count = 4;
    PrefsStore::SetInt("Leaves", 3);
    ru->NeedUpdate();
    Text* t = label->GetComponent<Text>();
    EXPECT_EQ(t->text, "3 / 4");
    EXPECT_EQ(t->color, (Color{1.0f, 0.3f, 0.3f, 1.0f}));
    // The boundary case: holding exactly the needed amount is no longer short.
    PrefsStore::SetInt("Leaves", 4);
    ru->NeedUpdate();
    EXPECT_EQ(t->text, "4 / 4");
    EXPECT_EQ(t->color, Color::White());
}

}  // namespace
}  // namespace tb

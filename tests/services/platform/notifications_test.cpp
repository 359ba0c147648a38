#include <cstdlib>

#include "platform/files.h"
#include "platform/notifications.h"
#include "tests/services/platform/services_fixture.h"

namespace tb::testing {
namespace {

using namespace std::chrono_literals;

struct Shown {
    std::string title;
    std::string channelName;  // "" when the channel is unknown
};

class RecordingSink : public notify::NotificationSink {
public:
    explicit RecordingSink(std::vector<Shown>* out) : out_(out) {}
    void Show(const notify::Notification& n, const notify::Channel* c) override {
        out_->push_back({n.title, c ? c->name : ""});
    }

private:
    std::vector<Shown>* out_;
};

class NotificationsTest : public ServicesTest {
protected:
    // A center over the test's file whose clock reads `now`.
    std::unique_ptr<notify::NotificationCenter> Launch() {
        return std::make_unique<notify::NotificationCenter>(dir / "notifications.json",
                                                            std::make_unique<RecordingSink>(&shown),
                                                            [this] { return now; });
    }
    notify::Notification Note(std::string title, notify::TimePoint at) {
        return {.channelId = "channel_id", .title = std::move(title), .text = "t", .fireTime = at,
                .largeIcon = "large_icon_1"};
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> t;
        for (auto& s : shown) t.push_back(s.title);
        return t;
    }

    TempDir dir;
    notify::TimePoint now = notify::TimePoint(std::chrono::hours(24 * 20000));
    std::vector<Shown> shown;
};

TEST_F(NotificationsTest, one_that_fell_due_while_closed_is_shown_at_the_next_launch_and_a_future_one_is_not) {
    {
        auto center = Launch();
        center->RegisterChannel({"channel_id", "Default Channel", "Generic notifications", notify::Importance::High});
        center->Schedule(Note("tomorrow", now + 24h));
        center->Schedule(Note("in an hour", now + 1h));
        center->Schedule(Note("next week", now + 24h * 7));
        EXPECT_EQ(center->DeliverDue(), 0);
    }  // the game closes

    now += 25h;
    auto* center = scene.AddSystem(Launch());
    Frames(1);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"in an hour", "tomorrow"}));
    EXPECT_EQ(shown[0].channelName, "Default Channel") << "the channel survives the restart";
    ASSERT_EQ(center->scheduled().size(), 1u);
    EXPECT_EQ(center->scheduled()[0].title, "next week");
    EXPECT_EQ(center->scheduled()[0].largeIcon, "large_icon_1");

    // Shown ones are forgotten on disk as well: a third launch shows nothing again.
    shown.clear();
    auto again = Launch();
    EXPECT_EQ(again->DeliverDue(), 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(again->scheduled().size(), 1u);
    EXPECT_GT(again->Schedule(Note("x", now)), center->scheduled()[0].id) << "ids are never reused";
}

TEST_F(NotificationsTest, a_running_game_shows_a_due_one_within_a_second_and_only_once) {
    auto* center = scene.AddSystem(Launch());
    Frames(1);
    int id = center->Schedule(Note("soon", now + 10s));
    center->Schedule(Note("cancelled", now + 10s));
    EXPECT_TRUE(center->Cancel(id + 1));
    EXPECT_FALSE(center->Cancel(id + 1));
    Frames(60);
    EXPECT_TRUE(shown.empty());
    now += 11s;
    Frames(31);  // one look a second of real time
    EXPECT_EQ(Titles(), (std::vector<std::string>{"soon"}));
    Frames(90);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(center->scheduled().empty());
}

TEST_F(NotificationsTest, a_damaged_file_is_moved_aside_and_the_center_starts_empty) {
    ASSERT_TRUE(files::WriteFileAtomic(dir / "notifications.json", "{\"scheduled\": [{\"id\": "));
    ::testing::internal::CaptureStderr();
    auto center = Launch();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);
    EXPECT_TRUE(center->scheduled().empty());
    EXPECT_TRUE(files::Exists(dir / "notifications.json.bad"));
    center->Schedule(Note("fresh", now - 1s));
    EXPECT_TRUE(center->saved());
    EXPECT_EQ(Launch()->scheduled().size(), 1u);
}

TEST(NotificationSinks, without_a_session_bus_a_due_notification_is_one_log_line) {
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string saved = old ? old : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    auto sink = notify::CreateDesktopSink();
    ::testing::internal::CaptureStderr();
    sink->Show({.title = "Gift", .text = "Come back"}, nullptr);
    std::string err = ::testing::internal::GetCapturedStderr();
    if (old) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    EXPECT_EQ(err, "tideborne: notification: Gift: Come back\n");
}

}  // namespace
}  // namespace tb::testing

/*
 * Checks that scheduled notifications survive a restart, are shown once when due, and come through
 * damaged files with as little loss as possible. Launch builds a center over one JSON file, with a
 * clock that reads `now` and a sink that records into `shown`; tests move `now` to make entries
 * fall due and launch again to see what reached the disk. Hand-built JSON feeds the loader values
 * the center would not write itself. The last tests take the text filter and the log output on
 * their own, without a center.
 */
#include <algorithm>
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

// The center owns its sink, so the records go to a vector owned by the test, which can still be
// read after the center is gone.
class RecordingSink : public notify::NotificationSink {
public:
    explicit RecordingSink(std::vector<Shown>* out) : out_(out) {}
    void Show(const notify::Notification& n, const notify::Channel* c) override {
        // A null channel is recorded as an empty name, so tests can tell whether the channel was
        // found.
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
    // Sets no id: Schedule assigns one and returns it.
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
    // 20000 days after 1970, or 1728000000000 ms. The literal times in the JSON below are chosen
    // around this value.
    notify::TimePoint now = notify::TimePoint(std::chrono::hours(24 * 20000));
    std::vector<Shown> shown;
};

TEST_F(NotificationsTest, one_that_fell_due_while_closed_is_shown_at_the_next_launch_and_a_future_one_is_not) {
    {
        auto center = Launch();
        center->RegisterChannel({"channel_id", "Default Channel", "Generic notifications", notify::Importance::High});
        // Scheduled out of order on purpose: the later check expects "in an hour" before
        // "tomorrow", so delivery must go by fire time.
        center->Schedule(Note("tomorrow", now + 24h));
        center->Schedule(Note("in an hour", now + 1h));
        center->Schedule(Note("next week", now + 24h * 7));
        EXPECT_EQ(center->DeliverDue(), 0);
    }  // the game closes

    // 25 h passes the entries at 1 h and 24 h but not the one at 7 days. The first center is
    // already destroyed, so the next one knows only what the file holds.
    now += 25h;
    auto* center = scene.AddSystem(Launch());
    Frames(1);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"in an hour", "tomorrow"}));
    EXPECT_EQ(shown[0].channelName, "Default Channel") << "the channel survives the restart";
    // Must be an ASSERT, since the lines after it index the first element.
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
    // Lets the launch check happen before anything is scheduled, so what follows tests the regular
    // checks.
    Frames(1);
    int id = center->Schedule(Note("soon", now + 10s));
    center->Schedule(Note("cancelled", now + 10s));
    // Ids are handed out in sequence, so the second notification has `id + 1`. Cancelling it again
    // returns false because it is already gone.
    EXPECT_TRUE(center->Cancel(id + 1));
    EXPECT_FALSE(center->Cancel(id + 1));
    // Two seconds of frames while `now` stands still: frames set how often the center looks, but
    // only its clock decides what is due.
    Frames(60);
    EXPECT_TRUE(shown.empty());
    now += 11s;
    // One frame more than a second, so at least one look falls inside whatever the phase of the
    // interval.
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
    // Already due, yet the next launch still finds it: neither Schedule nor loading shows
    // anything, only delivery does.
    center->Schedule(Note("fresh", now - 1s));
    EXPECT_TRUE(center->saved());
    EXPECT_EQ(Launch()->scheduled().size(), 1u);
}

// One scheduled entry as the center writes it, with `extra` members replacing the defaults.
std::string Entry(const std::string& id, const std::string& fireMs, const std::string& title,
                  const std::string& extra = "") {
    // `id`, `fireMs` and `title` are pasted in as raw JSON. A title therefore brings its own
    // quotes, and a case can pass a number or text of the wrong kind.
    std::string e = "{\"id\": " + id + ", \"fireTimeMs\": " + fireMs + ", \"title\": " + title;
    // A default is added only when `extra` does not name that member, so no key appears twice in
    // the object.
    if (extra.find("\"channel\"") == std::string::npos) e += ", \"channel\": \"channel_id\"";
    if (extra.find("\"text\"") == std::string::npos) e += ", \"text\": \"t\"";
    if (extra.find("\"largeIcon\"") == std::string::npos) e += ", \"largeIcon\": \"large_icon_1\"";
    return e + extra + "}";
}

// `head` replaces the nextId member, which lets a case give a value that does not fit an int.
std::string File(const std::vector<std::string>& entries, const std::string& head = "\"nextId\": 1") {
    std::string f = "{" + head + ", \"channels\": [{\"id\": \"channel_id\", \"name\": \"Default Channel\"}], "
                    "\"scheduled\": [";
    for (size_t i = 0; i < entries.size(); ++i) f += (i ? ", " : "") + entries[i];
    return f + "]}";
}

struct DamagedCase {
    const char* name;
    std::string file;
    // True when the file as a whole is unusable. If only single entries are bad, it stays in place
    // and the rest is kept.
    bool movedAside;
    std::vector<std::string> shownAtOnce;
    std::vector<std::string> pending;  // titles, in fire order
    const char* log;                    // a piece of the one log line
};

TEST_F(NotificationsTest, damaged_files_lose_only_their_bad_entries_and_nothing_far_off_is_shown_early) {
    const std::string past = "1700000000000";                        // before `now`
    const std::string soon = "1728003600000";                        // `now` + 1 h
    const std::string far = "7000000000000";                         // the year 2191
    // The first three cases fail as a whole. Of the ten fire times, entries 2 to 8 are dropped:
    // 7000000000000 is accepted but 9000000000000 is not, and 1.5e12 is refused for its
    // floating-point form although its value is whole. Of the seven ids only 2147483647 survives,
    // and its second use is dropped, so the first entry wins. In the last case five of six go; a
    // bad icon alone does not cost an entry its place.
    const DamagedCase cases[] = {
        {"cut short", "{\"scheduled\": [{\"id\": ", true, {}, {}, "damaged"},
        {"not an object", "[1, 2]", true, {}, {}, "damaged"},
        {"no lists", "{\"nextId\": 4}", true, {}, {}, "damaged"},
        {"fire times out of range",
         File({Entry("1", soon, "\"soon\""), Entry("2", "9223372036854775807", "\"int64 max\""),
               Entry("3", "18446744073709551615", "\"uint64 max\""), Entry("4", "9000000000000", "\"2255\""),
               Entry("5", "-1", "\"before 1970\""), Entry("6", "1.5e12", "\"fraction\""),
               Entry("7", "1e300", "\"huge fraction\""), Entry("8", "\"1728003600000\"", "\"text\""),
               Entry("9", far, "\"far\""), Entry("10", past, "\"past\"")}),
         false, {"past"}, {"soon", "far"}, "dropped 7 "},
        {"ids out of range",
         File({Entry("2147483647", soon, "\"last id\""), Entry("0", soon, "\"zero\""), Entry("-5", soon, "\"negative\""),
               Entry("2147483648", soon, "\"past int\""), Entry("\"3\"", soon, "\"text id\""),
               Entry("2147483647", far, "\"same id\""), Entry("4.0", soon, "\"fraction\"")},
              "\"nextId\": 99999999999999999999"),
         false, {}, {"last id"}, "dropped 6 "},
        {"members of the wrong kind",
         File({Entry("1", soon, "5"), Entry("2", soon, "\"null text\"", ", \"text\": null"),
               Entry("3", soon, "\"list channel\"", ", \"channel\": []"), "7", "[]",
               Entry("4", soon, "\"kept\"", ", \"largeIcon\": \"../../../../etc/passwd\"")}),
         false, {}, {"kept"}, "dropped 5 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case, so a .bad file left by one cannot satisfy the check of
        // the next.
        TempDir caseDir;
        std::string path = caseDir / "notifications.json";
        ASSERT_TRUE(files::WriteFileAtomic(path, c.file));
        shown.clear();
        ::testing::internal::CaptureStderr();
        notify::NotificationCenter center(path, std::make_unique<RecordingSink>(&shown), [this] { return now; });
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.log), std::string::npos) << err;
        // One line for the whole load, however many entries were dropped.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(files::Exists(path + ".bad"), c.movedAside);
        // Delivery comes before the pending list is read, so an entry must appear in exactly one
        // of the two lists.
        center.DeliverDue();
        EXPECT_EQ(Titles(), c.shownAtOnce);
        std::vector<std::string> pending;
        for (const auto& n : center.scheduled()) pending.push_back(n.title);
        EXPECT_EQ(pending, c.pending);
        // Whatever survived is again a clean file: a second launch reads it without a word.
        ::testing::internal::CaptureStderr();
        // No sink is needed because this center is never asked to deliver. Its silence shows that
        // the first one left a file with nothing more to drop.
        notify::NotificationCenter again(path, nullptr, [this] { return now; });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(again.scheduled().size(), c.pending.size());
    }
}

TEST_F(NotificationsTest, ids_go_on_past_the_largest_without_overflow_and_stay_unique) {
    ASSERT_TRUE(files::WriteFileAtomic(dir / "notifications.json",
                                       File({Entry("2147483647", "1728003600000", "\"last\""),
                                             Entry("1", "1728003600000", "\"first\"")},
                                            "\"nextId\": 2147483647")));
    auto center = Launch();
    // nextId is already the largest int and that id is in use. Numbering starts again from the
    // bottom, passes over 1, which is taken, and gives 2 and then 3.
    int a = center->Schedule(Note("a", now + 2h));
    int b = center->Schedule(Note("b", now + 2h));
    EXPECT_EQ(a, 2) << "1 and the largest are taken";
    EXPECT_EQ(b, 3);
    EXPECT_TRUE(center->Cancel(2147483647));
    // Two loaded and two added make four; cancelling the largest id leaves three, and the new
    // launch shows that this was saved.
    EXPECT_EQ(Launch()->scheduled().size(), 3u);
}

TEST_F(NotificationsTest, an_icon_is_only_ever_a_plain_name) {
    // Each pair is the icon in the file and the icon expected after loading. In "tab\\there" the
    // doubled backslash leaves a JSON escape, so the loader sees a real tab character.
    const std::pair<const char*, const char*> icons[] = {
        {"large_icon_1", "large_icon_1"}, {"Gift-2", "Gift-2"},      {"../../../../etc/passwd", ""},
        {"/etc/passwd", ""},              {"icon.png", ""},          {"two words", ""},
        {"tab\\there", ""},             {"", ""},
    };
    std::vector<std::string> entries;
    // Fire times lie 1 ms apart, so the center's fire-time order is the order of the table and
    // index i can be compared directly.
    for (size_t i = 0; i < std::size(icons); ++i)
        entries.push_back(Entry(std::to_string(i + 1), std::to_string(1728003600000 + i), "\"" + std::to_string(i) + "\"",
                                std::string(", \"largeIcon\": \"") + icons[i].first + "\""));
    ASSERT_TRUE(files::WriteFileAtomic(dir / "notifications.json", File(entries)));
    auto center = Launch();
    ASSERT_EQ(center->scheduled().size(), std::size(icons));
    for (size_t i = 0; i < std::size(icons); ++i)
        EXPECT_EQ(center->scheduled()[i].largeIcon, icons[i].second) << icons[i].first;

    auto n = Note("from code", now + 5h);
    // The same rule has to hold for an icon set in code. It is checked after a relaunch, so it
    // covers what the file gives back.
    n.largeIcon = "../x";
    int id = center->Schedule(n);
    auto reread = Launch();
    auto it = std::find_if(reread->scheduled().begin(), reread->scheduled().end(), [id](auto& s) { return s.id == id; });
    ASSERT_NE(it, reread->scheduled().end());
    EXPECT_EQ(it->largeIcon, "");

    // The image beside the game when there is one, else a desktop icon name, never a path from elsewhere.
    EXPECT_TRUE(notify::DesktopIcon("large_icon_1").ends_with("/icons/large_icon_1.png"));
    // With no such image beside the game the name passes through unchanged; a name with a path in
    // it gives an empty string.
    EXPECT_EQ(notify::DesktopIcon("dialog-information"), "dialog-information");
    EXPECT_EQ(notify::DesktopIcon("../icons/large_icon_1"), "");
}

TEST(NotificationText, control_characters_never_reach_the_terminal_or_the_desktop) {
    // Each pair is input and expected output. Only the control characters go, so the printable
    // rest of an escape sequence stays, as in "]0;owned". Newline, tab and carriage return each
    // become a space to keep words apart. Invalid UTF-8 is dropped: stray bytes, overlong forms,
    // cut sequences and surrogates. U+009B goes as a control character, while U+00A0, just past
    // that range, stays. Literals are split after \x9b because a hex escape would otherwise
    // swallow the digits of "31m".
    const std::pair<std::string, std::string> cases[] = {
        {"Gift", "Gift"},
        {"\x1b]0;owned\x07Gift\x1b[2J", "]0;ownedGift[2J"},
        {"one\ntwo\tthree\r", "one two three "},
        {std::string("nul\0byte", 8), "nulbyte"},
        {"del\x7f", "del"},
        {"c1 \xc2\x9b" "31m csi", "c1 31m csi"},
        {"raw \x9b" "31m", "raw 31m"},
        {"overlong \xc0\xaf slash", "overlong  slash"},
        {"cut \xe0\xb8", "cut "},
        {"surrogate \xed\xa0\x80", "surrogate "},
        {"Подарок 礼物 ของขวัญ €", "Подарок 礼物 ของขวัญ €"},
        {"\xc2\xa0nbsp \xf0\x9f\x8e\x81", "\xc2\xa0nbsp \xf0\x9f\x8e\x81"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(notify::PrintableText(in), out) << in;
}

TEST(NotificationSinks, without_a_session_bus_a_due_notification_is_one_log_line) {
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied before unsetenv, after which the pointer from getenv may no longer be valid.
    std::string saved = old ? old : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    auto sink = notify::CreateDesktopSink();
    ::testing::internal::CaptureStderr();
    sink->Show({.title = "Gift", .text = "Come back"}, nullptr);
    std::string err = ::testing::internal::GetCapturedStderr();
    // Restored before the check, and only if it was set, so a variable that was absent stays
    // absent.
    if (old) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    EXPECT_EQ(err, "tideborne: notification: Gift: Come back\n");

    ::testing::internal::CaptureStderr();
    notify::CreateLogSink()->Show({.title = "\x1b[2JGift\n", .text = "Come\x1b]0;x\x07 back"}, nullptr);
    // The newline that ended the title has become a space, hence "Gift :"; nothing in the text can
    // break the entry into two lines.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tideborne: notification: [2JGift : Come]0;x back\n");
}

}  // namespace
}  // namespace tb::testing

/*
 * Tests the daily gift from the clock's answer to the reward, and the date texts it depends on.
 * TimeServer plays the world clock on a loopback port. GiftScene points the game at it, builds the
 * cards in Start and steps frames in AwaitAnswer until the gift leaves its Checking state.
 * PrefsStore and the plain store outlive a scene, so Launch can replay a later start of the game
 * on the same saved data. A test therefore stores the last claim and sets the server's answer
 * before it calls Start or Launch.
 */
#include <httplib.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

#include "tests/items/inventory_fixture.h"
#include "tests/support/temp_dir.h"

#include "core/plain_store.h"
#include "platform/notifications.h"
#include "platform/web.h"
#include "quests/daily_gift.h"
#include "quests/rating_prompt.h"

namespace tb::testing {
namespace {

// The world-clock answer for 1 May 2024 in the layout the game reads (piece 7 is the time).
std::string ClockBody(const std::string& when) {
    // Split at the quotes and counted from 0, the pieces run: brace, $id, colon, 1, comma,
    // currentDateTime, colon, and then the time as piece 7. Adding a quoted field before the time
    // would shift it.
    return R"({"$id":"1","currentDateTime":")" + when + R"(","utcOffset":"00:00:00","isDayLightSavingsTime":false})";
}

// A loopback time service whose answer, status and delay a test sets.
class TimeServer {
public:
    TimeServer() {
        srv_.Get("/api/json/utc/now/", [this](const httplib::Request&, httplib::Response& res) {
            std::string body;
            int status, delayMs;
            {
                // The handler runs on a server thread while a test may call Answer, so the three
                // values are copied together under the lock. The delay comes after the lock is
                // released, so a slow answer does not block Answer.
                std::lock_guard lock(mutex_);
                body = body_;
                status = status_;
                delayMs = delayMs_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            res.status = status;
            res.set_content(body, "application/json");
        });
        srv_.set_keep_alive_max_count(1);  // one answer a connection, so that stopping never waits on an idle one
        // The port is bound before the thread starts, so Url() is already right when the
        // constructor returns.
        port_ = srv_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { srv_.listen_after_bind(); });
        while (!srv_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TimeServer() {
        // listen_after_bind returns only once the server is stopped, so joining first would wait
        // for ever.
        srv_.stop();
        thread_.join();
    }
    // Status and delay fall back to 200 and 0 when left out, so a plain Answer(body) also undoes
    // an earlier error or delay.
    void Answer(std::string body, int status = 200, int delayMs = 0) {
        std::lock_guard lock(mutex_);
        body_ = std::move(body);
        status_ = status;
        delayMs_ = delayMs;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/json/utc/now/"; }

private:
    httplib::Server srv_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string body_;
    int status_ = 200, delayMs_ = 0;
};

// Finds a port with no listener: the system picks a free one for the bind, getsockname reads its
// number, and closing the socket leaves nobody there to accept a connection.
int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // The port is held in network byte order and has to be turned round before it goes into a URL.
    return ntohs(a.sin_port);
}

// The same day as the answer set in SetUp; the stored claims in the tests below are placed around
// it.
constexpr CivilDate kToday{2024, 5, 1};

class GiftScene : public InventoryScene {
protected:
    void SetUp() override {
        // The service answers in UTC and the game compares local days: pin the zone.
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the TZ value just set.
        tzset();
        InventoryScene::SetUp();
        server.Answer(ClockBody("2024-05-01T10:00Z"));
        web::SetTimeServiceOverride(server.Url());
    }
    void TearDown() override {
        // Runs before the fixture's server is destroyed, so that no later test is sent to a port
        // that has gone.
        web::SetTimeServiceOverride("");
        InventoryScene::TearDown();
    }

    /// The game scene with five cards (wood, scrap, coconut, bandage, leaves), a rate prompt and notifications.
    void Start(int cards = 5) {
        Build();
        // The launch number goes into the file name, so a relaunch gets a notification file of its
        // own and not the one from the launch before.
        center = scene().AddSystem(
            std::make_unique<notify::NotificationCenter>(dir / ("notifications" + std::to_string(++launches) + ".json"),
                                                      notify::CreateLogSink()));
        GameObject* rateObj = scene().CreateObject("RateGame");
        rate = rateObj->AddComponent<RatePrompt>();
        const int ids[] = {3, 7, 24, 75, 5};
        gift = scene().Find("GameController")->AddConfigured<DailyGift>([&](DailyGift& g) {
            for (int i = 0; i < cards; ++i) {
                DaySetting d;
                d.day = i + 1;
                d.rewardID = ids[i % 5];
                // The amounts differ from card to card, so a wrong card shows in the balance: card
                // 0 pays 2, card 1 pays 3 and card 4 pays 6.
                d.rewardCount = 2 + i;
                d.takeReward = ui::CreateButton(canvasRoot(), "Take" + std::to_string(i), "");
                g.giftDays.push_back(d);
            }
            g.rateGame = rate;
        });
    }
    GameObject* canvasRoot() { return scene().Find("Canvas"); }

    /// Frames until the date check has answered (the request runs on a worker thread).
    int AwaitAnswer() {
        int frames = 0;
        // The request takes real time while the frames are simulated, hence the short sleep. The
        // limit gives the worker at least four seconds, and on running out the state is still
        // Checking, which the callers' checks then report.
        for (; frames < 2000 && gift->state == DailyGift::State::Checking; ++frames) {
            scene().Frame(1.0f / 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return frames;
    }
    void Launch() {
        NewScene();
        Start();
        AwaitAnswer();
    }
    void StoreLastClaim(CivilDate d, int activity) {
        PrefsStore::SetString("playinfo", StoredDateText(d));
        PrefsStore::SetInt("activity", activity);
    }
    int OpenCount() { return std::atoi(plain.Get("gameOpenCounter").value_or("0").c_str()); }
    // Answers the index of the one card that can be pressed. Other counts come out negative: none
    // gives -1 and two give -3, so neither can pass for a card.
    int Claimable() {
        int n = 0, at = -1;
        for (size_t i = 0; i < gift->giftDays.size(); ++i)
            if (gift->giftDays[i].takeReward->interactable) ++n, at = int(i);
        return n == 1 ? at : -1 - n;
    }

    TimeServer server;
    TempDir dir{"tb-gift"};
    notify::NotificationCenter* center = nullptr;
    RatePrompt* rate = nullptr;
    DailyGift* gift = nullptr;
    int launches = 0;
};

TEST(GiftDates, the_answer_is_read_from_the_eighth_quoted_piece_only_when_it_is_a_date) {
    struct Case {
        std::string body;
        std::optional<CivilDate> want;
    };
    // The row with an offset crosses midnight: 23:30 at two hours behind UTC is 01:30 UTC on 2
    // May. The row with 2024 unquoted has six quotes, so seven pieces and no piece 7. Month 13 and
    // 30 February have the right shape but are not on the calendar.
    const Case cases[] = {
        {ClockBody("2024-05-01T10:00Z"), kToday},
        {ClockBody("2024-05-01T23:59:59.1234567Z"), kToday},
        {ClockBody("2024-05-01T23:30-02:00"), CivilDate{2024, 5, 2}},  // an offset is turned into local (UTC) time
        {ClockBody("2024-05-01T10:00"), kToday},                       // no marker: already local
        {R"({"$id":"1","currentDateTime":"2024-05-01T10:00Z"})", kToday},  // exactly eight pieces
        {R"({"$id":"1","currentDateTime":2024})", std::nullopt},           // fewer than eight pieces
        {"", std::nullopt},
        {"<html>busy</html>", std::nullopt},
        {ClockBody("yesterday"), std::nullopt},
        {ClockBody("2024-13-01T10:00Z"), std::nullopt},
        {ClockBody("2024-02-30T10:00Z"), std::nullopt},
        {ClockBody("2024-05-01T10:00Zjunk"), std::nullopt},
    };
    // These tests have no fixture to pin the zone, and the row with an offset depends on it.
    setenv("TZ", "UTC", 1);
    tzset();
    for (const auto& c : cases) EXPECT_EQ(ParseTimeAnswer(c.body), c.want) << c.body;
}

TEST(GiftDates, the_stored_date_has_one_form_and_older_english_forms_still_read) {
    EXPECT_EQ(StoredDateText(kToday), "Wednesday, 01 May 2024");
    EXPECT_EQ(StoredDateText({2023, 12, 31}), "Sunday, 31 December 2023");
    // The text does not follow the process's locale.
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the text that the pointer refers to.
    std::string saved = old ? old : "C";
    // setlocale answers null where the German locale is not installed, and the check is then
    // skipped.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        EXPECT_EQ(StoredDateText(kToday), "Wednesday, 01 May 2024");
    }
    std::setlocale(LC_ALL, saved.c_str());
    struct Case {
        const char* text;
        std::optional<CivilDate> want;
    };
    const Case cases[] = {
        {"Wednesday, 01 May 2024", kToday},
        {"Wednesday, May 1, 2024", kToday},
        {"1 May 2024", kToday},
        {"2024-05-01", kToday},
        {"Mittwoch, 1. Mai 2024", std::nullopt},
        {"Wednesday, 31 February 2024", std::nullopt},
        {"May 2024", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseStoredDate(c.text), c.want) << c.text;
    // Reading back what was written must give the same date, here for a leap day and for a day and
    // month of one digit.
    for (CivilDate d : {CivilDate{2024, 2, 29}, CivilDate{1999, 1, 9}}) EXPECT_EQ(ParseStoredDate(StoredDateText(d)), d);
}

TEST_F(GiftScene, the_day_count_follows_the_last_claim) {
    struct Case {
        const char* what;
        std::optional<CivilDate> last;
        int activity;
        DailyGift::State state;
        int card;  // claimable card, or -1 for none
    };
    // The stored activity is the number of cards claimed in a row, and so also the index of the
    // next one: 2 claimed yesterday offers card 2. A gap, a last claim in the future, or 5 claimed
    // out of five cards starts again at card 0.
    const Case cases[] = {
        {"first launch", std::nullopt, 0, DailyGift::State::WindowOpen, 0},
        {"claimed yesterday", CivilDate{2024, 4, 30}, 2, DailyGift::State::WindowOpen, 2},
        {"claimed today", kToday, 3, DailyGift::State::NoGift, -1},
        {"a day missed", CivilDate{2024, 4, 29}, 3, DailyGift::State::WindowOpen, 0},
        {"clock turned back", CivilDate{2024, 5, 4}, 3, DailyGift::State::WindowOpen, 0},
        {"row used up", CivilDate{2024, 4, 30}, 5, DailyGift::State::WindowOpen, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The store outlives the scene, so a claim from the row before would otherwise decide this
        // one.
        PrefsStore::DeleteAll();
        if (c.last) StoreLastClaim(*c.last, c.activity);
        NewScene();
        Start();
        AwaitAnswer();
        EXPECT_EQ(gift->state, c.state);
        if (c.card >= 0) {
            EXPECT_EQ(gift->dayCount, c.card);
            EXPECT_EQ(Claimable(), c.card);
        }
        // The channel is there even when today's gift is already taken; only a failed date check
        // leaves it out, as a later test shows.
        EXPECT_NE(center->FindChannel("channel_id"), nullptr);
    }
}

TEST_F(GiftScene, a_claim_grants_once_stores_the_day_and_schedules_the_reminder) {
    // One card claimed yesterday makes card 1 due, which pays 3 of item 7, hence metal + 3 below.
    StoreLastClaim({2024, 4, 30}, 1);
    plain.Set("gameOpenCounter", "4");
    Start();
    AwaitAnswer();
    ASSERT_EQ(gift->state, DailyGift::State::WindowOpen);
    Frames(35);  // the window shows a second later
    EXPECT_FALSE(gift->gifted);
    int metal = PrefsStore::GetInt("Metal");
    gift->Claim();
    gift->Claim();  // a second press in the same launch gives nothing more
    EXPECT_EQ(PrefsStore::GetInt("Metal"), metal + 3);
    EXPECT_EQ(PrefsStore::GetInt("activity"), 2);
    EXPECT_EQ(PrefsStore::GetString("playinfo"), "Wednesday, 01 May 2024");
    EXPECT_FALSE(gift->giftDays[1].takeReward->interactable);
    // The reminder is not scheduled inside Claim itself but within the 20 frames that follow.
    EXPECT_EQ(center->scheduled().size(), 0u);
    Frames(20);
    ASSERT_EQ(center->scheduled().size(), 1u);
    EXPECT_EQ(center->scheduled()[0].channelId, "channel_id");
    EXPECT_EQ(center->scheduled()[0].largeIcon, "large_icon_1");
    auto due = center->scheduled()[0].fireTime - std::chrono::system_clock::now();
    // Real time passes between the scheduling and this check, so the time left may fall a little
    // short of 24 hours but never exceed it.
    EXPECT_GT(due, std::chrono::hours(23));
    EXPECT_LE(due, std::chrono::hours(24));
    EXPECT_EQ(OpenCount(), 5);
    EXPECT_TRUE(rate->started());
    EXPECT_EQ(rate->schedule.launches, 5);

    // Launched again the same day: nothing to give, the open count goes on.
    Launch();
    EXPECT_EQ(gift->state, DailyGift::State::NoGift);
    EXPECT_EQ(OpenCount(), 6);
    EXPECT_EQ(PrefsStore::GetInt("Metal"), metal + 3);
}

TEST_F(GiftScene, the_fifth_claim_wraps_to_the_first_card_at_the_next_launch) {
    // Four claimed makes the last card, index 4, due. Claiming it moves the count to 5, past the
    // row, and the next launch turns that into card 0.
    StoreLastClaim({2024, 4, 30}, 4);
    Start();
    AwaitAnswer();
    gift->Claim();
    EXPECT_EQ(gift->dayCount, 5);
    EXPECT_EQ(PrefsStore::GetInt("activity"), 5);
    // Set before the launch, because the date is asked for as the new scene starts.
    server.Answer(ClockBody("2024-05-02T08:00Z"));
    Launch();
    EXPECT_EQ(gift->dayCount, 0);
    EXPECT_EQ(Claimable(), 0);
}

TEST_F(GiftScene, a_bad_or_missing_answer_gives_nothing_and_stores_nothing) {
    struct Case {
        const char* what;
        std::string body;
        int status;
        bool closedPort;
    };
    // The server error row carries a good date, so only its status of 500 can be the reason to
    // refuse it.
    const Case cases[] = {
        {"short", R"({"currentDateTime":"2024-05-01"})", 200, false},
        {"garbage", "\x01\x02\"\"\"\"\"\"\"\"\"\"", 200, false},
        {"not a date", ClockBody("soon"), 200, false},
        {"server error", ClockBody("2024-05-01T10:00Z"), 500, false},
        {"nobody listening", "", 200, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrefsStore::DeleteAll();
        server.Answer(c.body, c.status);
        web::SetTimeServiceOverride(c.closedPort ? "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x"
                                                 : server.Url());
        NewScene();
        Start();
        AwaitAnswer();
        EXPECT_EQ(gift->state, DailyGift::State::NotConnected);
        // Longer than the second the window takes to show, so a late opening would have had its
        // chance before the claim is tried.
        Frames(40);
        // Card 0, the one a first launch would offer, pays wood, so a claim that slipped through
        // would show here.
        int wood = PrefsStore::GetInt("Wood");
        gift->Claim();
        EXPECT_FALSE(PrefsStore::HasKey("playinfo"));
        EXPECT_FALSE(PrefsStore::HasKey("activity"));
        EXPECT_EQ(PrefsStore::GetInt("Wood"), wood);
        EXPECT_EQ(center->FindChannel("channel_id"), nullptr);
        EXPECT_FALSE(plain.Has("gameOpenCounter"));
    }
}

TEST_F(GiftScene, a_slow_answer_keeps_frames_running_and_still_counts) {
    server.Answer(ClockBody("2024-05-01T10:00Z"), 200, 400);
    Start();
    int frames = AwaitAnswer();
    // The answer is held back 400 ms, so more than 10 frames pass as long as one turn of the loop
    // stays under about 40 ms.
    EXPECT_GT(frames, 10);  // the frame loop was never blocked by the wait
    EXPECT_EQ(gift->state, DailyGift::State::WindowOpen);
}

}  // namespace
}  // namespace tb::testing

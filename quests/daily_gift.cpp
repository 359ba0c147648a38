/*
 * Offers one gift per calendar day, with a streak that moves on when the last claim was yesterday
 * and starts over after a gap. Awake restores the stored streak, Start asks a time service for the
 * date, and Decide compares the two and either prepares the window or records that nothing is due.
 * Claim then grants the gift, stores the new date and streak, and closes the window. The state
 * field steers Open, CloseView and Claim, while the free functions do the date work without
 * touching the scene.
 */
#include "quests/daily_gift.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/game_object.h"
#include "core/plain_store.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "items/grant.h"
#include "items/inventory.h"
#include "platform/notifications.h"
#include "platform/web.h"
#include "quests/localization.h"
#include "quests/rating_prompt.h"

namespace tb {
namespace {

using namespace std::chrono;

// Starts on Sunday because StoredDateText indexes it with weekday::c_encoding(), where Sunday is
// 0. Both tables also serve to read saved dates, so a changed spelling would make stored claims
// unreadable and restart the streak.
constexpr const char* kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

bool Valid(CivilDate d) {
    // Checked before the casts, which keep only the low byte: "-501 May" read as the 11th, "781 May" as the 13th.
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && year_month_day{year{d.year}, month{unsigned(d.month)}, day{unsigned(d.day)}}.ok() && d.year >= 1 &&
           d.year <= 9999;
}

sys_days ToDays(CivilDate d) { return sys_days{year{d.year} / month{unsigned(d.month)} / day{unsigned(d.day)}}; }

CivilDate FromDays(sys_days s) {
    year_month_day ymd{s};
    return {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))};
}

// Reads a run of digits of exactly `n` characters at `pos`.
bool Digits(std::string_view s, size_t& pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (s[pos + i] < '0' || s[pos + i] > '9') return false;
    // All n characters are known to be digits here, so no sign or stray character reaches
    // from_chars. pos moves only on success.
    std::from_chars(s.data() + pos, s.data() + pos + n, out);
    pos += n;
    return true;
}

bool Expect(std::string_view s, size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

// Returns 1 to 12, or 0 for an unknown word, which ParseStoredDate uses as false in its
// conditions.
int MonthIndex(std::string_view word) {
    for (int i = 0; i < 12; ++i)
        if (word == kMonths[i]) return i + 1;
    return 0;
}

// Spaces and commas both separate, and runs of them yield no empty words: "Sunday, 05 May 2024"
// gives four. The views point into `s`, whose text must outlive them.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == ',')) ++i;
        size_t b = i;
        while (i < s.size() && s[i] != ' ' && s[i] != ',') ++i;
        if (i > b) out.push_back(s.substr(b, i - b));
    }
    return out;
}

// The whole word must be used up, so "12th" fails. A minus sign does get through from_chars; Valid
// turns such dates away later.
bool Number(std::string_view w, int& out) {
    if (w.empty() || w.size() > 4) return false;
    auto r = std::from_chars(w.data(), w.data() + w.size(), out);
    return r.ec == std::errc{} && r.ptr == w.data() + w.size();
}

}  // namespace

// Goes through a day count, so month ends and leap years come out right: 1 March 2024 minus one
// day is 29 February. `d` must be a valid date.
CivilDate AddDays(CivilDate d, int days) { return FromDays(ToDays(d) + std::chrono::days{days}); }

// Cuts the body at its quotes and reads the eighth piece, whatever its key is called. In
// {"a":"x","b":"y"} that piece is y, so the time must be the second string value, with the first
// value quoted too.
std::optional<CivilDate> ParseTimeAnswer(std::string_view body) {
    std::vector<std::string_view> pieces;
    size_t b = 0;
    for (size_t i = 0; i <= body.size(); ++i) {
        if (i == body.size() || body[i] == '"') {
            pieces.push_back(body.substr(b, i - b));
            b = i + 1;
        }
    }
    if (pieces.size() < 8) return std::nullopt;
    std::string_view s = pieces[7];
    size_t p = 0;
    CivilDate d;
    int hh = 0, mm = 0, ss = 0;
    if (!Digits(s, p, 4, d.year) || !Expect(s, p, '-') || !Digits(s, p, 2, d.month) || !Expect(s, p, '-') ||
        !Digits(s, p, 2, d.day) || !Expect(s, p, 'T') || !Digits(s, p, 2, hh) || !Expect(s, p, ':') ||
        !Digits(s, p, 2, mm))
        return std::nullopt;
    // Seconds may be left out, but a colon promises two digits: "10:20" passes and "10:20:5"
    // doesn't.
    if (p < s.size() && s[p] == ':' && !(++p, Digits(s, p, 2, ss))) return std::nullopt;
    if (p < s.size() && s[p] == '.') {
        ++p;
        size_t f = p;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
        if (p == f) return std::nullopt;
    }
    if (!Valid(d) || hh > 23 || mm > 59 || ss > 60) return std::nullopt;
    bool utc = false;
    int offsetMinutes = 0;
    if (p < s.size() && s[p] == 'Z') {
        utc = true;
        ++p;
    } else if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        int sign = s[p] == '-' ? -1 : 1, oh = 0, om = 0;
        ++p;
        if (!Digits(s, p, 2, oh) || !Expect(s, p, ':') || !Digits(s, p, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        utc = true;
        offsetMinutes = sign * (oh * 60 + om);
    }
    if (p != s.size()) return std::nullopt;
    if (!utc) return d;  // already local
    // Subtracting the offset gives UTC, and the local time zone then decides the day. For
    // 01:30+03:00 on the 5th, 1 hour plus 30 - 180 minutes lands at 22:30 UTC on the 4th.
    sys_seconds t = ToDays(d) + hours{hh} + minutes{mm - offsetMinutes} + seconds{ss};
    // In whole seconds: the clock's nanoseconds overflow after the year 2262, and an answer may name any year.
    std::time_t tt = static_cast<std::time_t>(t.time_since_epoch().count());
    std::tm local{};
    if (!localtime_r(&tt, &local)) return std::nullopt;
    return CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// `d` must be valid, since the month indexes a table. The result, such as "Sunday, 05 May 2024",
// is what ParseStoredDate reads back.
std::string StoredDateText(CivilDate d) {
    weekday wd{ToDays(d)};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d", kWeekdays[wd.c_encoding()], d.day, kMonths[d.month - 1],
                  d.year);
    return buf;
}

std::optional<CivilDate> ParseStoredDate(std::string_view text) {
    // ISO first: it has no words.
    {
        size_t p = 0;
        CivilDate d;
        // Once the text has the full ISO shape the answer is final: 2024-02-30 gives nothing and
        // isn't tried as words.
        if (Digits(text, p, 4, d.year) && Expect(text, p, '-') && Digits(text, p, 2, d.month) &&
            Expect(text, p, '-') && Digits(text, p, 2, d.day) && p == text.size())
            return Valid(d) ? std::optional(d) : std::nullopt;
    }
    std::vector<std::string_view> w = Words(text);
    // A leading weekday is only decoration.
    if (!w.empty()) {
        for (const char* name : kWeekdays)
            if (w.front() == name) {
                w.erase(w.begin());
                break;
            }
    }
    if (w.size() != 3) return std::nullopt;
    CivilDate d;
    // Takes "05 May 2024" or "May 5, 2024". A failed first try may leave parts of `d` set, which
    // the second writes over.
    if (Number(w[0], d.day) && (d.month = MonthIndex(w[1])) && Number(w[2], d.year)) {
    } else if ((d.month = MonthIndex(w[0])) && Number(w[1], d.day) && Number(w[2], d.year)) {
    } else {
        return std::nullopt;
    }
    if (w[2].size() != 4 || !Valid(d)) return std::nullopt;
    return d;
}

// A claim two or more days old, a claim dated after today and no claim at all end in Restart.
GiftDay DecideGiftDay(std::optional<CivilDate> lastClaim, CivilDate today) {
    if (lastClaim && *lastClaim == AddDays(today, -1)) return GiftDay::Continue;
    if (lastClaim && *lastClaim == today) return GiftDay::ClaimedToday;
    return GiftDay::Restart;
}

std::string DailyGift::RewardKey(int rewardID) {
    switch (rewardID) {
        case 3: return "Wood";
        case 7: return "Metal";
        case 24: return "Coconut";
        case 75: return "Bandage";
        default: return "Leaves";
    }
}

void DailyGift::Awake() {
    inventory_ = GetComponent<Inventory>();
    if (PrefsStore::HasKey("playinfo")) {
        dayCount = PrefsStore::GetInt("activity");
        lastGiftDateTime = ParseStoredDate(PrefsStore::GetString("playinfo"));
    }
    // Claim stores the count after adding one, so after the last day it equals the number of days,
    // and the next start begins at the first again.
    if (dayCount >= int(giftDays.size()) || dayCount < 0) dayCount = 0;
}

void DailyGift::Start() {
    StartRoutine(CheckInternetConnection([this](bool connected) { Decide(connected); }));
}

// `action` is taken by value so that it lives in the coroutine while the request is awaited. An
// answer that can't be read counts as no connection, so Decide finds `today` set whenever it is
// told true.
Routine DailyGift::CheckInternetConnection(std::function<void(bool)> action) {
    auto req = web::Get(web::TimeService());
    co_await req->Wait();
    if (req->isError()) {
        action(false);
        co_return;
    }
    today = ParseTimeAnswer(req->text());
    action(today.has_value());
}

void DailyGift::Decide(bool connected) {
    if (!connected) {
        state = State::NotConnected;
        ShowOffline();
        return;
    }
    switch (DecideGiftDay(lastGiftDateTime, *today)) {
        case GiftDay::Continue:
            break;
        case GiftDay::ClaimedToday:
            // Init runs here when today's gift is already taken; on a day with a gift it waits
            // until after the claim.
            gifted = true;
            state = State::NoGift;
            Init();
            CreateNotificationChannel();
            return;
        case GiftDay::Restart:
            dayCount = 0;
            break;
    }
    gifted = false;
    CheckGift();
    CreateNotificationChannel();
}

// With dayCount 2, the first two days show as taken, the third can be claimed and the rest can't
// yet. The state changes a second before the window shows, so Open during that second brings it up
// at once.
void DailyGift::CheckGift() {
    for (size_t i = 0; i < giftDays.size(); ++i) {
        DaySetting& c = giftDays[i];
        int idx = int(i);
        if (c.checker) c.checker->interactable = idx < dayCount;
        if (c.rewardImage && c.rewardSprite) c.rewardImage->sprite = c.rewardSprite;
        if (c.rewardInfo) c.rewardInfo->text = "+" + std::to_string(c.rewardCount);
        if (c.takeRewardText) c.takeRewardText->text = Localization::GetText("Claim");
        if (c.dayInfo) c.dayInfo->text = Localization::GetText("Day") + " " + std::to_string(c.day);
        if (c.takeReward) c.takeReward->interactable = idx == dayCount;
    }
    if (claimButton) claimButton->SetActive(true);
    if (closeButton) closeButton->SetActive(false);
    state = State::WindowOpen;
    Invoke("ShowGift", 1.0f, [this] { ShowWindow(true); });
}

void DailyGift::ShowOffline() {
    if (!offlineNotice) return;
    offlineNotice->SetActive(true);
    // Drops the hide left from an earlier call, which would otherwise cut the new six seconds
    // short.
    CancelInvoke("HideOffline");
    Invoke("HideOffline", 6.0f, [this] {
        if (offlineNotice) offlineNotice->SetActive(false);
    });
}

void DailyGift::Open() {
    switch (state) {
        case State::Checking:
            return;
        case State::NotConnected:
            ShowOffline();
            return;
        case State::WindowOpen:
            ShowWindow(true);
            return;
        case State::NoGift:
        case State::Claimed:
            break;
    }
    for (size_t i = 0; i < giftDays.size(); ++i) {
        DaySetting& c = giftDays[i];
        if (c.checker) c.checker->interactable = int(i) < dayCount;
        if (c.takeReward) c.takeReward->interactable = false;
    }
    if (claimButton) claimButton->SetActive(false);
    if (closeButton) closeButton->SetActive(true);
    ShowWindow(true);
}

// While a gift waits, closing is refused; Claim closes the window itself.
void DailyGift::CloseView() {
    if (state == State::WindowOpen) return;
    ShowWindow(false);
}

void DailyGift::ShowWindow(bool on) {
    if (giftPanel) giftPanel->SetActive(on);
    for (auto* p : {statsPanel.get(), buttonPanel.get(), cameraUI.get(), bottomPanel.get()})
        if (p) p->SetActive(!on);
    if (blurOptimized) blurOptimized->SetActive(on);
}

void DailyGift::Claim() {
    // `gifted` and the state block a second press during the half second before the window closes.
    if (gifted || state != State::WindowOpen || giftDays.empty()) return;
    if (dayCount >= int(giftDays.size())) dayCount = 0;
    DaySetting& c = giftDays[size_t(dayCount)];
    if (c.checker) c.checker->interactable = true;
    if (c.takeReward) c.takeReward->interactable = false;
    std::string key = RewardKey(c.rewardID);
    if (inventory_) {
        // The counter stays even when no slot is free; the feed still tells what was given.
        GrantItem(*inventory_, c.rewardID, key, c.rewardCount, key, GrantSlots::Anywhere, true);
    } else {
        PrefsStore::SetInt(key, PrefsStore::GetInt(key) + c.rewardCount);
    }
    gifted = true;
    state = State::Claimed;
    lastGiftDateTime = today;
    ++dayCount;
    // Stored together with the date, because Awake ignores the count when no date is stored.
    PrefsStore::SetInt("activity", dayCount);
    PrefsStore::SetString("playinfo", StoredDateText(*lastGiftDateTime));
    Invoke("CloseGift", 0.5f, [this] {
        ShowWindow(false);
        ShowNotification();
        Init();
    });
}

// Decide calls this on both of its connected paths, so the channel is registered before a claim
// schedules anything on it.
void DailyGift::CreateNotificationChannel() {
    if (auto* center = scene().GetSystem<notify::NotificationCenter>())
        center->RegisterChannel({kChannelId, "Default Channel", "Generic notifications", notify::Importance::High});
}

void DailyGift::ShowNotification() {
    auto* center = scene().GetSystem<notify::NotificationCenter>();
    if (!center) return;
    // "Same time tomorrow": a day after the claim, by the real clock the notification fires on.
    center->Schedule({.channelId = kChannelId,
                      .title = Localization::GetText("GiftTitle"),
                      .text = Localization::GetText("GiftDescription"),
                      .fireTime = system_clock::now() + hours(24),
                      .largeIcon = "large_icon_1"});
}

void DailyGift::Init() {
    PlainStore* plain = PrefsStore::Plain();
    int count = 0;
    if (plain) {
        // A missing or unreadable counter leaves count at 0, so the first call stores 1 and passes
        // 1 to the rating prompt.
        if (auto v = plain->Get("gameOpenCounter")) std::from_chars(v->data(), v->data() + v->size(), count);
        plain->Set("gameOpenCounter", std::to_string(count + 1));
    }
    if (rateGame) {
        rateGame->gameObject().SetActive(true);
        rateGame->Init(count + 1);
    }
}

void DailyGift::RemapReferences(const CloneMap& m) {
    for (auto& c : giftDays) {
        m.Remap(c.checker);
        m.Remap(c.rewardImage);
        m.Remap(c.rewardInfo);
        m.Remap(c.takeReward);
        m.Remap(c.takeRewardText);
        m.Remap(c.dayInfo);
    }
    m.Remap(giftPanel);
    m.Remap(statsPanel);
    m.Remap(buttonPanel);
    m.Remap(bottomPanel);
    m.Remap(cameraUI);
    m.Remap(blurOptimized);
    m.Remap(offlineNotice);
    m.Remap(claimButton);
    m.Remap(closeButton);
    m.Remap(rateGame);
}

}  // namespace tb

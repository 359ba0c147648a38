/*
 * Holds notifications meant for later, mirrors them in a JSON store and hands each one to a sink
 * once its time has come. Construction reads the store back; after that each change to the
 * channels or the pending list is written out at once. The pending list stays sorted by fire time
 * and then id, so delivery can take a prefix of it and insertion can use a binary search. Nothing
 * fires by itself: delivery is polled through the frame hook or by a direct call.
 */
#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "core/time.h"
#include "platform/files.h"
#include "platform/notifications.h"

namespace tb::notify {
namespace {

const char* ImportanceName(Importance i) {
    switch (i) {
        case Importance::Min: return "min";
        case Importance::Low: return "low";
        case Importance::Default: return "default";
        case Importance::High: return "high";
    }
    return "default";
}

Importance ImportanceFromName(const std::string& s) {
    if (s == "min") return Importance::Min;
    if (s == "low") return Importance::Low;
    if (s == "high") return Importance::High;
    return Importance::Default;
}

// The store holds whole milliseconds, so a time of 1500.7 ms is saved as 1500 and can come due
// that fraction earlier after a reload.
int64_t ToMillis(TimePoint t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

TimePoint FromMillis(int64_t ms) { return TimePoint(std::chrono::milliseconds(ms)); }

// The id breaks ties, so entries due at the same moment go out lowest id first. Sorting and
// insertion must both use this ordering.
bool FireOrder(const Notification& a, const Notification& b) {
    return a.fireTime != b.fireTime ? a.fireTime < b.fireTime : a.id < b.id;
}

// 2200-01-01 UTC. Far below where a nanosecond time point overflows (2262): a larger stored value would wrap
// round to the past and be shown at once.
constexpr int64_t kLatestFireMs = 7258118400000;

// An integer member within [lo, hi]; nothing when it is missing, not a whole number or out of range. Checked
// before any conversion, so no value in the file can overflow one.
std::optional<int64_t> IntIn(const nlohmann::json& o, const char* key, int64_t lo, int64_t hi) {
    auto it = o.find(key);
    if (it == o.end()) return std::nullopt;
    int64_t v = 0;
    // Compared while still unsigned, because 2^63 and above would turn negative in the cast. This
    // relies on hi not being negative, as holds for the calls here.
    if (it->is_number_unsigned()) {
        uint64_t u = it->get<uint64_t>();
        if (u > static_cast<uint64_t>(hi)) return std::nullopt;
        v = static_cast<int64_t>(u);
    } else if (it->is_number_integer()) {
        v = it->get<int64_t>();
    } else {
        return std::nullopt;
    }
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

// A text member; "" when missing, nothing when it is there but not a text.
std::optional<std::string> TextIn(const nlohmann::json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end()) return std::string();
    if (!it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

bool IsPlainIconName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// Tabs and line breaks become a space, which keeps the result on one line; other ASCII control
// characters vanish. The output is never longer than the input.
std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
                out += ' ';
            else if (c >= 0x20 && c != 0x7F)
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A whole, shortest-form UTF-8 sequence is kept unless it encodes a C1 control (U+0080..U+009F, which
        // some terminals take as escapes); any other byte is dropped on its own.
        size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (len == 0 || i + len > text.size()) {
            ++i;
            continue;
        }
        // The mask strips the length marker from the lead byte; for two bytes it is 0xFF >> 3 =
        // 0x1F. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9, which is kept, while C2 85 gives 0x85,
        // which is skipped.
        uint32_t cp = c & (0xFF >> (len + 1));
        bool ok = true;
        for (size_t k = 1; k < len && ok; ++k) {
            auto b = static_cast<unsigned char>(text[i + k]);
            ok = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (ok) {
            // Refuses overlong forms, surrogates and values above U+10FFFF. Two-byte sequences
            // need no test: the lead bytes C0 and C1, which alone could make them overlong, got no
            // length above.
            if (len == 3) ok = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF);
            if (len == 4) ok = cp >= 0x10000 && cp <= 0x10FFFF;
        }
        // Only the lead byte is skipped, so the bytes behind it are examined again: in E2 41 42
        // the E2 goes and "AB" survives.
        if (!ok) {
            ++i;
            continue;
        }
        if (cp > 0x9F) out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

// The name is checked before the path is built, so it can hold neither a slash nor a dot. Without
// a matching PNG the bare name is returned; an unsuitable name gives an empty string, which the
// desktop sink turns into no icon.
std::string DesktopIcon(std::string_view largeIcon) {
    if (!IsPlainIconName(largeIcon)) return {};
    std::string name(largeIcon);
    std::string file = files::AssetPath("icons/" + name + ".png");
    return files::Exists(file) ? file : name;
}

NotificationCenter::NotificationCenter(std::string storePath, std::unique_ptr<NotificationSink> sink, Clock clock)
    : path_(std::move(storePath)), sink_(std::move(sink)), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
    Load();
}

void NotificationCenter::Load() {
    auto text = files::ReadFile(path_);
    if (!text) return;
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    std::string damage;
    if (doc.is_discarded())
        damage = "not JSON";
    else if (!doc.is_object() || !doc.contains("channels") || !doc["channels"].is_array() ||
             !doc.contains("scheduled") || !doc["scheduled"].is_array())
        damage = "no channels and scheduled lists";
    // The rename comes before any Save, which would replace the damaged content with the empty
    // lists.
    if (!damage.empty()) {
        std::error_code ec;
        std::filesystem::rename(path_, path_ + ".bad", ec);
        std::fprintf(stderr, "tideborne: %s is damaged (%s); moved aside, no notifications are pending\n",
                     path_.c_str(), damage.c_str());
        return;
    }

    // One bad entry costs only itself: the others are still shown.
    int dropped = 0;
    for (const auto& c : doc["channels"]) {
        std::optional<std::string> id, name, description, importance;
        if (c.is_object()) {
            id = TextIn(c, "id");
            name = TextIn(c, "name");
            description = TextIn(c, "description");
            importance = TextIn(c, "importance");
        }
        if (!id || !name || !description || !importance || FindChannel(*id)) {
            ++dropped;
            continue;
        }
        channels_.push_back({*id, *name, *description, ImportanceFromName(*importance)});
    }
    std::set<int> ids;
    int64_t next = 1;
    for (const auto& s : doc["scheduled"]) {
        std::optional<int64_t> id, fireMs;
        std::optional<std::string> channel, title, body, icon;
        if (s.is_object()) {
            id = IntIn(s, "id", 1, INT_MAX);
            fireMs = IntIn(s, "fireTimeMs", 0, kLatestFireMs);
            channel = TextIn(s, "channel");
            title = TextIn(s, "title");
            body = TextIn(s, "text");
            icon = TextIn(s, "largeIcon");
        }
        // The insert stands last so that an entry refused for another reason does not claim its
        // id; a later valid entry with the same id is still accepted.
        if (!id || !fireMs || !channel || !title || !body || !icon || !ids.insert(static_cast<int>(*id)).second) {
            ++dropped;
            continue;
        }
        Notification n;
        n.id = static_cast<int>(*id);
        n.channelId = std::move(*channel);
        n.title = std::move(*title);
        n.text = std::move(*body);
        n.fireTime = FromMillis(*fireMs);
        if (IsPlainIconName(*icon)) n.largeIcon = std::move(*icon);
        scheduled_.push_back(std::move(n));
        // Held in 64 bits because id INT_MAX leads one past the range of int. Pending ids 3 and 7
        // with a stored nextId of 5 give 8, so a stale counter does not fall back among them.
        next = std::max(next, *id + 1);
    }
    if (auto stored = IntIn(doc, "nextId", 1, INT_MAX)) next = std::max(next, *stored);
    // Past the last id the count starts again at 1; TakeId skips the ones still pending.
    nextId_ = next > INT_MAX ? 1 : static_cast<int>(next);
    // The order in the file is not relied on: DeliverDue stops at the first entry that is not due
    // and would miss due ones behind it.
    std::sort(scheduled_.begin(), scheduled_.end(), FireOrder);
    if (dropped > 0) {
        std::fprintf(stderr, "tideborne: %s: dropped %d malformed or out-of-range entries\n", path_.c_str(), dropped);
        Save();  // so the next launch reads a clean file without a word
    }
}

void NotificationCenter::Save() {
    nlohmann::json doc;
    doc["nextId"] = nextId_;
    doc["channels"] = nlohmann::json::array();
    for (const auto& c : channels_)
        doc["channels"].push_back({{"id", c.id},
                                   {"name", c.name},
                                   {"description", c.description},
                                   {"importance", ImportanceName(c.importance)}});
    doc["scheduled"] = nlohmann::json::array();
    for (const auto& n : scheduled_)
        doc["scheduled"].push_back({{"id", n.id},
                                    {"channel", n.channelId},
                                    {"title", n.title},
                                    {"text", n.text},
                                    {"fireTimeMs", ToMillis(n.fireTime)},
                                    {"largeIcon", n.largeIcon}});
    bool ok = files::WriteFileAtomic(path_, doc.dump(1));
    // While saved_ is false a failure stays silent, so a run of failed writes prints at most one
    // line; a successful write arms the message again.
    if (!ok && saved_) std::fprintf(stderr, "tideborne: could not write %s; the previous copy is kept\n", path_.c_str());
    saved_ = ok;
}

void NotificationCenter::RegisterChannel(const Channel& channel) {
    auto it = std::find_if(channels_.begin(), channels_.end(), [&](auto& c) { return c.id == channel.id; });
    if (it != channels_.end()) {
        *it = channel;
    } else {
        channels_.push_back(channel);
    }
    Save();
}

// The result points into channels_, so use it before the next RegisterChannel, which may move the
// elements. For an unknown id DeliverDue passes the null on to the sink.
const Channel* NotificationCenter::FindChannel(std::string_view id) const {
    for (const auto& c : channels_)
        if (c.id == id) return &c;
    return nullptr;
}

// Steps over ids that are still pending. From INT_MAX the count goes on at 1, so an old entry with
// a low id may be met again.
int NotificationCenter::TakeId() {
    for (;;) {
        int id = nextId_;
        nextId_ = id == INT_MAX ? 1 : id + 1;
        if (std::none_of(scheduled_.begin(), scheduled_.end(), [id](auto& n) { return n.id == id; })) return id;
    }
}

// Any id set by the caller is replaced. A fire time already past is accepted and goes out at the
// next DeliverDue.
int NotificationCenter::Schedule(Notification n) {
    n.id = TakeId();
    if (!IsPlainIconName(n.largeIcon)) n.largeIcon.clear();
    int id = n.id;
    scheduled_.insert(std::upper_bound(scheduled_.begin(), scheduled_.end(), n, FireOrder), std::move(n));
    Save();
    return id;
}

bool NotificationCenter::Cancel(int id) {
    auto it = std::find_if(scheduled_.begin(), scheduled_.end(), [id](auto& n) { return n.id == id; });
    if (it == scheduled_.end()) return false;
    scheduled_.erase(it);
    Save();
    return true;
}

void NotificationCenter::CancelAll() {
    scheduled_.clear();
    Save();
}

int NotificationCenter::DeliverDue() {
    TimePoint now = clock_();
    // An entry due exactly now counts as due: with fire times 10, 20 and 30 and now at 20, end
    // points at 30 and the first two go out.
    auto end = std::find_if(scheduled_.begin(), scheduled_.end(), [now](auto& n) { return n.fireTime > now; });
    if (end == scheduled_.begin()) return 0;
    std::vector<Notification> due(std::make_move_iterator(scheduled_.begin()), std::make_move_iterator(end));
    scheduled_.erase(scheduled_.begin(), end);
    // Forgotten on disk before showing: a crash while showing must not show them again at every launch.
    Save();
    for (const auto& n : due)
        if (sink_) sink_->Show(n, FindChannel(n.channelId));
    return static_cast<int>(due.size());
}

// Checks about once per second of unscaled time, so the game's time scale does not shift delivery:
// a check at 12.3 puts the next at the first frame from 13.3 on. A negative nextCheck_ lets the
// check through at once.
void NotificationCenter::BeginFrame() {
    if (nextCheck_ >= 0.0 && Time::unscaledTime < nextCheck_) return;
    nextCheck_ = Time::unscaledTime + 1.0;
    DeliverDue();
}

std::unique_ptr<NotificationCenter> CreateNotificationCenter() {
    return std::make_unique<NotificationCenter>(files::DataPath("notifications.json"), CreateDesktopSink());
}

}  // namespace tb::notify

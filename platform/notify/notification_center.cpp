#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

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

int64_t ToMillis(TimePoint t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

TimePoint FromMillis(int64_t ms) { return TimePoint(std::chrono::milliseconds(ms)); }

bool FireOrder(const Notification& a, const Notification& b) {
    return a.fireTime != b.fireTime ? a.fireTime < b.fireTime : a.id < b.id;
}

}  // namespace

NotificationCenter::NotificationCenter(std::string storePath, std::unique_ptr<NotificationSink> sink, Clock clock)
    : path_(std::move(storePath)), sink_(std::move(sink)), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
    Load();
}

void NotificationCenter::Load() {
    auto text = files::ReadFile(path_);
    if (!text) return;
    try {
        auto doc = nlohmann::json::parse(*text);
        for (const auto& c : doc.at("channels"))
            channels_.push_back({c.at("id").get<std::string>(), c.value("name", std::string()),
                                 c.value("description", std::string()),
                                 ImportanceFromName(c.value("importance", std::string()))});
        for (const auto& s : doc.at("scheduled")) {
            Notification n;
            n.id = s.at("id").get<int>();
            n.channelId = s.value("channel", std::string());
            n.title = s.value("title", std::string());
            n.text = s.value("text", std::string());
            n.fireTime = FromMillis(s.at("fireTimeMs").get<int64_t>());
            n.largeIcon = s.value("largeIcon", std::string());
            scheduled_.push_back(std::move(n));
            nextId_ = std::max(nextId_, scheduled_.back().id + 1);
        }
        nextId_ = std::max(nextId_, doc.value("nextId", 1));
        std::sort(scheduled_.begin(), scheduled_.end(), FireOrder);
    } catch (const std::exception& ex) {
        channels_.clear();
        scheduled_.clear();
        std::error_code ec;
        std::filesystem::rename(path_, path_ + ".bad", ec);
        std::fprintf(stderr, "tideborne: %s is damaged (%s); moved aside, no notifications are pending\n",
                     path_.c_str(), ex.what());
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

const Channel* NotificationCenter::FindChannel(std::string_view id) const {
    for (const auto& c : channels_)
        if (c.id == id) return &c;
    return nullptr;
}

int NotificationCenter::Schedule(Notification n) {
    n.id = nextId_++;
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

void NotificationCenter::BeginFrame() {
    if (nextCheck_ >= 0.0 && Time::unscaledTime < nextCheck_) return;
    nextCheck_ = Time::unscaledTime + 1.0;
    DeliverDue();
}

std::unique_ptr<NotificationCenter> CreateNotificationCenter() {
    return std::make_unique<NotificationCenter>(files::DataPath("notifications.json"), CreateDesktopSink());
}

}  // namespace tb::notify

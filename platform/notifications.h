#pragma once
// Local notifications: channels, and notifications scheduled for a wall-clock time.
//
//   auto* center = scene().GetSystem<notify::NotificationCenter>();
//   center->RegisterChannel({"channel_id", "Default Channel", "Generic notifications", notify::Importance::High});
//   center->Schedule({.channelId = "channel_id", .title = t, .text = x,
//                     .fireTime = std::chrono::system_clock::now() + std::chrono::hours(24),
//                     .largeIcon = "large_icon_1"});
//
// Channels and scheduled notifications are kept in a JSON file in the data folder, replaced atomically on every
// change, so one that falls due while the game is closed is shown at the next launch. Due ones are shown as a
// desktop notification where a session bus exists, otherwise as one log line.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/scene.h"

namespace tb::notify {

using TimePoint = std::chrono::system_clock::time_point;

enum class Importance { Min, Low, Default, High };

struct Channel {
    std::string id;
    std::string name;
    std::string description;
    Importance importance = Importance::Default;
};

struct Notification {
    int id = 0;  // given by Schedule
    std::string channelId;
    std::string title;
    std::string text;
    /// Kept on disk in milliseconds; a file entry outside 1970..2200 is dropped when read.
    TimePoint fireTime{};
    /// An image under assets/icons/ (name without ".png"), else a desktop icon name. Only a plain name
    /// ([A-Za-z0-9_-]+) is kept: anything else is dropped, so no path ever comes from the data folder.
    std::string largeIcon;
};

/// True for a non-empty name of letters, digits, '_' and '-'.
bool IsPlainIconName(std::string_view name);
/// `text` safe to print or hand to the desktop: tabs and line breaks become spaces, other control characters
/// (C0, DEL, C1) and bytes that are not UTF-8 are dropped, so no terminal escape gets through.
std::string PrintableText(std::string_view text);
/// The icon handed to the desktop for `largeIcon`: the file assets/icons/<name>.png when it exists, else the
/// name itself; empty for an empty or non-plain name.
std::string DesktopIcon(std::string_view largeIcon);

/// Shows one notification that fell due.
class NotificationSink {
public:
    virtual ~NotificationSink() = default;
    /// `channel` is null when the notification names a channel nobody registered.
    virtual void Show(const Notification& n, const Channel* channel) = 0;
};

/// The due notifications' checker: an EngineSystem that looks once a second (and in its first frame).
class NotificationCenter : public EngineSystem {
public:
    using Clock = std::function<TimePoint()>;

    /// Reads `storePath` if it exists. A file that does not parse is moved aside to "<file>.bad" (one log line);
    /// entries that are malformed or out of range are dropped (one log line for them all). `clock` defaults to
    /// the system clock.
    NotificationCenter(std::string storePath, std::unique_ptr<NotificationSink> sink, Clock clock = {});

    /// Adds or replaces a channel.
    void RegisterChannel(const Channel& channel);
    const Channel* FindChannel(std::string_view id) const;
    const std::vector<Channel>& channels() const { return channels_; }

    /// Keeps `n` until its fire time and returns its id (> 0, unique among the pending ones). A time already past
    /// is shown at the next check. A non-plain largeIcon is dropped.
    int Schedule(Notification n);
    /// Forgets a scheduled notification; false when there is none with that id.
    bool Cancel(int id);
    void CancelAll();
    /// Scheduled and not yet shown, in fire-time order.
    const std::vector<Notification>& scheduled() const { return scheduled_; }

    /// Shows every notification whose time has come, oldest first, and forgets them. Returns how many.
    int DeliverDue();
    /// False when the last change could not be written (the file then holds the previous state).
    bool saved() const { return saved_; }
    const std::string& storePath() const { return path_; }

    void BeginFrame() override;

private:
    void Load();
    void Save();
    int TakeId();

    std::string path_;
    std::unique_ptr<NotificationSink> sink_;
    Clock clock_;
    std::vector<Channel> channels_;
    std::vector<Notification> scheduled_;
    int nextId_ = 1;
    bool saved_ = true;
    double nextCheck_ = -1.0;  // unscaled time of the next look; < 0: at the first frame
};

/// Writes "tideborne: notification: <title>: <text>" on stderr, both through PrintableText.
std::unique_ptr<NotificationSink> CreateLogSink();
/// A libnotify desktop notification when DBUS_SESSION_BUS_ADDRESS is set and libnotify starts; otherwise the
/// log sink. A desktop notification that cannot be shown is logged instead.
std::unique_ptr<NotificationSink> CreateDesktopSink();
/// The game's center: "notifications.json" in the data folder, shown through CreateDesktopSink().
std::unique_ptr<NotificationCenter> CreateNotificationCenter();

}  // namespace tb::notify

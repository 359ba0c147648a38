// Desktop notifications through libnotify, and the log line used where there is no desktop to show them on.

#include <libnotify/notify.h>

#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "platform/notifications.h"

namespace tb::notify {
namespace {

void LogLine(const Notification& n) {
    std::fprintf(stderr, "tideborne: notification: %s: %s\n", n.title.c_str(), n.text.c_str());
}

class LogSink final : public NotificationSink {
public:
    void Show(const Notification& n, const Channel*) override { LogLine(n); }
};

class LibnotifySink final : public NotificationSink {
public:
    ~LibnotifySink() override { notify_uninit(); }

    void Show(const Notification& n, const Channel* channel) override {
        std::string icon;
        if (!n.largeIcon.empty()) {
            std::string file = files::AssetPath("icons/" + n.largeIcon + ".png");
            icon = files::Exists(file) ? file : n.largeIcon;
        }
        NotifyNotification* note =
            notify_notification_new(n.title.c_str(), n.text.c_str(), icon.empty() ? nullptr : icon.c_str());
        Importance importance = channel ? channel->importance : Importance::Default;
        // Critical would never expire; a reminder is at most normal.
        notify_notification_set_urgency(note, importance <= Importance::Low ? NOTIFY_URGENCY_LOW
                                                                             : NOTIFY_URGENCY_NORMAL);
        if (channel) notify_notification_set_category(note, channel->id.c_str());
        GError* err = nullptr;
        if (!notify_notification_show(note, &err)) {
            if (!warned_) {
                std::fprintf(stderr, "tideborne: desktop notifications failed (%s); logging them instead\n",
                             err ? err->message : "unknown error");
                warned_ = true;
            }
            LogLine(n);
        }
        if (err) g_error_free(err);
        g_object_unref(G_OBJECT(note));
    }

private:
    bool warned_ = false;
};

}  // namespace

std::unique_ptr<NotificationSink> CreateLogSink() { return std::make_unique<LogSink>(); }

std::unique_ptr<NotificationSink> CreateDesktopSink() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return CreateLogSink();
    if (!notify_init("Tideborne")) {
        std::fprintf(stderr, "tideborne: libnotify did not start; notifications are logged\n");
        return CreateLogSink();
    }
    return std::make_unique<LibnotifySink>();
}

}  // namespace tb::notify

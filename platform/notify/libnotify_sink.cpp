// Desktop notifications through libnotify, and the log line used where there is no desktop to show them on.

#include <libnotify/notify.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/notifications.h"

namespace tb::notify {
namespace {

// Texts come from the data folder: never let one drive the terminal.
void LogLine(const Notification& n) {
    std::fprintf(stderr, "tideborne: notification: %s: %s\n", PrintableText(n.title).c_str(),
                 PrintableText(n.text).c_str());
}

// Daemons that take markup in the body would read "<" as a tag: such a body is escaped.
bool ServerTakesBodyMarkup() {
    bool markup = false;
    GList* caps = notify_get_server_caps();
    for (GList* c = caps; c; c = c->next)
        if (std::strcmp(static_cast<const char*>(c->data), "body-markup") == 0) markup = true;
    g_list_free_full(caps, g_free);
    return markup;
}

class LogSink final : public NotificationSink {
public:
    void Show(const Notification& n, const Channel*) override { LogLine(n); }
};

// Shows on its own thread: the call goes over D-Bus and a slow or missing notification daemon must not hold up a
// frame. libnotify is only ever called from that thread after notify_init.
class LibnotifySink final : public NotificationSink {
public:
    LibnotifySink() : worker_([this] { Run(); }) {}

    ~LibnotifySink() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        cv_.notify_one();
        worker_.join();
        notify_uninit();
    }

    void Show(const Notification& n, const Channel* channel) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back({n, channel ? channel->importance : Importance::Default,
                              channel ? channel->id : std::string()});
        }
        cv_.notify_one();
    }

private:
    struct Item {
        Notification n;
        Importance importance;
        std::string category;
    };

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            // Whatever is queued at shutdown is still shown: it is already forgotten on disk.
            if (queue_.empty()) return;
            Item item = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            ShowNow(item);
            lock.lock();
        }
    }

    void ShowNow(const Item& item) {
        const Notification& n = item.n;
        std::string icon = DesktopIcon(n.largeIcon);
        std::string title = PrintableText(n.title);
        std::string body = PrintableText(n.text);
        if (!markupKnown_) {
            bodyMarkup_ = ServerTakesBodyMarkup();
            markupKnown_ = true;
        }
        if (bodyMarkup_) {
            gchar* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
            body = escaped;
            g_free(escaped);
        }
        NotifyNotification* note =
            notify_notification_new(title.c_str(), body.c_str(), icon.empty() ? nullptr : icon.c_str());
        // Critical would never expire; a reminder is at most normal.
        notify_notification_set_urgency(note, item.importance <= Importance::Low ? NOTIFY_URGENCY_LOW
                                                                                  : NOTIFY_URGENCY_NORMAL);
        std::string category = PrintableText(item.category);
        if (!category.empty()) notify_notification_set_category(note, category.c_str());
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

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Item> queue_;
    bool stop_ = false;
    bool warned_ = false;  // worker thread only, like the two below
    bool markupKnown_ = false;
    bool bodyMarkup_ = false;
    std::thread worker_;   // last: starts once everything above exists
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

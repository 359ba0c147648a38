// fuzz-libs: tb_services
// The notifications file in the data folder, as the game reads it at start: whatever it holds, loading,
// delivering, scheduling and saving must not overflow or crash, and what reaches a sink must be safe to show.

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/files.h"
#include "platform/notifications.h"

namespace {

using namespace std::chrono_literals;
namespace notify = tb::notify;

const notify::TimePoint kNow = notify::TimePoint(std::chrono::hours(24 * 20000));

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "notifications_fuzz: %s\n", what);
    std::abort();
}

// Holds the sinks to what the desktop and the terminal may be handed.
class CheckingSink final : public notify::NotificationSink {
public:
    void Show(const notify::Notification& n, const notify::Channel*) override {
        Check(n.fireTime <= kNow, "shown before its time");
        Check(n.largeIcon.empty() || notify::IsPlainIconName(n.largeIcon), "an icon that is not a plain name");
        for (const std::string* t : {&n.title, &n.text})
            for (unsigned char c : notify::PrintableText(*t))
                Check(c >= 0x20 && c != 0x7F, "a control character left in a printed text");
    }
};

// In memory where the machine has it: every save is flushed to disk, which would cost most of each run.
const std::string& Folder() {
    static const std::string dir = [] {
        std::string name = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                           "/tb-notifications-fuzz-XXXXXX";
        Check(::mkdtemp(name.data()) != nullptr, "no temporary folder");
        return name;
    }();
    return dir;
}

void CheckScheduled(const notify::NotificationCenter& c) {
    std::set<int> ids;
    for (size_t i = 0; i < c.scheduled().size(); ++i) {
        const auto& n = c.scheduled()[i];
        Check(n.id > 0 && ids.insert(n.id).second, "an id that is not positive or not unique");
        Check(i == 0 || c.scheduled()[i - 1].fireTime <= n.fireTime, "not in fire-time order");
        Check(n.largeIcon.empty() || notify::IsPlainIconName(n.largeIcon), "a loaded icon that is a path");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/notifications.json";
    std::remove((path + ".bad").c_str());
    Check(tb::files::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(data), size)),
          "cannot write the input");
    auto clock = [] { return kNow; };
    size_t pending = 0;
    {
        notify::NotificationCenter center(path, std::make_unique<CheckingSink>(), clock);
        CheckScheduled(center);
        center.DeliverDue();
        for (int i = 0; i < 2; ++i) {
            int id = center.Schedule({.channelId = "channel_id", .title = "t", .fireTime = kNow + 1h});
            Check(id > 0, "Schedule gave an id <= 0");
        }
        CheckScheduled(center);
        pending = center.scheduled().size();
    }
    // What was written reads back whole.
    notify::NotificationCenter again(path, std::make_unique<CheckingSink>(), clock);
    Check(again.scheduled().size() == pending, "the saved file did not read back whole");
    CheckScheduled(again);
    return 0;
}

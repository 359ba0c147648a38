// libcurl behind web::Get: one worker thread drives every transfer through a multi handle, so a slow server
// never holds up another request and nothing ever blocks the frame loop.

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <strings.h>
#include <thread>
#include <vector>

#include "platform/web.h"

namespace tb::web {
namespace {

// One request in flight. Curl keeps raw pointers to this object and to errbuf, so it is held by
// unique_ptr: the vectors may move the pointer about, but the address stays put until the easy
// handle is cleaned up.
struct Transfer {
    std::shared_ptr<Request> req;
    CURL* easy = nullptr;
    std::string body;
    size_t maxBody = 0;
    bool tooLarge = false;
    char errbuf[CURL_ERROR_SIZE] = {};
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Checked before the append, so body never grows past maxBody. With a limit of 100 and 90
    // bytes held, a chunk of 10 is kept and one of 11 ends the transfer.
    if (t->body.size() + n > t->maxBody) {
        t->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    t->body.append(data, n);
    return n;
}

// Never below 1, as curl takes 0 to mean its own default or no limit at all: 2.5 gives 2500, while
// 0.0004 would truncate to 0 and becomes 1.
long Millis(float seconds) { return std::max(1L, static_cast<long>(seconds * 1000.0f)); }

// Start runs on the caller's thread and hands prepared transfers to the worker through incoming_;
// mutex_ guards that queue and stop_. Once Run takes a transfer it lives in a list local to the
// worker, so handles are added, driven and removed on that one thread.
class CurlBackend final : public WebBackend {
public:
    explicit CurlBackend(CURLM* multi) : multi_(multi), worker_([this] { Run(); }) {}

    ~CurlBackend() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        // The worker may be asleep in its poll, so it is woken to see stop_. It must be joined
        // before the multi handle is freed, since its last act is to take the remaining handles
        // out of it.
        curl_multi_wakeup(multi_);
        worker_.join();
        curl_multi_cleanup(multi_);
        curl_global_cleanup();
    }

    void Start(std::shared_ptr<Request> req, const Options& options) override {
        auto t = std::make_unique<Transfer>();
        t->req = std::move(req);
        t->maxBody = options.maxBodyBytes;
        t->easy = curl_easy_init();
        if (!t->easy) {
            t->req->Complete(0, {}, "cannot create a transfer");
            return;
        }
        CURL* e = t->easy;
        curl_easy_setopt(e, CURLOPT_URL, t->req->url().c_str());
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        const std::string& url = t->req->url();
        bool secure = url.size() >= 8 && strncasecmp(url.c_str(), "https://", 8) == 0;
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Once on https, stay there: a redirect down to plain http would let anyone on the way write the answer.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, Millis(options.connectTimeoutSeconds));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, Millis(options.timeoutSeconds));
        // Stated rather than left to defaults: an unverified https answer must never count as a success.
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options.caFile.c_str());
        // Curl may otherwise use signals to time out name lookups, which does not mix with several
        // threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Tideborne");
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(t));
        }
        curl_multi_wakeup(multi_);
    }

private:
    void Run() {
        std::vector<std::unique_ptr<Transfer>> active;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                // Leaving the block releases the mutex, which the shutdown code below takes again.
                if (stop_) break;
                for (auto& t : incoming_) {
                    curl_multi_add_handle(multi_, t->easy);
                    active.push_back(std::move(t));
                }
                incoming_.clear();
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
                // The order matters: the result is read while msg is valid, as removing the handle
                // invalidates it, and the Transfer is erased last because the easy handle points
                // into it.
                Finish(*t, msg->data.result);
                curl_multi_remove_handle(multi_, t->easy);
                curl_easy_cleanup(t->easy);
                active.erase(std::find_if(active.begin(), active.end(), [t](auto& a) { return a.get() == t; }));
            }
            // Sleeps until a socket has work, a wakeup arrives or a second passes. A wakeup sent
            // while the worker is not polling makes the next poll return at once, so a request
            // queued just before this line does not wait.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        // Shutting down: whoever still waits hears that the request ended.
        std::lock_guard lock(mutex_);
        for (auto* list : {&active, &incoming_})
            for (auto& t : *list) {
                curl_multi_remove_handle(multi_, t->easy);
                curl_easy_cleanup(t->easy);
                t->req->Complete(0, {}, "cancelled");
            }
    }

    static void Finish(Transfer& t, CURLcode code) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        std::string error;
        // Tested first, because refusing a chunk also makes curl report a plain write error.
        if (t.tooLarge)
            error = "answer too large";
        else if (code == CURLE_OPERATION_TIMEDOUT)
            error = "timed out";
        else if (code != CURLE_OK)
            error = t.errbuf[0] ? t.errbuf : curl_easy_strerror(code);
        t.req->Complete(status, std::move(t.body), std::move(error));
    }

    CURLM* multi_;
    std::mutex mutex_;
    bool stop_ = false;
    std::vector<std::unique_ptr<Transfer>> incoming_;
    std::thread worker_;  // last: starts once everything above exists
};

class FailingBackend final : public WebBackend {
public:
    void Start(std::shared_ptr<Request> req, const Options&) override { req->Complete(0, {}, "web disabled"); }
};

}  // namespace

std::shared_ptr<WebBackend> CreateCurlBackend() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::fprintf(stderr, "tideborne: libcurl did not start; web requests are disabled\n");
        return std::make_shared<FailingBackend>();
    }
    CURLM* multi = curl_multi_init();
    if (!multi) {
        // No CurlBackend exists to undo the global start in its destructor, so it is undone here.
        curl_global_cleanup();
        std::fprintf(stderr, "tideborne: libcurl did not start; web requests are disabled\n");
        return std::make_shared<FailingBackend>();
    }
    return std::make_shared<CurlBackend>(multi);
}

}  // namespace tb::web

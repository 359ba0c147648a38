#pragma once
// A web GET request run off the main thread and awaited by a timed routine.
//
//   Routine CheckDate() {
//       auto req = web::Get(web::TimeService());
//       co_await req->Wait();               // frames keep running meanwhile
//       if (req->isError()) { ...; co_return; }
//       Parse(req->text());
//   }
//
// The transfer runs on a worker thread; the main thread only reads the request once done() is true, so game
// code needs no locks. A request that nobody holds any more still finishes; its answer is then dropped.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "core/routine.h"

namespace tb::web {

struct Options {
    /// Seconds to wait for the connection (and TLS handshake) to be made.
    float connectTimeoutSeconds = 5.0f;
    /// Seconds the whole request may take, connection included.
    float timeoutSeconds = 10.0f;
    /// Larger bodies are cut off and reported as an error.
    size_t maxBodyBytes = 1u << 20;
    /// A PEM file of certificates trusted in place of the system's (a loopback server with its own certificate).
    std::string caFile;
};

/// An address and its time-outs, as authored in assets/config.json.
struct Endpoint {
    std::string url;
    Options options;
};

class Request : public std::enable_shared_from_this<Request> {
public:
    explicit Request(std::string url) : url_(std::move(url)) {}
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    const std::string& url() const { return url_; }
    /// True once the answer (or the failure) is in. Safe to poll from the main thread.
    bool done() const { return done_.load(std::memory_order_acquire); }
    /// After done(): a network error, a time-out or an HTTP status of 400 and up.
    bool isError() const { return isError_; }
    /// After done(): the body as text (also kept for an HTTP error status).
    const std::string& text() const { return text_; }
    /// After done(): the HTTP status, 0 when no answer arrived.
    long status() const { return status_; }
    /// After done(): a short reason for a log line ("timed out", "HTTP 500", ...); empty on success.
    const std::string& error() const { return error_; }

    /// Waits (in a timed routine) until done(); the wait keeps the request alive. Made by web::Get only.
    detail::WaitAwaiter Wait() const {
        return WaitUntil([r = shared_from_this()] { return r->done(); });
    }

    /// Backends: fill in the answer, once, from any thread. `error` non-empty means the transfer failed.
    void Complete(long status, std::string body, std::string error);

private:
    std::string url_;
    std::atomic<bool> done_{false};
    bool isError_ = false;
    long status_ = 0;
    std::string text_;
    std::string error_;
};

/// Carries out requests. The default is libcurl on one worker thread.
class WebBackend {
public:
    virtual ~WebBackend() = default;
    /// Begins the transfer; `req` is completed later (or at once) from any thread.
    virtual void Start(std::shared_ptr<Request> req, const Options& options) = 0;
};

/// Starts a GET of `url`. Main thread. Redirects are followed (at most 5); one that starts on https stays on
/// https, so no answer is ever read in the clear after a secure start.
std::shared_ptr<Request> Get(const std::string& url, const Options& options = {});
inline std::shared_ptr<Request> Get(const Endpoint& e) { return Get(e.url, e.options); }

/// Replaces the backend (tests, offline runs); null goes back to libcurl.
void SetBackend(std::shared_ptr<WebBackend> backend);
/// The libcurl backend; when libcurl cannot start it logs one line and returns one that fails every request.
std::shared_ptr<WebBackend> CreateCurlBackend();

/// The world-clock service: "timeService" of assets/config.json ({"baseUrl", "path", "connectTimeoutSeconds",
/// "timeoutSeconds"}), unless SetTimeServiceOverride was given an address. The daily gift trusts its date, so
/// the address must be https (plain http only to this machine, for tests). An unreadable entry or an untrusted
/// address logs one line and yields an empty address, which every request reports as an error.
Endpoint TimeService();
/// True for an https address, or a plain http one whose host is a loopback address or "localhost".
bool IsTrustedTimeServiceUrl(const std::string& url);
/// Reads `entry` ({"baseUrl", "path", ...}) of a config JSON text; throws std::runtime_error naming the entry.
Endpoint EndpointFromConfigJson(std::string_view json, std::string_view entry);
/// Points the time service elsewhere (--time-service URL, tests); empty restores the configured one.
void SetTimeServiceOverride(std::string url);

}  // namespace tb::web

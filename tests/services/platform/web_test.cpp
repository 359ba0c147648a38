/*
 * Runs the web client against real HTTP and HTTPS servers on the loopback address. A
 * LoopbackServer answers from its own thread while the Fetch routine, started on the fixture's
 * host object, waits for its request. The test steps scene frames until the routine notes the
 * frame in which it resumed, then checks the request's result. Certificates are made on the spot,
 * so the tests can choose whether the client knows them. The last tests need no server: they check
 * which time service addresses are accepted and how they are built from the config.
 */
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "platform/files.h"
#include "platform/web.h"
#include "tests/services/platform/services_fixture.h"

namespace tb::testing {
namespace {

constexpr const char* kClockBody =
    R"({"$id":"1","currentDateTime":"2024-05-01T10:00Z","utcOffset":"00:00:00","isDayLightSavingsTime":false})";

// A loopback server with a normal answer, a failing one and one that stalls until released.
class LoopbackServer {
public:
    // Borrows the server, which must outlive this object. Port 0 is not needed: the library binds
    // a free port and returns it, so test runs do not collide.
    explicit LoopbackServer(httplib::Server* srv) : srv_(srv) {
        srv_->Get("/api/json/utc/now/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kClockBody, "application/json");
        });
        srv_->Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("server fell over", "text/plain");
        });
        srv_->Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            // Waits for a condition, so a release that came before the request still counts and a
            // stray wake-up does not. The limit of 10 s ends the stall even if nobody releases it.
            cv_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
            res.set_content("late", "text/plain");
        });
        port_ = srv_->bind_to_any_port("127.0.0.1");
        // Started in the body because the handlers use the mutex and the condition variable, which
        // are declared after the thread and so built after it. The loop then waits until the
        // server runs, so no request can come too soon.
        thread_ = std::thread([this] { srv_->listen_after_bind(); });
        while (!srv_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The order matters: a stalled handler is let go first, then the server is told to stop, then
    // the thread is joined. Without the release, the join could wait until the stall runs out by
    // itself.
    ~LoopbackServer() {
        Release();
        srv_->stop();
        thread_.join();
    }
    void Release() {
        std::lock_guard lock(mutex_);
        // Never set back, so any later request to the stalling path is answered at once.
        released_ = true;
        cv_.notify_all();
    }
    std::string Url(const std::string& scheme, const std::string& path) const {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    httplib::Server* srv_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
};

// A port on which nothing listens: bound once, then closed.
int ClosedPort() {
    // The port in the zeroed address is 0, which asks the system to choose a free one; getsockname
    // then tells which it was. Since listen is not called, a connection to it is refused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The address and options are taken by value, because the routine goes on after its caller's
// temporaries are gone. The request is handed out before the first wait, so the test can hold it
// as soon as the routine has started. The two pointers must stay valid for as long as the routine
// can run.
Routine Fetch(std::string url, web::Options options, std::shared_ptr<web::Request>* out, int* resumedAtFrame) {
    auto req = web::Get(url, options);
    *out = req;
    co_await req->Wait();
    *resumedAtFrame = static_cast<int>(Time::frameCount);
}

class WebTest : public ServicesTest {
protected:
    WebTest() : server(&http) {}
    void TearDown() override { web::SetBackend(nullptr); }

    // Declared before the loopback server that borrows it, so it is built first and destroyed
    // last.
    httplib::Server http;
    LoopbackServer server;
};

struct GetCase {
    const char* name;
    // An address given here is used as it stands; only the refused case needs that, since its port
    // is not the server's.
    std::string url;  // "" : built from `path` on the loopback server
    const char* path;
    float timeoutSeconds;
    bool isError;
    long status;
    const char* body;
    const char* errorContains;
};

// An error is more than a failed connection: a 500 answer sets the flag too, yet keeps its status
// and body. When no answer arrives, the status is 0 and the text empty.
TEST_F(WebTest, every_outcome_comes_back_through_the_error_flag_while_frames_keep_running) {
    const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/api/json/utc/now/";
    const GetCase cases[] = {
        {"success", "", "/api/json/utc/now/", 5.0f, false, 200, kClockBody, ""},
        {"server error", "", "/broken", 5.0f, true, 500, "server fell over", "HTTP 500"},
        {"refused", refused, "", 5.0f, true, 0, "", ""},
        {"time-out", "", "/stall", 0.4f, true, 0, "", "timed out"},
        {"no address", "", nullptr, 5.0f, true, 0, "", "no address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Three ways to an address: the case's own, a path on the loopback server such as
        // "/broken", or an empty address when the path is null.
        std::string url = !c.url.empty() ? c.url : c.path ? server.Url("http", c.path) : std::string();
        web::Options o;
        o.timeoutSeconds = c.timeoutSeconds;
        std::shared_ptr<web::Request> req;
        int resumedAt = -1;
        int startFrame = static_cast<int>(Time::frameCount);
        host->StartRoutine(Fetch(url, o, &req, &resumedAt));
        ASSERT_TRUE(req);
        int frames = FramesUntil([&] { return resumedAt >= 0; });
        ASSERT_GE(resumedAt, 0) << "the routine never resumed";
        // Even a quick answer must not resume the routine in the frame that started it, so code
        // after the wait can count on a later frame.
        EXPECT_GT(resumedAt, startFrame) << "the wait must end in a later frame";
        EXPECT_LT(longestFrameMs, 100.0) << "a frame waited for the network";
        EXPECT_TRUE(req->done());
        EXPECT_EQ(req->isError(), c.isError) << req->error();
        EXPECT_EQ(req->status(), c.status);
        EXPECT_EQ(req->text(), c.body);
        EXPECT_NE(req->error().find(c.errorContains), std::string::npos) << req->error();
        if (std::string(c.name) == "time-out") {
            // The request times out after 0.4 s and each step sleeps 2 ms, so far more than 8
            // frames fit in. The low bound leaves room for a slow machine.
            EXPECT_GE(frames, 8) << "frames stopped during the stall";
        }
    }
}

TEST_F(WebTest, a_request_whose_routine_is_destroyed_still_finishes_without_harm) {
    std::shared_ptr<web::Request> req;
    int resumedAt = -1;
    host->StartRoutine(Fetch(server.Url("http", "/stall"), {}, &req, &resumedAt));
    // A weak pointer sees when the request is freed without keeping it alive. With the test's own
    // pointer dropped, only the routine and the client can still hold it.
    std::weak_ptr<web::Request> watch = req;
    req.reset();
    Frames(2);
    // Destroying the host object ends its routine in the middle of the wait. The host pointer must
    // not be used after this.
    scene.Destroy(&host->gameObject());
    Frames(2);
    server.Release();
    // At most 500 turns of 5 ms, about 2.5 s. The stall alone would last 10 s, so the release
    // before the loop is what lets the request finish in time.
    for (int i = 0; i < 500 && !watch.expired(); ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(watch.expired()) << "the finished request was never let go";
    // Still the starting value, so nothing resumed the destroyed routine.
    EXPECT_EQ(resumedAt, -1);
}

// A self-signed certificate for 127.0.0.1 that no system trust store knows.
void WriteSelfSignedCertificate(const std::string& certPath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from now for one hour, which is ample for a test.
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    // The issuer is the certificate's own subject, which makes it self-signed.
    X509_set_issuer_name(cert, name);
    // Versions count from zero, so 2 means X.509 version 3, the one that may carry the extensions
    // added below.
    X509_set_version(cert, 2);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // The address is given as an alternative name of type IP, which is where clients look when
    // they connect to a bare address. CA:TRUE lets the same file serve as the authority in the
    // redirect test.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, {NID_basic_constraints, "CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert, ext, -1);
        // X509_add_ext stores a copy, so this one must still be freed.
        X509_EXTENSION_free(ext);
    }
    // Signing comes last, as the signature covers every field set above; a later change would make
    // it invalid.
    X509_sign(cert, key, EVP_sha256());
    FILE* f = std::fopen(certPath.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
    f = std::fopen(keyPath.c_str(), "w");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(cert);
    EVP_PKEY_free(key);
}

TEST_F(WebTest, https_with_an_untrusted_certificate_is_an_error) {
    TempDir dir;
    WriteSelfSignedCertificate(dir / "cert.pem", dir / "key.pem");
    httplib::SSLServer tls((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
    ASSERT_TRUE(tls.is_valid());
    // Declared after the TLS server, so it stops and joins its thread before that server is
    // destroyed.
    LoopbackServer secure(&tls);
    std::shared_ptr<web::Request> req;
    int resumedAt = -1;
    // Default options name no certificate file, so the client has nothing to check this
    // certificate against and must refuse it.
    host->StartRoutine(Fetch(secure.Url("https", "/api/json/utc/now/"), {}, &req, &resumedAt));
    FramesUntil([&] { return resumedAt >= 0; });
    ASSERT_TRUE(req->done());
    EXPECT_TRUE(req->isError());
    EXPECT_EQ(req->text(), "") << "an unverified answer was read";
    EXPECT_NE(req->error().find("certificate"), std::string::npos) << req->error();
}

TEST_F(WebTest, a_redirect_never_leaves_https_for_plain_http) {
    TempDir dir;
    WriteSelfSignedCertificate(dir / "cert.pem", dir / "key.pem");
    httplib::SSLServer tls((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
    ASSERT_TRUE(tls.is_valid());
    const std::string plain = server.Url("http", "/api/json/utc/now/");
    std::string secure;  // filled once the secure server has its port
    tls.Get("/to-http", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(plain); });
    // Captured by reference and read when a request comes in, so the handler sees the address that
    // is filled in further down. The address cannot be known before the server has its port.
    tls.Get("/to-https", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(secure); });
    http.Get("/http-to-http", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(plain); });
    LoopbackServer tlsServer(&tls);
    secure = tlsServer.Url("https", "/api/json/utc/now/");

    struct Case {
        std::string url;
        bool isError;
    };
    // Only the step from https down to http is refused; the last two cases show that redirects as
    // such still work. The upper-case scheme checks that the rule does not depend on how the
    // address is spelled.
    const Case cases[] = {
        {tlsServer.Url("https", "/to-http"), true},
        {tlsServer.Url("HTTPS", "/to-http"), true},
        {tlsServer.Url("https", "/to-https"), false},
        {server.Url("http", "/http-to-http"), false},
    };
    web::Options o;
    // With the certificate known to the client, the handshake succeeds, so the errors in the first
    // two cases come from the redirect and not from the certificate.
    o.caFile = dir / "cert.pem";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::shared_ptr<web::Request> req;
        int resumedAt = -1;
        host->StartRoutine(Fetch(c.url, o, &req, &resumedAt));
        FramesUntil([&] { return resumedAt >= 0; });
        ASSERT_TRUE(req->done());
        EXPECT_EQ(req->isError(), c.isError) << req->error();
        EXPECT_EQ(req->text(), c.isError ? "" : kClockBody);
    }
}

TEST(WebConfig, the_time_service_is_trusted_only_over_https) {
    struct Case {
        const char* url;
        bool trusted;
    };
    const Case cases[] = {
        {"https://clock.example/api/json/utc/now/", true},
        {"HTTPS://clock.example/", true},
        {"http://clock.example/api/json/utc/now/", false},
        {"http://127.0.0.1:8080/x", true},
        {"http://127.1.2.3/x", true},
        {"http://localhost:1/x", true},
        {"http://[::1]:1/x", true},
        {"http://127.0.0.1.clock.example/x", false},
        {"http://127.0.0.1@clock.example/x", false},
        {"http://128.0.0.1/x", false},
        {"ftp://127.0.0.1/x", false},
        {"clock.example/x", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(web::IsTrustedTimeServiceUrl(c.url), c.trusted) << c.url;

    // A config (or an override) naming a plain address turns the service off rather than trusting it.
    TempDir assets;
    // The assets folder is a setting of the whole process. It is put back right after the call
    // under test and before the checks, so a failing check cannot leave it changed.
    std::string before = files::AssetsDir();
    ASSERT_TRUE(files::WriteFileAtomic(assets / "config.json",
                                       R"({"timeService":{"baseUrl":"http://clock.example","path":"/now"}})"));
    files::SetAssetsDir(assets.path());
    ::testing::internal::CaptureStderr();
    std::string url = web::TimeService().url;
    std::string err = ::testing::internal::GetCapturedStderr();
    files::SetAssetsDir(before);
    EXPECT_EQ(url, "");
    EXPECT_NE(err.find("must be https"), std::string::npos) << err;
    EXPECT_EQ(err.find("clock.example"), std::string::npos) << "the address is never logged";
    // An address set by hand goes through the same rule as one from the config.
    web::SetTimeServiceOverride("http://clock.example/now");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(web::TimeService().url, "");
    ::testing::internal::GetCapturedStderr();
    web::SetTimeServiceOverride("");
}

TEST(WebConfig, the_time_service_address_is_read_from_the_config) {
    auto text = files::ReadFile(std::string(TB_ASSETS_DIR) + "/config.json");
    ASSERT_TRUE(text);
    web::Endpoint e = web::EndpointFromConfigJson(*text, "timeService");
    EXPECT_TRUE(e.url.starts_with("https://")) << e.url;
    EXPECT_TRUE(e.url.ends_with("/api/json/utc/now/")) << e.url;
    // Looks for a doubled slash where the base address and the path were joined.
    EXPECT_EQ(e.url.find("//api"), std::string::npos) << e.url;
    EXPECT_GT(e.options.connectTimeoutSeconds, 0.0f);
    // The limit for the whole request includes connecting, so it may not be the shorter of the
    // two.
    EXPECT_GE(e.options.timeoutSeconds, e.options.connectTimeoutSeconds);

    // Joining leaves exactly one slash between the parts, whether both bring one or neither does.
    // The slash at the end of the path is kept.
    EXPECT_EQ(web::EndpointFromConfigJson(R"({"t":{"baseUrl":"http://h/","path":"/p/"}})", "t").url, "http://h/p/");
    EXPECT_EQ(web::EndpointFromConfigJson(R"({"t":{"baseUrl":"http://h","path":"p"}})", "t").url, "http://h/p");
    // A broken config throws, so the caller never gets a half-filled endpoint.
    for (const char* bad : {R"({})", R"({"t":{"path":"/p"}})", R"({"t":{"baseUrl":"http://h","timeoutSeconds":0}})",
                            "not json"})
        EXPECT_THROW(web::EndpointFromConfigJson(bad, "t"), std::runtime_error) << bad;

    // A plain loopback address is allowed here, and while it is set it wins over the config. Once
    // it is cleared, the config's address comes back.
    web::SetTimeServiceOverride("http://127.0.0.1:1/x");
    EXPECT_EQ(web::TimeService().url, "http://127.0.0.1:1/x");
    web::SetTimeServiceOverride("");
    EXPECT_EQ(web::TimeService().url, e.url);
}

}  // namespace
}  // namespace tb::testing

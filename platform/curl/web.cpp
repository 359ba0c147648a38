/*
 * Starts web requests and works out where the time service lives. Get makes a Request, hands it to
 * the shared backend and returns without waiting for an answer; the backend calls Complete on it
 * when it ends. The time service's address comes from an override or from config.json, and either
 * must pass the https or loopback check. An address that fails is emptied, which Get turns into a
 * finished request with an error.
 */
#include <arpa/inet.h>
#include <curl/curl.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/files.h"
#include "platform/web.h"

namespace tb::web {
namespace {

std::shared_ptr<WebBackend>& BackendRef() {
    static std::shared_ptr<WebBackend> backend;
    return backend;
}

std::string& TimeServiceOverrideRef() {
    static std::string url;
    return url;
}

}  // namespace

// The first call wins; later ones change nothing. The fields are written before done_ is stored
// with release order, so a thread that sees it set through an acquire load also sees them. A 404
// that curl delivered without trouble comes with an empty error and becomes "HTTP 404".
void Request::Complete(long status, std::string body, std::string error) {
    if (done()) return;
    status_ = status;
    text_ = std::move(body);
    if (error.empty() && status >= 400) error = "HTTP " + std::to_string(status);
    isError_ = !error.empty();
    error_ = std::move(error);
    done_.store(true, std::memory_order_release);
}

std::shared_ptr<Request> Get(const std::string& url, const Options& options) {
    auto req = std::make_shared<Request>(url);
    if (url.empty()) {
        req->Complete(0, {}, "no address");
        return req;
    }
    auto& backend = BackendRef();
    if (!backend) backend = CreateCurlBackend();
    backend->Start(req, options);
    return req;
}

// Dropping the last reference to a CurlBackend stops its worker and ends waiting requests as
// "cancelled". After a null pointer, the next Get creates a curl backend.
void SetBackend(std::shared_ptr<WebBackend> backend) { BackendRef() = std::move(backend); }

Endpoint EndpointFromConfigJson(std::string_view json, std::string_view entry) {
    const std::string name(entry);
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded()) throw std::runtime_error("config.json: not valid JSON");
    if (!doc.contains(name) || !doc[name].is_object())
        throw std::runtime_error("config.json: \"" + name + "\" is missing");
    const auto& e = doc[name];
    if (!e.contains("baseUrl") || !e["baseUrl"].is_string() || e["baseUrl"].get<std::string>().empty())
        throw std::runtime_error("config.json: \"" + name + "\".baseUrl must be a non-empty text");
    Endpoint out;
    std::string base = e["baseUrl"].get<std::string>();
    std::string path = e.value("path", std::string());
    // Join without doubling or dropping the slash between the two halves.
    if (!base.empty() && base.back() == '/' && !path.empty() && path.front() == '/') base.pop_back();
    // "x/" with "/now" and "x" with "now" both give "x/now"; an empty path leaves the base as it
    // is.
    if (!base.empty() && base.back() != '/' && !path.empty() && path.front() != '/') base.push_back('/');
    out.url = base + path;
    auto seconds = [&](const char* key, float def) {
        if (!e.contains(key)) return def;
        if (!e[key].is_number() || e[key].get<double>() <= 0.0)
            throw std::runtime_error("config.json: \"" + name + "\"." + key + " must be a positive number");
        return e[key].get<float>();
    };
    out.options.connectTimeoutSeconds = seconds("connectTimeoutSeconds", out.options.connectTimeoutSeconds);
    out.options.timeoutSeconds = seconds("timeoutSeconds", out.options.timeoutSeconds);
    return out;
}

bool IsTrustedTimeServiceUrl(const std::string& url) {
    // Parsed the way the transfer will read it, so "http://127.0.0.1@elsewhere/" names elsewhere.
    CURLU* u = curl_url();
    if (!u) return false;
    bool trusted = false;
    char* scheme = nullptr;
    char* host = nullptr;
    // With no flags curl refuses an address without a scheme, so a bare host name is turned down.
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        std::string s = scheme, h = host;
        in_addr v4{};
        bool loopback = h == "localhost" || h == "[::1]" ||
                        (inet_pton(AF_INET, h.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127);
        trusted = s == "https" || (s == "http" && loopback);
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(u);
    return trusted;
}

Endpoint TimeService() {
    Endpoint e;
    if (!TimeServiceOverrideRef().empty()) {
        // An override brings only an address; the options stay at their defaults, and the check
        // below still applies.
        e.url = TimeServiceOverrideRef();
    } else {
        std::string path = files::AssetPath("config.json");
        try {
            auto text = files::ReadFile(path);
            if (!text) throw std::runtime_error(path + " cannot be read");
            e = EndpointFromConfigJson(*text, "timeService");
        } catch (const std::exception& ex) {
            std::fprintf(stderr, "tideborne: time service disabled: %s\n", ex.what());
            return e;
        }
    }
    // A date read in the clear could be written by anyone on the way, and the daily gift counts on it.
    if (!IsTrustedTimeServiceUrl(e.url)) {
        std::fprintf(stderr, "tideborne: time service disabled: its address must be https\n");
        e.url.clear();
    }
    return e;
}

void SetTimeServiceOverride(std::string url) { TimeServiceOverrideRef() = std::move(url); }

}  // namespace tb::web

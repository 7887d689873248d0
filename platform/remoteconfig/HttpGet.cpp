// The one HTTP exchange of the game: a bounded GET over libcurl.

#include "platform/remoteconfig/RemoteConfig.hpp"

#include <curl/curl.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace plat {

namespace {

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlPartDeleter {
    void operator()(char* part) const { curl_free(part); }
};
struct CurlEasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

/// One part of a parsed address; "" when it has none.
std::string UrlPart(CURLU* url, CURLUPart which) {
    char* raw = nullptr;
    if (curl_url_get(url, which, &raw, 0) != CURLUE_OK || !raw)
        return {};
    std::unique_ptr<char, CurlPartDeleter> part(raw);
    return part.get();
}

bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "[::1]")
        return true;
    in_addr v4{};
    // the whole 127/8 block is this machine; anything else named like it ("127.0.0.1.example") is not
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

void InitCurlOnce() {
    // curl_global_init must not race, and the first fetch may come from any worker thread. It is never
    // undone: a cleanup among the static destructors could run while a worker is still being joined.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

struct Body {
    std::string m_text;
    std::size_t m_max = 0;
    bool m_tooLarge = false;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const std::size_t bytes = size * count;
    // a server that sends no length (or lies about it) is stopped here, before the memory is spent
    if (bytes > body->m_max - body->m_text.size()) {
        body->m_tooLarge = true;
        return 0;
    }
    body->m_text.append(data, bytes);
    return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load() ? 1 : 0;
}

} // namespace

eng::Status CheckRemoteUrl(std::string_view url) {
    if (url.empty())
        return eng::Fail("no address");
    std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
    if (!parsed)
        return eng::Fail("out of memory");
    // the text itself is not repeated in messages: an address may carry an access token in its query
    if (curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
        return eng::Fail("not a valid address with a scheme and a host");
    const std::string scheme = Lower(UrlPart(parsed.get(), CURLUPART_SCHEME));
    if (scheme != "https" && scheme != "http")
        return eng::Fail("the scheme \"" + scheme + "\" is not allowed; use https");
    const std::string host = Lower(UrlPart(parsed.get(), CURLUPART_HOST));
    if (host.empty())
        return eng::Fail("the address has no host");
    if (scheme == "http" && !IsLoopbackHost(host))
        return eng::Fail("plain http is only allowed to this machine (127.0.0.1, ::1, localhost), not to " +
                         host + "; use https");
    return eng::Success();
}

eng::Result<std::string> HttpGet(const std::string& url, const HttpLimits& limits,
                                 const std::atomic<bool>* cancel) {
    if (eng::Status allowed = CheckRemoteUrl(url); !allowed)
        return allowed.AsFailure();
    InitCurlOnce();
    std::unique_ptr<CURL, CurlEasyDeleter> easy(curl_easy_init());
    if (!easy)
        return eng::Fail("the HTTP client could not start");
    CURL* h = easy.get();
    Body body;
    body.m_max = limits.m_maxBytes;
    char error[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // a redirect may never lead away from https: not to plain http (even on this machine), a file, or
    // any other protocol the library knows
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(limits.m_maxRedirects));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.m_timeoutMs));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.m_connectTimeoutMs));
    // a worker thread must not have the library install signal handlers for its time-outs
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // a proxy from the environment would turn a fetch from this machine into one through another
    curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.m_maxBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl_easy_perform(h);
    const std::string limit = std::to_string(limits.m_maxBytes);
    if (body.m_tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        return eng::Fail("the document is larger than " + limit + " bytes");
    switch (rc) {
    case CURLE_OK:
        break;
    case CURLE_OPERATION_TIMEDOUT:
        return eng::Fail("no answer within " + std::to_string(limits.m_timeoutMs) + " ms");
    case CURLE_ABORTED_BY_CALLBACK:
        return eng::Fail("cancelled");
    case CURLE_UNSUPPORTED_PROTOCOL:
        // the first address passed the check above, so this is where a redirect led
        return eng::Fail("refused a redirect that does not lead to https");
    case CURLE_TOO_MANY_REDIRECTS:
        return eng::Fail("more than " + std::to_string(limits.m_maxRedirects) + " redirects");
    default:
        return eng::Fail(std::string(curl_easy_strerror(rc)) + (error[0] ? std::string(": ") + error : ""));
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200)
        return eng::Fail("the server answered status " + std::to_string(status) + ", not 200");
    return std::move(body.m_text);
}

} // namespace plat

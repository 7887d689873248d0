// The one HTTP exchange of the game: a bounded GET over libcurl.
//
// libcurl is opened when the first address is checked, not linked: with the TLS, Kerberos and LDAP
// libraries it brings it is a quarter of the process's libraries, and a build without a configuration
// address (or a headless run) never fetches. Its headers give the types and constants only; every call
// goes through the table below.

#include "platform/remoteconfig/RemoteConfig.hpp"

#include "engine/core/SharedLibrary.hpp"

#include <curl/curl.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <type_traits>
#include <vector>

namespace plat {

namespace {

// The soname of the ABI our headers describe (Debian's libcurl4); the gnutls flavour has another name.
constexpr const char* kCurlLibrary = "libcurl.so.4";

/// The functions of libcurl the fetch uses, bound once per process.
struct CurlApi {
    eng::SharedLibrary m_library;
    CURLcode (*globalInit)(long flags) = nullptr;
    CURLU* (*url)() = nullptr;
    void (*urlCleanup)(CURLU* url) = nullptr;
    CURLUcode (*urlSet)(CURLU* url, CURLUPart part, const char* content, unsigned int flags) = nullptr;
    CURLUcode (*urlGet)(const CURLU* url, CURLUPart part, char** content, unsigned int flags) = nullptr;
    void (*freeText)(void* p) = nullptr;
    CURL* (*easyInit)() = nullptr;
    void (*easyCleanup)(CURL* easy) = nullptr;
    CURLcode (*easySetopt)(CURL* easy, CURLoption option, ...) = nullptr;
    CURLcode (*easyPerform)(CURL* easy) = nullptr;
    CURLcode (*easyGetinfo)(CURL* easy, CURLINFO info, ...) = nullptr;
    const char* (*easyStrerror)(CURLcode code) = nullptr;

    explicit CurlApi(eng::SharedLibrary library) : m_library(std::move(library)) {}
};

eng::Result<CurlApi> LoadCurl() {
    eng::Result<eng::SharedLibrary> library = eng::SharedLibrary::Open(kCurlLibrary);
    if (!library)
        return eng::Fail("the HTTP client is not installed (" + library.ErrorText() + ")");
    CurlApi api(library.TakeValue());
    eng::SharedLibrary::Binder bind(api.m_library);
    bind(api.globalInit, "curl_global_init");
    bind(api.url, "curl_url");
    bind(api.urlCleanup, "curl_url_cleanup");
    bind(api.urlSet, "curl_url_set");
    bind(api.urlGet, "curl_url_get");
    bind(api.freeText, "curl_free");
    bind(api.easyInit, "curl_easy_init");
    bind(api.easyCleanup, "curl_easy_cleanup");
    bind(api.easySetopt, "curl_easy_setopt");
    bind(api.easyPerform, "curl_easy_perform");
    bind(api.easyGetinfo, "curl_easy_getinfo");
    bind(api.easyStrerror, "curl_easy_strerror");
    if (eng::Status bound = bind.Finish(); !bound)
        // an older libcurl than the headers (no URL parser before 7.62): say so rather than crash later
        return eng::Fail("the installed HTTP client is too old: " + bound.ErrorText());
    // curl_global_init must not race, and the first fetch may come from any worker thread: the static
    // that holds this table is initialised once, under the language's own guard, and never cleaned up.
    if (const CURLcode rc = api.globalInit(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
        return eng::Fail(std::string("the HTTP client could not start: ") + api.easyStrerror(rc));
    return api;
}

/// The table, loaded on first use; the same failure every later time when the library is missing. It is
/// never freed: closing the library among the static destructors could pull the code from under a worker
/// that is still being joined.
const eng::Result<CurlApi>& Curl() {
    static const auto* api = new eng::Result<CurlApi>(LoadCurl());
    return *api;
}

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { Curl()->urlCleanup(url); }
};
struct CurlPartDeleter {
    void operator()(char* part) const { Curl()->freeText(part); }
};
struct CurlEasyDeleter {
    void operator()(CURL* easy) const { Curl()->easyCleanup(easy); }
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

/// One part of a parsed address; "" when it has none.
std::string UrlPart(CURLU* url, CURLUPart which) {
    char* raw = nullptr;
    if (Curl()->urlGet(url, which, &raw, 0) != CURLUE_OK || !raw)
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
    const eng::Result<CurlApi>& curl = Curl();
    if (!curl)
        return curl.AsFailure();
    std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl->url());
    if (!parsed)
        return eng::Fail("out of memory");
    // the text itself is not repeated in messages: an address may carry an access token in its query
    if (curl->urlSet(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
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
    // the check above has loaded the library
    const CurlApi& curl = *Curl();
    std::unique_ptr<CURL, CurlEasyDeleter> easy(curl.easyInit());
    if (!easy)
        return eng::Fail("the HTTP client could not start");
    CURL* h = easy.get();
    Body body;
    body.m_max = limits.m_maxBytes;
    char error[CURL_ERROR_SIZE] = {};

    curl.easySetopt(h, CURLOPT_URL, url.c_str());
    curl.easySetopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // a redirect may never lead away from https: not to plain http (even on this machine), a file, or
    // any other protocol the library knows
    curl.easySetopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl.easySetopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easySetopt(h, CURLOPT_MAXREDIRS, static_cast<long>(limits.m_maxRedirects));
    curl.easySetopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.m_timeoutMs));
    curl.easySetopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.m_connectTimeoutMs));
    // a worker thread must not have the library install signal handlers for its time-outs
    curl.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
    // a proxy from the environment would turn a fetch from this machine into one through another
    curl.easySetopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl.easySetopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.m_maxBytes));
    curl.easySetopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl.easySetopt(h, CURLOPT_WRITEDATA, &body);
    curl.easySetopt(h, CURLOPT_NOPROGRESS, 0L);
    curl.easySetopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl.easySetopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
    curl.easySetopt(h, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl.easyPerform(h);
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
        return eng::Fail(std::string(curl.easyStrerror(rc)) + (error[0] ? std::string(": ") + error : ""));
    }
    long status = 0;
    curl.easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200)
        return eng::Fail("the server answered status " + std::to_string(status) + ", not 200");
    return std::move(body.m_text);
}

} // namespace plat

#pragma once
// Real servers on 127.0.0.1 for the tests of the remote configuration, on ports the system picks:
// - LoopbackServer answers GETs from a table of paths that a test may change while it runs (the system's
//   cpp-httplib; without it Available() is false and the tests that need it skip);
// - SilentServer accepts connections and never answers, as a server that hangs would.

#ifdef LOO_HAVE_HTTPLIB
#include <httplib.h>
#endif

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace test {

struct Reply {
    int m_status = 200;
    std::string m_body;
    /// Where a 302 leads; empty: no redirect.
    std::string m_location;
    /// Sent in chunks without a length, so that only the client's own count can stop it.
    bool m_chunked = false;
};

class LoopbackServer {
public:
    static bool Available() {
#ifdef LOO_HAVE_HTTPLIB
        return true;
#else
        return false;
#endif
    }

    LoopbackServer() {
#ifdef LOO_HAVE_HTTPLIB
        m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Reply reply;
            {
                std::lock_guard lock(m_mutex);
                ++m_hits[request.path];
                auto it = m_replies.find(request.path);
                if (it == m_replies.end()) {
                    response.status = 404;
                    return;
                }
                reply = it->second;
            }
            if (!reply.m_location.empty()) {
                response.set_redirect(reply.m_location);
                return;
            }
            response.status = reply.m_status;
            if (reply.m_chunked) {
                response.set_chunked_content_provider(
                    "application/json", [body = reply.m_body](std::size_t offset, httplib::DataSink& sink) {
                        if (offset >= body.size()) {
                            sink.done();
                            return true;
                        }
                        const std::size_t n = std::min<std::size_t>(4096, body.size() - offset);
                        return sink.write(body.data() + offset, n);
                    });
            } else {
                response.set_content(reply.m_body, "application/json");
            }
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // the socket listens from the bind on, so a request made before the loop runs waits for it
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() does nothing to a server whose loop has not begun, which would then run for ever
        while (m_port > 0 && !m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
    }
    ~LoopbackServer() {
#ifdef LOO_HAVE_HTTPLIB
        m_server.stop();
        m_thread.join();
#endif
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void Set(const std::string& path, Reply reply) {
        std::lock_guard lock(m_mutex);
        m_replies[path] = std::move(reply);
    }
    void Set(const std::string& path, const std::string& body) {
        Set(path, Reply{200, body, {}, false});
    }
    int Hits(const std::string& path) {
        std::lock_guard lock(m_mutex);
        return m_hits[path];
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int Port() const {
        return m_port;
    }

private:
#ifdef LOO_HAVE_HTTPLIB
    httplib::Server m_server;
#endif
    std::thread m_thread;
    std::mutex m_mutex;
    std::map<std::string, Reply> m_replies;
    std::map<std::string, int> m_hits;
    int m_port = 0;
};

class SilentServer {
public:
    SilentServer() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        // the kernel completes the connection from the backlog; nobody ever reads the request
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_socket, 8) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer() {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    /// 0 when the socket could not be made.
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

} // namespace test

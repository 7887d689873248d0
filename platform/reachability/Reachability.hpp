#pragma once
// Network reachability: whether the device has a connection (carrier data or a local network) right now.
// The local stand-in looks at the machine's real network interfaces: one that is up and is not the
// loopback counts as a connection. A tester can force "offline" (settings.json, "network") to watch
// the game without a network. Frame thread.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

/// One network interface as the operating system lists it (one entry per address it has).
struct NetworkInterface {
    std::string m_name;
    bool m_up = false;
    bool m_loopback = false;
};

/// True when one of the interfaces is up and is not the loopback.
bool AnyConnection(const std::vector<NetworkInterface>& interfaces);
/// The machine's interfaces now (getifaddrs); empty when they cannot be listed.
std::vector<NetworkInterface> ListNetworkInterfaces();

class IReachability {
public:
    virtual ~IReachability() = default;
    /// Whether the device has a connection now. Cheap enough to ask every frame.
    virtual bool IsReachable() = 0;
};

/// The machine's interfaces, listed again at most once a second: asking the kernel on every frame would
/// cost more than the panel it drives.
class InterfaceReachability final : public IReachability {
public:
    using Clock = std::chrono::steady_clock;
    /// `list` stands in for the operating system in tests.
    explicit InterfaceReachability(
        std::function<std::vector<NetworkInterface>()> list = ListNetworkInterfaces,
        std::function<Clock::time_point()> now = Clock::now);
    bool IsReachable() override;
    static constexpr std::chrono::milliseconds kRecheck{1000};

private:
    std::function<std::vector<NetworkInterface>()> m_list;
    std::function<Clock::time_point()> m_now;
    bool m_checked = false;
    bool m_reachable = false;
    Clock::time_point m_checkedAt{};
};

/// Always the same answer: the tester's forced offline, and tests.
class FixedReachability final : public IReachability {
public:
    explicit FixedReachability(bool reachable) : m_reachable(reachable) {}
    bool IsReachable() override { return m_reachable; }
    void Set(bool reachable) { m_reachable = reachable; }

private:
    bool m_reachable;
};

/// The process-wide reachability. Until one is set, the machine's interfaces are asked.
class Reachability {
public:
    static IReachability& Get();
    static void Set(std::unique_ptr<IReachability> service);
    /// Shorthand for Get().IsReachable().
    static bool IsReachable() { return Get().IsReachable(); }
    Reachability() = delete;
};

} // namespace plat

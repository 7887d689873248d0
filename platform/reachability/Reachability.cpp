/*
 * Decides whether the machine has a connection by listing its interfaces and looking for one that
 * is up and not the loopback. Nothing is sent, so an interface that is up without a way to the
 * internet still counts. InterfaceReachability reuses its last answer between listings, and
 * Reachability holds the one service the process asks.
 */
#include "platform/reachability/Reachability.hpp"

#include "engine/core/Log.hpp"

#include <ifaddrs.h>
#include <net/if.h>

#include <cerrno>
#include <cstring>

namespace plat {

bool AnyConnection(const std::vector<NetworkInterface>& interfaces) {
    for (const NetworkInterface& i : interfaces)
        if (i.m_up && !i.m_loopback)
            return true;
    return false;
}

std::vector<NetworkInterface> ListNetworkInterfaces() {
    std::vector<NetworkInterface> out;
    ifaddrs* list = nullptr;
    // A failed listing returns an empty vector, which IsReachable then takes as offline.
    if (getifaddrs(&list) != 0) {
        eng::Log::Warning("reachability: cannot list the network interfaces: ", std::strerror(errno));
        return out;
    }
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        NetworkInterface entry;
        entry.m_name = i->ifa_name ? i->ifa_name : "";
        entry.m_up = (i->ifa_flags & IFF_UP) != 0;
        entry.m_loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        out.push_back(std::move(entry));
    }
    freeifaddrs(list);
    return out;
}

InterfaceReachability::InterfaceReachability(std::function<std::vector<NetworkInterface>()> list,
                                             std::function<Clock::time_point()> now)
    : m_list(std::move(list)), m_now(std::move(now)) {}

bool InterfaceReachability::IsReachable() {
    const Clock::time_point now = m_now();
    // The first call lists at once. After a listing at 0 ms, a call at 999 ms reuses the answer
    // and one at 1000 ms lists again.
    if (!m_checked || now - m_checkedAt >= kRecheck) {
        const bool reachable = AnyConnection(m_list());
        if (m_checked && reachable != m_reachable)
            eng::Log::Info("reachability: the device is ", reachable ? "online" : "offline", " now");
        m_reachable = reachable;
        m_checked = true;
        m_checkedAt = now;
    }
    return m_reachable;
}

namespace {
std::unique_ptr<IReachability>& Current() {
    static std::unique_ptr<IReachability> service;
    return service;
}
} // namespace

IReachability& Reachability::Get() {
    auto& service = Current();
    if (!service)
        service = std::make_unique<InterfaceReachability>();
    return *service;
}

// Destroys the service set before, so a reference kept from Get is no longer valid. After a null,
// the next Get makes an InterfaceReachability.
void Reachability::Set(std::unique_ptr<IReachability> service) {
    Current() = std::move(service);
}

} // namespace plat

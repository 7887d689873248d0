#pragma once
// Multicast events with the semantics the game relies on:
// - handlers run in subscription order, at once, on the raising thread (the frame thread);
// - a raise iterates the list as it was when the raise began: handlers added or removed meanwhile
//   take effect at the next raise (the list is copy-on-write, so a raise costs no copy);
// - removing takes out the most recent registration of the same (object, method) pair;
// - a handler added twice runs twice;
// - a component lists its subscriptions once, in a Subscriptions member: what it added is removed when
//   the member goes (or on Clear), so no Remove list can drift from its Add list.

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

/// Identifies the (object, member function) pair of a registration so that it can be removed again.
struct HandlerKey {
    const void* object = nullptr;
    unsigned char method[16] = {};
    std::size_t methodSize = 0;
    std::uint64_t token = 0; ///< for free functions / lambdas: the id returned by Add

    bool operator==(const HandlerKey& o) const {
        return object == o.object && token == o.token && methodSize == o.methodSize &&
               std::memcmp(method, o.method, methodSize) == 0;
    }
    template <class M> static HandlerKey Of(const void* object, M method) {
        static_assert(sizeof(M) <= sizeof(HandlerKey::method), "member pointer too large");
        HandlerKey key;
        key.object = object;
        key.methodSize = sizeof(M);
        std::memcpy(key.method, &method, sizeof(M));
        return key;
    }
};

template <class... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;

    /// Subscribes obj->method. Remove with the same pair.
    template <class C, class M> void Add(C* obj, M method) {
        Handler fn = [obj, method](Args... args) { (obj->*method)(args...); };
        Append(HandlerKey::Of(obj, method), std::move(fn));
    }
    /// Removes the most recent registration of obj->method; does nothing when there is none.
    template <class C, class M> void Remove(C* obj, M method) { RemoveKey(HandlerKey::Of(obj, method)); }

    /// Subscribes a free callable; returns a token for Remove(token).
    std::uint64_t Add(Handler fn) {
        HandlerKey key;
        key.token = ++s_nextToken;
        Append(key, std::move(fn));
        return key.token;
    }
    void Remove(std::uint64_t token) {
        HandlerKey key;
        key.token = token;
        RemoveKey(key);
    }

    void operator+=(Handler fn) { Add(std::move(fn)); }

    /// Calls every handler subscribed when the raise began, in order.
    void Raise(Args... args) const {
        std::shared_ptr<const List> snapshot = m_list;
        if (!snapshot)
            return;
        for (const Entry& e : *snapshot)
            e.fn(args...);
    }
    void operator()(Args... args) const { Raise(args...); }

    std::size_t Count() const { return m_list ? m_list->size() : 0; }
    void Clear() { m_list.reset(); }

private:
    struct Entry {
        HandlerKey key;
        Handler fn;
    };
    using List = std::vector<Entry>;

    void Append(const HandlerKey& key, Handler fn) {
        auto next = m_list ? std::make_shared<List>(*m_list) : std::make_shared<List>();
        next->push_back(Entry{key, std::move(fn)});
        m_list = std::move(next);
    }
    void RemoveKey(const HandlerKey& key) {
        if (!m_list)
            return;
        for (std::size_t i = m_list->size(); i-- > 0;) {
            if ((*m_list)[i].key == key) {
                auto next = std::make_shared<List>(*m_list);
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                m_list = next->empty() ? nullptr : std::move(next);
                return;
            }
        }
    }

    std::shared_ptr<const List> m_list;
    static inline std::uint64_t s_nextToken = 0;
};

/// Scoped subscriptions: every Add subscribes at once and is removed again, newest first, by Clear or when
/// this object goes. Move-only. The events must outlive it: hub events (static) always do; for an event
/// that is a member of another component, keep the Subscriptions in a component that goes first.
class Subscriptions {
public:
    Subscriptions() = default;
    Subscriptions(const Subscriptions&) = delete;
    Subscriptions& operator=(const Subscriptions&) = delete;
    Subscriptions(Subscriptions&& other) noexcept : m_removers(std::move(other.m_removers)) {
        other.m_removers.clear();
    }
    Subscriptions& operator=(Subscriptions&& other) noexcept {
        if (this != &other) {
            Clear();
            m_removers = std::move(other.m_removers);
            other.m_removers.clear();
        }
        return *this;
    }
    ~Subscriptions() { Clear(); }

    /// Subscribes obj->method to `event` until Clear.
    template <class... Args, class C, class M> Subscriptions& Add(Event<Args...>& event, C* obj, M method) {
        event.Add(obj, method);
        m_removers.push_back([&event, obj, method] { event.Remove(obj, method); });
        return *this;
    }
    /// Subscribes a callable to `event` until Clear.
    template <class... Args, class F> Subscriptions& Add(Event<Args...>& event, F&& fn) {
        std::uint64_t token = event.Add(typename Event<Args...>::Handler(std::forward<F>(fn)));
        m_removers.push_back([&event, token] { event.Remove(token); });
        return *this;
    }
    /// Removes every subscription made through this object, newest first.
    void Clear() {
        while (!m_removers.empty()) {
            std::function<void()> remove = std::move(m_removers.back());
            m_removers.pop_back();
            remove();
        }
    }
    std::size_t Count() const { return m_removers.size(); }

private:
    std::vector<std::function<void()>> m_removers;
};

} // namespace eng

/*
 * Checks in which order an Event calls its handlers, what happens when handlers are added or
 * removed during a raise, and how Subscriptions undoes what was added through it. Handlers append
 * to one shared log or add to a counter, so a single comparison shows who ran, how often and in
 * what order.
 */
#include "engine/core/Event.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using eng::Event;

namespace {
// Listeners share the log through the pointer, which is what makes the order between them visible.
// The log must outlive them.
struct Listener {
    std::vector<std::string>* log;
    std::string name;
    void On(int v) { log->push_back(name + std::to_string(v)); }
    void Other(int v) { log->push_back(name + "other" + std::to_string(v)); }
};
} // namespace

TEST(Event, RaisesHandlersInSubscriptionOrderAndSkipsAnEmptyList) {
    Event<int> e;
    e.Raise(1);
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"};
    // b is added first although a is declared first, so only the order of subscription explains
    // the expected log.
    e.Add(&b, &Listener::On);
    e.Add(&a, &Listener::On);
    e.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b1", "a1"}));
}

TEST(Event, AHandlerAddedTwiceRunsTwiceAndRemovingTakesOutTheMostRecent) {
    Event<int> e;
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"};
    e.Add(&a, &Listener::On);
    e.Add(&b, &Listener::On);
    e.Add(&a, &Listener::On);
    e.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a1"}));
    log.clear();
    e.Remove(&a, &Listener::On);
    e.Raise(2);
    // the later registration went, so a still runs before b
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "b2"}));
    log.clear();
    // The object alone is not enough to match; the method has to be the same too.
    e.Remove(&a, &Listener::Other); // not registered: nothing happens
    e.Remove(&a, &Listener::On);
    e.Remove(&a, &Listener::On);
    e.Raise(3);
    EXPECT_EQ(log, (std::vector<std::string>{"b3"}));
}

TEST(Event, ChangesDuringARaiseTakeEffectAtTheNextRaise) {
    Event<int> e;
    std::vector<std::string> log;
    Listener late{&log, "late"};
    Listener victim{&log, "victim"};
    // The first handler captures this by reference, because the id exists only once the third
    // handler has been added, further down but before the raise.
    std::uint64_t self = 0;
    e.Add([&](int v) {
        log.push_back("first" + std::to_string(v));
        e.Add(&late, &Listener::On);
        e.Remove(&victim, &Listener::On);
        e.Remove(self);
    });
    e.Add(&victim, &Listener::On);
    self = e.Add([&](int v) { log.push_back("self" + std::to_string(v)); });
    e.Raise(1);
    // The first handler has already removed victim and self, yet both still run in this round, and
    // late does not.
    EXPECT_EQ(log, (std::vector<std::string>{"first1", "victim1", "self1"}));
    log.clear();
    e.Raise(2);
    // The first handler adds late once more during this round, so it runs only once here. Its two
    // removals find nothing left to remove.
    EXPECT_EQ(log, (std::vector<std::string>{"first2", "late2"}));
}

TEST(Event, NestedRaisesRunToCompletionInsideTheOuterOne) {
    Event<> outer, inner;
    std::vector<std::string> log;
    inner.Add([&] { log.push_back("inner"); });
    outer.Add([&] {
        log.push_back("outer-begin");
        inner.Raise();
        log.push_back("outer-end");
    });
    outer.Add([&] { log.push_back("outer-second"); });
    outer.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"outer-begin", "inner", "outer-end", "outer-second"}));
}

namespace {
// Sums the raised values and does not count calls, so the total tells which raises arrived.
struct Counter {
    int m_calls = 0;
    void On(int v) { m_calls += v; }
};
} // namespace

TEST(Subscriptions, RemoveWhatTheyAddedWhenTheyGo) {
    eng::Event<int> evt;
    Counter other;
    evt.Add(&other, &Counter::On); // not ours: must survive
    {
        // Declared before subs and so destroyed after it: the handlers are removed while their
        // listener still exists.
        Counter l;
        eng::Subscriptions subs;
        int lambdaCalls = 0;
        subs.Add(evt, &l, &Counter::On).Add(evt, [&](int) { ++lambdaCalls; });
        evt.Raise(2);
        EXPECT_EQ(l.m_calls, 2);
        EXPECT_EQ(lambdaCalls, 1);
        // The one from outside and the two added through subs.
        EXPECT_EQ(evt.Count(), 3u);
    }
    EXPECT_EQ(evt.Count(), 1u);
    evt.Raise(1);
    // 2 from the raise inside the scope and 1 from the raise after it.
    EXPECT_EQ(other.m_calls, 3);
}

TEST(Subscriptions, AMovedFromListRemovesNothingAndClearIsIdempotent) {
    eng::Event<int> evt;
    Counter l;
    eng::Subscriptions a;
    a.Add(evt, &l, &Counter::On);
    eng::Subscriptions b = std::move(a);
    // The move handed the registration to b, so clearing a must not take it out of the event.
    a.Clear();
    EXPECT_EQ(evt.Count(), 1u);
    b.Clear();
    b.Clear();
    EXPECT_EQ(evt.Count(), 0u);
}

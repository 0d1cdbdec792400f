/*
 * Checks that Event copes with handlers that change it while it is raised: a handler may end its
 * own and other subscriptions or destroy the event itself, and a reference argument carries a
 * handler's answer back to the caller of raise.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/Event.h"

namespace vx {
namespace {

TEST(Event, SubscriberMayEndItsOwnAndOthersSubscriptionsWhileRaised)
{
    Event<int> e;
    std::vector<int> seen;
    Subscription first, second, third;
    first = e.subscribe([&](int v) {
        seen.push_back(v);
        first.reset();
        third.reset();
    });
    second = e.subscribe([&](int v) { seen.push_back(v * 10); });
    third = e.subscribe([&](int v) { seen.push_back(v * 100); });
    e.raise(1);
    e.raise(2);
    // Raising 1 calls first (1), which ends itself and third, then second (10), and third never
    // runs; raising 2 reaches only second (20).
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 20}));
}

TEST(Event, OwnerMayBeDestroyedInsideAHandler)
{
    auto e = std::make_unique<Event<>>();
    int after = 0;
    auto a = e->subscribe([&] { e.reset(); });
    auto b = e->subscribe([&] { ++after; });
    e->raise();
    EXPECT_EQ(after, 0);
    a.reset();  // the event is gone: ending the subscription is harmless
}

TEST(Event, ReferenceArgumentsLetTheSubscriberAnswer)
{
    Event<bool&> e;
    auto s = e.subscribe([](bool& answer) { answer = true; });
    bool answer = false;
    e.raise(answer);
    EXPECT_TRUE(answer);
}

}  // namespace
}  // namespace vx

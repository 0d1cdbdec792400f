// Virtual time with a loop that takes a turn at most every few milliseconds, as serve's does.

#include <gtest/gtest.h>

#include <vector>

#include "support/VirtualScheduler.h"

namespace vx::test {
namespace {

struct Firing {
    char timer;
    std::uint64_t at;
    bool operator==(const Firing& o) const { return timer == o.timer && at == o.at; }
};

TEST(VirtualTurns, TicksDueBetweenTurnsFireTogetherAtTheNextAndLoneOnesAtOnce)
{
    VirtualScheduler clock;
    clock.setTurnSpacing(10);
    std::vector<Firing> fired;
    auto a = clock.createTimer();
    auto b = clock.createTimer();
    Subscription sa = a->Tick.subscribe([&] {
        fired.push_back({'a', clock.elapsed()});
        a->setEnabled(false);
    });
    Subscription sb = b->Tick.subscribe([&] {
        fired.push_back({'b', clock.elapsed()});
        b->setEnabled(false);
    });
    a->setInterval(3);
    b->setInterval(7);
    a->setEnabled(true);
    b->setEnabled(true);
    clock.advance(20);
    // a alone at 3 (the first turn); b, due at 7, waits for the next turn at 13.
    EXPECT_EQ(fired, (std::vector<Firing>{{'a', 3}, {'b', 13}}));
    // After a quiet spell, a tick fires when it falls due.
    a->setInterval(30);
    a->setEnabled(true);
    clock.advance(40);
    EXPECT_EQ(fired.back(), (Firing{'a', 50}));
}

}  // namespace
}  // namespace vx::test

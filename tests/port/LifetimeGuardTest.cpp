#include "platform/LifetimeGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace vx {
namespace {

// An object whose callback may destroy it: the code after the call must see that.
struct Caller {
    std::function<void()> callback;
    LifetimeGuard guard;
    int after = 0;
    void call()
    {
        const LifetimeGuard::Token alive = guard.token();
        callback();
        if (!alive)
            return;
        ++after;
    }
};

TEST(LifetimeGuard, TheTokenSaysWhetherTheCallDestroyedItsCaller)
{
    auto kept = std::make_unique<Caller>();
    kept->callback = [] {};
    kept->call();
    EXPECT_EQ(kept->after, 1);

    std::optional<Caller> destroyed;
    destroyed.emplace();
    destroyed->callback = [&destroyed] { destroyed.reset(); };
    destroyed->call();  // would touch freed memory without the guard
    EXPECT_FALSE(destroyed.has_value());
}

TEST(LifetimeGuard, ACopyGuardsItsOwnObject)
{
    std::optional<LifetimeGuard> original;
    original.emplace();
    const LifetimeGuard copy = *original;
    const LifetimeGuard::Token token = copy.token();
    original.reset();
    EXPECT_TRUE(token.alive());
}

}  // namespace
}  // namespace vx

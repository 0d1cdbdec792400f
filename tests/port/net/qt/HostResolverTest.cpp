// The bounded wait for a host name: a name service that does not answer costs the wait, no more.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <condition_variable>
#include <mutex>

#include "port/net/qt/HostResolver.h"

namespace vx {
namespace {

TEST(HostResolver, AnAnswerWithinTheWaitIsTaken)
{
    const Resolution found = ResolveWithin(
        [](const std::string& host) { return Resolution{{host == "gw" ? "127.0.0.1" : "?"}, PortFailure::None, {}}; },
        "gw", 1000);
    EXPECT_EQ(found.fault, PortFailure::None);
    EXPECT_EQ(found.addresses, std::vector<std::string>{"127.0.0.1"});
}

TEST(HostResolver, ALookupThatHangsIsGivenUpAfterTheWait)
{
    // The lookup blocks until the test lets it go, after the wait is over.
    auto gate = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto open = std::make_shared<bool>(false);
    QElapsedTimer elapsed;
    elapsed.start();
    const Resolution late = ResolveWithin(
        [gate, open](const std::string&) {
            std::unique_lock<std::mutex> lock(gate->first);
            gate->second.wait(lock, [&] { return *open; });
            return Resolution{{"127.0.0.1"}, PortFailure::None, {}};
        },
        "gw", 150);
    EXPECT_GE(elapsed.elapsed(), 140);
    EXPECT_LT(elapsed.elapsed(), 1000);
    EXPECT_EQ(late.fault, PortFailure::TimedOut);
    EXPECT_TRUE(late.addresses.empty());
    {
        std::lock_guard<std::mutex> lock(gate->first);
        *open = true;
    }
    gate->second.notify_all();
}

}  // namespace
}  // namespace vx

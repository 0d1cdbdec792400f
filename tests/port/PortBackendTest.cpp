// The bookkeeping every backend shares, on a backend of bytes in memory whose event loop is a
// queue the test runs: the write time-outs, closing, the lost state, and whenReadable's promise
// (never called inside a routine, never a lost wake-up, no call over and over for a reader that
// does not read).

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include "port/PortBackend.h"

namespace vx {
namespace {

// MemoryBackend supplies only the device side, which is bytes waiting in input, a loss, and a loop
// queue. The write time-outs, closing, the lost state and reader calls are reached through
// PortBackend's find, add, handOver, markLost, readableNow and closeAll.
class MemoryBackend : public PortBackend {
public:
    static constexpr std::int32_t kDefaultWriteTimeoutMs = 700;
    MemoryBackend() : PortBackend(kDefaultWriteTimeoutMs) {}
    // closeAll runs here, while MemoryBackend's overrides are still in place; once PortBackend's
    // own destructor runs, virtual calls reach only the base versions.
    ~MemoryBackend() override { closeAll(); }

    struct Wire : Port {
        ByteFrame input;  // bytes in the "device", not yet read
    };

    // The device: bytes come (the backend's notifier saw them), or it goes away.
    void arrive(int port, const ByteFrame& bytes)
    {
        Wire* wire = find<Wire>(port);
        wire->input.insert(wire->input.end(), bytes.begin(), bytes.end());
        // readableNow is where the notifier reports bytes. The tests check that it only posts to
        // the loop, never calls the reader directly, and that two notices before the loop runs
        // become one call.
        readableNow(port);
    }
    void lose(int port)
    {
        Wire* wire = find<Wire>(port);
        // Bytes still in the device move to unread before the loss is marked, so a reader first
        // gets them through handOver and only then gets kIoError.
        wire->unread.insert(wire->unread.end(), wire->input.begin(), wire->input.end());
        wire->input.clear();
        markLost(port, *wire);
    }
    // The event loop: runs what was posted, until nothing is left.
    int runLoop()
    {
        int ran = 0;
        while (!loop.empty()) {
            // Each call is moved out and popped before it runs, so a call that posts more work
            // adds to the queue and this loop runs that work too.
            auto call = std::move(loop.front());
            loop.pop_front();
            call();
            ++ran;
        }
        return ran;
    }

    int sio_open(int port) override
    {
        // A port number already added refuses a second opening with kBusy.
        if (find(port))
            return Sio::kBusy;
        add(port, std::make_unique<Wire>());
        return Sio::kOk;
    }
    int sio_ioctl(int, int, int) override { return Sio::kOk; }
    int sio_flowctrl(int, int) override { return Sio::kOk; }
    int sio_DTR(int, int) override { return Sio::kOk; }
    int sio_RTS(int, int) override { return Sio::kOk; }
    std::int32_t sio_getbaud(int) override { return 9600; }
    int sio_write(int, const std::uint8_t*, int len) override { return len; }
    int sio_read(int port, std::uint8_t* buf, int len) override
    {
        Wire* wire = find<Wire>(port);
        if (!wire)
            return Sio::kNotOpen;
        // A nonnegative result from handOver means bytes kept at the loss were given out. Only
        // when none remain does a lost port answer kIoError.
        if (const int kept = handOver(*wire, buf, len); kept >= 0)
            return kept;
        if (wire->lost)
            return Sio::kIoError;
        // Copies at most len bytes and removes them from input; with no input this returns 0.
        const int count = std::min(len, static_cast<int>(wire->input.size()));
        std::copy(wire->input.begin(), wire->input.begin() + count, buf);
        wire->input.erase(wire->input.begin(), wire->input.begin() + count);
        return count;
    }

    std::deque<std::function<void()>> loop;
    std::vector<int> shutDowns;

protected:
    // Records each shutdown, so a test can check that closing twice shuts the port down once.
    void shutDown(Port&) override { shutDowns.push_back(1); }
    // Tells PortBackend that unread bytes remain; NoWakeUpIsLost shows a reader that took some
    // bytes being called again while this stays true.
    bool holdsInput(const Port& port) const override { return !static_cast<const Wire&>(port).input.empty(); }
    // Every post waits in the queue, so no reader runs until the test calls runLoop.
    void post(std::function<void()> call) override { loop.push_back(std::move(call)); }
};

constexpr int kPort = 4;

// Write time-outs exist only for an open port: a negative value is refused with kBadParam, and
// each new opening starts again from the constructor's 700 ms.
TEST(PortBackend, KeepsWriteTimeoutsPerPortAndForgetsAClosedPort)
{
    MemoryBackend backend;
    std::int32_t timeout = 0;
    EXPECT_EQ(backend.sio_GetWriteTimeouts(kPort, timeout), Sio::kNotOpen);
    EXPECT_EQ(backend.sio_SetWriteTimeouts(kPort, 5), Sio::kNotOpen);
    ASSERT_EQ(backend.sio_open(kPort), Sio::kOk);
    ASSERT_EQ(backend.sio_GetWriteTimeouts(kPort, timeout), Sio::kOk);
    EXPECT_EQ(timeout, MemoryBackend::kDefaultWriteTimeoutMs);
    EXPECT_EQ(backend.sio_SetWriteTimeouts(kPort, -1), Sio::kBadParam);
    EXPECT_EQ(backend.sio_SetWriteTimeouts(kPort, 512), Sio::kOk);
    ASSERT_EQ(backend.sio_GetWriteTimeouts(kPort, timeout), Sio::kOk);
    EXPECT_EQ(timeout, 512);

    EXPECT_EQ(backend.sio_close(kPort), Sio::kOk);
    EXPECT_EQ(backend.sio_close(kPort), Sio::kOk);
    // Both sio_close calls return kOk, but the port is shut down only once.
    EXPECT_EQ(backend.shutDowns.size(), 1u);
    ASSERT_EQ(backend.sio_open(kPort), Sio::kOk);
    ASSERT_EQ(backend.sio_GetWriteTimeouts(kPort, timeout), Sio::kOk);
    EXPECT_EQ(timeout, MemoryBackend::kDefaultWriteTimeoutMs) << "a new opening starts afresh";
}

TEST(PortBackend, CallsTheReaderFromTheLoopOnlyAndOncePerBurst)
{
    MemoryBackend backend;
    ASSERT_EQ(backend.sio_open(kPort), Sio::kOk);
    int calls = 0;
    ByteFrame read;
    Subscription s = backend.whenReadable(kPort, [&] {
        ++calls;
        std::uint8_t buf[64];
        for (int n; (n = backend.sio_read(kPort, buf, sizeof buf)) > 0;)
            read.insert(read.end(), buf, buf + n);
    });
    ASSERT_TRUE(s.active());
    // runLoop returns how many calls it ran, so 0 shows that whenReadable posted nothing while no
    // bytes were there.
    EXPECT_EQ(backend.runLoop(), 0) << "nothing came: no call";

    backend.arrive(kPort, {1, 2});
    backend.arrive(kPort, {3});
    EXPECT_EQ(calls, 0) << "called inside the routine that saw the bytes";
    backend.runLoop();
    // Both notices came before the loop ran, so they made one call, and that call drained all
    // three bytes.
    EXPECT_EQ(calls, 1) << "two notices before the loop ran are one call";
    EXPECT_EQ(read, (ByteFrame{1, 2, 3}));

    // Once the subscription ends, later bytes reach no reader.
    s.reset();
    backend.arrive(kPort, {4});
    backend.runLoop();
    EXPECT_EQ(calls, 1) << "called after the subscription ended";
}

TEST(PortBackend, NoWakeUpIsLost)
{
    MemoryBackend backend;
    ASSERT_EQ(backend.sio_open(kPort), Sio::kOk);
    // Bytes come while nobody listens: the one who subscribes next hears of them, from the loop.
    backend.arrive(kPort, {1, 2, 3, 4, 5, 6});
    backend.runLoop();
    int calls = 0;
    ByteFrame read;
    Subscription s = backend.whenReadable(kPort, [&] {
        ++calls;
        // A reader that takes two bytes a call is called again while bytes are left.
        std::uint8_t buf[2];
        // At two bytes a call, six bytes take three calls (1 2, 3 4, 5 6); after the third, no
        // input is held and no fourth call comes.
        const int n = backend.sio_read(kPort, buf, sizeof buf);
        if (n > 0)
            read.insert(read.end(), buf, buf + n);
    });
    EXPECT_EQ(calls, 0) << "called inside whenReadable";
    backend.runLoop();
    EXPECT_EQ(read, (ByteFrame{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(calls, 3);
}

TEST(PortBackend, AReaderThatDoesNotReadIsNotCalledOverAndOver)
{
    MemoryBackend backend;
    ASSERT_EQ(backend.sio_open(kPort), Sio::kOk);
    int calls = 0;
    Subscription s = backend.whenReadable(kPort, [&] { ++calls; });
    backend.arrive(kPort, {1, 2, 3});
    // Exactly one call ran, though all three bytes stay unread. Here the reader took nothing,
    // unlike in NoWakeUpIsLost, and it is not called again until new bytes arrive.
    EXPECT_EQ(backend.runLoop(), 1);
    EXPECT_EQ(calls, 1);
    // New bytes are a new call, even with the old ones still unread.
    backend.arrive(kPort, {4});
    backend.runLoop();
    EXPECT_EQ(calls, 2);
}

TEST(PortBackend, ALostPortWakesItsReaderWhoReadsWhatCameFirstThenTheError)
{
    MemoryBackend backend;
    ASSERT_EQ(backend.sio_open(kPort), Sio::kOk);
    std::vector<int> results;
    Subscription s = backend.whenReadable(kPort, [&] {
        std::uint8_t buf[8];
        int n;
        do {
            n = backend.sio_read(kPort, buf, sizeof buf);
            results.push_back(n);
        } while (n > 0);
    });
    backend.arrive(kPort, {7, 8});
    // The two bytes move to unread and the port is marked lost before the loop runs.
    backend.lose(kPort);
    EXPECT_TRUE(backend.isLost(kPort));
    backend.runLoop();
    // The first read hands over the two bytes kept at the loss, and the second returns kIoError,
    // which ends the do-while.
    EXPECT_EQ(results, (std::vector<int>{2, Sio::kIoError}));

    // A reader who comes after the loss hears of it too.
    int late = 0;
    // Subscribing to a port that is already lost still gets one call from the loop, so the reader
    // can read the error.
    Subscription t = backend.whenReadable(kPort, [&] { ++late; });
    backend.runLoop();
    EXPECT_EQ(late, 1);
    EXPECT_EQ(backend.sio_close(kPort), Sio::kOk);
    // Closing ends the lost state.
    EXPECT_FALSE(backend.isLost(kPort));
}

TEST(PortBackend, AReaderMayCloseThePortOrEndTheBackendInItsCall)
{
    auto backend = std::make_unique<MemoryBackend>();
    ASSERT_EQ(backend->sio_open(kPort), Sio::kOk);
    ASSERT_EQ(backend->sio_open(kPort + 1), Sio::kOk);
    Subscription closes = backend->whenReadable(kPort, [&] { backend->sio_close(kPort); });
    backend->arrive(kPort, {1});
    backend->runLoop();
    EXPECT_EQ(backend->shutDowns.size(), 1u);
    // whenReadable on a closed port gives an inactive subscription.
    EXPECT_FALSE(backend->whenReadable(kPort, [] {}).active()) << "a closed port has no readiness to tell";

    Subscription ends = backend->whenReadable(kPort + 1, [&] { backend.reset(); });
    backend->arrive(kPort + 1, {2});
    // The posted call runs by hand, not through runLoop, because runLoop would check its queue
    // after the call had destroyed the backend that owns it.
    auto call = std::move(backend->loop.front());
    backend->loop.pop_front();
    call();
    EXPECT_FALSE(backend);
}

}  // namespace
}  // namespace vx

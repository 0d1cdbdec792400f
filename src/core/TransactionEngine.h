#pragma once
// Request and reply on one port, without the window: one engine per port, asynchronous on the
// Timer, TickClock and PComm seams, so that it runs the same over a serial device, a pseudo-
// terminal or the simulated line in virtual time.
//
// A request goes out when the one before it has ended. Before each attempt the input that is
// waiting (a late answer to an earlier request, noise) is dropped. A short poll gathers the reply
// and ends it as soon as a fitting frame with a good CRC is in (CompleteReply): there is no wait
// for line quiet. An attempt that gets nothing usable within its time-out (line time of request
// and reply at 10 bits a byte, plus the module's answer time, plus a margin) is repeated as often
// as `retries` says; the module's refusal (an exception) and a lost port are not repeated.
// Whether the port's adapter echoes what it sends is learnt from the replies and remembered until
// the port is opened again.
//
// Every request ends in one outcome (module/Modbus.h), delivered to its callback from the
// engine's timer, never from inside submit().

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "codec/FrameCodec.h"
#include "module/Modbus.h"
#include "platform/Event.h"
#include "platform/TickClock.h"
#include "platform/Timer.h"
#include "port/LineOpener.h"
#include "port/PComm.h"

namespace vx {

struct EngineTiming {
    // From the end of a request to the start of the module's answer, generously.
    int answerTimeMs = 50;
    // For the operating system, a USB adapter's latency and a busy machine.
    int marginMs = 50;
    // Attempts after the first for a request that got no usable answer.
    int retries = 2;
    // How often the port is read while a reply is awaited (and only then). At 38400 bit/s a read of
    // eight takes 7.6 ms on the line: reading every millisecond adds at most 1 ms to it.
    int pollIntervalMs = 1;
};

// What the engine knows of the adapter's echo on the open port.
enum class EchoState { Unknown, Echoes, NoEcho };

// One request and how it ended.
struct Transaction {
    ByteFrame request;
    Outcome outcome;
    int attempts = 0;
    std::uint32_t elapsedMs = 0;  // from the first attempt's write to the end
};

class TransactionEngine {
public:
    using Done = std::function<void(const Transaction&)>;

    struct OpenResult {
        enum class Code { Opened, AlreadyOpen, UnknownRate, Refused };
        Code code = Code::Refused;
        LineOpenResult line;  // for Refused: the routine that failed and the library's answer
        bool opened() const { return code == Code::Opened; }
    };

    TransactionEngine(PComm& library, TickClock& clock, TimerFactory& timers, EngineTiming timing = {});
    ~TransactionEngine();
    TransactionEngine(const TransactionEngine&) = delete;
    TransactionEngine& operator=(const TransactionEngine&) = delete;

    // Opens `port` at `baud` with the console's line settings (port/LineOpener.h); the engine
    // closes it again. The rate must be one of the line's table (port/Global.h).
    OpenResult open(int port, std::int32_t baud);
    // Uses a port that its owner opened and will close (the window's, for a monitor sharing it).
    void attach(int port, std::int32_t baud);
    // Drops what is queued and the request under way (their callbacks are not called); closes a
    // port this engine opened, and forgets an attached one.
    void close();

    bool isOpen() const { return m_open; }
    int port() const { return m_port; }
    std::int32_t baud() const { return m_baud; }
    EchoState echo() const { return m_echo; }

    EngineTiming& timing() { return m_timing; }
    const EngineTiming& timing() const { return m_timing; }

    // Queues a request (a frame with its CRC); `done` is called once with how it ended.
    void submit(ByteFrame request, Done done);
    // Drops what is queued and the request under way; their callbacks are not called.
    void cancel();

    // While held, no further request starts: the one under way ends, then the line is left to its
    // other user (the window sharing the port) until release().
    void hold();
    void release();
    bool held() const { return m_held; }
    // No request under way.
    bool idle() const { return !m_current; }
    std::size_t queued() const { return m_queue.size(); }

    // How long one attempt of `request` waits for its reply at the current rate.
    std::uint32_t timeoutMs(const ByteFrame& request) const;
    // Milliseconds that `bytes` take on a line at `baud`, 10 bits a byte, rounded up:
    // 29 bytes at 9600 bit/s = 290 / 9600 s = 30.2 ms → 31.
    static std::uint32_t LineTimeMs(std::size_t bytes, std::int32_t baud);

    // Each attempt's request as written, and the bytes that came for it (dropped input included
    // only in OnDropped).
    Event<const ByteFrame&> OnSent;
    Event<const ByteFrame&> OnReceived;
    Event<const ByteFrame&> OnDropped;
    // The request under way has ended and no other starts (nothing queued, or held).
    Event<> OnIdle;

private:
    struct Job {
        ByteFrame request;
        Done done;
    };
    struct Current {
        // Spelt out: clang will not default-construct a nested class with member initializers in an
        // optional of the enclosing class.
        Current() {}
        Job job;
        int attempts = 0;
        std::uint32_t firstStart = 0;
        std::uint32_t attemptStart = 0;
        ByteFrame received;
        std::optional<Outcome> finished;
    };

    void startNext();
    void beginAttempt();
    void tick();
    void poll();
    void endAttempt(Outcome outcome);
    void finish(Outcome outcome);
    void deliver();
    void learnEcho(const Outcome& outcome);
    // Reads what the port has; false when the port failed.
    bool readAvailable(ByteFrame& into);
    void stopTimer();

    PComm& m_library;
    TickClock& m_clock;
    std::unique_ptr<Timer> m_timer;
    EngineTiming m_timing;
    Subscription m_tickSubscription;

    bool m_open = false;
    bool m_owned = false;
    int m_port = 0;
    std::int32_t m_baud = 0;
    EchoState m_echo = EchoState::Unknown;
    bool m_held = false;

    std::deque<Job> m_queue;
    std::optional<Current> m_current;
    // Lets a callback destroy the engine: the code after it sees that and stops.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace vx

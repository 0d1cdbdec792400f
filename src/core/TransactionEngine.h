#pragma once
// Request and reply on one port, without the window: one engine per port, asynchronous on the
// Timer, TickClock and PComm seams, so that it runs the same over a serial device, a pseudo-
// terminal or the simulated line in virtual time. Every figure of time comes from
// port/LineTiming.h.
//
// Modbus RTU has no transaction number: only timing tells one reply from another. So:
//
// - A request goes out when the one before it has ended, and only after the end-of-frame silence
//   has passed since the line's last byte, sent or received. Input waiting then (noise, a reply
//   that nobody waits for any more) is dropped (OnDropped), and the silence is counted afresh.
// - What comes while a request is awaited is its reply, however soon it comes: a software slave,
//   a pseudo-terminal or a TCP bridge answers at once, with no line time. No earlier request can
//   still be answered then: input that waited before the write was dropped, and after an attempt
//   that got nothing usable the line was kept quiet (below).
// - The reply ends as soon as a fitting frame with a good CRC is in (CompleteReply): a prompt
//   module costs its line time and nothing more. An attempt gives up when a whole reply would have
//   come by now from a module that answers within the allowance (LineTiming::ReplyTimeoutMs).
// - After an attempt with no usable reply (none, damaged, or not fitting), nothing more goes on the
//   line, neither a retry nor the next request, until it has been quiet for the allowance
//   (LineTiming::QuietAfterFailureMs). Whatever comes in that time is a late reply: raised as
//   OnLate and never decoded. A late answer says the module is alive but slow, so the request is
//   tried again while attempts remain; only the last attempt's late answer ends it as Late. The
//   quiet is not kept for a request to another station (a scan of a bus), whose answer a late one
//   cannot be taken for: replies carry their station.
// - A late answer that answers the request lets the allowance grow toward the time it took, up to
//   `answerTimeCapMs` (OnAnswerTimeGrown), until the port is opened again: a module that is slower
//   than the allowance is read on its next attempt rather than lost.
// - A request that got nothing usable is repeated as often as `retries` says; the module's refusal
//   (an exception) and a lost port are not repeated.
// - Whether the port's adapter echoes what it sends is learnt from the replies and remembered until
//   the port is opened again.
// - The engine sleeps until the port says bytes have come (PComm::whenReadable) or a deadline
//   passes; only a library that cannot tell is read every `pollIntervalMs`.
// - Requests run in the order they came, except that a person's (Priority::Click) goes before the
//   polls queued ahead of it, after the clicks queued before it. The request under way is never
//   cut short for it.
// - A raw request (submitRaw) is written as its bytes stand, CRC and all: the window's hand-built
//   frames. Its reply ends as a request's does (ReplyEnd::Fitting), or once the line has been quiet
//   for a given time after the last byte that came (ReplyEnd::Quiet), whatever those bytes are;
//   only the adapter's echo of the request ends nothing before the attempt's wait is over, and a
//   burst still arriving when that wait is over is let end. Its requester may judge each burst
//   itself (RawRequest::onBurst). Its transaction carries the bytes as they came
//   (Transaction::received).
//
// Every request ends in one outcome (module/Modbus.h), delivered to its callback from the event
// loop (the engine's timer or the port's readiness call), never from inside submit() or release().

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "codec/FrameCodec.h"
#include "module/Modbus.h"
#include "platform/Event.h"
#include "platform/LifetimeGuard.h"
#include "platform/TickClock.h"
#include "platform/Timer.h"
#include "port/LineOpener.h"
#include "port/LineTiming.h"
#include "port/PComm.h"

namespace vx {

struct EngineTiming {
    // The module's answer allowance: from the end of the request's silence to the first byte of
    // its answer. It costs a prompt module nothing; a silent one is given up on after it.
    int answerTimeMs = LineTiming::kDefaultAnswerAllowanceMs;
    // For the operating system, a USB adapter's latency and a busy machine.
    int marginMs = LineTiming::kMarginMs;
    // Attempts after the first for a request that got no usable answer.
    int retries = 2;
    // How far the allowance may grow toward the answer times of a module seen to answer late; at
    // or below `answerTimeMs` it does not grow (the scan keeps its promise of time).
    int answerTimeCapMs = 4 * LineTiming::kDefaultAnswerAllowanceMs;
    // Only for a library that cannot say when bytes come: how often the port is read while a reply
    // is awaited or the line must stay quiet. At 38400 bit/s a read of eight takes 7.6 ms on the
    // line: reading every millisecond adds at most 1 ms to it.
    int pollIntervalMs = 1;
    // A profile that reads the line only every `pollIntervalMs` counted from the opening, by its
    // poll alone, never on the port's word nor off the grid (the window's port object): input not
    // read yet when a request is written is read with its reply. A raw request's burst
    // (ReplyEnd::Quiet) has then ended on the first read that finds the line quiet for more than
    // its quiet time since the read that brought its last byte.
    bool readOnGrid = false;
    // A raw request's burst, once ended, is judged this long after (another burst ending meanwhile
    // starts it again); on a grid, at the first read from then on, before that read.
    int settleMs = 0;
    // On a grid: the line is read between requests too, as the window's port object reads it. A
    // burst that comes then ends after more than `idleQuietMs` of silence, settles as a raw
    // request's does, and is raised (OnIdleBurst); one still arriving or settling when a raw
    // request is written is that request's.
    bool readWhenIdle = false;
    int idleQuietMs = 0;
    // After an attempt with no usable reply the line is kept quiet for the allowance
    // (LineTiming::QuietAfterFailureMs). Off: the next attempt or request goes out at once, and a
    // late answer is the requester's to tell (the window owes the request itself).
    bool quietAfterFailure = true;
    // A request goes out only after the end-of-frame silence since the line's last byte seen, and
    // input found before its write starts the silence again. Off: it goes out at once, as the
    // window's port object writes (input waiting then is still dropped).
    bool keepFrameSilence = true;
};

// What the engine knows of the adapter's echo on the open port.
enum class EchoState { Unknown, Echoes, NoEcho };

// What an opening knows of its adapter's echo once `outcome` came for `request`, learnt here for the
// engine and the window alike: it echoes when what came began with a copy of the request; it does
// not when a module's answer came with no copy before it. A bare copy of a write tells nothing (an
// echo with the module silent looks the same), and neither does anything else.
EchoState LearnEcho(EchoState known, const Outcome& outcome, const ByteFrame& request);

// Which requests go first: a person's click before the polls queued ahead of it.
enum class Priority { Normal, Click };

// When a raw request's reply is complete.
enum class ReplyEnd {
    Fitting,  // a frame that answers the request is in, as for submit()
    Quiet,    // the line has been quiet for more than RawRequest::quietMs after the last byte that came
};

// A request written as its bytes stand (the window's hand-built frames), and when its reply ends.
struct RawRequest {
    ByteFrame bytes;
    ReplyEnd end = ReplyEnd::Fitting;
    int quietMs = 0;
    // How long the attempt waits for its answer from the write; 0: the engine's timeoutMs().
    std::uint32_t waitMs = 0;
    // Attempts after the first; the window asks once and says 无应答 itself.
    int retries = 0;
    // As submit()'s: the last failed attempt ends only after the quiet that follows it.
    bool awaitLate = false;
    Priority priority = Priority::Click;
    // With ReplyEnd::Quiet: each burst once settled (the bytes read since the burst before it), and
    // whether the attempt's wait is over; true ends the attempt. Without it, a burst that is more
    // than the adapter's echo ends it. The attempt ends anyway once a burst has settled with its
    // wait over. The outcome is read from all that came for the attempt.
    std::function<bool(const ByteFrame& burst, bool waitOver)> onBurst = nullptr;
};

// One request and how it ended.
struct Transaction {
    ByteFrame request;
    Outcome outcome;
    int attempts = 0;
    std::uint32_t elapsedMs = 0;  // from the first attempt's write to the end
    // The bytes that came for the last attempt, as they came (noise and an echo included).
    ByteFrame received;
};

// The window's profile of the engine, asked of LineTiming::kWindow: its port object's poll counted
// from the opening, a burst ended after more than the quiet time and judged the settle time later,
// one attempt, no quiet kept after it, requests written at once, and an allowance that does not grow.
EngineTiming WindowTiming();
// A request as the window sends it: its bytes as they stand, its reply the burst that follows,
// ended on the window's quiet (`quietMs`) and waited for as long as LineTiming::WindowReplyWaitMs
// says for the answer it expects (one as long as itself when it is none of the three functions).
RawRequest WindowRequest(ByteFrame bytes, std::int32_t rate, int quietMs = LineTiming::kWindow.quietMs);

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
    // A grid's reads are counted from `openedAt` (the tick its owner opened it), else from now.
    void attach(int port, std::int32_t baud, std::optional<std::uint32_t> openedAt = std::nullopt);
    // Drops what is queued and the request under way (their callbacks are not called); closes a
    // port this engine opened, and forgets an attached one.
    void close();

    bool isOpen() const { return m_open; }
    int port() const { return m_port; }
    std::int32_t baud() const { return m_baud; }
    EchoState echo() const { return m_echo; }

    // The serial library the engine talks through.
    PComm& library() const { return m_library; }

    EngineTiming& timing() { return m_timing; }
    const EngineTiming& timing() const { return m_timing; }

    // Queues a request (a frame with its CRC); `done` is called once with how it ended. `retries`,
    // when given, replaces the timing's count for this request alone (a module known to be down
    // is asked once). With `awaitLate` the request's last failed attempt ends only after the quiet
    // that follows it, so that an answer that comes late is said as such (Late); without it, the
    // outcome is given when the attempt gives up, and a late answer is only raised (OnLate).
    // A click's request (`priority` Click) goes before the polls queued ahead of it.
    void submit(ByteFrame request, Done done, std::optional<int> retries = std::nullopt, bool awaitLate = true,
                Priority priority = Priority::Normal);
    // Queues a raw request (see RawRequest); `done` as for submit().
    void submitRaw(RawRequest request, Done done);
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

    // The answer allowance in force: the timing's, or what it grew to for a module seen to answer late.
    int answerTimeMs() const { return std::max(m_timing.answerTimeMs, m_learntAnswerMs); }
    // How long one attempt of `request` waits for its reply at the current rate, from its write.
    std::uint32_t timeoutMs(const ByteFrame& request) const;
    // How long the line stays quiet after an attempt with no usable reply, at the current rate.
    std::uint32_t quietAfterFailureMs() const;
    // How long before this engine would write again: the end-of-frame silence after the line's last
    // byte it saw, or the quiet after an attempt with no usable reply. 0: the line is free.
    std::uint32_t lineFreeInMs() const { return m_open ? sinceLineBusy() : 0; }
    // The port tells when bytes come: the engine does not poll.
    bool wakesOnBytes() const { return m_readable.active(); }
    // Bytes read that no burst has handed out yet, or a burst settling (ReplyEnd::Quiet, and the
    // bursts read between requests).
    bool burstPending() const { return !m_burst.bytes.empty() || m_burst.arriving || m_burst.settling; }

    // The request under way was written but its frame is held back by the port (another user of a
    // shared line is speaking): its wait does not run until frameWentOut(), from which it counts.
    void frameHeld();
    void frameWentOut();

    // Each attempt's request as written, and the bytes that came for it (dropped input included
    // only in OnDropped).
    Event<const ByteFrame&> OnSent;
    Event<const ByteFrame&> OnReceived;
    Event<const ByteFrame&> OnDropped;
    // What came while the line was kept quiet after an attempt with no usable reply: an answer
    // too late to be used, for the trace and the logs.
    Event<const ByteFrame&> OnLate;
    // The request under way has ended and no other starts (nothing queued, or held).
    Event<> OnIdle;
    // The allowance grew (to the figure given, in ms) after an answer came late.
    Event<int> OnAnswerTimeGrown;
    // A burst has ended on the line's quiet and settles (ReplyEnd::Quiet, and between requests).
    Event<> OnSettling;
    // A burst read between requests (EngineTiming::readWhenIdle), once ended and settled.
    Event<const ByteFrame&> OnIdleBurst;

private:
    struct Job {
        ByteFrame request;
        Done done;
        std::optional<int> retries;
        bool awaitLate = true;
        Priority priority = Priority::Normal;
        // A raw request's reply end, quiet time and wait (0: timeoutMs()), and who judges its bursts.
        bool raw = false;
        ReplyEnd end = ReplyEnd::Fitting;
        int quietMs = 0;
        std::uint32_t waitMs = 0;
        std::function<bool(const ByteFrame&, bool)> onBurst;
    };
    // The burst a reply that ends on the line's quiet is read as: the bytes read since the last
    // burst was handed out; still arriving (its last byte read at `lastByte`); or ended and
    // settling since `settleStart`.
    struct Burst {
        ByteFrame bytes;
        bool arriving = false;
        bool settling = false;
        std::uint32_t lastByte = 0;
        std::uint32_t settleStart = 0;
    };
    enum class Phase {
        Gap,       // waiting for the end-of-frame silence before the attempt's write
        Awaiting,  // the request is out; its reply is awaited
        Quiet,     // the attempt got no usable reply; the line must stay quiet
        Finished,  // the outcome waits to be delivered
    };
    struct Current {
        // Spelt out: clang will not default-construct a nested class with member initializers in an
        // optional of the enclosing class.
        Current() {}
        Job job;
        Phase phase = Phase::Gap;
        int attempts = 0;
        int gapRestarts = 0;
        std::uint32_t firstStart = 0;
        std::uint32_t attemptStart = 0;
        ByteFrame received;
        // The outcome of the attempt that left the line to be kept quiet, and what came late.
        Outcome failed;
        ByteFrame late;
        // When the late bytes of the attempt in its quiet began, after that attempt's write; and
        // of the last attempt answered late, for the words of a failure.
        std::uint32_t lateAfterMs = 0;
        std::uint32_t lastLateAfterMs = 0;
        // The attempt's first byte after its write, and what an attempt that gave up had of an
        // answer whose rest came in the quiet.
        std::uint32_t firstByteAfterMs = 0;
        // The attempt's wait does not run: its frame is held back by the port.
        bool waitHeld = false;
        ByteFrame partial;
        std::uint32_t partialAfterMs = 0;
        std::uint32_t lastWaitedMs = 0;
        std::optional<Outcome> finished;
    };

    void enqueue(Job job);
    // How long the request under way waits for its reply from its write.
    std::uint32_t attemptWaitMs() const;
    void startNext();
    void beginAttempt();
    void write();
    void onReadable();
    void onDeadline();
    void onPoll();
    // `pollTick`: called by the poll (on a grid, the only caller that reads the line).
    void service(bool pollTick = false);
    // `pollTick`: called by the poll; on a grid only the poll reads the line.
    void gather(bool pollTick);
    // A reply that ends on the line's quiet (ReplyEnd::Quiet).
    void gatherBurst(std::uint32_t now, std::uint32_t elapsed, bool read);
    // Adds what was read to the burst, and notes its end once the line has been quiet for
    // `quietMs`; false when a handler destroyed the engine.
    bool feedBurst(const ByteFrame& fresh, std::uint32_t now, int quietMs, bool read);
    bool burstSettled(std::uint32_t now) const;
    // Hands the settled burst to the request under way; true when the attempt has ended (or the
    // request is gone).
    bool handOutBurst(std::uint32_t elapsed);
    // On a grid between requests (EngineTiming::readWhenIdle).
    void readIdle();
    // On a grid: how long to its next read.
    std::uint32_t nextReadMs() const;
    bool readsWhenIdle() const { return m_timing.readOnGrid && m_timing.readWhenIdle && m_open; }
    // The timers with no request under way: the poll runs on for the reads between requests.
    void idleTimers();
    void keepQuiet();
    void endAttempt(Outcome outcome);
    void endQuiet();
    // Whether the request under way may be tried again.
    bool attemptsRemain() const;
    // `outcome`, with the words of an earlier attempt's late answer when it has none of its own.
    Outcome withLateWords(Outcome outcome) const;
    void finish(Outcome outcome);
    void deliver();
    // Reads what the port has; false when the port failed.
    bool readAvailable(ByteFrame& into);
    // The line carried a byte now (or, for a write, until its last byte has gone out).
    void lineBusyUntil(std::uint32_t tick);
    // How long before the next write: the silence after the line's last byte, and the quiet after
    // a failed attempt (unless `request` goes to another station than the one that failed).
    std::uint32_t sinceLineBusy(const ByteFrame* request = nullptr) const;
    void beginQuiet(const ByteFrame& request);
    // After `answer` came `afterMs` after the write of `request`: when it answers the request,
    // the allowance grows toward that time.
    void learnAnswerTime(const ByteFrame& request, const ByteFrame& answer, std::uint32_t afterMs);
    // Reads what the port has outside an attempt's reply: during the quiet it is late (added to
    // `late`), otherwise it is kept for OnDropped. False when the port failed.
    bool takeInput(ByteFrame& late);
    // Raises what takeInput gathered (the late bytes too when `withLate`); false when a handler
    // destroyed the engine.
    bool reportInput(bool withLate);
    void armDeadline(std::uint32_t ms);
    // Takes `port` at `baud` as the engine's line, opened by the engine (`owned`) or lent to it.
    void use(int port, std::int32_t baud, bool owned, std::uint32_t openedAt);
    void watchPort();
    void stopTimers();

    PComm& m_library;
    TickClock& m_clock;
    std::unique_ptr<Timer> m_deadline;
    std::unique_ptr<Timer> m_poll;
    EngineTiming m_timing;
    Subscription m_deadlineSubscription;
    Subscription m_pollSubscription;
    Subscription m_readable;
    // Set while the engine runs from the event loop: an outcome found then is delivered at once.
    bool m_dispatching = false;
    // When the line's last byte passed, as far as this engine has seen it.
    bool m_lineSeen = false;
    std::uint32_t m_lineBusyUntil = 0;
    // After an attempt with no usable reply: nothing goes out before m_quietUntil.
    bool m_quiet = false;
    std::uint32_t m_quietStart = 0;
    std::uint32_t m_quietUntil = 0;
    // The station of the request whose attempt failed; 0 when any module may have been asked.
    std::uint8_t m_quietStation = 0;
    // The opening, from which a grid's reads are counted.
    std::uint32_t m_openedAt = 0;
    Burst m_burst;
    // Counts the requests started: a callback that started or dropped one is seen.
    std::uint64_t m_started = 0;
    // What the allowance grew to on this opening (0: it did not).
    int m_learntAnswerMs = 0;
    ByteFrame m_dropped;
    // Late bytes that came outside a request's own quiet, said when their frame has ended.
    ByteFrame m_late;

    bool m_open = false;
    bool m_owned = false;
    int m_port = 0;
    std::int32_t m_baud = 0;
    EchoState m_echo = EchoState::Unknown;
    bool m_held = false;

    std::deque<Job> m_queue;
    std::optional<Current> m_current;
    // Lets a callback destroy the engine: the code after it sees that and stops.
    LifetimeGuard m_guard;
};

}  // namespace vx

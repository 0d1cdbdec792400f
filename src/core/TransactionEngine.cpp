#include "core/TransactionEngine.h"

#include <algorithm>

#include "port/Global.h"

namespace vx {

namespace {

// One read takes at most this much; an RTU frame is at most 256 bytes.
constexpr int kReadChunk = 512;
// Stale input is read away in at most this many reads, so that a line that never stops talking
// (a babbling device) cannot hold the engine.
constexpr int kMaxDrainReads = 64;
// Input found before a write restarts the silence before it at most this often; a line that never
// stops talking gets the request anyway, after its last byte seen.
constexpr int kMaxGapRestarts = 3;

bool Retryable(Outcome::Kind kind)
{
    return kind == Outcome::Kind::NoReply || kind == Outcome::Kind::BadCrc || kind == Outcome::Kind::Misfit;
}

bool IsWriteSingle(const ByteFrame& request) { return request.size() > 1 && request[1] == Fn::kWriteSingle; }

Outcome PortLost()
{
    Outcome outcome;
    outcome.kind = Outcome::Kind::PortLost;
    return outcome;
}

// Milliseconds from `now` until `until` on the wrapping tick clock; 0 when it has passed.
std::uint32_t Remaining(std::uint32_t until, std::uint32_t now)
{
    const auto ahead = static_cast<std::int32_t>(until - now);
    return ahead > 0 ? static_cast<std::uint32_t>(ahead) : 0;
}

// The station a request asks; 0 (any module on the line) for a frame too short to say.
std::uint8_t StationOf(const ByteFrame& request) { return request.empty() ? 0 : request[0]; }

}  // namespace

EchoState LearnEcho(EchoState known, const Outcome& outcome, const ByteFrame& request)
{
    if (outcome.echoed)
        return EchoState::Echoes;
    if (known != EchoState::Unknown)
        return known;
    const Outcome::Kind kind = outcome.kind;
    const bool bareCopy = kind == Outcome::Kind::Confirmed && outcome.frame == request;
    const bool answer = kind == Outcome::Kind::Values || kind == Outcome::Kind::Confirmed || kind == Outcome::Kind::Exception;
    return answer && !bareCopy ? EchoState::NoEcho : known;
}

EngineTiming WindowTiming()
{
    EngineTiming timing;
    timing.retries = 0;
    timing.answerTimeCapMs = timing.answerTimeMs;
    timing.pollIntervalMs = LineTiming::kWindow.pollMs;
    timing.readOnGrid = true;
    timing.settleMs = LineTiming::kWindow.settleMs;
    timing.quietAfterFailure = false;
    timing.keepFrameSilence = false;
    timing.readWhenIdle = true;
    timing.idleQuietMs = LineTiming::kWindow.quietMs;
    return timing;
}

RawRequest WindowRequest(ByteFrame bytes, std::int32_t rate, int quietMs)
{
    RawRequest request;
    request.end = ReplyEnd::Quiet;
    request.quietMs = std::max(quietMs, 0);
    // A frame that is no request of the three functions: assume an answer as long as itself.
    std::size_t answer = ExpectedReplyLength(bytes);
    if (answer == 0)
        answer = bytes.size();
    request.waitMs = LineTiming::WindowReplyWaitMs(bytes.size(), answer, rate, request.quietMs);
    request.bytes = std::move(bytes);
    return request;
}

TransactionEngine::TransactionEngine(PComm& library, TickClock& clock, TimerFactory& timers, EngineTiming timing)
    : m_library(library),
      m_clock(clock),
      m_deadline(timers.createTimer()),
      m_poll(timers.createTimer()),
      m_timing(timing)
{
    Global::InitLineTables();
    m_deadlineSubscription = m_deadline->Tick.subscribe([this] { onDeadline(); });
    m_pollSubscription = m_poll->Tick.subscribe([this] { onPoll(); });
}

TransactionEngine::~TransactionEngine()
{
    m_deadlineSubscription.reset();
    m_pollSubscription.reset();
    stopTimers();
    close();
}

TransactionEngine::OpenResult TransactionEngine::open(int port, std::int32_t baud)
{
    OpenResult result;
    if (m_open) {
        result.code = OpenResult::Code::AlreadyOpen;
        return result;
    }
    const std::int32_t code = Global::BaudToCode(baud);
    if (code < 0) {
        result.code = OpenResult::Code::UnknownRate;
        return result;
    }
    LineSettings line;
    line.BaudCode = static_cast<std::int16_t>(code);
    result.line = OpenLine(m_library, port, line);
    if (!result.line.opened) {
        result.code = OpenResult::Code::Refused;
        return result;
    }
    result.code = OpenResult::Code::Opened;
    use(port, baud, true, m_clock.GetTickCount());
    return result;
}

void TransactionEngine::attach(int port, std::int32_t baud, std::optional<std::uint32_t> openedAt)
{
    close();
    use(port, baud, false, openedAt.value_or(m_clock.GetTickCount()));
}

void TransactionEngine::use(int port, std::int32_t baud, bool owned, std::uint32_t openedAt)
{
    m_open = true;
    m_owned = owned;
    m_port = port;
    m_baud = baud;
    // What the engine knew of the line belongs to the opening before.
    m_echo = EchoState::Unknown;
    m_lineSeen = false;
    m_quiet = false;
    m_learntAnswerMs = 0;
    m_openedAt = openedAt;
    m_burst = Burst{};
    m_late.clear();
    m_dropped.clear();
    watchPort();
    idleTimers();
}

void TransactionEngine::watchPort()
{
    // A grid's reads are the poll's alone.
    if (m_timing.readOnGrid)
        return;
    m_readable = m_library.whenReadable(m_port, [this] { onReadable(); });
}

void TransactionEngine::close()
{
    cancel();
    m_readable.reset();
    if (m_open && m_owned)
        m_library.sio_close(m_port);
    m_open = false;
    m_owned = false;
    m_burst = Burst{};
    stopTimers();
}

void TransactionEngine::cancel()
{
    // A request cut short may still be answered: the next one keeps the quiet a failed attempt
    // would have kept, from now.
    if (m_current && m_current->phase == Phase::Awaiting && m_timing.quietAfterFailure)
        beginQuiet(m_current->job.request);
    m_queue.clear();
    m_current.reset();
    idleTimers();
}

void TransactionEngine::hold() { m_held = true; }

void TransactionEngine::release()
{
    m_held = false;
    if (!m_current) {
        const LifetimeGuard::Token alive = m_guard.token();
        startNext();
        if (alive && !m_current)
            OnIdle.raise();
    }
}

std::uint32_t TransactionEngine::timeoutMs(const ByteFrame& request) const
{
    // A request that is not one of the three functions may be answered by a frame of any length.
    std::size_t reply = ExpectedReplyLength(request);
    if (reply == 0)
        reply = kMaxRtuFrame;
    return LineTiming::ReplyTimeoutMs(request.size(), reply, m_baud, answerTimeMs(), m_timing.marginMs);
}

std::uint32_t TransactionEngine::quietAfterFailureMs() const
{
    return LineTiming::QuietAfterFailureMs(m_baud, answerTimeMs(), m_timing.marginMs);
}

void TransactionEngine::submit(ByteFrame request, Done done, std::optional<int> retries, bool awaitLate,
                               Priority priority)
{
    Job job;
    job.request = std::move(request);
    job.done = std::move(done);
    job.retries = retries;
    job.awaitLate = awaitLate;
    job.priority = priority;
    enqueue(std::move(job));
}

void TransactionEngine::submitRaw(RawRequest request, Done done)
{
    Job job;
    job.request = std::move(request.bytes);
    job.done = std::move(done);
    job.retries = request.retries;
    job.awaitLate = request.awaitLate;
    job.priority = request.priority;
    job.raw = true;
    job.end = request.end;
    job.quietMs = std::max(0, request.quietMs);
    job.waitMs = request.waitMs;
    job.onBurst = std::move(request.onBurst);
    enqueue(std::move(job));
}

void TransactionEngine::enqueue(Job job)
{
    // A click goes after the clicks queued before it and before every poll.
    auto at = m_queue.end();
    if (job.priority == Priority::Click)
        at = std::find_if(m_queue.begin(), m_queue.end(), [](const Job& queued) { return queued.priority != Priority::Click; });
    m_queue.insert(at, std::move(job));
    if (!m_current && !m_held)
        startNext();
}

std::uint32_t TransactionEngine::attemptWaitMs() const
{
    const Job& job = m_current->job;
    return job.raw && job.waitMs != 0 ? job.waitMs : timeoutMs(job.request);
}

void TransactionEngine::startNext()
{
    if (m_current)
        return;
    if (m_queue.empty() || m_held) {
        idleTimers();
        return;
    }
    ++m_started;
    m_current.emplace();
    m_current->job = std::move(m_queue.front());
    m_queue.pop_front();
    m_current->firstStart = m_clock.GetTickCount();
    beginAttempt();
}

bool TransactionEngine::readAvailable(ByteFrame& into)
{
    std::uint8_t buffer[kReadChunk];
    for (int i = 0; i < kMaxDrainReads; ++i) {
        const int n = m_library.sio_read(m_port, buffer, kReadChunk);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        into.insert(into.end(), buffer, buffer + std::min(n, kReadChunk));
        if (n < kReadChunk)
            return true;
    }
    return true;
}

void TransactionEngine::lineBusyUntil(std::uint32_t tick)
{
    if (!m_lineSeen || static_cast<std::int32_t>(tick - m_lineBusyUntil) > 0)
        m_lineBusyUntil = tick;
    m_lineSeen = true;
}

std::uint32_t TransactionEngine::sinceLineBusy(const ByteFrame* request) const
{
    const std::uint32_t now = m_clock.GetTickCount();
    // A late answer carries its station: a request to another one cannot take it for its own
    // (station 0 is answered by any module, so it keeps the quiet and is kept to it).
    const std::uint8_t next = request ? StationOf(*request) : 0;
    const bool otherStation = next != 0 && m_quietStation != 0 && next != m_quietStation;
    std::uint32_t wait = m_quiet && !otherStation ? Remaining(m_quietUntil, now) : 0;
    // The end-of-frame silence after the line's last byte: 4 ms at 9600 bit/s, 117 ms at 300.
    if (m_lineSeen && m_timing.keepFrameSilence)
        wait = std::max(wait, Remaining(m_lineBusyUntil + LineTiming::FrameSilenceMs(m_baud), now));
    return wait;
}

void TransactionEngine::beginQuiet(const ByteFrame& request)
{
    m_quiet = true;
    m_quietStation = StationOf(request);
    m_quietStart = m_clock.GetTickCount();
    m_quietUntil = m_quietStart + quietAfterFailureMs();
}

bool TransactionEngine::takeInput(ByteFrame& late)
{
    ByteFrame fresh;
    const bool readable = readAvailable(fresh);
    if (fresh.empty())
        return readable;
    const std::uint32_t now = m_clock.GetTickCount();
    lineBusyUntil(now);
    if (m_quiet && Remaining(m_quietUntil, now) == 0)
        m_quiet = false;
    if (!m_quiet) {
        m_dropped.insert(m_dropped.end(), fresh.begin(), fresh.end());
        return readable;
    }
    late.insert(late.end(), fresh.begin(), fresh.end());
    // A late frame is let end before anything more goes out: silence and margin after its last
    // byte, within the longest frame's line time past the quiet, so that a babbling line cannot
    // hold the engine. 256 bytes at 300 bit/s: 8534 ms.
    const std::uint32_t frameEnd =
        now + LineTiming::FrameSilenceMs(m_baud) + static_cast<std::uint32_t>(std::max(0, m_timing.marginMs));
    const std::uint32_t cap = m_quietStart + quietAfterFailureMs() + LineTiming::LineTimeMs(kMaxRtuFrame, m_baud);
    const std::uint32_t until = static_cast<std::int32_t>(frameEnd - cap) > 0 ? cap : frameEnd;
    if (static_cast<std::int32_t>(until - m_quietUntil) > 0)
        m_quietUntil = until;
    return readable;
}

bool TransactionEngine::reportInput(bool withLate)
{
    const LifetimeGuard::Token alive = m_guard.token();
    if (withLate && !m_late.empty()) {
        const ByteFrame bytes = std::move(m_late);
        m_late.clear();
        OnLate.raise(bytes);
        if (!alive)
            return false;
    }
    if (!m_dropped.empty()) {
        const ByteFrame dropped = std::move(m_dropped);
        m_dropped.clear();
        OnDropped.raise(dropped);
        if (!alive)
            return false;
    }
    return true;
}

void TransactionEngine::beginAttempt()
{
    Current& current = *m_current;
    current.phase = Phase::Gap;
    // A grid that reads between requests runs on as it was set.
    if (!readsWhenIdle())
        m_poll->setEnabled(false);
    if (!m_open) {
        finish(PortLost());
        return;
    }
    if (const std::uint32_t wait = sinceLineBusy(&current.job.request)) {
        armDeadline(wait);
        return;
    }
    write();
}

void TransactionEngine::write()
{
    const LifetimeGuard::Token alive = m_guard.token();
    // On a grid nothing is read off it: what waits is read with the reply.
    const bool readable = m_timing.readOnGrid || takeInput(m_late);
    const bool talking = !m_dropped.empty() || !m_late.empty();
    if (!reportInput(true) || !m_current)
        return;
    // The line was talking: its silence is counted again from its last byte, a few times at most.
    if (talking && readable && m_timing.keepFrameSilence && m_current->gapRestarts++ < kMaxGapRestarts) {
        if (const std::uint32_t wait = sinceLineBusy(&m_current->job.request)) {
            armDeadline(wait);
            return;
        }
    }
    if (!readable) {
        finish(PortLost());
        return;
    }
    Current& current = *m_current;
    ++current.attempts;
    current.received.clear();
    current.firstByteAfterMs = 0;
    current.gapRestarts = 0;
    current.waitHeld = false;
    // On a grid a burst read before the write, still arriving or settling, is the reply's start
    // (the bytes are the reply's, as the window's port object hands them over).
    if (m_timing.readOnGrid && current.job.end == ReplyEnd::Quiet)
        current.received = m_burst.bytes;
    else
        m_burst = Burst{};
    const ByteFrame request = current.job.request;
    const int written = m_library.sio_write(m_port, request.data(), static_cast<int>(request.size()));
    current.attemptStart = m_clock.GetTickCount();
    current.phase = Phase::Awaiting;
    lineBusyUntil(current.attemptStart + LineTiming::LineTimeMs(request.size(), m_baud));
    OnSent.raise(request);
    if (!alive || !m_current)
        return;
    // A write that failed or stopped short has not put the frame on the line: the port is not
    // usable (a device gone, or a line that does not take bytes).
    if (written != static_cast<int>(request.size())) {
        finish(PortLost());
        return;
    }
    armDeadline(attemptWaitMs());
    if (m_timing.readOnGrid) {
        // A grid that reads between requests runs on as it was set: set again, it would read
        // before the port object's poll of the same moment.
        if (!m_poll->enabled()) {
            m_poll->setInterval(static_cast<int>(nextReadMs()));
            m_poll->restart();
        }
    } else if (!wakesOnBytes()) {
        m_poll->setInterval(std::max(1, m_timing.pollIntervalMs));
        m_poll->setEnabled(true);
    }
}

void TransactionEngine::onReadable()
{
    if (!m_current) {
        // While the line is kept quiet after a failure, what comes is said at once; other bytes
        // wait on the port, and the next attempt drops them before its write.
        if (m_quiet && m_open) {
            takeInput(m_late);
            // Said once the late frame has ended: the silence and margin after its last byte.
            if (!m_late.empty())
                armDeadline(LineTiming::FrameSilenceMs(m_baud) + static_cast<std::uint32_t>(std::max(0, m_timing.marginMs)));
        }
        return;
    }
    service();
}

void TransactionEngine::onPoll()
{
    if (!m_current && readsWhenIdle()) {
        m_poll->setInterval(static_cast<int>(nextReadMs()));
        m_poll->restart();
        readIdle();
        return;
    }
    if (!m_current || (m_current->phase != Phase::Awaiting && m_current->phase != Phase::Quiet)) {
        // Between a request's end and its delivery the grid's reads wait for the next tick.
        if (readsWhenIdle()) {
            m_poll->setInterval(static_cast<int>(nextReadMs()));
            m_poll->restart();
        } else {
            m_poll->setEnabled(false);
        }
        return;
    }
    if (m_timing.readOnGrid) {
        m_poll->setInterval(static_cast<int>(nextReadMs()));
        m_poll->restart();
    }
    service(true);
}

std::uint32_t TransactionEngine::nextReadMs() const
{
    const auto poll = static_cast<std::uint32_t>(std::max(1, m_timing.pollIntervalMs));
    return poll - ElapsedMs(m_clock.GetTickCount(), m_openedAt) % poll;
}

void TransactionEngine::idleTimers()
{
    if (!readsWhenIdle()) {
        stopTimers();
        return;
    }
    if (m_deadline->enabled())
        m_deadline->setEnabled(false);
    // The poll runs on as it was set, on the grid; set again only when it had stopped.
    if (!m_poll->enabled()) {
        m_poll->setInterval(static_cast<int>(nextReadMs()));
        m_poll->restart();
    }
}

void TransactionEngine::readIdle()
{
    const LifetimeGuard::Token alive = m_guard.token();
    const std::uint32_t now = m_clock.GetTickCount();
    // The settled burst is handed out before this tick's read, as the window's settle timer
    // fetched its store before the poll of the same moment.
    if (burstSettled(now)) {
        ByteFrame bytes = std::move(m_burst.bytes);
        m_burst.bytes.clear();
        m_burst.settling = false;
        OnIdleBurst.raise(bytes);
        // A handler may have closed the engine or started a request.
        if (!alive || m_current || !readsWhenIdle())
            return;
    }
    ByteFrame fresh;
    // A port that fails is said by its owner; the reads go on until it is closed.
    if (!readAvailable(fresh))
        fresh.clear();
    if (!fresh.empty())
        lineBusyUntil(now);
    feedBurst(fresh, now, m_timing.idleQuietMs, true);
}

bool TransactionEngine::burstSettled(std::uint32_t now) const
{
    return m_burst.settling && ElapsedMs(now, m_burst.settleStart) >= static_cast<std::uint32_t>(std::max(0, m_timing.settleMs));
}

bool TransactionEngine::feedBurst(const ByteFrame& fresh, std::uint32_t now, int quietMs, bool read)
{
    if (!fresh.empty()) {
        m_burst.bytes.insert(m_burst.bytes.end(), fresh.begin(), fresh.end());
        m_burst.arriving = true;
        m_burst.lastByte = now;
    }
    // Every byte counts the quiet afresh; the end of a burst starts the settle (again).
    if (m_burst.arriving && read && ElapsedMs(now, m_burst.lastByte) > static_cast<std::uint32_t>(std::max(0, quietMs))) {
        m_burst.arriving = false;
        m_burst.settling = true;
        m_burst.settleStart = now;
        const LifetimeGuard::Token alive = m_guard.token();
        OnSettling.raise();
        if (!alive)
            return false;
    }
    return true;
}

void TransactionEngine::frameHeld()
{
    if (!m_current || m_current->phase != Phase::Awaiting)
        return;
    m_current->waitHeld = true;
    m_deadline->setEnabled(false);
}

void TransactionEngine::frameWentOut()
{
    if (!m_current || m_current->phase != Phase::Awaiting)
        return;
    m_current->waitHeld = false;
    m_current->attemptStart = m_clock.GetTickCount();
    armDeadline(attemptWaitMs());
}

void TransactionEngine::onDeadline()
{
    m_deadline->setEnabled(false);
    if (!m_current) {
        idleTimers();
        reportInput(true);
        return;
    }
    service(false);
}

void TransactionEngine::service(bool pollTick)
{
    const LifetimeGuard::Token alive = m_guard.token();
    m_dispatching = true;
    switch (m_current->phase) {
    case Phase::Gap: {
        if (!m_timing.readOnGrid)
            takeInput(m_late);
        if (!reportInput(false))
            return;
        if (!m_current)
            break;
        if (const std::uint32_t wait = sinceLineBusy(&m_current->job.request))
            armDeadline(wait);
        else
            write();
        break;
    }
    case Phase::Awaiting:
        gather(pollTick);
        break;
    case Phase::Quiet:
        keepQuiet();
        break;
    case Phase::Finished:
        deliver();
        break;
    }
    if (alive)
        m_dispatching = false;
}

void TransactionEngine::gather(bool pollTick)
{
    Current& current = *m_current;
    const ByteFrame& request = current.job.request;
    const std::uint32_t now = m_clock.GetTickCount();
    const std::uint32_t elapsed = ElapsedMs(now, current.attemptStart);
    // On a grid only the poll reads the line.
    const bool read = !m_timing.readOnGrid || pollTick;
    if (current.job.end == ReplyEnd::Quiet) {
        gatherBurst(now, elapsed, read);
        return;
    }
    ByteFrame fresh;
    if (read && !readAvailable(fresh)) {
        endAttempt(PortLost());
        return;
    }
    if (!fresh.empty()) {
        lineBusyUntil(now);
        if (current.received.empty())
            current.firstByteAfterMs = std::max<std::uint32_t>(1, elapsed);
        // However soon it came, this is the answer: nothing earlier can still be answered (the
        // input before the write was dropped, and a failed attempt was followed by the quiet). A
        // pseudo-terminal or a software slave answers before a real line could have carried the
        // request.
        current.received.insert(current.received.end(), fresh.begin(), fresh.end());
        const bool echoKnown = m_echo == EchoState::Echoes;
        // A write of one register is answered by a copy of itself, which an echoing adapter also
        // hands back. Until this port's echo is known, such a copy alone ends nothing early:
        // either the module's answer follows it, or the time-out takes the copy as the answer.
        const bool ambiguous = m_echo == EchoState::Unknown && IsWriteSingle(request);
        if (std::optional<Outcome> complete = CompleteReply(request, current.received, echoKnown || ambiguous)) {
            endAttempt(std::move(*complete));
            return;
        }
    }
    const std::uint32_t timeout = attemptWaitMs();
    if (elapsed >= timeout && !current.waitHeld) {
        endAttempt(InterpretReply(request, m_current->received, m_echo == EchoState::Echoes));
        return;
    }
    // The deadline set at the write stands; a timer that fired early is set again for the rest.
    if (!m_deadline->enabled() && !current.waitHeld)
        armDeadline(timeout - elapsed);
}

void TransactionEngine::gatherBurst(std::uint32_t now, std::uint32_t elapsed, bool read)
{
    const auto quietMs = static_cast<std::uint32_t>(m_current->job.quietMs);
    const auto settleMs = static_cast<std::uint32_t>(std::max(0, m_timing.settleMs));
    // On a grid the settled burst is handed out before this tick's read, as the window's settle
    // timer fetched its store before the poll of the same moment.
    if (m_timing.readOnGrid && read && burstSettled(now) && handOutBurst(elapsed))
        return;
    ByteFrame fresh;
    if (read && !readAvailable(fresh)) {
        endAttempt(PortLost());
        return;
    }
    Current& current = *m_current;
    if (!fresh.empty()) {
        lineBusyUntil(now);
        if (current.received.empty())
            current.firstByteAfterMs = std::max<std::uint32_t>(1, elapsed);
        current.received.insert(current.received.end(), fresh.begin(), fresh.end());
    }
    const std::uint64_t started = m_started;
    if (!feedBurst(fresh, now, static_cast<int>(quietMs), read) || !m_current || m_started != started)
        return;
    if (!m_timing.readOnGrid && read && burstSettled(now) && handOutBurst(elapsed))
        return;
    if (m_burst.arriving || m_burst.settling) {
        // A burst still arriving or settling when the wait is over is let end.
        if (!m_timing.readOnGrid)
            armDeadline(m_burst.arriving ? quietMs + 1 - ElapsedMs(now, m_burst.lastByte)
                                         : settleMs - ElapsedMs(now, m_burst.settleStart));
        return;
    }
    if (current.waitHeld)
        return;
    const std::uint32_t timeout = attemptWaitMs();
    if (elapsed >= timeout) {
        endAttempt(InterpretReply(current.job.request, current.received, m_echo == EchoState::Echoes));
        return;
    }
    if (!m_deadline->enabled())
        armDeadline(timeout - elapsed);
}

bool TransactionEngine::handOutBurst(std::uint32_t elapsed)
{
    ByteFrame bytes = std::move(m_burst.bytes);
    m_burst.bytes.clear();
    m_burst.settling = false;
    const bool waitOver = elapsed >= attemptWaitMs() && !m_current->waitHeld;
    bool ended = false;
    if (m_current->job.onBurst) {
        const LifetimeGuard::Token alive = m_guard.token();
        const std::uint64_t started = m_started;
        ended = m_current->job.onBurst(bytes, waitOver);
        if (!alive || !m_current || m_started != started)
            return true;
    } else {
        // Only the adapter's echo so far: the answer may still follow within the wait.
        ended = InterpretReply(m_current->job.request, m_current->received, m_echo == EchoState::Echoes).kind !=
                Outcome::Kind::NoReply;
    }
    if (!ended && !waitOver)
        return false;
    endAttempt(InterpretReply(m_current->job.request, m_current->received, m_echo == EchoState::Echoes));
    return true;
}

void TransactionEngine::endAttempt(Outcome outcome)
{
    if (!m_current->received.empty()) {
        const LifetimeGuard::Token alive = m_guard.token();
        const ByteFrame received = m_current->received;
        OnReceived.raise(received);
        if (!alive || !m_current)
            return;
    }
    m_echo = LearnEcho(m_echo, outcome, m_current->job.request);
    if (!Retryable(outcome.kind)) {
        // An answer whole before the request itself could have passed on a wire: this line has no
        // line time (a pseudo-terminal, a virtual pair, a TCP bridge), and the next request need
        // not wait for the request's bytes to pass, only for the silence after the answer.
        const std::uint32_t now = m_clock.GetTickCount();
        if (!m_current->received.empty() && static_cast<std::int32_t>(m_lineBusyUntil - now) > 0)
            m_lineBusyUntil = now;
        finish(std::move(outcome));
        return;
    }
    // Nothing usable came: whatever the module still sends for this attempt must not be taken for
    // the answer to the next request, so the line is kept quiet for the allowance before anything
    // more goes out. A retry waits for that quiet, and so does the outcome of the last attempt
    // (unless the request was submitted not to await a late answer): what comes in it is said.
    const ByteFrame& request = m_current->job.request;
    if (!m_timing.quietAfterFailure) {
        // The line is not kept quiet: the next attempt, or the outcome, at once.
        m_current->lastWaitedMs = attemptWaitMs();
        if (attemptsRemain())
            beginAttempt();
        else
            finish(std::move(outcome));
        return;
    }
    beginQuiet(request);
    Current& current = *m_current;
    current.lastWaitedMs = attemptWaitMs();
    if (!attemptsRemain() && !current.job.awaitLate) {
        finish(withLateWords(std::move(outcome)));
        return;
    }
    current.phase = Phase::Quiet;
    current.failed = std::move(outcome);
    current.late.clear();
    current.lateAfterMs = 0;
    current.partial = current.received;
    current.partialAfterMs = current.firstByteAfterMs;
    armDeadline(quietAfterFailureMs());
}

bool TransactionEngine::attemptsRemain() const
{
    return m_current->attempts <= std::max(0, m_current->job.retries.value_or(m_timing.retries));
}

Outcome TransactionEngine::withLateWords(Outcome outcome) const
{
    if (outcome.lateAfterMs == 0 && m_current->lastLateAfterMs != 0) {
        outcome.lateAfterMs = m_current->lastLateAfterMs;
        outcome.waitedMs = m_current->lastWaitedMs;
    }
    return outcome;
}

void TransactionEngine::keepQuiet()
{
    Current& current = *m_current;
    const bool firstLate = current.late.empty();
    const bool readable = takeInput(current.late);
    if (firstLate && !current.late.empty())
        current.lateAfterMs = std::max<std::uint32_t>(1, ElapsedMs(m_clock.GetTickCount(), current.attemptStart));
    // Input with the quiet over is no late answer: the retry drops it before its write.
    if (!readable) {
        finish(PortLost());
        return;
    }
    if (const std::uint32_t wait = Remaining(m_quietUntil, m_clock.GetTickCount())) {
        // Late bytes move the end of the quiet; otherwise the deadline set stands.
        if (!m_deadline->enabled() || !current.late.empty())
            armDeadline(wait);
        return;
    }
    endQuiet();
}

void TransactionEngine::endQuiet()
{
    Current& current = *m_current;
    if (!current.late.empty()) {
        const LifetimeGuard::Token alive = m_guard.token();
        const ByteFrame late = current.late;
        // An answer begun within the attempt's wait and ended in the quiet is late from its start
        // (an adapter's echo of the request before it is no part of it).
        const ByteFrame& request = current.job.request;
        const bool echoOnly = current.partial.size() <= request.size() &&
                              std::equal(current.partial.begin(), current.partial.end(), request.begin());
        ByteFrame answer = echoOnly ? ByteFrame{} : current.partial;
        answer.insert(answer.end(), late.begin(), late.end());
        if (!echoOnly)
            current.lateAfterMs = current.partialAfterMs;
        current.lastLateAfterMs = current.lateAfterMs;
        OnLate.raise(late);
        if (!alive || !m_current)
            return;
        learnAnswerTime(m_current->job.request, answer, m_current->lateAfterMs);
        if (!alive || !m_current)
            return;
        // Alive but slow: the strongest reason there is to ask again.
        if (attemptsRemain()) {
            beginAttempt();
            return;
        }
        Outcome outcome;
        outcome.kind = Outcome::Kind::Late;
        outcome.frame = late;
        outcome.echoed = m_current->failed.echoed;
        outcome.lateAfterMs = m_current->lateAfterMs;
        outcome.waitedMs = m_current->lastWaitedMs;
        finish(std::move(outcome));
        return;
    }
    if (attemptsRemain()) {
        beginAttempt();
        return;
    }
    finish(withLateWords(std::move(current.failed)));
}

void TransactionEngine::learnAnswerTime(const ByteFrame& request, const ByteFrame& answer, std::uint32_t lateAfterMs)
{
    const int cap = m_timing.answerTimeCapMs;
    if (cap <= m_timing.answerTimeMs || !CompleteReply(request, answer, m_echo == EchoState::Echoes))
        return;
    // The module started its answer this long after it heard the request: the allowance it needs,
    // with a quarter more for the next answer that is slower still. 717 ms after the write of a
    // read of eight at 9600 bit/s: 717 - 9 - 4 = 704 ms, grown to 880 ms.
    const std::uint32_t heard = LineTiming::LineTimeMs(request.size(), m_baud) + LineTiming::FrameSilenceMs(m_baud);
    const std::uint32_t answered = lateAfterMs > heard ? lateAfterMs - heard : 0;
    const int wanted = std::min(cap, static_cast<int>(std::min<std::uint32_t>(answered + answered / 4, 1u << 30)));
    if (wanted <= answerTimeMs())
        return;
    m_learntAnswerMs = wanted;
    OnAnswerTimeGrown.raise(wanted);
}

void TransactionEngine::finish(Outcome outcome)
{
    m_current->finished = std::move(outcome);
    m_current->phase = Phase::Finished;
    // Between requests a grid reads on, from the tick it was set for.
    if (!readsWhenIdle())
        m_poll->setEnabled(false);
    if (m_dispatching) {
        deliver();
        return;
    }
    // From submit() or release(): delivered from the engine's timer.
    armDeadline(1);
}

void TransactionEngine::deliver()
{
    m_dispatching = false;
    m_deadline->setEnabled(false);
    Transaction transaction;
    transaction.request = std::move(m_current->job.request);
    transaction.outcome = std::move(*m_current->finished);
    transaction.attempts = m_current->attempts;
    transaction.elapsedMs = ElapsedMs(m_clock.GetTickCount(), m_current->firstStart);
    transaction.received = std::move(m_current->received);
    Done done = std::move(m_current->job.done);
    m_current.reset();
    const LifetimeGuard::Token alive = m_guard.token();
    if (done)
        done(transaction);
    if (!alive || m_current)
        return;
    startNext();
    if (alive && !m_current)
        OnIdle.raise();
}

void TransactionEngine::armDeadline(std::uint32_t ms)
{
    m_deadline->setInterval(static_cast<int>(std::max<std::uint32_t>(1, ms)));
    m_deadline->restart();
}

void TransactionEngine::stopTimers()
{
    if (m_deadline->enabled())
        m_deadline->setEnabled(false);
    if (m_poll->enabled())
        m_poll->setEnabled(false);
}

}  // namespace vx

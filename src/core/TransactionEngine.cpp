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

}  // namespace

TransactionEngine::TransactionEngine(PComm& library, TickClock& clock, TimerFactory& timers, EngineTiming timing)
    : m_library(library), m_clock(clock), m_timer(timers.createTimer()), m_timing(timing)
{
    Global::InitLineTables();
    m_timer->setInterval(std::max(1, m_timing.pollIntervalMs));
    m_tickSubscription = m_timer->Tick.subscribe([this] { tick(); });
}

TransactionEngine::~TransactionEngine()
{
    *m_alive = false;
    m_tickSubscription.reset();
    m_timer->setEnabled(false);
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
    m_open = true;
    m_owned = true;
    m_port = port;
    m_baud = baud;
    m_echo = EchoState::Unknown;
    return result;
}

void TransactionEngine::attach(int port, std::int32_t baud)
{
    close();
    m_open = true;
    m_owned = false;
    m_port = port;
    m_baud = baud;
    m_echo = EchoState::Unknown;
}

void TransactionEngine::close()
{
    cancel();
    if (m_open && m_owned)
        m_library.sio_close(m_port);
    m_open = false;
    m_owned = false;
}

void TransactionEngine::cancel()
{
    m_queue.clear();
    m_current.reset();
    stopTimer();
}

void TransactionEngine::hold() { m_held = true; }

void TransactionEngine::release()
{
    m_held = false;
    if (!m_current) {
        const std::shared_ptr<bool> alive = m_alive;
        startNext();
        if (*alive && !m_current)
            OnIdle.raise();
    }
}

std::uint32_t TransactionEngine::LineTimeMs(std::size_t bytes, std::int32_t baud)
{
    if (baud <= 0)
        return 0;
    const std::uint64_t bitsTimesThousand = bytes * kBitsPerByte * 1000;
    const auto rate = static_cast<std::uint64_t>(baud);
    return static_cast<std::uint32_t>((bitsTimesThousand + rate - 1) / rate);
}

std::uint32_t TransactionEngine::timeoutMs(const ByteFrame& request) const
{
    // A request that is not one of the three functions may be answered by a frame of any length.
    std::size_t reply = ExpectedReplyLength(request);
    if (reply == 0)
        reply = kMaxRtuFrame;
    // Read of eight registers at 9600 bit/s: (8 + 21) × 10 / 9600 = 30.2 ms → 31, + 50 + 50 = 131 ms.
    return LineTimeMs(request.size() + reply, m_baud) + static_cast<std::uint32_t>(std::max(0, m_timing.answerTimeMs)) +
           static_cast<std::uint32_t>(std::max(0, m_timing.marginMs));
}

void TransactionEngine::submit(ByteFrame request, Done done)
{
    m_queue.push_back(Job{std::move(request), std::move(done)});
    if (!m_current && !m_held)
        startNext();
}

void TransactionEngine::startNext()
{
    if (m_current)
        return;
    if (m_queue.empty() || m_held) {
        stopTimer();
        return;
    }
    m_current.emplace();
    m_current->job = std::move(m_queue.front());
    m_queue.pop_front();
    m_current->firstStart = m_clock.GetTickCount();
    m_timer->setInterval(std::max(1, m_timing.pollIntervalMs));
    m_timer->setEnabled(true);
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

void TransactionEngine::beginAttempt()
{
    Current& current = *m_current;
    ++current.attempts;
    current.received.clear();
    if (!m_open) {
        finish(PortLost());
        return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    ByteFrame stale;
    const bool readable = readAvailable(stale);
    if (!stale.empty()) {
        OnDropped.raise(stale);
        if (!*alive || !m_current)
            return;
    }
    if (!readable) {
        finish(PortLost());
        return;
    }
    const ByteFrame request = m_current->job.request;
    const int written = m_library.sio_write(m_port, request.data(), static_cast<int>(request.size()));
    m_current->attemptStart = m_clock.GetTickCount();
    OnSent.raise(request);
    if (!*alive || !m_current)
        return;
    // A write that failed or stopped short has not put the frame on the line: the port is not
    // usable (a device gone, or a line that does not take bytes).
    if (written != static_cast<int>(request.size()))
        finish(PortLost());
}

void TransactionEngine::tick()
{
    const std::shared_ptr<bool> alive = m_alive;
    if (!m_current) {
        stopTimer();
        return;
    }
    if (!m_current->finished)
        poll();
    if (*alive && m_current && m_current->finished)
        deliver();
}

void TransactionEngine::poll()
{
    Current& current = *m_current;
    const ByteFrame& request = current.job.request;
    const std::size_t before = current.received.size();
    if (!readAvailable(current.received)) {
        endAttempt(PortLost());
        return;
    }
    const bool echoKnown = m_echo == EchoState::Echoes;
    // What came before was looked at already: only new bytes can complete a reply.
    if (current.received.size() > before) {
        // A write of one register is answered by a copy of itself, which an echoing adapter also
        // hands back. Until this port's echo is known, such a copy alone ends nothing early: either
        // the module's answer follows it, or the time-out takes the copy as the answer.
        const bool ambiguous = m_echo == EchoState::Unknown && IsWriteSingle(request);
        if (std::optional<Outcome> complete = CompleteReply(request, current.received, echoKnown || ambiguous)) {
            endAttempt(std::move(*complete));
            return;
        }
    }
    if (ElapsedMs(m_clock.GetTickCount(), current.attemptStart) >= timeoutMs(request))
        endAttempt(InterpretReply(request, current.received, echoKnown));
}

void TransactionEngine::learnEcho(const Outcome& outcome)
{
    if (outcome.echoed) {
        m_echo = EchoState::Echoes;
        return;
    }
    if (m_echo != EchoState::Unknown)
        return;
    const ByteFrame& request = m_current->job.request;
    const bool bareCopy = outcome.kind == Outcome::Kind::Confirmed && outcome.frame == request;
    // A module's answer with no copy of the request before it: this adapter does not echo. A bare
    // copy of a write tells nothing (an echo with the module silent looks the same).
    if ((outcome.kind == Outcome::Kind::Values || outcome.kind == Outcome::Kind::Confirmed ||
         outcome.kind == Outcome::Kind::Exception) &&
        !bareCopy)
        m_echo = EchoState::NoEcho;
}

void TransactionEngine::endAttempt(Outcome outcome)
{
    if (!m_current->received.empty()) {
        const std::shared_ptr<bool> alive = m_alive;
        const ByteFrame received = m_current->received;
        OnReceived.raise(received);
        if (!*alive || !m_current)
            return;
    }
    learnEcho(outcome);
    if (Retryable(outcome.kind) && m_current->attempts <= std::max(0, m_timing.retries)) {
        beginAttempt();
        return;
    }
    finish(std::move(outcome));
}

void TransactionEngine::finish(Outcome outcome)
{
    m_current->finished = std::move(outcome);
    // Delivered from the next tick when this came from submit(); from this one otherwise.
    m_timer->setEnabled(true);
}

void TransactionEngine::deliver()
{
    Transaction transaction;
    transaction.request = std::move(m_current->job.request);
    transaction.outcome = std::move(*m_current->finished);
    transaction.attempts = m_current->attempts;
    transaction.elapsedMs = ElapsedMs(m_clock.GetTickCount(), m_current->firstStart);
    Done done = std::move(m_current->job.done);
    m_current.reset();
    const std::shared_ptr<bool> alive = m_alive;
    if (done)
        done(transaction);
    if (!*alive || m_current)
        return;
    startNext();
    if (*alive && !m_current)
        OnIdle.raise();
}

void TransactionEngine::stopTimer()
{
    if (m_timer->enabled())
        m_timer->setEnabled(false);
}

}  // namespace vx

#include "core/SharedLine.h"

#include <algorithm>

#include "core/TransactionEngine.h"
#include "module/Modbus.h"
#include "port/ForwardingPComm.h"

namespace vx {

namespace {
constexpr int kReadChunk = 512;
// Stale input is read away in at most this many reads, so that a babbling line cannot hold us.
constexpr int kMaxDrainReads = 64;
// While owner frames wait, how often the guest engine is looked at in case its request was
// cancelled (a cancelled request raises no OnIdle).
constexpr int kWaitCheckMs = LineTiming::kSharedLineGuestCheckMs;
}  // namespace

// The port object's side: everything passes through, except that reads and writes follow the turn.
class SharedLine::OwnerSide : public ForwardingPComm {
public:
    explicit OwnerSide(SharedLine& shared) : ForwardingPComm(shared.m_line), m_shared(shared) {}
    int sio_open(int port) override
    {
        const int result = inner().sio_open(port);
        if (result == Sio::kOk)
            m_shared.ownerOpened();
        return result;
    }
    int sio_close(int port) override
    {
        m_shared.ownerClosed(port);
        return inner().sio_close(port);
    }
    int sio_write(int port, const std::uint8_t* buf, int len) override { return m_shared.ownerWrite(port, buf, len); }
    int sio_read(int port, std::uint8_t* buf, int len) override { return m_shared.ownerRead(port, buf, len); }
    Subscription whenReadable(int port, std::function<void()> ready) override
    {
        return inner().whenReadable(port, [this, ready = std::move(ready)] {
            if (!m_shared.m_guest || m_shared.m_turn == Turn::Owner)
                ready();
        });
    }

private:
    SharedLine& m_shared;
};

// The guest's side: it reads and writes only in its turn, and never opens, closes or sets up the
// owner's port.
class SharedLine::GuestSide : public ForwardingPComm {
public:
    explicit GuestSide(SharedLine& shared) : ForwardingPComm(shared.m_line), m_shared(shared) {}
    int sio_open(int) override { return Sio::kBusy; }
    int sio_close(int) override { return Sio::kOk; }
    int sio_ioctl(int, int, int) override { return Sio::kBusy; }
    int sio_flowctrl(int, int) override { return Sio::kBusy; }
    int sio_DTR(int, int) override { return Sio::kBusy; }
    int sio_RTS(int, int) override { return Sio::kBusy; }
    int sio_SetWriteTimeouts(int, std::int32_t) override { return Sio::kBusy; }
    int sio_write(int port, const std::uint8_t* buf, int len) override { return m_shared.guestWrite(port, buf, len); }
    int sio_read(int port, std::uint8_t* buf, int len) override { return m_shared.guestRead(port, buf, len); }
    Subscription whenReadable(int port, std::function<void()> ready) override
    {
        return inner().whenReadable(port, [this, ready = std::move(ready)] {
            if (m_shared.m_turn != Turn::Owner)
                ready();
        });
    }

private:
    SharedLine& m_shared;
};

SharedLine::SharedLine(PComm& line, TimerFactory& timers)
    : m_line(line),
      m_ownerSide(std::make_unique<OwnerSide>(*this)),
      m_guestSide(std::make_unique<GuestSide>(*this)),
      m_timer(timers.createTimer()),
      m_turnTimer(timers.createTimer()),
      m_owedTimer(timers.createTimer())
{
    m_timerSubscription = m_timer->Tick.subscribe([this] { deadline(); });
    m_turnSubscription = m_turnTimer->Tick.subscribe([this] { turnOver(); });
    m_owedSubscription = m_owedTimer->Tick.subscribe([this] { owed(); });
}

SharedLine::~SharedLine()
{
    m_timerSubscription.reset();
    m_turnSubscription.reset();
    m_owedSubscription.reset();
    m_timer->setEnabled(false);
    m_turnTimer->setEnabled(false);
    m_owedTimer->setEnabled(false);
    m_idleSubscription.reset();
}

int SharedLine::answerAllowanceMs() const
{
    // The owner (the window) waits with the default allowance; a guest given a longer one knows
    // the module answers later, and the owner's answer may come as late as the guest's.
    const int guest = m_guest ? m_guest->timing().answerTimeMs : 0;
    return std::max(guest, LineTiming::kDefaultAnswerAllowanceMs);
}

int SharedLine::noted(int result)
{
    if (result == Sio::kIoError && !m_lost) {
        m_lost = true;
        m_lossForOwner = true;
        OnLost.raise();
    }
    return result;
}

EchoState SharedLine::guestEcho() const
{
    return m_guest && m_guestSpoke ? m_guest->echo() : EchoState::Unknown;
}

void SharedLine::ownerOpened()
{
    ++m_openings;
    m_guestSpoke = false;
    m_lost = false;
    m_lossForOwner = false;
}

PComm& SharedLine::ownerSide() { return *m_ownerSide; }
PComm& SharedLine::guestSide() { return *m_guestSide; }

void SharedLine::setGuest(TransactionEngine* engine)
{
    if (engine == m_guest)
        return;
    m_idleSubscription.reset();
    TransactionEngine* previous = m_guest;
    m_guest = engine;
    if (previous && m_turn != Turn::Guest)
        previous->release();
    if (m_turn == Turn::OwnerWaiting) {
        // Nobody left to wait for.
        guestIdle();
    } else if (m_turn == Turn::Owner && m_guest) {
        m_guest->hold();
    }
    if (m_guest)
        m_idleSubscription = m_guest->OnIdle.subscribe([this] { guestIdle(); });
}

int SharedLine::ownerWrite(int port, const std::uint8_t* buf, int len)
{
    if (!m_guest)
        return noted(m_line.sio_write(port, buf, len));
    const ByteFrame frame(buf, buf + std::max(len, 0));
    switch (m_turn) {
    case Turn::Owner: {
        const int written = writeThrough(port, frame);
        beginOwnerTurn(port, frame);
        return written;
    }
    case Turn::OwnerWaiting:
        m_pending.push_back(Pending{port, frame});
        return len;
    case Turn::Guest:
        break;
    }
    m_guest->hold();
    // A guest request under way, or the line not yet free after it: the frame waits.
    if (!m_guest->idle() || m_guest->lineFreeInMs() > 0) {
        m_turn = Turn::OwnerWaiting;
        m_pending.push_back(Pending{port, frame});
        armDeadline(m_guest->idle() ? static_cast<int>(m_guest->lineFreeInMs()) : kWaitCheckMs);
        return len;
    }
    drain(port);
    const int written = writeThrough(port, frame);
    beginOwnerTurn(port, frame);
    return written;
}

int SharedLine::ownerRead(int port, std::uint8_t* buf, int len)
{
    // A loss the guest noticed is the owner's too: its port object reads it and reports it.
    if (m_lossForOwner)
        return Sio::kIoError;
    if (!m_guest)
        return noted(m_line.sio_read(port, buf, len));
    if (m_deferredError < 0) {
        const int error = m_deferredError;
        m_deferredError = 0;
        return error;
    }
    if (m_turn != Turn::Owner)
        return 0;
    const int n = noted(m_line.sio_read(port, buf, len));
    // Every byte that comes for the owner counts its wait afresh.
    if (n > 0) {
        m_ownerGotBytes = true;
        armDeadline(kOwnerQuietMs + kOwnerSettleMs + kOwnerMarginMs);
    }
    return n;
}

void SharedLine::ownerClosed(int)
{
    m_pending.clear();
    // The line stays lost until the owner opens a port again; the owner has been told.
    m_lossForOwner = false;
    m_picture.clear();
    if (m_turn != Turn::Guest)
        endOwnerTurn();
}

int SharedLine::guestRead(int port, std::uint8_t* buf, int len)
{
    if (m_turn == Turn::Owner)
        return 0;
    return noted(m_line.sio_read(port, buf, len));
}

int SharedLine::guestWrite(int port, const std::uint8_t* buf, int len)
{
    // A held engine starts nothing; a guest that writes anyway must not talk over the owner.
    if (m_turn == Turn::Owner)
        return Sio::kBusy;
    const int written = noted(m_line.sio_write(port, buf, len));
    m_guestSpoke = m_guestSpoke || written > 0;
    return written;
}

void SharedLine::guestIdle()
{
    if (m_turn != Turn::OwnerWaiting)
        return;
    if (m_guest && !m_guest->idle()) {
        // A cancelled request raises no OnIdle: look again soon.
        armDeadline(kWaitCheckMs);
        return;
    }
    if (m_guest && m_guest->lineFreeInMs() > 0) {
        armDeadline(static_cast<int>(m_guest->lineFreeInMs()));
        return;
    }
    std::deque<Pending> frames;
    frames.swap(m_pending);
    if (frames.empty()) {
        endOwnerTurn();
        return;
    }
    drain(frames.front().port);
    m_turn = Turn::Owner;
    for (const Pending& pending : frames) {
        const int written = writeThrough(pending.port, pending.frame);
        ++m_deferredFrames;
        if (written != static_cast<int>(pending.frame.size()) && m_deferredError == 0)
            m_deferredError = written < 0 ? written : Sio::kIoError;
    }
    beginOwnerTurn(frames.back().port, frames.back().frame);
    OnOwnerFramesSent.raise();
}

void SharedLine::drain(int port)
{
    std::uint8_t buffer[kReadChunk];
    for (int i = 0; i < kMaxDrainReads; ++i) {
        if (noted(m_line.sio_read(port, buffer, kReadChunk)) < kReadChunk)
            return;
    }
}

int SharedLine::writeThrough(int port, const ByteFrame& frame)
{
    return noted(m_line.sio_write(port, frame.data(), static_cast<int>(frame.size())));
}

void SharedLine::beginOwnerTurn(int port, const ByteFrame& frame)
{
    m_turn = Turn::Owner;
    m_ownerGotBytes = false;
    m_ownerHandled = false;
    std::size_t reply = ExpectedReplyLength(frame);
    if (reply == 0)
        reply = kMaxRtuFrame;
    const std::int32_t baud = std::max<std::int32_t>(0, m_line.sio_getbaud(port));
    const int allowance = answerAllowanceMs();
    // Read of eight registers at 9600 bit/s with the default allowance: the reply's wait
    // 9 + 4 + 500 + 22 + 50 = 585 ms, and the quiet after it 500 + 4 + 50 = 554 ms: 1139 ms.
    const int replyWait = static_cast<int>(LineTiming::ReplyTimeoutMs(frame.size(), reply, baud, allowance));
    const int owedMs = replyWait + static_cast<int>(LineTiming::QuietAfterFailureMs(baud, allowance));
    m_owedTimer->setInterval(std::max(1, owedMs));
    m_owedTimer->restart();
    // The owner's own wait: 585 + 150 quiet + 300 settle + 100 margin = 1135 ms; the turn lasts at
    // least as long as a reply is owed. Bytes that come for the owner may lengthen it (m_timer),
    // never shorten it: the owner may still be waiting for its answer after an echo.
    m_timer->setEnabled(false);
    m_turnTimer->setInterval(std::max({1, owedMs, replyWait + kOwnerQuietMs + kOwnerSettleMs + kOwnerMarginMs}));
    m_turnTimer->restart();
}

void SharedLine::owed()
{
    m_owedTimer->setEnabled(false);
    if (m_turn == Turn::Owner && m_ownerHandled)
        endOwnerTurn();
}

void SharedLine::endOwnerTurn()
{
    m_timer->setEnabled(false);
    m_turnTimer->setEnabled(false);
    m_owedTimer->setEnabled(false);
    m_ownerHandled = false;
    m_pending.clear();
    m_turn = Turn::Guest;
    if (m_guest)
        m_guest->release();
    OnGuestResumed.raise();
}

void SharedLine::armDeadline(int ms)
{
    m_timer->setInterval(std::max(1, ms));
    m_timer->restart();
}

void SharedLine::deadline()
{
    if (m_turn == Turn::OwnerWaiting) {
        guestIdle();
        return;
    }
    m_timer->setEnabled(false);
    if (m_turn == Turn::Owner && !m_turnTimer->enabled())
        endOwnerTurn();
}

void SharedLine::turnOver()
{
    m_turnTimer->setEnabled(false);
    if (m_turn == Turn::Owner && !m_timer->enabled())
        endOwnerTurn();
}

void SharedLine::ownerReplyHandled(bool answered)
{
    if (m_turn != Turn::Owner)
        return;
    // No answer came for the owner: it may still be on its way, and must not reach the guest.
    // The turn ends when it can no longer come.
    if ((!answered || !m_ownerGotBytes) && m_owedTimer->enabled()) {
        m_ownerHandled = true;
        return;
    }
    endOwnerTurn();
}

}  // namespace vx

#include "core/SharedLine.h"

#include <algorithm>

#include "core/TransactionEngine.h"
#include "module/Modbus.h"

namespace vx {

namespace {
constexpr int kReadChunk = 512;
// Stale input is read away in at most this many reads, so that a babbling line cannot hold us.
constexpr int kMaxDrainReads = 64;
// While owner frames wait, how often the guest engine is looked at in case its request was
// cancelled (a cancelled request raises no OnIdle).
constexpr int kWaitCheckMs = 10;
}  // namespace

// The port object's side: everything passes through, except that reads and writes follow the turn.
class SharedLine::OwnerSide : public PComm {
public:
    explicit OwnerSide(SharedLine& shared) : m_shared(shared) {}
    int sio_open(int port) override { return m_shared.m_line.sio_open(port); }
    int sio_close(int port) override
    {
        m_shared.ownerClosed(port);
        return m_shared.m_line.sio_close(port);
    }
    int sio_ioctl(int port, int baud, int mode) override { return m_shared.m_line.sio_ioctl(port, baud, mode); }
    int sio_flowctrl(int port, int mode) override { return m_shared.m_line.sio_flowctrl(port, mode); }
    int sio_DTR(int port, int mode) override { return m_shared.m_line.sio_DTR(port, mode); }
    int sio_RTS(int port, int mode) override { return m_shared.m_line.sio_RTS(port, mode); }
    std::int32_t sio_getbaud(int port) override { return m_shared.m_line.sio_getbaud(port); }
    int sio_GetWriteTimeouts(int port, std::int32_t& totalTimeoutMs) override
    {
        return m_shared.m_line.sio_GetWriteTimeouts(port, totalTimeoutMs);
    }
    int sio_SetWriteTimeouts(int port, std::int32_t totalTimeoutMs) override
    {
        return m_shared.m_line.sio_SetWriteTimeouts(port, totalTimeoutMs);
    }
    int sio_write(int port, const std::uint8_t* buf, int len) override { return m_shared.ownerWrite(port, buf, len); }
    int sio_read(int port, std::uint8_t* buf, int len) override { return m_shared.ownerRead(port, buf, len); }

private:
    SharedLine& m_shared;
};

// The guest's side: it reads and writes only in its turn, and never opens, closes or sets up the
// owner's port.
class SharedLine::GuestSide : public PComm {
public:
    explicit GuestSide(SharedLine& shared) : m_shared(shared) {}
    int sio_open(int) override { return Sio::kBusy; }
    int sio_close(int) override { return Sio::kOk; }
    int sio_ioctl(int, int, int) override { return Sio::kBusy; }
    int sio_flowctrl(int, int) override { return Sio::kBusy; }
    int sio_DTR(int, int) override { return Sio::kBusy; }
    int sio_RTS(int, int) override { return Sio::kBusy; }
    std::int32_t sio_getbaud(int port) override { return m_shared.m_line.sio_getbaud(port); }
    int sio_GetWriteTimeouts(int port, std::int32_t& totalTimeoutMs) override
    {
        return m_shared.m_line.sio_GetWriteTimeouts(port, totalTimeoutMs);
    }
    int sio_SetWriteTimeouts(int, std::int32_t) override { return Sio::kBusy; }
    int sio_write(int port, const std::uint8_t* buf, int len) override { return m_shared.guestWrite(port, buf, len); }
    int sio_read(int port, std::uint8_t* buf, int len) override { return m_shared.guestRead(port, buf, len); }

private:
    SharedLine& m_shared;
};

SharedLine::SharedLine(PComm& line, TimerFactory& timers)
    : m_line(line),
      m_ownerSide(std::make_unique<OwnerSide>(*this)),
      m_guestSide(std::make_unique<GuestSide>(*this)),
      m_timer(timers.createTimer())
{
    m_timerSubscription = m_timer->Tick.subscribe([this] { deadline(); });
}

SharedLine::~SharedLine()
{
    m_timerSubscription.reset();
    m_timer->setEnabled(false);
    m_idleSubscription.reset();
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
        return m_line.sio_write(port, buf, len);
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
    if (!m_guest->idle()) {
        m_turn = Turn::OwnerWaiting;
        m_pending.push_back(Pending{port, frame});
        armDeadline(kWaitCheckMs);
        return len;
    }
    drain(port);
    const int written = writeThrough(port, frame);
    beginOwnerTurn(port, frame);
    return written;
}

int SharedLine::ownerRead(int port, std::uint8_t* buf, int len)
{
    if (!m_guest)
        return m_line.sio_read(port, buf, len);
    if (m_deferredError < 0) {
        const int error = m_deferredError;
        m_deferredError = 0;
        return error;
    }
    if (m_turn != Turn::Owner)
        return 0;
    const int n = m_line.sio_read(port, buf, len);
    // Every byte that comes for the owner counts its wait afresh.
    if (n > 0)
        armDeadline(kOwnerQuietMs + kOwnerSettleMs + kOwnerMarginMs);
    return n;
}

void SharedLine::ownerClosed(int)
{
    m_pending.clear();
    if (m_turn != Turn::Guest)
        endOwnerTurn();
}

int SharedLine::guestRead(int port, std::uint8_t* buf, int len)
{
    if (m_turn == Turn::Owner)
        return 0;
    return m_line.sio_read(port, buf, len);
}

int SharedLine::guestWrite(int port, const std::uint8_t* buf, int len)
{
    // A held engine starts nothing; a guest that writes anyway must not talk over the owner.
    if (m_turn == Turn::Owner)
        return Sio::kBusy;
    return m_line.sio_write(port, buf, len);
}

void SharedLine::guestIdle()
{
    if (m_turn != Turn::OwnerWaiting)
        return;
    if (m_guest && !m_guest->idle())
        return;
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
}

void SharedLine::drain(int port)
{
    std::uint8_t buffer[kReadChunk];
    for (int i = 0; i < kMaxDrainReads; ++i) {
        if (m_line.sio_read(port, buffer, kReadChunk) < kReadChunk)
            return;
    }
}

int SharedLine::writeThrough(int port, const ByteFrame& frame)
{
    return m_line.sio_write(port, frame.data(), static_cast<int>(frame.size()));
}

void SharedLine::beginOwnerTurn(int port, const ByteFrame& frame)
{
    m_turn = Turn::Owner;
    std::size_t reply = ExpectedReplyLength(frame);
    if (reply == 0)
        reply = kMaxRtuFrame;
    const std::int64_t baud = m_line.sio_getbaud(port);
    // Read of eight registers at 9600 bit/s: the 8-byte request and 21-byte reply take
    // 29 × 10 / 9600 s = 30.2 ms; + 50 answer + 150 quiet + 300 settle + 100 margin ≈ 631 ms.
    const std::size_t bytes = frame.size() + reply;
    const int lineMs = baud > 0 ? static_cast<int>((static_cast<std::int64_t>(bytes) * 10 * 1000 + baud - 1) / baud) : 0;
    armDeadline(lineMs + kAnswerMs + kOwnerQuietMs + kOwnerSettleMs + kOwnerMarginMs);
}

void SharedLine::endOwnerTurn()
{
    m_timer->setEnabled(false);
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
    if (m_turn == Turn::Owner)
        endOwnerTurn();
}

void SharedLine::ownerReplyHandled()
{
    if (m_turn == Turn::Owner)
        endOwnerTurn();
}

}  // namespace vx

#include "sim/SimLine.h"

#include <algorithm>
#include <deque>

#include "port/Global.h"
#include "port/LineTiming.h"
#include "sim/ReplySchedule.h"

namespace vx::sim {

namespace {

// A port opens as the serial library leaves a fresh port: 9600 bit/s (code 12), 8 data bits,
// no parity, 1 stop bit (mode 3), no flow control.
constexpr int kDefaultBaudCode = 12;
constexpr int kDefaultMode = 3;
constexpr int kEightNoneOne = 3;
constexpr int kHighestBaudCode = 19;
constexpr std::int32_t kDefaultWriteTimeoutMs = 0;

// When the k-th byte of a burst starting at `startUs` has fully passed.
std::uint64_t ByteEndUs(std::uint64_t startUs, std::size_t k, std::int32_t rate)
{
    return startUs + LineTiming::LineTimeUs(k, rate);
}

bool ValidMode(int mode)
{
    if (mode < 0 || (mode & ~(LineCode::kParityMask | LineCode::kDataBitsMask | LineCode::kStopBitsMask)) != 0)
        return false;
    const int parity = mode & LineCode::kParityMask;
    // None 00, odd 08, even 18, mark 28, space 38; 10, 20 and 30 name no parity.
    return parity == 0x00 || parity == 0x08 || parity == 0x18 || parity == 0x28 || parity == 0x38;
}

bool ValidFlow(int mode) { return mode == 0 || mode == 3 || mode == 12 || mode == 15; }

}  // namespace

struct SimLine::Port {
    enum class Kind { Absent, Silent, Busy, Module };

    // One sio_write on its way to the module: it is heard when its last byte has passed.
    struct Request {
        ByteFrame bytes;
        std::uint64_t endUs;
        std::int32_t rate;
        bool eightNoneOne;
    };
    struct Arrival {
        std::uint64_t atUs;
        std::uint8_t byte;
        // Its reader has been told of it. Told by byte, not by time: on a prompt port an answer
        // arrives at the very microsecond its request was written, which a readiness call may
        // already have passed.
        bool told = false;
    };

    // A module on the port's bus. It answers one request at a time: until its reply has gone out it
    // hears nothing.
    struct Station {
        std::unique_ptr<SimModule> module;
        std::uint64_t busyUntilUs = 0;
    };

    Kind kind = Kind::Absent;
    std::vector<Station> stations;
    bool open = false;
    int baudCode = kDefaultBaudCode;
    int mode = kDefaultMode;
    int flow = 0;
    int dtr = 0;
    int rts = 0;
    bool echo = false;
    bool prompt = false;
    std::int32_t writeTimeoutMs = kDefaultWriteTimeoutMs;
    // Bytes leave one write after another: a write starts when the previous one has gone out.
    std::uint64_t txFreeUs = 0;
    std::deque<Request> outgoing;
    std::deque<Arrival> incoming;
    std::vector<ByteFrame> written;
    // Who waits to hear that bytes came, and up to when they have heard of it.
    std::map<std::uint64_t, std::function<void()>> readers;
    // Every byte there by `nowUs` is one its reader has been told of.
    void markTold(std::uint64_t nowUs)
    {
        for (Arrival& arrival : incoming) {
            if (arrival.atUs > nowUs)
                break;
            arrival.told = true;
        }
    }
    bool failureHeard = false;
};

SimLine::SimLine(TickClock& clock, TimerFactory* timers) : m_clock(clock), m_lastTick(clock.GetTickCount())
{
    if (timers) {
        m_timer = timers->createTimer();
        m_timerSubscription = m_timer->Tick.subscribe([this] { readinessDue(); });
    }
}

SimLine::~SimLine()
{
    m_timerSubscription.reset();
    if (m_timer)
        m_timer->setEnabled(false);
}

Subscription SimLine::whenReadable(int port, std::function<void()> ready)
{
    Port* p = find(port);
    if (!m_timer || !p || !p->open)
        return {};
    const std::uint64_t id = ++m_nextReader;
    p->readers[id] = std::move(ready);
    p->markTold(nowUs());
    schedule();
    return Subscription([this, alive = m_guard.token(), port, id] {
        if (!alive)
            return;
        if (Port* q = find(port))
            q->readers.erase(id);
    });
}

void SimLine::schedule()
{
    if (!m_timer)
        return;
    const std::uint64_t now = nowUs();
    std::uint64_t due = 0;
    bool any = false;
    auto consider = [&](std::uint64_t atUs) {
        if (!any || atUs < due)
            due = atUs;
        any = true;
    };
    for (auto& entry : m_ports) {
        Port& p = *entry.second;
        if (!p.open || p.readers.empty())
            continue;
        if (p.kind == Port::Kind::Absent && !p.failureHeard)
            consider(now);
        // A request must be heard when it has arrived, for its answer to be laid out.
        if (!p.outgoing.empty())
            consider(p.outgoing.front().endUs);
        for (const Port::Arrival& arrival : p.incoming) {
            if (!arrival.told) {
                consider(arrival.atUs);
                break;
            }
        }
    }
    if (!any) {
        m_timer->setEnabled(false);
        return;
    }
    // Whole milliseconds of virtual time, rounded up so that the bytes are there when it fires.
    const std::uint64_t ms = due > now ? (due - now + 999) / 1000 : 1;
    m_timer->setInterval(static_cast<int>(std::max<std::uint64_t>(1, ms)));
    m_timer->restart();
}

void SimLine::readinessDue()
{
    m_timer->setEnabled(false);
    const std::uint64_t now = nowUs();
    std::vector<std::function<void()>> calls;
    for (auto& entry : m_ports) {
        Port& p = *entry.second;
        if (!p.open || p.readers.empty())
            continue;
        advance(p, now);
        bool ready = false;
        if (p.kind == Port::Kind::Absent && !p.failureHeard) {
            p.failureHeard = true;
            ready = true;
        }
        for (const Port::Arrival& arrival : p.incoming) {
            if (arrival.atUs > now)
                break;
            if (!arrival.told)
                ready = true;
        }
        if (!ready)
            continue;
        p.markTold(now);
        for (const auto& reader : p.readers)
            calls.push_back(reader.second);
    }
    for (const auto& call : calls)
        call();
    schedule();
}

SimLine::Port& SimLine::ensure(int port)
{
    auto& slot = m_ports[port];
    if (!slot)
        slot = std::make_unique<Port>();
    return *slot;
}

SimModule& SimLine::attachModule(int port, ModuleConfig config)
{
    Port& p = ensure(port);
    advance(p, nowUs());
    p.stations.clear();
    return addModule(port, std::move(config));
}

SimModule& SimLine::addModule(int port, ModuleConfig config)
{
    Port& p = ensure(port);
    advance(p, nowUs());
    if (p.kind != Port::Kind::Module)
        p.stations.clear();
    p.kind = Port::Kind::Module;
    p.stations.push_back({std::make_unique<SimModule>(std::move(config)), 0});
    return *p.stations.back().module;
}

void SimLine::addSilentPort(int port)
{
    Port& p = ensure(port);
    p.kind = Port::Kind::Silent;
    p.stations.clear();
}

void SimLine::addBusyPort(int port)
{
    Port& p = ensure(port);
    p.kind = Port::Kind::Busy;
    p.stations.clear();
}

void SimLine::removePort(int port)
{
    Port* p = find(port);
    if (!p)
        return;
    p->kind = Port::Kind::Absent;
    p->stations.clear();
    p->outgoing.clear();
    p->incoming.clear();
    p->failureHeard = false;
    schedule();
}

void SimLine::setEcho(int port, bool echo) { ensure(port).echo = echo; }

void SimLine::setPrompt(int port, bool prompt) { ensure(port).prompt = prompt; }

SimModule* SimLine::module(int port)
{
    Port* p = find(port);
    if (!p)
        return nullptr;
    // Requests that have arrived by now are heard before the caller looks at or changes the module.
    advance(*p, nowUs());
    return p->stations.empty() ? nullptr : p->stations.front().module.get();
}

std::vector<SimModule*> SimLine::modules(int port)
{
    std::vector<SimModule*> all;
    Port* p = find(port);
    if (!p)
        return all;
    advance(*p, nowUs());
    for (const Port::Station& station : p->stations)
        all.push_back(station.module.get());
    return all;
}

bool SimLine::isOpen(int port) const
{
    const Port* p = find(port);
    return p && p->open;
}

const std::vector<ByteFrame>& SimLine::written(int port) const
{
    static const std::vector<ByteFrame> kNone;
    const Port* p = find(port);
    return p ? p->written : kNone;
}

void SimLine::clearWritten()
{
    for (auto& entry : m_ports)
        entry.second->written.clear();
}

SimLine::Port* SimLine::find(int port)
{
    const auto it = m_ports.find(port);
    return it == m_ports.end() ? nullptr : it->second.get();
}

const SimLine::Port* SimLine::find(int port) const
{
    const auto it = m_ports.find(port);
    return it == m_ports.end() ? nullptr : it->second.get();
}

std::uint64_t SimLine::nowUs()
{
    // Unsigned 32-bit difference: right across the wrap of the tick counter.
    const std::uint32_t tick = m_clock.GetTickCount();
    m_nowUs += static_cast<std::uint64_t>(ElapsedMs(tick, m_lastTick)) * 1000;
    m_lastTick = tick;
    return m_nowUs;
}

SimLine::Port* SimLine::openPort(int port, int& error)
{
    Port* p = find(port);
    if (!p || !p->open) {
        error = Sio::kNotOpen;
        return nullptr;
    }
    advance(*p, nowUs());
    if (p->kind == Port::Kind::Absent) {
        error = Sio::kIoError;
        return nullptr;
    }
    return p;
}

void SimLine::advance(Port& port, std::uint64_t now)
{
    while (!port.outgoing.empty() && port.outgoing.front().endUs <= now) {
        const Port::Request request = std::move(port.outgoing.front());
        port.outgoing.pop_front();
        hear(port, request.bytes, request.endUs, request.rate, request.eightNoneOne);
    }
}

void SimLine::deliver(Port& port, std::uint64_t atUs, std::uint8_t byte)
{
    // In time order: an echo and a reply may overlap on a line both ends talk on at once.
    const auto at = std::upper_bound(port.incoming.begin(), port.incoming.end(), atUs,
                                     [](std::uint64_t t, const Port::Arrival& a) { return t < a.atUs; });
    port.incoming.insert(at, {atUs, byte});
}

void SimLine::hear(Port& port, const ByteFrame& bytes, std::uint64_t endUs, std::int32_t rate, bool eightNoneOne)
{
    if (port.kind != Port::Kind::Module)
        return;
    // What each module that answers puts on the line: its start and its bytes, pieces and gaps laid
    // out in time (a gap is idle line).
    struct Sent {
        std::uint64_t startUs;
        std::vector<Port::Arrival> bytes;
    };
    std::vector<Sent> answers;
    for (Port::Station& station : port.stations) {
        SimModule& module = *station.module;
        // At another rate or framing the module's receiver sees garbage with no valid frame in it.
        // A virtual pair carries the bytes whatever rate and framing its ends set.
        if (endUs < station.busyUntilUs || (!port.prompt && (!eightNoneOne || rate != module.listeningBaud())))
            continue;
        const Answer answer = module.handle(bytes, endUs / 1000);
        const ReplyPlan plan = PlanReply(answer, module.config(), module.faults());
        if (plan.pieces.empty())
            continue;
        // The reply goes out at the rate the request came at, even after a baud-code write. The
        // answer delay counts from the request's last byte, as on the pseudo-terminal; but only
        // after the silence that ends the request does the module know it is whole. A software
        // slave on a prompt port starts after its delay alone and hands over each piece whole.
        const bool silenceFirst = !port.prompt && module.config().waitsForSilence;
        const Micros requestEnd(static_cast<std::int64_t>(endUs));
        const Micros noticed =
            silenceFirst ? requestEnd + Micros(static_cast<std::int64_t>(LineTiming::FrameSilenceUs(rate))) : requestEnd;
        const std::vector<PieceTime<Micros>> times = ScheduleReply(plan, requestEnd, noticed, rate, !port.prompt);
        Sent sent;
        sent.startUs = static_cast<std::uint64_t>(times.front().start.count());
        for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
            const ByteFrame& piece = plan.pieces[i];
            const auto startUs = static_cast<std::uint64_t>(times[i].start.count());
            for (std::size_t k = 0; k < piece.size(); ++k)
                sent.bytes.push_back({port.prompt ? startUs : ByteEndUs(startUs, k + 1, rate), piece[k]});
        }
        station.busyUntilUs = static_cast<std::uint64_t>(times.back().end.count());
        answers.push_back(std::move(sent));
    }
    if (answers.size() == 1) {
        for (const Port::Arrival& arrival : answers.front().bytes)
            deliver(port, arrival.atUs, arrival.byte);
        return;
    }
    if (answers.empty())
        return;
    // A collision: one garbled burst, timed from the first start, as long as the longest answer.
    std::uint64_t firstUs = answers.front().startUs;
    std::size_t longest = 0;
    for (const Sent& sent : answers) {
        firstUs = std::min(firstUs, sent.startUs);
        longest = std::max(longest, sent.bytes.size());
    }
    for (std::size_t k = 0; k < longest; ++k) {
        std::uint8_t byte = 0xFF;
        for (const Sent& sent : answers) {
            if (k < sent.bytes.size())
                byte &= sent.bytes[k].byte;
        }
        deliver(port, port.prompt ? firstUs : ByteEndUs(firstUs, k + 1, rate), byte);
    }
}

int SimLine::sio_open(int port)
{
    Port* p = find(port);
    if (!p || p->kind == Port::Kind::Absent)
        return Sio::kBadPort;
    if (p->kind == Port::Kind::Busy)
        return Sio::kBusy;
    // Like a real device, a port that is already open cannot be opened a second time.
    if (p->open)
        return Sio::kBusy;
    advance(*p, nowUs());
    p->open = true;
    p->baudCode = kDefaultBaudCode;
    p->mode = kDefaultMode;
    p->flow = 0;
    p->dtr = 0;
    p->rts = 0;
    p->writeTimeoutMs = kDefaultWriteTimeoutMs;
    p->txFreeUs = 0;
    p->outgoing.clear();
    p->incoming.clear();
    p->readers.clear();
    p->markTold(m_nowUs);
    p->failureHeard = false;
    return Sio::kOk;
}

int SimLine::sio_close(int port)
{
    Port* p = find(port);
    if (!p || !p->open)
        return Sio::kNotOpen;
    // What has fully arrived is heard; what is still on the wire either way is lost.
    advance(*p, nowUs());
    p->open = false;
    p->outgoing.clear();
    p->incoming.clear();
    p->readers.clear();
    return Sio::kOk;
}

int SimLine::sio_ioctl(int port, int baud, int mode)
{
    int error = 0;
    Port* p = openPort(port, error);
    if (!p)
        return error;
    if (baud < 0 || baud > kHighestBaudCode || !ValidMode(mode))
        return Sio::kBadParam;
    p->baudCode = baud;
    p->mode = mode;
    return Sio::kOk;
}

int SimLine::sio_flowctrl(int port, int mode)
{
    int error = 0;
    Port* p = openPort(port, error);
    if (!p)
        return error;
    if (!ValidFlow(mode))
        return Sio::kBadParam;
    p->flow = mode;
    return Sio::kOk;
}

int SimLine::setModemLine(int port, int mode, int Port::*line)
{
    int error = 0;
    Port* p = openPort(port, error);
    if (!p)
        return error;
    if (mode != 0 && mode != 1)
        return Sio::kBadParam;
    p->*line = mode;
    return Sio::kOk;
}

int SimLine::sio_DTR(int port, int mode) { return setModemLine(port, mode, &Port::dtr); }

int SimLine::sio_RTS(int port, int mode) { return setModemLine(port, mode, &Port::rts); }

std::int32_t SimLine::sio_getbaud(int port)
{
    int error = 0;
    Port* p = openPort(port, error);
    if (!p)
        return error;
    return Global::CodeToBaud(p->baudCode);
}

int SimLine::sio_GetWriteTimeouts(int port, std::int32_t& totalTimeoutMs)
{
    int error = 0;
    Port* p = openPort(port, error);
    if (!p)
        return error;
    totalTimeoutMs = p->writeTimeoutMs;
    return Sio::kOk;
}

int SimLine::sio_SetWriteTimeouts(int port, std::int32_t totalTimeoutMs)
{
    int error = 0;
    Port* p = openPort(port, error);
    if (!p)
        return error;
    if (totalTimeoutMs < 0)
        return Sio::kBadParam;
    p->writeTimeoutMs = totalTimeoutMs;
    return Sio::kOk;
}

int SimLine::sio_write(int port, const std::uint8_t* buf, int len)
{
    int error = 0;
    Port* p = openPort(port, error);
    if (!p)
        return error;
    if (len < 0 || (!buf && len > 0))
        return Sio::kBadParam;
    if (len == 0)
        return 0;
    const std::uint64_t now = m_nowUs;
    ByteFrame bytes(buf, buf + len);
    const std::int32_t rate = Global::CodeToBaud(p->baudCode);
    const std::uint64_t startUs = std::max(now, p->txFreeUs);
    // On a prompt port the bytes are across as soon as they are written.
    const std::uint64_t endUs = p->prompt ? startUs : ByteEndUs(startUs, bytes.size(), rate);
    p->txFreeUs = endUs;
    if (p->echo) {
        for (std::size_t k = 0; k < bytes.size(); ++k)
            deliver(*p, p->prompt ? startUs : ByteEndUs(startUs, k + 1, rate), bytes[k]);
    }
    p->written.push_back(bytes);
    p->outgoing.push_back({std::move(bytes), endUs, rate, p->mode == kEightNoneOne});
    if (!p->readers.empty())
        schedule();
    return len;
}

int SimLine::sio_read(int port, std::uint8_t* buf, int len)
{
    Port* p = find(port);
    if (!p || !p->open)
        return Sio::kNotOpen;
    if (!buf || len < 0)
        return Sio::kBadParam;
    const std::uint64_t now = nowUs();
    advance(*p, now);
    int count = 0;
    while (count < len && !p->incoming.empty() && p->incoming.front().atUs <= now) {
        buf[count++] = p->incoming.front().byte;
        p->incoming.pop_front();
    }
    // A port whose device went away while open hands over what came before, then fails.
    if (count == 0 && p->kind == Port::Kind::Absent)
        return Sio::kIoError;
    return count;
}

}  // namespace vx::sim

#include "port/net/qt/TcpPComm.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <optional>

#include "port/Global.h"
#include "port/net/Mbap.h"
#include "port/net/MbapReader.h"
#include "port/net/NetAddress.h"

namespace vx {

// A line moves from Waiting to Connected or Failed, and from Connected to Lost; a Failed or Lost
// line stays so until sio_open replaces it.
struct TcpPComm::Line : PortBackend::Port {
    enum class State { Waiting, Connected, Failed, Lost };

    NetAddress address;
    std::string entry;  // as the map names it
    // Replaced by the socket of a connection made ahead when sio_open adopts one.
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    // These three handles are kept so that shutDown and onDropped can cut exactly the calls watch
    // made.
    QMetaObject::Connection errorConnection;
    QMetaObject::Connection closeConnection;
    QMetaObject::Connection readyConnection;
    State state = State::Waiting;
    // Meaningful only in the Failed state, where usableLine returns it to every routine without
    // trying again.
    int failure = Sio::kOk;  // what every routine answers once the connection failed
    // Only reported (sio_getbaud, notes); the socket is not affected by it.
    std::int32_t rate = kNominalRate;
    // `unread`, raw: what came before the connection was lost; modbus: replies as RTU frames.
    mbap::MbapReader reader;
    // Incremented per Modbus request; as a 16-bit unsigned value it wraps from 65535 to 0.
    std::uint16_t nextTransaction = 1;
    // The transaction of the last request written; it is cleared once its reply arrives, so a
    // second reply with the same number is discarded.
    std::optional<std::uint16_t> awaited;
    // Made ahead: writes hand their bytes to the system and never wait.
    bool waitless = false;

    bool modbus() const { return address.scheme == NetScheme::ModbusTcp; }
};

// A connection being made ahead of its port's opening, or made and waiting for it.
struct TcpPComm::Ahead {
    // Taken from a counter per attempt, so callbacks of an attempt dropped or replaced on the same
    // port no longer match in ahead().
    std::uint64_t id = 0;
    NetAddress address;
    std::string entry;
    std::function<void(const ConnectOutcome&)> done;
    // The lookup's and the timer's calls die with it; the socket is its child until taken.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    // The socket of the address being tried now, or the connected one once ready is set.
    QTcpSocket* socket = nullptr;
    // -1 while no host lookup is pending; dropAhead aborts a pending one by this number.
    int lookupId = -1;
    std::vector<std::string> candidates;
    // Index of the next address in candidates to try.
    std::size_t next = 0;
    PortFailure fault = PortFailure::None;  // of the last address tried
    std::string detail;
    bool ready = false;  // connected; sio_open takes it
    // Set by aheadFinish; later callbacks (timer, socket, lookup) then find nothing, even while
    // the record waits for its posted report.
    bool finished = false;
};

namespace {

// Caps what the socket buffers unread, so a peer sending faster than the console reads is slowed
// down by TCP.
constexpr qint64 kReadBufferBytes = 64 * 1024;

// Returns nullopt for any entry ParseNetAddress rejects, which portKind then reports as Unknown.
std::optional<PortKind> KindOf(const std::string& entry)
{
    const NetAddressParse parsed = ParseNetAddress(entry);
    if (!parsed.address)
        return std::nullopt;
    return parsed.address->scheme == NetScheme::ModbusTcp ? PortKind::ModbusTcp : PortKind::RawTcp;
}

// The failure of one connection attempt, as a fault and a routine's result.
std::pair<PortFailure, int> FaultOf(QAbstractSocket::SocketError error)
{
    // Any other socket error, such as an unreachable network, is reported as NetworkError.
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return {PortFailure::Refused, Sio::kConnectionRefused};
    case QAbstractSocket::SocketTimeoutError:
        return {PortFailure::TimedOut, Sio::kConnectTimedOut};
    case QAbstractSocket::HostNotFoundError:
        return {PortFailure::HostNotFound, Sio::kHostNotFound};
    default:
        return {PortFailure::NetworkError, Sio::kNetworkError};
    }
}

// Every fault without a case of its own, BadAddress and Lost included, yields kNetworkError.
int ResultOf(PortFailure fault)
{
    switch (fault) {
    case PortFailure::HostNotFound:
        return Sio::kHostNotFound;
    case PortFailure::TimedOut:
        return Sio::kConnectTimedOut;
    case PortFailure::Refused:
        return Sio::kConnectionRefused;
    default:
        return Sio::kNetworkError;
    }
}

// A mode passes only if it sets no bits outside the parity, data-bit and stop-bit masks and its
// parity bits equal one of the table's parity codes; data and stop bits are not checked further,
// and sio_ioctl does not store the mode.
bool ValidMode(int mode)
{
    const LineTables& tables = Global::Tables();
    const int parity = mode & LineCode::kParityMask;
    const int known = LineCode::kParityMask | LineCode::kDataBitsMask | LineCode::kStopBitsMask;
    return (mode & ~known) == 0 &&
           std::find(tables.ParityCodes.begin(), tables.ParityCodes.end(), parity) != tables.ParityCodes.end();
}

}  // namespace

TcpPComm::TcpPComm(PortLookup lookup, HostResolver resolver, int connectWaitMs)
    : PortBackend(kDefaultWriteTimeoutMs),
      m_lookup(std::move(lookup)),
      m_resolver(std::move(resolver)),
      m_connectWaitMs(connectWaitMs)
{
    // Fills the line tables that ValidMode reads through Global::Tables().
    Global::InitLineTables();
}

TcpPComm::~TcpPComm()
{
    // Attempts are dropped with now set, deleting their contexts at once rather than through
    // deleteLater; dropAhead erases each record, so the loop ends.
    while (!m_ahead.empty())
        dropAhead(m_ahead.begin()->first, true);
    closeAll();
}

// Disconnecting first keeps onDropped from running, and from noting a drop, while the socket is
// closed on purpose.
void TcpPComm::shutDown(Port& port)
{
    Line& line = static_cast<Line&>(port);
    // Closing raises the socket's signals; nobody listens now.
    QObject::disconnect(line.errorConnection);
    QObject::disconnect(line.closeConnection);
    QObject::disconnect(line.readyConnection);
    line.socket->disconnectFromHost();
    line.socket->abort();
}

bool TcpPComm::holdsInput(const Port& port) const
{
    const Line& line = static_cast<const Line&>(port);
    // Only a connected socket counts here; what a lost line kept has already been moved into the
    // line by take.
    return line.state == Line::State::Connected && line.socket->bytesAvailable() > 0;
}

void TcpPComm::post(std::function<void()> call)
{
    // The call runs later on the event loop, in m_context's thread, after the current call stack
    // has returned.
    QMetaObject::invokeMethod(&m_context, std::move(call), Qt::QueuedConnection);
}

void TcpPComm::setFault(int port, PortFailure fault, std::string detail)
{
    // Clearing erases the entry, so portFault and portFaultDetail return None and an empty string.
    if (fault == PortFailure::None)
        m_faults.erase(port);
    else
        m_faults[port] = Fault{fault, std::move(detail)};
}

void TcpPComm::note(PortNote::What what, int port, const Line& line, PortFailure fault, std::string detail,
                    std::size_t count)
{
    PortNote n;
    n.what = what;
    n.port = port;
    n.kind = line.modbus() ? PortKind::ModbusTcp : PortKind::RawTcp;
    n.address = line.entry;
    n.fault = fault;
    n.rate = line.rate;
    n.count = count;
    n.detail = std::move(detail);
    // The kind, address and rate come from the line, so a note describes the port as it was
    // opened, even if the map changed since.
    Noted.raise(n);
}

// Opening does not connect: the line waits in the Waiting state, and the first routine that needs
// it connects it through usableLine. For example, sio_open then sio_ioctl: the ioctl call carries
// the connect wait.
int TcpPComm::sio_open(int port)
{
    if (const Line* held = find<Line>(port)) {
        // A port already waiting or connected is busy; one that failed or was lost is removed, and
        // the port is opened again from the map.
        if (held->state == Line::State::Waiting || held->state == Line::State::Connected)
            return Sio::kBusy;
        remove(port);
    }
    // The fault of an earlier opening is cleared, so faults reported after this come from this
    // opening only.
    setFault(port, PortFailure::None, {});
    const std::optional<std::string> entry = m_lookup(port);
    // A missing or empty entry is not a network port: kBadPort is returned with no fault and no
    // note.
    if (!entry || entry->empty())
        return Sio::kBadPort;
    const NetAddressParse parsed = ParseNetAddress(*entry);
    if (!parsed.address) {
        setFault(port, PortFailure::BadAddress, parsed.error);
        PortNote n;
        n.what = PortNote::What::OpenFailed;
        n.port = port;
        n.kind = KindOf(*entry).value_or(PortKind::Unknown);
        n.address = *entry;
        n.fault = PortFailure::BadAddress;
        n.detail = parsed.error;
        Noted.raise(n);
        return Sio::kBadAddress;
    }
    auto line = std::make_unique<Line>();
    line->address = *parsed.address;
    line->entry = *entry;
    // The line is registered before the adoption below, so a connection made ahead becomes part of
    // a port that is already open.
    Line& added = add(port, std::move(line));
    // A connection made ahead to this very address is the line's.
    const auto made = m_ahead.find(port);
    // A connection is adopted only when it is ready and was made to the entry the map names now;
    // one made to an earlier entry stays pending and is not used.
    if (made != m_ahead.end() && made->second->ready && made->second->entry == *entry) {
        std::unique_ptr<Ahead> taken = std::move(made->second);
        m_ahead.erase(made);
        QTcpSocket* socket = std::exchange(taken->socket, nullptr);
        // Taking the socket out of the context means the Ahead record, destroyed at the end of
        // this block, no longer deletes it.
        socket->setParent(nullptr);
        // Cuts the connect and error calls of the attempt, which would otherwise still run on this
        // socket.
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        added.socket.reset(socket);
        added.waitless = true;
        // The peer may have closed the connection while it waited; the line then starts Failed,
        // and every routine returns kNetworkError until the port is reopened.
        if (socket->state() == QAbstractSocket::ConnectedState) {
            watch(port, added);
        } else {
            added.state = Line::State::Failed;
            added.failure = Sio::kNetworkError;
            setFault(port, PortFailure::NetworkError, "the connection closed before the port was opened");
        }
    }
    return Sio::kOk;
}

TcpPComm::Ahead* TcpPComm::ahead(int port, std::uint64_t id)
{
    const auto it = m_ahead.find(port);
    // Returns nullptr for an unknown port, another attempt's id or a finished attempt, so stale
    // callbacks do nothing.
    return it != m_ahead.end() && it->second->id == id && !it->second->finished ? it->second.get() : nullptr;
}

// The record is removed from the map before anything is aborted, so a callback raised by the abort
// finds nothing. When now is false, the context, together with its timer, lookup callback and
// socket, is deleted from the loop through deleteLater.
void TcpPComm::dropAhead(int port, bool now)
{
    const auto it = m_ahead.find(port);
    if (it == m_ahead.end())
        return;
    std::unique_ptr<Ahead> gone = std::move(it->second);
    m_ahead.erase(it);
    if (gone->lookupId >= 0)
        QHostInfo::abortHostLookup(gone->lookupId);
    if (gone->socket) {
        QObject::disconnect(gone->socket, nullptr, nullptr, nullptr);
        gone->socket->abort();
    }
    // This may run inside one of the socket's or the timer's own calls: they are deleted after it.
    if (now)
        gone->context.reset();
    else
        gone->context.release()->deleteLater();
}

// An entry without a scheme, such as a device path, starts nothing and returns an empty
// Subscription. Otherwise any earlier attempt on the port is replaced. The returned Subscription
// drops this attempt only while it is still the port's current one and this object still lives.
Subscription TcpPComm::connectAhead(int port, std::function<void(const ConnectOutcome&)> done)
{
    const std::optional<std::string> entry = m_lookup(port);
    if (!entry || !HasScheme(*entry))
        return {};
    dropAhead(port);
    auto made = std::make_unique<Ahead>();
    Ahead& a = *made;
    a.id = ++m_aheadIds;
    a.entry = *entry;
    a.done = std::move(done);
    const std::uint64_t id = a.id;
    m_ahead[port] = std::move(made);
    const LifetimeGuard::Token alive = m_guard.token();
    Subscription cancel([this, alive, port, id] {
        if (!alive)
            return;
        const auto it = m_ahead.find(port);
        if (it != m_ahead.end() && it->second->id == id)
            dropAhead(port);
    });

    const NetAddressParse parsed = ParseNetAddress(*entry);
    if (!parsed.address) {
        setFault(port, PortFailure::BadAddress, parsed.error);
        // A bad address is still reported through aheadFinish, so done is called from the loop
        // just as for any other outcome.
        aheadFinish(port, id, ConnectOutcome{Sio::kBadAddress, PortFailure::BadAddress, parsed.error});
        return cancel;
    }
    a.address = *parsed.address;
    // A child of the context, the timer dies with the attempt; one wait covers the lookup and
    // every address tried.
    auto* deadline = new QTimer(a.context.get());
    deadline->setSingleShot(true);
    // A coarse timer may end the wait 5 % early: the wait is the wait.
    deadline->setTimerType(Qt::PreciseTimer);
    QObject::connect(deadline, &QTimer::timeout, a.context.get(), [this, port, id] {
        aheadFinish(port, id,
                    ConnectOutcome{Sio::kConnectTimedOut, PortFailure::TimedOut,
                                   "no answer within " + std::to_string(m_connectWaitMs) + " ms"});
    });
    deadline->start(m_connectWaitMs);
    // A numeric host needs no lookup and is its own single candidate.
    if (a.address.hostKind != NetHostKind::Name) {
        a.candidates.push_back(a.address.host);
        // Started from the loop, as the lookup's answer would be.
        QMetaObject::invokeMethod(a.context.get(), [this, port, id] { aheadTryNext(port, id); }, Qt::QueuedConnection);
        return cancel;
    }
    // The answer is delivered to the context, so it is not delivered once the attempt's context is
    // deleted; lookupId lets dropAhead abort the lookup before that.
    a.lookupId = QHostInfo::lookupHost(QString::fromStdString(a.address.host), a.context.get(),
                                       [this, port, id](const QHostInfo& info) {
                                           Ahead* found = ahead(port, id);
                                           if (!found)
                                               return;
                                           found->lookupId = -1;
                                           for (const QHostAddress& address : info.addresses())
                                               found->candidates.push_back(address.toString().toStdString());
                                           if (found->candidates.empty()) {
                                               // A lookup with no error but no addresses counts as
                                               // not found; any other error is a network error.
                                               const bool notFound = info.error() == QHostInfo::HostNotFound ||
                                                                     info.error() == QHostInfo::NoError;
                                               const std::string words = info.errorString().toStdString();
                                               aheadFinish(port, id,
                                                           notFound ? ConnectOutcome{Sio::kHostNotFound,
                                                                                     PortFailure::HostNotFound,
                                                                                     words.empty() ? "no address for " +
                                                                                                         found->address.host
                                                                                                   : words}
                                                                    : ConnectOutcome{Sio::kNetworkError,
                                                                                     PortFailure::NetworkError, words});
                                               return;
                                           }
                                           aheadTryNext(port, id);
                                       });
    return cancel;
}

void TcpPComm::aheadTryNext(int port, std::uint64_t id)
{
    Ahead* a = ahead(port, id);
    if (!a)
        return;
    // The previous address's socket is aborted and deleted later, as this may still run within one
    // of its signals.
    if (a->socket) {
        QObject::disconnect(a->socket, nullptr, nullptr, nullptr);
        a->socket->abort();
        a->socket->deleteLater();
        a->socket = nullptr;
    }
    if (a->next >= a->candidates.size()) {
        // When every address has failed, the fault recorded for them is reported; with none
        // recorded it is NetworkError.
        const PortFailure fault = a->fault == PortFailure::None ? PortFailure::NetworkError : a->fault;
        aheadFinish(port, id, ConnectOutcome{ResultOf(fault), fault, a->detail});
        return;
    }
    // With candidates A and B: next 0 tries A and becomes 1; A's error queues a retry that tries
    // B, making next 2; B's error then finds next equal to the size and finishes.
    const std::string candidate = a->candidates[a->next++];
    auto* socket = new QTcpSocket(a->context.get());
    a->socket = socket;
    QObject::connect(socket, &QAbstractSocket::connected, a->context.get(), [this, port, id] {
        Ahead* found = ahead(port, id);
        if (!found)
            return;
        // Once connected, the socket's signals are cut, so a later error on the idle socket starts
        // no further attempts.
        QObject::disconnect(found->socket, nullptr, nullptr, nullptr);
        found->ready = true;
        aheadFinish(port, id, ConnectOutcome{});
    });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, a->context.get(),
                     [this, port, id, socket](QAbstractSocket::SocketError error) {
                         Ahead* found = ahead(port, id);
                         // An error from a socket replaced since then is ignored.
                         if (!found || found->socket != socket)
                             return;
                         const auto [fault, result] = FaultOf(error);
                         (void)result;
                         // A refusal says more than a later address's silence: it is kept.
                         if (found->fault != PortFailure::Refused) {
                             found->fault = fault;
                             found->detail = socket->errorString().toStdString();
                         }
                         // Not from inside the socket's own signal.
                         QMetaObject::invokeMethod(found->context.get(), [this, port, id] { aheadTryNext(port, id); },
                                                   Qt::QueuedConnection);
                     });
    socket->connectToHost(QHostAddress(QString::fromStdString(candidate)), a->address.port);
}

// Marking the attempt finished stops the deadline and the socket's calls from reporting twice. A
// failure records the port's fault and aborts the socket; a success leaves the socket connected
// for sio_open.
void TcpPComm::aheadFinish(int port, std::uint64_t id, ConnectOutcome outcome)
{
    Ahead* a = ahead(port, id);
    if (!a)
        return;
    a->finished = true;
    if (!outcome.ok()) {
        setFault(port, outcome.fault, outcome.detail);
        if (a->socket) {
            QObject::disconnect(a->socket, nullptr, nullptr, nullptr);
            a->socket->abort();
        }
    }
    // The caller hears it from the loop, outside this object's and the socket's own calls; a
    // failed attempt is forgotten then (a made connection waits for sio_open).
    const LifetimeGuard::Token alive = m_guard.token();
    post([this, alive, port, id, outcome] {
        if (!alive)
            return;
        const auto it = m_ahead.find(port);
        if (it == m_ahead.end() || it->second->id != id)
            return;  // given up meanwhile
        // done is copied before dropAhead destroys the record that holds it.
        std::function<void(const ConnectOutcome&)> done = it->second->done;
        // Only a failed attempt is removed here; a ready one stays until sio_open takes it, or
        // until a new connectAhead or the Subscription drops it.
        if (!outcome.ok())
            dropAhead(port);
        if (done)
            done(outcome);
    });
}

// Connects a Waiting line, blocking. Name lookup and connection attempts share one budget of
// m_connectWaitMs. For example, with a 3000 ms wait and a lookup that takes 1000 ms, the first
// address gets 2000 ms; if that runs out, no time is left and the next address is not tried.
int TcpPComm::connectLine(int port, Line& line)
{
    QElapsedTimer elapsed;
    elapsed.start();
    std::vector<std::string> candidates;
    PortFailure fault = PortFailure::None;
    std::string detail;
    if (line.address.hostKind == NetHostKind::Name) {
        Resolution found = m_resolver(line.address.host, m_connectWaitMs);
        candidates = std::move(found.addresses);
        if (candidates.empty()) {
            fault = found.fault == PortFailure::None ? PortFailure::HostNotFound : found.fault;
            detail = found.detail.empty() ? "no address for " + line.address.host : found.detail;
        }
    } else {
        candidates.push_back(line.address.host);
    }

    QTcpSocket& socket = *line.socket;
    // A lookup that ran out of time counts as a timeout seen, even with no address to try.
    bool sawTimeout = fault == PortFailure::TimedOut;
    for (const std::string& candidate : candidates) {
        const qint64 remaining = m_connectWaitMs - elapsed.elapsed();
        if (remaining <= 0) {
            sawTimeout = true;
            break;
        }
        socket.connectToHost(QHostAddress(QString::fromStdString(candidate)), line.address.port);
        if (socket.waitForConnected(static_cast<int>(remaining))) {
            // A connection that succeeds clears the fault left by an earlier address.
            fault = PortFailure::None;
            break;
        }
        const auto [attemptFault, attemptResult] = FaultOf(socket.error());
        (void)attemptResult;
        sawTimeout = sawTimeout || attemptFault == PortFailure::TimedOut;
        fault = attemptFault;
        detail = socket.errorString().toStdString();
        socket.abort();
    }
    if (fault == PortFailure::None && socket.state() == QAbstractSocket::ConnectedState) {
        watch(port, line);
        return Sio::kOk;
    }
    // Any timeout along the way makes the whole attempt TimedOut unless the last address refused.
    // For example, A times out and B gives NetworkError: TimedOut is reported.
    if (sawTimeout && fault != PortFailure::Refused) {
        fault = PortFailure::TimedOut;
        detail = "no answer within " + std::to_string(m_connectWaitMs) + " ms";
    }
    // Covers an attempt that reported success but left the socket in some other state.
    if (fault == PortFailure::None)
        fault = PortFailure::NetworkError;
    // A failed line does not try again: usableLine returns line.failure until the port is
    // reopened.
    line.state = Line::State::Failed;
    line.failure = ResultOf(fault);
    setFault(port, fault, detail);
    note(PortNote::What::OpenFailed, port, line, fault, detail);
    return line.failure;
}

// The socket is the context of each connection, so the calls end with the socket; shutDown and
// onDropped also cut them through the handles kept on the line.
void TcpPComm::watch(int port, Line& line)
{
    QTcpSocket& socket = *line.socket;
    // Frames are small and each is awaited: send every one at once.
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A peer that floods the line is held back by TCP's own flow control, not by our memory.
    socket.setReadBufferSize(kReadBufferBytes);
    line.errorConnection = QObject::connect(&socket, &QAbstractSocket::errorOccurred, &socket,
                                            [this, port, &socket](QAbstractSocket::SocketError error) {
                                                // Counts every error, timeouts included, before
                                                // deciding whether it drops the line.
                                                ++m_errorsReported;
                                                // A wait that ran out is no failure of the connection.
                                                if (error != QAbstractSocket::SocketTimeoutError)
                                                    onDropped(port, socket.errorString().toStdString());
                                            });
    // An error followed by disconnected reaches onDropped twice; the second finds the line already
    // Lost and does nothing.
    line.closeConnection = QObject::connect(&socket, &QAbstractSocket::disconnected, &socket,
                                            [this, port] { onDropped(port, "the peer closed the connection"); });
    line.readyConnection =
        QObject::connect(&socket, &QIODevice::readyRead, &socket, [this, port] { readableNow(port); });
    line.state = Line::State::Connected;
}

// Acts only on a Connected line, so each loss is handled and noted once.
void TcpPComm::onDropped(int port, const std::string& detail)
{
    Line* found = find<Line>(port);
    if (!found || found->state != Line::State::Connected)
        return;
    Line& line = *found;
    line.state = Line::State::Lost;
    // What came before the loss is still the caller's; closing the socket would throw it away.
    take(port, line);
    QObject::disconnect(line.errorConnection);
    QObject::disconnect(line.closeConnection);
    QObject::disconnect(line.readyConnection);
    // This may run inside the socket's own signal; it is closed once that has returned (and not
    // at all if the line is closed first, which deletes the socket).
    QTcpSocket* socket = line.socket.get();
    QMetaObject::invokeMethod(socket, [socket] { socket->abort(); }, Qt::QueuedConnection);
    setFault(port, PortFailure::Lost, detail);
    // The line state was set to Lost above, so a call that re-enters onDropped meanwhile returns
    // early.
    markLost(port, line);
    note(PortNote::What::Dropped, port, line, PortFailure::Lost, detail);
}

// Moves what the socket holds into the line: raw bytes as they are, Modbus TCP replies as RTU frames.
void TcpPComm::take(int port, Line& line)
{
    const QByteArray bytes = line.socket->readAll();
    // Raw bytes are appended unchanged; only Modbus lines go through the reader.
    if (!line.modbus()) {
        line.unread.insert(line.unread.end(), bytes.begin(), bytes.end());
        return;
    }
    line.reader.feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    mbap::Adu adu;
    while (true) {
        const mbap::MbapReader::Status status = line.reader.next(adu);
        if (status == mbap::MbapReader::Status::NeedMore)
            return;
        // A bad header leaves no way to find the next frame, so everything the reader holds is
        // discarded and its size reported.
        if (status == mbap::MbapReader::Status::BadHeader) {
            const std::size_t dropped = line.reader.discard();
            note(PortNote::What::Discarded, port, line, PortFailure::None,
                 "not a Modbus TCP header (protocol 0, length 2 to 254): the peer does not speak Modbus TCP", dropped);
            return;
        }
        // Only the reply to the awaited transaction reaches the caller, as an RTU frame.
        if (line.awaited && adu.transaction == *line.awaited) {
            const ByteFrame rtu = mbap::ToRtu(adu);
            line.unread.insert(line.unread.end(), rtu.begin(), rtu.end());
            line.awaited.reset();
            continue;
        }
        // Any other reply is discarded with a note that counts its header and PDU bytes.
        const std::string awaited = line.awaited ? "transaction " + std::to_string(*line.awaited) + " awaited"
                                                 : "no reply awaited";
        note(PortNote::What::Discarded, port, line, PortFailure::None,
             "a reply to transaction " + std::to_string(adu.transaction) + ", " + awaited,
             mbap::kHeaderLength + adu.pdu.size());
    }
}

// line is set whenever the port is open, even when an error is returned. A Waiting line is
// connected here, so the first routine after sio_open blocks for the connect.
int TcpPComm::usableLine(int port, Line*& line)
{
    line = find<Line>(port);
    if (!line)
        return Sio::kNotOpen;
    switch (line->state) {
    case Line::State::Waiting:
        return connectLine(port, *line);
    case Line::State::Connected:
        return Sio::kOk;
    case Line::State::Failed:
        return line->failure;
    case Line::State::Lost:
        return Sio::kIoError;
    }
    return Sio::kIoError;
}

// Connection errors are returned before parameter errors. On success only the rate is kept, and a
// Connected note with the peer's address is raised on each call.
int TcpPComm::sio_ioctl(int port, int baud, int mode)
{
    const std::int32_t rate = Global::CodeToBaud(baud);
    Line* line = nullptr;
    if (const int rc = usableLine(port, line); rc != Sio::kOk)
        return rc;
    if (rate <= 0 || !ValidMode(mode))
        return Sio::kBadParam;
    line->rate = rate;
    note(PortNote::What::Connected, port, *line, PortFailure::None,
         "connected to " + line->socket->peerAddress().toString().toStdString() + ":" +
             std::to_string(line->socket->peerPort()));
    return Sio::kOk;
}

int TcpPComm::sio_flowctrl(int port, int mode)
{
    Line* line = nullptr;
    if (const int rc = usableLine(port, line); rc != Sio::kOk)
        return rc;
    const int known = LineCode::kFlowHardwareMask | LineCode::kFlowSoftwareMask;
    // Accepts any combination of the hardware and software flow bits; nothing is set on the
    // socket.
    return (mode & ~known) == 0 ? Sio::kOk : Sio::kBadParam;
}

int TcpPComm::sio_DTR(int port, int mode)
{
    Line* line = nullptr;
    if (const int rc = usableLine(port, line); rc != Sio::kOk)
        return rc;
    // A raw TCP port carries no modem lines: there is nothing to set, and nothing has failed.
    return mode == 0 || mode == 1 ? Sio::kOk : Sio::kBadParam;
}

// Shares DTR's checks: 0 or 1 succeeds, and any other value gives kBadParam.
int TcpPComm::sio_RTS(int port, int mode) { return sio_DTR(port, mode); }

std::int32_t TcpPComm::sio_getbaud(int port)
{
    Line* line = nullptr;
    if (const int rc = usableLine(port, line); rc != Sio::kOk)
        return rc;
    // Gives the rate from the last successful sio_ioctl, or kNominalRate before one.
    return line->rate;
}

int TcpPComm::sio_write(int port, const std::uint8_t* buf, int len)
{
    Line* line = nullptr;
    if (const int rc = usableLine(port, line); rc != Sio::kOk)
        return rc;
    // Connecting comes first, so a closed or failed port gives its own error even with bad
    // arguments.
    if (len < 0 || (len > 0 && !buf))
        return Sio::kBadParam;
    if (len == 0)
        return 0;
    ByteFrame bytes(buf, buf + len);
    if (line->modbus()) {
        // A frame that FromRtu rejects is refused with kBadParam before anything is sent.
        const std::optional<mbap::Adu> adu = mbap::FromRtu(bytes, line->nextTransaction);
        if (!adu)
            return Sio::kBadParam;
        bytes = mbap::Encode(*adu);
        // A reply still on its way to an earlier request is not this one's.
        line->awaited = line->nextTransaction++;
    }
    QTcpSocket& socket = *line->socket;
    // A short or failed write is treated as a lost connection.
    if (socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        onDropped(port, "the connection takes no data: " + socket.errorString().toStdString());
        return Sio::kIoError;
    }
    // As much as the system takes now, without waiting.
    socket.flush();
    if (line->waitless) {
        // onDropped may have run while write or flush raised the socket's signals.
        if (line->state != Line::State::Connected)
            return Sio::kIoError;
        // A line made ahead never waits: once the unsent backlog exceeds kMostUnsentBytes, the
        // peer is taken to have stopped reading and the line is dropped.
        if (socket.bytesToWrite() > kMostUnsentBytes) {
            onDropped(port, "the peer has left " + std::to_string(socket.bytesToWrite()) + " bytes untaken");
            return Sio::kIoError;
        }
        return len;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    // waitForBytesWritten may raise the socket's signals; a loss found there ends the loop through
    // the state check.
    while (line->state == Line::State::Connected && socket.bytesToWrite() > 0) {
        const qint64 remaining = line->writeTimeoutMs - elapsed.elapsed();
        if (remaining <= 0)
            break;
        socket.waitForBytesWritten(static_cast<int>(remaining));
    }
    if (line->state != Line::State::Connected)
        return Sio::kIoError;
    if (socket.bytesToWrite() > 0) {
        // The system's send buffer is full and stays so: the peer has stopped reading.
        onDropped(port, "the peer took no data for " + std::to_string(line->writeTimeoutMs) + " ms");
        return Sio::kIoError;
    }
    return len;
}

// An open port is checked before the arguments, so a closed port reports kNotOpen even with bad
// arguments.
int TcpPComm::sio_read(int port, std::uint8_t* buf, int len)
{
    if (!find(port))
        return Sio::kNotOpen;
    if (len < 0 || (len > 0 && !buf))
        return Sio::kBadParam;
    Line* line = nullptr;
    const int rc = usableLine(port, line);
    // kIoError from a Lost line is let through, since bytes kept from before the loss can still be
    // read.
    if (rc != Sio::kOk && rc != Sio::kIoError)
        return rc;
    if (line->state == Line::State::Connected) {
        // The socket has closed but its disconnected signal has not yet run; the loss is handled
        // now so its bytes are kept.
        if (line->socket->state() != QAbstractSocket::ConnectedState)
            onDropped(port, "the peer closed the connection");
        else if (line->modbus())
            take(port, *line);
    }
    // A non-negative count means handOver answered from the bytes kept on the line.
    if (const int kept = handOver(*line, buf, len); kept >= 0)
        return kept;
    if (line->state == Line::State::Lost)
        return Sio::kIoError;
    // With no complete awaited reply yet, a Modbus read returns 0; partial frames stay in the
    // reader.
    if (line->modbus())
        return 0;
    const qint64 count = line->socket->read(reinterpret_cast<char*>(buf), len);
    return count < 0 ? Sio::kIoError : static_cast<int>(count);
}

PortKind TcpPComm::portKind(int port) const
{
    if (const Line* line = find<Line>(port))
        return line->modbus() ? PortKind::ModbusTcp : PortKind::RawTcp;
    // An unopened port is classed by its current entry, so a device path or a bad entry reports
    // Unknown.
    return KindOf(m_lookup(port).value_or(std::string())).value_or(PortKind::Unknown);
}

std::string TcpPComm::portAddress(int port) const
{
    if (const Line* line = find<Line>(port))
        return line->entry;
    // A line reports the entry it was opened with; any other port reports what the map says now.
    return m_lookup(port).value_or(std::string());
}

PortFailure TcpPComm::portFault(int port) const
{
    // A fault stays after the port closes, until sio_open clears it.
    const auto it = m_faults.find(port);
    return it == m_faults.end() ? PortFailure::None : it->second.fault;
}

std::string TcpPComm::portFaultDetail(int port) const
{
    const auto it = m_faults.find(port);
    return it == m_faults.end() ? std::string() : it->second.detail;
}

bool TcpPComm::isConnected(int port) const
{
    const Line* line = find<Line>(port);
    // Lost and Failed lines count as not connected, though they stay open until closed.
    return line && line->state == Line::State::Connected;
}

}  // namespace vx

#pragma once
// The serial library for network ports, over Qt Network: one QTcpSocket per open port number,
// used on the thread that runs its event loop, with no thread of its own.
//
//   tcp://HOST:PORT           the RTU bytes go and come as they are (a serial device server's raw port).
//   modbus-tcp://HOST[:PORT]  a Modbus TCP to RTU gateway: each frame written (station, PDU, CRC) goes
//                             out as an MBAP ADU (unit = station, a new transaction each time); a reply
//                             whose header checks out and whose transaction is the one awaited is handed
//                             to sio_read as the RTU frame (station, PDU, CRC computed here). Anything else
//                             that comes is dropped with a note.
//
// sio_open checks the address and claims the number; it does not connect, so listing the ports
// costs no connection. The connection is made by the first routine that needs it (in the port
// object's opening, sio_ioctl right after sio_open), with a bounded wait for the name lookup and
// the connection together. When it cannot be made, that routine and every later one until
// sio_close answer Sio::kHostNotFound, kConnectionRefused, kConnectTimedOut or kNetworkError
// (kBadAddress from sio_open), and the fault is noted.
//
// The line settings are the gateway's own: sio_ioctl, sio_flowctrl, sio_DTR and sio_RTS check
// their values and set nothing; sio_getbaud reports the rate last asked for. Each sio_ioctl notes
// that the rate is not set.
//
// A connection that drops (the gateway closes it, resets it, the network fails) is lost, as a
// serial device that went away: bytes that came before are still read, then sio_read, sio_write
// and the line routines answer Sio::kIoError until sio_close. sio_open opens a lost port afresh.
//
// whenReadable is served from the socket's readyRead and from the drop. On a modbus-tcp port a
// call may come for part of a reply, which sio_read keeps until the reply is whole.
//
// connectAhead (PortConnector) makes the connection without waiting: the name lookup with
// QHostInfo::lookupHost, each address in turn with connectToHost and the socket's signals, all of
// it within the connect wait (a timer). sio_open of that number then takes the connection, and
// writes on it never wait: the bytes go to the system as it takes them, and a peer that leaves more
// than kMostUnsentBytes untaken is gone (the connection is dropped, as a write time-out would).

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>

#include "platform/LifetimeGuard.h"
#include "port/PortBackend.h"
#include "port/PortConnector.h"
#include "port/PortInfo.h"
#include "port/net/qt/HostResolver.h"

namespace vx {

class TcpPComm : public PortBackend, public PortInfo, public PortConnector {
public:
    static constexpr int kDefaultConnectWaitMs = 3000;
    static constexpr std::int32_t kDefaultWriteTimeoutMs = 1000;
    // What sio_getbaud reports before a rate was asked for.
    static constexpr std::int32_t kNominalRate = 9600;
    // A connection made ahead: what may wait unsent before the peer counts as gone. A request is
    // at most 260 bytes and each is awaited, so this many unsent means the peer stopped reading.
    static constexpr qint64 kMostUnsentBytes = 4096;

    // The lookup must outlive this object; each sio_open asks it for the number's address.
    explicit TcpPComm(PortLookup lookup, HostResolver resolver = SystemResolver(),
                      int connectWaitMs = kDefaultConnectWaitMs);
    ~TcpPComm() override;
    TcpPComm(const TcpPComm&) = delete;
    TcpPComm& operator=(const TcpPComm&) = delete;

    int sio_open(int port) override;
    int sio_ioctl(int port, int baud, int mode) override;
    int sio_flowctrl(int port, int mode) override;
    int sio_DTR(int port, int mode) override;
    int sio_RTS(int port, int mode) override;
    std::int32_t sio_getbaud(int port) override;
    // A write time-out of 0 hands the bytes to the system without waiting.
    // modbus-tcp: one whole RTU frame with a good CRC a call, else kBadParam and nothing is sent.
    // Bytes the gateway does not take within the write time-out mean it is gone: the connection
    // is dropped and kIoError returned.
    int sio_write(int port, const std::uint8_t* buf, int len) override;
    int sio_read(int port, std::uint8_t* buf, int len) override;

    PortKind portKind(int port) const override;
    std::string portAddress(int port) const override;
    PortFailure portFault(int port) const override;
    std::string portFaultDetail(int port) const override;

    Subscription connectAhead(int port, std::function<void(const ConnectOutcome&)> done) override;
    // Connections made ahead, under way or waiting for their sio_open (for tests).
    std::size_t connectingAhead() const { return m_ahead.size(); }

    bool isConnected(int port) const;
    // Socket errors raised on this object's connections since it was made (for the log and tests).
    std::uint64_t errorsReported() const { return m_errorsReported; }

private:
    struct Line;
    struct Ahead;
    struct Fault {
        PortFailure fault = PortFailure::None;
        std::string detail;
    };

    void shutDown(Port& port) override;
    bool holdsInput(const Port& port) const override;
    void post(std::function<void()> call) override;

    // kOk with `line` set and connected; kNotOpen; kIoError for a lost line; the connection's
    // failure code when it cannot be made.
    int usableLine(int port, Line*& line);
    int connectLine(int port, Line& line);
    void onDropped(int port, const std::string& detail);
    void take(int port, Line& line);
    void note(PortNote::What what, int port, const Line& line, PortFailure fault, std::string detail,
              std::size_t count = 0);
    void setFault(int port, PortFailure fault, std::string detail);
    // Connecting ahead: the next address, the end (success or failure), and disposal.
    void aheadTryNext(int port, std::uint64_t id);
    void aheadFinish(int port, std::uint64_t id, ConnectOutcome outcome);
    Ahead* ahead(int port, std::uint64_t id);
    // Gives the attempt up; `now`: its objects are deleted at once, not from the loop.
    void dropAhead(int port, bool now = false);
    // Watches a connected socket as `port`'s line.
    void watch(int port, Line& line);

    PortLookup m_lookup;
    HostResolver m_resolver;
    int m_connectWaitMs;
    std::map<int, Fault> m_faults;
    std::uint64_t m_errorsReported = 0;
    std::map<int, std::unique_ptr<Ahead>> m_ahead;
    std::uint64_t m_aheadIds = 0;
    QObject m_context;  // posted calls die with this object
    LifetimeGuard m_guard;
};

}  // namespace vx

// The network backend in real time over loopback: the port object reads the simulated module
// behind a raw TCP port and behind a Modbus TCP gateway; connections that cannot be made fail
// fast and say why; a connection that drops is a lost device, calmly.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>

#include "LoopbackPorts.h"
#include "codec/FrameCodec.h"
#include "platform/qtcore/QtCorePlatform.h"
#include "platform/qtcore/QtTimer.h"
#include "port/cComm.h"
#include "port/net/qt/TcpPComm.h"
#include "support/qt/EventLoopWait.h"
#include "sim/net/TcpHost.h"

namespace vx {
namespace {

using test::RunEventsFor;
using test::RunEventsUntil;

constexpr int kConnectWaitMs = 400;
constexpr int kRawPort = 5;
constexpr int kModbusPort = 6;

ByteFrame Hex(const std::string& text) { return GetByteArrForHexString(text, " ").bytes; }
ByteFrame Rtu(const std::string& text) { return BuildFrame(text).value_or(ByteFrame{}); }

sim::ModuleConfig Steady()
{
    sim::ModuleConfig config;
    config.stationAddress = 3;
    config.realistic = false;
    config.baseTenths = {200, 210, 220, 230, 240, 250, 260, -55};
    return config;
}

constexpr const char* kChannelsReply = "00 03 10 00 C8 00 D2 00 DC 00 E6 00 F0 00 FA 01 04 FF C9";

class TcpPCommTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        comm.InitObject(poll);
        subscriptions.push_back(comm.OnComm.subscribe([this] { ++bursts; }));
        subscriptions.push_back(comm.OnLost.subscribe([this] { ++losses; }));
        subscriptions.push_back(tcp.Noted.subscribe([this](const PortNote& note) { notes.push_back(note); }));
    }

    std::unique_ptr<sim::TcpHost> startHost(sim::GatewayMode mode)
    {
        sim::TcpHostOptions options;
        options.mode = mode;
        std::string error;
        auto host = sim::TcpHost::start(Steady(), options, &error);
        EXPECT_TRUE(host) << error;
        return host;
    }

    // Sends a request and waits for the burst that answers it; empty when none comes.
    ByteFrame exchange(ByteFrame request, int timeoutMs = 3000)
    {
        const int before = bursts;
        comm.SendData(request);
        if (!RunEventsUntil([&] { return bursts > before; }, timeoutMs))
            return {};
        return comm.GetData();
    }

    std::vector<PortNote::What> noted() const
    {
        std::vector<PortNote::What> whats;
        for (const PortNote& note : notes)
            whats.push_back(note.what);
        return whats;
    }

    std::map<int, std::string> entries;
    std::vector<std::string> resolved;
    Resolution resolution{{}, PortFailure::HostNotFound, "Host not found"};
    TcpPComm tcp{
        [this](int com) -> std::optional<std::string> {
            const auto it = entries.find(com);
            return it == entries.end() ? std::nullopt : std::optional<std::string>(it->second);
        },
        // Names never reach a real name service in these tests.
        [this](const std::string& host, int) {
            resolved.push_back(host);
            return resolution;
        },
        kConnectWaitMs};
    QtTickClock clock;
    QtTimer poll;
    cComm comm{tcp, clock};
    std::vector<Subscription> subscriptions;
    std::vector<PortNote> notes;
    int bursts = 0;
    int losses = 0;
};

TEST_F(TcpPCommTest, TheModuleBehindARawPortAnswersAsOnASerialLine)
{
    auto host = startHost(sim::GatewayMode::RawTcp);
    ASSERT_TRUE(host);
    entries[kRawPort] = host->address();
    ASSERT_EQ(comm.OpenComm(kRawPort, 9600), cComm::kOpened);
    EXPECT_EQ(tcp.portKind(kRawPort), PortKind::RawTcp);
    ASSERT_EQ(noted(), std::vector<PortNote::What>{PortNote::What::Connected});
    EXPECT_EQ(notes[0].rate, 9600);
    EXPECT_EQ(notes[0].address, host->address());
    EXPECT_EQ(GetHEXString(exchange(Rtu("00 03 00 28 00 08"))), GetHEXString(Rtu(kChannelsReply)));
}

TEST_F(TcpPCommTest, TheModuleBehindAModbusTcpGatewayAnswersWithTheSameBytes)
{
    auto host = startHost(sim::GatewayMode::ModbusTcp);
    ASSERT_TRUE(host);
    entries[kModbusPort] = host->address();
    // The rate asked for is not the gateway's (9600): it is not set, and nothing changes.
    ASSERT_EQ(comm.OpenComm(kModbusPort, 19200), cComm::kOpened);
    EXPECT_EQ(tcp.portKind(kModbusPort), PortKind::ModbusTcp);
    EXPECT_EQ(GetHEXString(exchange(Rtu("00 03 00 28 00 08"))), GetHEXString(Rtu(kChannelsReply)));
    // The unit is the frame's station: the module's own address 3 answers too.
    EXPECT_EQ(GetHEXString(exchange(Rtu("03 03 00 01 00 01"))), GetHEXString(Rtu("03 03 02 00 03")));
}

struct ConnectFailure {
    const char* name;
    std::function<std::string(const test::RefusingPort&, const test::HangingPort&)> entry;
    Resolution resolution;
    int result;
    PortFailure fault;
};

void PrintTo(const ConnectFailure& failure, std::ostream* out) { *out << failure.name; }

class TcpPCommConnectFailure : public TcpPCommTest, public ::testing::WithParamInterface<ConnectFailure> {};

TEST_P(TcpPCommConnectFailure, FailsWithinTheConnectWaitAndSaysWhy)
{
    const ConnectFailure& c = GetParam();
    const test::RefusingPort refusing;
    const test::HangingPort hanging;
    ASSERT_EQ(refusing.error() + hanging.error(), "");
    entries[kRawPort] = c.entry(refusing, hanging);
    resolution = c.resolution;

    // How long the failure takes, and a write once it is known, is measured by bench/bench_net_waits.
    EXPECT_EQ(comm.OpenComm(kRawPort, 9600), cComm::kRefused);
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(tcp.portFault(kRawPort), c.fault) << tcp.portFaultDetail(kRawPort);
    ASSERT_EQ(noted(), std::vector<PortNote::What>{PortNote::What::OpenFailed});
    EXPECT_EQ(notes[0].fault, c.fault);
    EXPECT_EQ(notes[0].address, entries[kRawPort]);

    // The routines give the reason as their result, and once known it is not waited for again.
    int rc = tcp.sio_open(kRawPort);
    if (rc == Sio::kOk)
        rc = tcp.sio_ioctl(kRawPort, 12, 3);
    EXPECT_EQ(rc, c.result);
    if (c.result != Sio::kBadAddress) {
        EXPECT_EQ(tcp.sio_write(kRawPort, Rtu("00 03 00 28 00 08").data(), 8), c.result);
    }
    tcp.sio_close(kRawPort);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TcpPCommConnectFailure,
    ::testing::Values(
        ConnectFailure{"Refused",
                       [](const test::RefusingPort& r, const test::HangingPort&) {
                           return "tcp://127.0.0.1:" + std::to_string(r.port());
                       },
                       {}, Sio::kConnectionRefused, PortFailure::Refused},
        ConnectFailure{"NeverAccepted",
                       [](const test::RefusingPort&, const test::HangingPort& h) {
                           return "modbus-tcp://127.0.0.1:" + std::to_string(h.port());
                       },
                       {}, Sio::kConnectTimedOut, PortFailure::TimedOut},
        ConnectFailure{"HostNotFound",
                       [](const test::RefusingPort&, const test::HangingPort&) { return "tcp://gateway.invalid:4001"; },
                       Resolution{{}, PortFailure::HostNotFound, "Host not found"}, Sio::kHostNotFound,
                       PortFailure::HostNotFound},
        ConnectFailure{"NameServiceSilent",
                       [](const test::RefusingPort&, const test::HangingPort&) { return "modbus-tcp://gateway.invalid"; },
                       Resolution{{}, PortFailure::TimedOut, "no answer from the name service"}, Sio::kConnectTimedOut,
                       PortFailure::TimedOut},
        ConnectFailure{"BadAddress",
                       [](const test::RefusingPort&, const test::HangingPort&) { return "tcp://127.0.0.1:99999"; },
                       {}, Sio::kBadAddress, PortFailure::BadAddress}),
    [](const ::testing::TestParamInfo<ConnectFailure>& info) { return std::string(info.param.name); });

TEST_F(TcpPCommTest, ListingThePortsConnectsNowhere)
{
    const test::HangingPort hanging;
    ASSERT_EQ(hanging.error(), "");
    entries = {{2, "tcp://127.0.0.1:" + std::to_string(hanging.port())}, {4, "modbus-tcp://gateway.invalid"},
               {7, "tcp://[::1]"}};
    std::vector<std::int32_t> ports;
    // Nothing is connected or looked up (its time: bench/bench_net_waits).
    EXPECT_EQ(comm.GetComPortList(ports), 2);
    EXPECT_EQ(ports[0], 2);
    EXPECT_EQ(ports[1], 4);
    EXPECT_TRUE(resolved.empty());
    // The address without its port cannot be opened, and says so.
    ASSERT_EQ(noted(), std::vector<PortNote::What>{PortNote::What::OpenFailed});
    EXPECT_EQ(notes[0].port, 7);
    EXPECT_EQ(notes[0].fault, PortFailure::BadAddress);
}

// A gateway of the test's own, on loopback, that says what the test tells it to.
class ScriptedGateway {
public:
    ScriptedGateway() { m_server.listen(QHostAddress::LocalHost); }
    std::string address(const char* scheme) const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_server.serverPort());
    }
    // The connection the backend made; null if none came.
    QTcpSocket* peer()
    {
        if (!m_peer && RunEventsUntil([&] { return m_server.hasPendingConnections(); }, 3000))
            m_peer = m_server.nextPendingConnection();
        return m_peer;
    }
    ByteFrame received(std::size_t count)
    {
        RunEventsUntil([&] { return peer() && static_cast<std::size_t>(m_peer->bytesAvailable()) >= count; }, 3000);
        const QByteArray bytes = m_peer ? m_peer->read(static_cast<qint64>(count)) : QByteArray();
        return ByteFrame(bytes.begin(), bytes.end());
    }
    void send(const std::string& hex)
    {
        const ByteFrame bytes = Hex(hex);
        peer()->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        peer()->flush();
    }

private:
    QTcpServer m_server;
    QTcpSocket* m_peer = nullptr;
};

// What sio_read hands over within `ms`.
ByteFrame ReadFor(TcpPComm& tcp, int port, int ms)
{
    ByteFrame got;
    RunEventsUntil(
        [&] {
            std::uint8_t buffer[256];
            const int n = tcp.sio_read(port, buffer, sizeof buffer);
            if (n > 0)
                got.insert(got.end(), buffer, buffer + n);
            return false;
        },
        ms);
    return got;
}

TEST_F(TcpPCommTest, AModbusTcpReplyIsHandedOnOnlyWhenItIsTheOneAwaited)
{
    ScriptedGateway gateway;
    entries[kModbusPort] = gateway.address("modbus-tcp");
    ASSERT_EQ(tcp.sio_open(kModbusPort), Sio::kOk);
    ASSERT_EQ(tcp.sio_ioctl(kModbusPort, 12, 3), Sio::kOk);

    // A frame with a bad CRC has no ADU: it is refused, and nothing goes out.
    ByteFrame spoilt = Rtu("00 03 00 05 00 01");
    spoilt.back() ^= 0xFF;
    EXPECT_EQ(tcp.sio_write(kModbusPort, spoilt.data(), static_cast<int>(spoilt.size())), Sio::kBadParam);
    const ByteFrame request = Rtu("00 03 00 05 00 01");
    ASSERT_EQ(tcp.sio_write(kModbusPort, request.data(), static_cast<int>(request.size())), 8);
    EXPECT_EQ(GetHEXString(gateway.received(12)), "00 01 00 00 00 06 00 03 00 05 00 01");

    // A late reply to another transaction, then the awaited one in two pieces.
    gateway.send("00 09 00 00 00 05 00 03 02 01 38 00 01 00 00 00");
    EXPECT_TRUE(ReadFor(tcp, kModbusPort, 100).empty());
    gateway.send("05 00 03 02 01 38");
    EXPECT_EQ(GetHEXString(ReadFor(tcp, kModbusPort, 100)), GetHEXString(Rtu("00 03 02 01 38")));
    // The same reply again answers nothing awaited.
    gateway.send("00 01 00 00 00 05 00 03 02 01 38");
    EXPECT_TRUE(ReadFor(tcp, kModbusPort, 100).empty());

    // A peer that is no Modbus TCP gateway (a raw port's RTU bytes): dropped, with a note.
    ASSERT_EQ(tcp.sio_write(kModbusPort, request.data(), static_cast<int>(request.size())), 8);
    EXPECT_EQ(GetHEXString(gateway.received(12)), "00 02 00 00 00 06 00 03 00 05 00 01");
    gateway.send(GetHEXString(Rtu("00 03 02 01 38")));
    EXPECT_TRUE(ReadFor(tcp, kModbusPort, 100).empty());

    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(noted(), (std::vector<PortNote::What>{PortNote::What::Connected, PortNote::What::Discarded,
                                                    PortNote::What::Discarded, PortNote::What::Discarded}));
    EXPECT_NE(notes[1].detail.find("transaction 9, transaction 1 awaited"), std::string::npos) << notes[1].detail;
    EXPECT_EQ(notes[1].count, 11u);
    EXPECT_NE(notes[2].detail.find("no reply awaited"), std::string::npos) << notes[2].detail;
    EXPECT_NE(notes[3].detail.find("not a Modbus TCP header"), std::string::npos) << notes[3].detail;
    EXPECT_EQ(notes[3].count, 7u);
    EXPECT_TRUE(tcp.isConnected(kModbusPort));
}

TEST_F(TcpPCommTest, BytesThatCameBeforeTheDropAreReadFirst)
{
    ScriptedGateway gateway;
    entries[kRawPort] = gateway.address("tcp");
    ASSERT_EQ(tcp.sio_open(kRawPort), Sio::kOk);
    ASSERT_EQ(tcp.sio_ioctl(kRawPort, 12, 3), Sio::kOk);
    gateway.send("01 02 03");
    gateway.peer()->disconnectFromHost();
    ASSERT_TRUE(RunEventsUntil([&] { return tcp.isLost(kRawPort); }, 3000));

    std::uint8_t buffer[16];
    ASSERT_EQ(tcp.sio_read(kRawPort, buffer, sizeof buffer), 3);
    EXPECT_EQ(GetHEXString(ByteFrame(buffer, buffer + 3)), "01 02 03");
    EXPECT_EQ(tcp.sio_read(kRawPort, buffer, sizeof buffer), Sio::kIoError);
    EXPECT_EQ(tcp.sio_write(kRawPort, buffer, 3), Sio::kIoError);
    EXPECT_EQ(tcp.sio_ioctl(kRawPort, 12, 3), Sio::kIoError);
    EXPECT_EQ(tcp.portFault(kRawPort), PortFailure::Lost);
    EXPECT_EQ(noted(), (std::vector<PortNote::What>{PortNote::What::Connected, PortNote::What::Dropped}));
}

TEST_F(TcpPCommTest, ADroppedConnectionMidSessionIsALostDeviceWithoutABusyLoop)
{
    auto host = startHost(sim::GatewayMode::RawTcp);
    ASSERT_TRUE(host);
    entries[kRawPort] = host->address();
    ASSERT_EQ(comm.OpenComm(kRawPort, 9600), cComm::kOpened);
    ASSERT_EQ(exchange(Rtu("00 03 00 28 00 08")).size(), 21u);

    // No busy loop: the socket's error is taken once or twice in 300 ms, not again and again (the
    // CPU while it waits is measured by bench/bench_net_waits).
    const std::uint64_t errorsBefore = tcp.errorsReported();
    host->dropConnections();
    RunEventsFor(300);
    const std::uint64_t errors = tcp.errorsReported() - errorsBefore;
    EXPECT_TRUE(tcp.isLost(kRawPort));
    EXPECT_EQ(losses, 1);
    EXPECT_LE(errors, 2u);
    EXPECT_EQ(notes.back().what, PortNote::What::Dropped);

    // Requests into the lost connection fail at once, and the loss is told once.
    EXPECT_TRUE(exchange(Rtu("00 03 00 28 00 08"), 300).empty());
    EXPECT_TRUE(comm.lastWriteFailed());
    EXPECT_EQ(losses, 1);

    // The gateway listens on: opened again, the port works again.
    comm.CloseComm();
    ASSERT_EQ(comm.OpenComm(kRawPort, 9600), cComm::kOpened);
    EXPECT_EQ(GetHEXString(exchange(Rtu("00 03 00 28 00 08"))), GetHEXString(Rtu(kChannelsReply)));
}

// A reader sleeps until bytes come over the connection: whenReadable calls from the event loop,
// for bytes that came before anyone subscribed too, and for the drop.
TEST_F(TcpPCommTest, WhenReadableWakesTheReaderForBytesAndForTheDrop)
{
    ScriptedGateway gateway;
    entries[kRawPort] = gateway.address("tcp");
    ASSERT_EQ(tcp.sio_open(kRawPort), Sio::kOk);
    ASSERT_EQ(tcp.sio_ioctl(kRawPort, 12, 3), Sio::kOk);
    ASSERT_TRUE(gateway.peer());

    gateway.send("01 02");
    RunEventsFor(50);
    int calls = 0;
    int lastResult = 0;
    ByteFrame got;
    Subscription readable = tcp.whenReadable(kRawPort, [&] {
        ++calls;
        std::uint8_t chunk[64];
        while ((lastResult = tcp.sio_read(kRawPort, chunk, sizeof chunk)) > 0)
            got.insert(got.end(), chunk, chunk + lastResult);
    });
    ASSERT_TRUE(readable.active());
    EXPECT_EQ(calls, 0) << "called inside whenReadable";
    ASSERT_TRUE(RunEventsUntil([&] { return got.size() >= 2; }, 2000));
    EXPECT_EQ(GetHEXString(got), "01 02");

    gateway.send("03");
    ASSERT_TRUE(RunEventsUntil([&] { return got.size() >= 3; }, 2000));
    const int callsBefore = calls;
    RunEventsFor(100);
    EXPECT_EQ(calls, callsBefore) << "called with nothing come";

    gateway.send("04");
    gateway.peer()->disconnectFromHost();
    ASSERT_TRUE(RunEventsUntil([&] { return lastResult == Sio::kIoError; }, 3000));
    EXPECT_EQ(GetHEXString(got), "01 02 03 04");
    EXPECT_TRUE(tcp.isLost(kRawPort));
}

TEST_F(TcpPCommTest, WhenReadableTellsOfAModbusTcpReplyAsAWholeFrame)
{
    ScriptedGateway gateway;
    entries[kModbusPort] = gateway.address("modbus-tcp");
    ASSERT_EQ(tcp.sio_open(kModbusPort), Sio::kOk);
    ASSERT_EQ(tcp.sio_ioctl(kModbusPort, 12, 3), Sio::kOk);
    ByteFrame got;
    Subscription readable = tcp.whenReadable(kModbusPort, [&] {
        std::uint8_t chunk[64];
        for (int n; (n = tcp.sio_read(kModbusPort, chunk, sizeof chunk)) > 0;)
            got.insert(got.end(), chunk, chunk + n);
    });
    const ByteFrame request = Rtu("00 03 00 05 00 01");
    ASSERT_EQ(tcp.sio_write(kModbusPort, request.data(), static_cast<int>(request.size())), 8);
    ASSERT_EQ(gateway.received(12).size(), 12u);
    gateway.send("00 01 00 00 00 05 00 03");
    RunEventsFor(50);
    EXPECT_TRUE(got.empty()) << "half a reply was handed over";
    gateway.send("02 01 38");
    ASSERT_TRUE(RunEventsUntil([&] { return !got.empty(); }, 2000));
    EXPECT_EQ(GetHEXString(got), GetHEXString(Rtu("00 03 02 01 38")));
}

// Connections made ahead (PortConnector): nothing waits for the network, and the opening takes the
// connection.

struct AheadResult {
    bool called = false;
    ConnectOutcome outcome;
    qint64 afterMs = 0;
};

class TcpPCommAhead : public TcpPCommTest {
protected:
    Subscription connect(int port, AheadResult& result, QElapsedTimer& since)
    {
        return tcp.connectAhead(port, [&result, &since](const ConnectOutcome& outcome) {
            EXPECT_FALSE(result.called) << "done was called twice";
            result.called = true;
            result.outcome = outcome;
            result.afterMs = since.elapsed();
        });
    }
};

TEST_F(TcpPCommAhead, AConnectionMadeAheadIsTakenByTheOpeningAndCarriesTheModule)
{
    auto host = startHost(sim::GatewayMode::ModbusTcp);
    ASSERT_TRUE(host);
    entries[kModbusPort] = host->address();
    QElapsedTimer since;
    since.start();
    AheadResult result;
    Subscription attempt = connect(kModbusPort, result, since);
    ASSERT_TRUE(attempt.active());
    // Never from inside the call.
    EXPECT_FALSE(result.called);
    ASSERT_TRUE(RunEventsUntil([&] { return result.called; }, 3000));
    EXPECT_TRUE(result.outcome.ok()) << result.outcome.detail;
    EXPECT_EQ(tcp.connectingAhead(), 1u);
    // The opening waits for nothing now.
    QElapsedTimer opening;
    opening.start();
    ASSERT_EQ(comm.OpenComm(kModbusPort, 9600), cComm::kOpened);
    EXPECT_LT(opening.elapsed(), 50);
    EXPECT_EQ(tcp.connectingAhead(), 0u);
    EXPECT_TRUE(tcp.isConnected(kModbusPort));
    EXPECT_EQ(GetHEXString(exchange(Rtu("00 03 00 28 00 08"))), GetHEXString(Rtu(kChannelsReply)));
    attempt.reset();  // after the opening took it: changes nothing
    EXPECT_TRUE(tcp.isConnected(kModbusPort));
    EXPECT_EQ(GetHEXString(exchange(Rtu("00 03 00 28 00 08"))), GetHEXString(Rtu(kChannelsReply)));
}

TEST_F(TcpPCommAhead, AHostNameIsLookedUpWithoutWaiting)
{
    auto host = startHost(sim::GatewayMode::RawTcp);
    ASSERT_TRUE(host);
    // localhost comes from the hosts file, never from a name service.
    std::string address = host->address();
    address.replace(address.find("127.0.0.1"), 9, "localhost");
    entries[kRawPort] = address;
    QElapsedTimer since;
    since.start();
    AheadResult result;
    Subscription attempt = connect(kRawPort, result, since);
    ASSERT_TRUE(RunEventsUntil([&] { return result.called; }, 5000));
    EXPECT_TRUE(result.outcome.ok()) << result.outcome.detail;
    EXPECT_TRUE(resolved.empty()) << "the blocking resolver was asked";
    ASSERT_EQ(comm.OpenComm(kRawPort, 9600), cComm::kOpened);
    EXPECT_EQ(GetHEXString(exchange(Rtu("00 03 00 28 00 08"))), GetHEXString(Rtu(kChannelsReply)));
}

TEST_F(TcpPCommAhead, AGatewayThatNeverAcceptsTimesOutWhileTheLoopRunsOn)
{
    const test::HangingPort hanging;
    const test::RefusingPort refusing;
    ASSERT_EQ(hanging.error() + refusing.error(), "");
    entries[kRawPort] = "tcp://127.0.0.1:" + std::to_string(hanging.port());
    entries[kModbusPort] = "modbus-tcp://127.0.0.1:" + std::to_string(refusing.port());
    QElapsedTimer since;
    since.start();
    AheadResult hung;
    AheadResult refused;
    Subscription a = connect(kRawPort, hung, since);
    Subscription b = connect(kModbusPort, refused, since);
    // The calls returned at once, and a timer of 10 ms keeps ticking all along.
    EXPECT_LT(since.elapsed(), 50);
    QTimer ticker;
    std::vector<qint64> ticks;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticks.push_back(since.elapsed()); });
    ticker.start(10);
    ASSERT_TRUE(RunEventsUntil([&] { return hung.called && refused.called; }, kConnectWaitMs + 2000));
    ticker.stop();
    EXPECT_EQ(refused.outcome.libraryResult, Sio::kConnectionRefused);
    EXPECT_EQ(refused.outcome.fault, PortFailure::Refused);
    EXPECT_LT(refused.afterMs, kConnectWaitMs);
    EXPECT_EQ(hung.outcome.libraryResult, Sio::kConnectTimedOut);
    EXPECT_EQ(hung.outcome.fault, PortFailure::TimedOut);
    EXPECT_GE(hung.afterMs, kConnectWaitMs - 10);
    EXPECT_LT(hung.afterMs, kConnectWaitMs + 500);
    ASSERT_GT(ticks.size(), 10u);
    qint64 longestGap = ticks.front();
    for (std::size_t i = 1; i < ticks.size(); ++i)
        longestGap = std::max(longestGap, ticks[i] - ticks[i - 1]);
    EXPECT_LT(longestGap, 100) << "the event loop was held";
    EXPECT_EQ(tcp.portFault(kRawPort), PortFailure::TimedOut);
    EXPECT_EQ(tcp.connectingAhead(), 0u);
    // Nothing was noted: the caller says what it makes of it.
    EXPECT_TRUE(notes.empty());
}

TEST_F(TcpPCommAhead, AnAttemptGivenUpCallsNothingAndClosesWhatItMade)
{
    const test::HangingPort hanging;
    ASSERT_EQ(hanging.error(), "");
    entries[kRawPort] = "tcp://127.0.0.1:" + std::to_string(hanging.port());
    QElapsedTimer since;
    since.start();
    AheadResult result;
    Subscription attempt = connect(kRawPort, result, since);
    RunEventsFor(50);
    attempt.reset();
    EXPECT_EQ(tcp.connectingAhead(), 0u);
    RunEventsFor(kConnectWaitMs + 200);
    EXPECT_FALSE(result.called);

    // A connection made and given up before the opening is closed: the gateway sees it go.
    auto host = startHost(sim::GatewayMode::RawTcp);
    ASSERT_TRUE(host);
    entries[kModbusPort] = host->address();
    AheadResult made;
    Subscription second = connect(kModbusPort, made, since);
    ASSERT_TRUE(RunEventsUntil([&] { return made.called; }, 3000));
    ASSERT_TRUE(made.outcome.ok());
    second.reset();
    EXPECT_EQ(tcp.connectingAhead(), 0u);
    // The opening then connects as it always has (the one wait of a one-shot command).
    ASSERT_EQ(comm.OpenComm(kModbusPort, 9600), cComm::kOpened);
    EXPECT_EQ(GetHEXString(exchange(Rtu("00 03 00 28 00 08"))), GetHEXString(Rtu(kChannelsReply)));
}

TEST_F(TcpPCommAhead, ANumberThatIsNoNetworkPortHasNothingToConnectAheadAndABadAddressSaysSo)
{
    entries[1] = "/dev/ttyUSB0";
    QElapsedTimer since;
    since.start();
    AheadResult none;
    EXPECT_FALSE(connect(1, none, since).active());
    EXPECT_FALSE(connect(2, none, since).active());
    entries[kRawPort] = "tcp://127.0.0.1:99999";
    AheadResult bad;
    Subscription attempt = connect(kRawPort, bad, since);
    EXPECT_TRUE(attempt.active());
    ASSERT_TRUE(RunEventsUntil([&] { return bad.called; }, 1000));
    EXPECT_EQ(bad.outcome.libraryResult, Sio::kBadAddress);
    RunEventsFor(20);
    EXPECT_FALSE(none.called);
}

TEST_F(TcpPCommAhead, WritesOnAConnectionMadeAheadNeverWaitForThePeer)
{
    // A peer that accepts and never reads: its receive window fills, then ours.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    std::vector<std::unique_ptr<QTcpSocket>> accepted;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        accepted.emplace_back(server.nextPendingConnection());
        accepted.back()->setReadBufferSize(1);
    });
    entries[kRawPort] = "tcp://127.0.0.1:" + std::to_string(server.serverPort());
    QElapsedTimer since;
    since.start();
    AheadResult result;
    Subscription attempt = connect(kRawPort, result, since);
    ASSERT_TRUE(RunEventsUntil([&] { return result.called && !accepted.empty(); }, 3000));
    ASSERT_TRUE(result.outcome.ok());
    ASSERT_EQ(tcp.sio_open(kRawPort), Sio::kOk);
    ASSERT_EQ(tcp.sio_ioctl(kRawPort, 12, 3), Sio::kOk);
    ASSERT_EQ(tcp.sio_SetWriteTimeouts(kRawPort, 1000), Sio::kOk);
    // A raw port takes any bytes: 4 KiB a write fills the system's buffers sooner.
    const ByteFrame chunk(4096, 0x55);
    int rc = 0;
    int writes = 0;
    // The peer that takes nothing is dropped within a bounded backlog. (Each write returns at once:
    // a write that waited for the peer would hold this loop for the write time-out, 1 s, each time.
    // How long the writes take is measured by bench/bench_net_waits.)
    while (writes < 64 * 1024) {
        rc = tcp.sio_write(kRawPort, chunk.data(), static_cast<int>(chunk.size()));
        ++writes;
        if (rc < 0)
            break;
        if (writes % 64 == 0)
            QCoreApplication::processEvents();
    }
    EXPECT_EQ(rc, Sio::kIoError);
    EXPECT_TRUE(tcp.isLost(kRawPort));
    tcp.sio_close(kRawPort);
}

}  // namespace
}  // namespace vx

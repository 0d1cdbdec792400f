// The router between the serial and the network backend: each COM number goes where its entry
// says, stays there while open, and what the network backend tells is passed on.

#include <gtest/gtest.h>

#include <map>

#include "port/FailureText.h"
#include "port/cComm.h"
#include "port/net/RoutingPComm.h"
#include "support/RecordingPComm.h"
#include "support/VirtualScheduler.h"

namespace vx {
namespace {

using test::RecordingPComm;

// A network backend that also says what its ports are.
class TellingPComm : public RecordingPComm, public PortInfo {
public:
    // Fixed answers for every port let the tests tell forwarded answers ("gw-6", Refused) apart
    // from answers the router builds from an entry.
    PortKind portKind(int) const override { return PortKind::ModbusTcp; }
    std::string portAddress(int port) const override { return "modbus-tcp://gw-" + std::to_string(port); }
    PortFailure portFault(int) const override { return PortFailure::Refused; }
    std::string portFaultDetail(int) const override { return "refused"; }
};

// The fixture keeps raw pointers to both backends before their ownership moves into the router;
// they stay valid as long as `router` lives.
class RoutingPCommTest : public ::testing::Test {
protected:
    RoutingPCommTest()
    {
        auto serialBackend = std::make_unique<RecordingPComm>();
        auto networkBackend = std::make_unique<TellingPComm>();
        serial = serialBackend.get();
        network = networkBackend.get();
        // Both backends accept every number from 1 to 8, so each open succeeds and only the choice
        // of backend is under test.
        for (RecordingPComm* backend : {serial, static_cast<RecordingPComm*>(network)})
            backend->openablePorts = {1, 2, 3, 4, 5, 6, 7, 8};
        router = std::make_unique<RoutingPComm>(
            [this](int com) -> std::optional<std::string> {
                const auto it = entries.find(com);
                return it == entries.end() ? std::nullopt : std::optional<std::string>(it->second);
            },
            std::move(serialBackend), std::move(networkBackend));
    }

    // Entry 7 carries a scheme the network backend does not know; it is routed there anyway.
    std::map<int, std::string> entries{{1, "/dev/ttyUSB0"},
                                       {2, "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
                                       {5, "tcp://127.0.0.1:4001"},
                                       {6, "modbus-tcp://[::1]"},
                                       {7, "udp://10.0.0.5:4001"}};
    RecordingPComm* serial = nullptr;
    TellingPComm* network = nullptr;
    std::unique_ptr<RoutingPComm> router;
};

// Every routine but opening and closing is the backend's as it is: the router forwards it.
TEST_F(RoutingPCommTest, ReadinessGoesToTheBackendThatHoldsThePort)
{
    ASSERT_EQ(router->sio_open(1), Sio::kOk);
    ASSERT_EQ(router->sio_open(5), Sio::kOk);
    EXPECT_FALSE(router->whenReadable(1, [] {}).active());
    EXPECT_FALSE(router->whenReadable(5, [] {}).active());
    // Held by the serial backend, even once the entry names a network port.
    entries[1] = "tcp://127.0.0.1:4002";
    EXPECT_FALSE(router->whenReadable(1, [] {}).active());
    // Both readiness requests for port 1, including the one after the entry changed, reached the
    // serial backend.
    EXPECT_EQ(serial->readableAsked, (std::vector<int>{1, 1}));
    EXPECT_EQ(network->readableAsked, (std::vector<int>{5}));
}

TEST_F(RoutingPCommTest, EachNumberOpensOnTheBackendItsEntryNames)
{
    test::VirtualScheduler clock;
    cComm comm(*router, clock);
    struct Case {
        int com;
        bool network;
    };
    // A mistyped scheme is the network backend's to refuse (with its reason), never a device path.
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{5, true}, Case{6, true}, Case{7, true}, Case{8, false}}) {
        serial->calls.clear();
        network->calls.clear();
        ASSERT_EQ(comm.OpenComm(c.com, 9600), cComm::kOpened) << c.com;
        // A read request with its CRC attached, sent so the chosen backend sees a write between
        // open and close.
        ByteFrame frame = {0x00, 0x03, 0x00, 0x28, 0x00, 0x08, 0xC5, 0xD5};
        comm.SendData(frame);
        comm.CloseComm();
        const std::vector<std::string>& used = c.network ? network->calls : serial->calls;
        const std::vector<std::string>& unused = c.network ? serial->calls : network->calls;
        const std::string port = std::to_string(c.com);
        EXPECT_EQ(used.front(), "sio_open(" + port + ")") << c.com;
        // The ioctl call that OpenComm makes must reach the same backend that opened the port.
        EXPECT_NE(std::find(used.begin(), used.end(), "sio_ioctl(" + port + ", 12, 3)"), used.end()) << c.com;
        EXPECT_EQ(used.back(), "sio_close(" + port + ")") << c.com;
        // unused.front() is streamed only if the check fails, that is, only when `unused` is not
        // empty.
        EXPECT_TRUE(unused.empty()) << c.com << ": " << unused.front();
    }
}

TEST_F(RoutingPCommTest, AnOpenPortStaysWithItsBackendUntilClosed)
{
    ASSERT_EQ(router->sio_open(5), Sio::kOk);
    // With the port open, retargeting its entry to a device path must not redirect the read or the
    // close.
    entries[5] = "/dev/ttyUSB1";
    std::uint8_t buffer[16];
    router->sio_read(5, buffer, sizeof buffer);
    router->sio_close(5);
    // sio_read is not recorded in `calls`, so only the open and the close appear.
    EXPECT_EQ(network->calls, (std::vector<std::string>{"sio_open(5)", "sio_close(5)"}));
    EXPECT_TRUE(serial->calls.empty());

    // Once the port is closed, the next open follows the new entry and goes to the serial backend.
    ASSERT_EQ(router->sio_open(5), Sio::kOk);
    EXPECT_EQ(serial->calls, (std::vector<std::string>{"sio_open(5)"}));
}

TEST_F(RoutingPCommTest, SaysWhatEachPortIsAndPassesTheNetworkBackendsNotesOn)
{
    // For a serial entry the router answers itself: Serial kind, the entry text as address, no
    // fault. A number with no entry (3) is Unknown, and a network port's answers come from the
    // backend ("gw-6", not the entry "[::1]").
    EXPECT_EQ(router->portKind(1), PortKind::Serial);
    EXPECT_EQ(router->portAddress(1), "/dev/ttyUSB0");
    EXPECT_EQ(router->portFault(1), PortFailure::None);
    EXPECT_EQ(router->portKind(3), PortKind::Unknown);
    EXPECT_EQ(router->portKind(6), PortKind::ModbusTcp);
    EXPECT_EQ(router->portAddress(6), "modbus-tcp://gw-6");
    EXPECT_EQ(router->portFault(6), PortFailure::Refused);
    // PortInfoOf must find the router itself, so callers query port info through it rather than
    // through a backend.
    ASSERT_EQ(PortInfoOf(*router), router.get());

    std::vector<PortNote> heard;
    Subscription subscription = router->Noted.subscribe([&](const PortNote& note) { heard.push_back(note); });
    PortNote note;
    note.what = PortNote::What::Dropped;
    note.port = 6;
    // A note raised by the network backend reaches the router's subscribers with its port intact.
    network->Noted.raise(note);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.front().port, 6);
}

TEST(PortNote, ReadsAsPlainEnglish)
{
    // `what` is left at its default here, which reads as "connected".
    PortNote note;
    note.port = 5;
    note.address = "tcp://10.0.0.5:4001";
    note.rate = 9600;
    EXPECT_EQ(DescribePortNote(note),
              "COM5 (tcp://10.0.0.5:4001): connected; the line rate is the gateway's own setting and is not set by "
              "the console (9600 bit/s asked for)");
    // The command line names the port as its user did, and itself as what sets no rate.
    EXPECT_EQ(DescribePortNote(note, "tcp://10.0.0.5:4001", "vx36"),
              "tcp://10.0.0.5:4001: connected; the line rate is the gateway's own setting and is not set by vx36 "
              "(9600 bit/s asked for)");
    note.what = PortNote::What::OpenFailed;
    note.fault = PortFailure::TimedOut;
    note.detail = "no answer within 3000 ms";
    EXPECT_EQ(DescribePortNote(note), "COM5 (tcp://10.0.0.5:4001): connection timed out (no answer within 3000 ms)");
    // A result with a text of its own reads as that text; kIoError has none and yields an empty
    // string.
    EXPECT_EQ(DescribeSioResult(Sio::kConnectionRefused), "connection refused");
    EXPECT_EQ(DescribeSioResult(Sio::kIoError), "");
}

}  // namespace
}  // namespace vx

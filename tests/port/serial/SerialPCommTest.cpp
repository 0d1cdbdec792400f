#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "CpuUse.h"
#include "support/qt/EventLoopWait.h"
#include "MasterLineSpeed.h"
#include "OpenRecorder.h"
#include "PseudoTerminal.h"
#include "port/serial/PortMap.h"
#include "port/serial/SerialPComm.h"

namespace vx {
namespace {

using test::CpuUse;
using test::PseudoTerminal;
using test::RunEventsFor;
using test::RunEventsUntil;
using Bytes = std::vector<std::uint8_t>;

constexpr int kCom = 5;

// A pseudo-terminal mapped to COM5 and a SerialPComm over the map.
class SerialPCommTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok()) << pty.error();
        map.setDevice(kCom, pty.slavePath());
    }

    // Reads through sio_read until `count` bytes came or the deadline passed.
    Bytes readPort(std::size_t count, int timeoutMs)
    {
        Bytes got;
        RunEventsUntil(
            [&] {
                std::uint8_t chunk[64];
                const int n = serial.sio_read(kCom, chunk, sizeof chunk);
                if (n > 0)
                    got.insert(got.end(), chunk, chunk + n);
                return got.size() >= count;
            },
            timeoutMs);
        return got;
    }

    PseudoTerminal pty;
    PortMap map{std::map<int, std::string>{}};
    SerialPComm serial{map};
};

TEST(SerialPComm, RefusesWhatIsNotATerminalWithoutOpeningIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = dir.path().toStdString();
    const std::string file = base + "/COM1.txt";
    const std::string fifo = base + "/fifo";
    const std::string linkToNull = base + "/by-id-null";
    ASSERT_EQ(::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", linkToNull.c_str()), 0);
    const std::pair<std::string, int> cases[] = {
        {file, Sio::kNotATerminal},          {fifo, Sio::kNotATerminal},     {base, Sio::kNotATerminal},
        {base + "/missing", Sio::kBadPort},  {"/dev/null", Sio::kNotATerminal}, {"/dev/zero", Sio::kNotATerminal},
        {linkToNull, Sio::kNotATerminal},    {"", Sio::kBadPort},
    };
    std::map<int, std::string> entries;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        entries[static_cast<int>(i) + 1] = cases[i].first;
    PortMap map(entries);
    SerialPComm serial(map);

    // Every open this process makes shows up here: a device may act on being opened, so the
    // decision comes before any.
    const test::OpenRecorder opens;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(serial.sio_open(static_cast<int>(i) + 1), cases[i].second) << cases[i].first;
    EXPECT_EQ(serial.sio_open(static_cast<int>(std::size(cases)) + 1), Sio::kBadPort) << "a number with no entry";
    EXPECT_EQ(opens.paths(), std::vector<std::string>{}) << "something was opened";
}

TEST_F(SerialPCommTest, OpensAPseudoTerminalAndHoldsItAlone)
{
    ASSERT_EQ(serial.sio_open(kCom), Sio::kOk);
    EXPECT_EQ(serial.sio_ioctl(kCom, 12, 0x03), Sio::kOk);
    EXPECT_EQ(serial.sio_flowctrl(kCom, 0), Sio::kOk);
    // A pseudo-terminal has no modem lines; setting them is not a failure.
    EXPECT_EQ(serial.sio_DTR(kCom, 1), Sio::kOk);
    EXPECT_EQ(serial.sio_RTS(kCom, 1), Sio::kOk);
    EXPECT_EQ(serial.sio_DTR(kCom, 0), Sio::kOk);
    EXPECT_EQ(serial.sio_getbaud(kCom), 9600);

    EXPECT_EQ(serial.sio_ioctl(kCom, 20, 0x03), Sio::kBadParam);
    EXPECT_EQ(serial.sio_ioctl(kCom, 12, 0x13), Sio::kBadParam);
    EXPECT_EQ(serial.sio_flowctrl(kCom, 16), Sio::kBadParam);
    EXPECT_EQ(serial.sio_DTR(kCom, 2), Sio::kBadParam);
    EXPECT_EQ(serial.sio_flowctrl(kCom, 3), Sio::kOk);
    EXPECT_EQ(serial.sio_RTS(kCom, 1), Sio::kBadParam) << "RTS is the flow control's";

    // Held here: neither this object nor another opens it again.
    SerialPComm other(map);
    EXPECT_EQ(serial.sio_open(kCom), Sio::kBusy);
    EXPECT_EQ(other.sio_open(kCom), Sio::kBusy);
    EXPECT_EQ(serial.sio_getbaud(kCom), 9600) << "the refused open disturbed the port";

    EXPECT_EQ(serial.sio_close(kCom), Sio::kOk);
    EXPECT_EQ(serial.sio_close(kCom), Sio::kOk);
    std::uint8_t byte = 0;
    std::int32_t timeout = 0;
    EXPECT_EQ(serial.sio_getbaud(kCom), Sio::kNotOpen);
    EXPECT_EQ(serial.sio_read(kCom, &byte, 1), Sio::kNotOpen);
    EXPECT_EQ(serial.sio_write(kCom, &byte, 1), Sio::kNotOpen);
    EXPECT_EQ(serial.sio_GetWriteTimeouts(kCom, timeout), Sio::kNotOpen);
    EXPECT_EQ(other.sio_open(kCom), Sio::kOk);
}

TEST_F(SerialPCommTest, LineSettingsReachTheDevice)
{
    struct Case {
        int baudCode;
        int mode;
        int flow;
        std::uint32_t rate;
        bool twoStopBits;
        bool hardwareFlow;
        bool softwareFlow;
    };
    const Case cases[] = {
        {11, 0x03, 0, 7200, false, false, false},  // not a B-constant: set as a custom rate
        {12, 0x07, 3, 9600, true, true, false},
        {17, 0x0B, 12, 230400, false, false, true},
        {19, 0x03, 15, 921600, false, true, false},
    };
    ASSERT_EQ(serial.sio_open(kCom), Sio::kOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "baud code " << c.baudCode);
        ASSERT_EQ(serial.sio_ioctl(kCom, c.baudCode, c.mode), Sio::kOk);
        ASSERT_EQ(serial.sio_flowctrl(kCom, c.flow), Sio::kOk);
        EXPECT_EQ(serial.sio_getbaud(kCom), static_cast<std::int32_t>(c.rate));

        const auto speed = test::MasterLineSpeed(pty.master());
        ASSERT_TRUE(speed.has_value());
        EXPECT_EQ(speed->output, c.rate);
        EXPECT_EQ(speed->input, c.rate);
        // The pseudo-terminal driver forces 8 data bits and clears the parity enable (so Qt
        // reports even parity and 7 data bits as refused there): only these show.
        termios seen{};
        ASSERT_EQ(::tcgetattr(pty.master(), &seen), 0);
        EXPECT_EQ((seen.c_cflag & CSTOPB) != 0, c.twoStopBits);
        EXPECT_EQ((seen.c_cflag & CRTSCTS) != 0, c.hardwareFlow);
        EXPECT_EQ((seen.c_iflag & IXON) != 0, c.softwareFlow);
        EXPECT_EQ((seen.c_iflag & IXOFF) != 0, c.softwareFlow);
    }
}

TEST_F(SerialPCommTest, StartsWithAnEmptyLine)
{
    ASSERT_TRUE(pty.write({0x11, 0x22, 0x33, 0x44}));
    ASSERT_EQ(serial.sio_open(kCom), Sio::kOk);
    ASSERT_EQ(serial.sio_ioctl(kCom, 12, 0x03), Sio::kOk);
    ASSERT_TRUE(pty.write({0xA5}));
    // The first byte to come is the one sent after the open.
    EXPECT_EQ(readPort(1, 2000), Bytes{0xA5});
    EXPECT_EQ(readPort(1, 100), Bytes{});
}

TEST_F(SerialPCommTest, WritesAndReadsThroughTheDevice)
{
    ASSERT_EQ(serial.sio_open(kCom), Sio::kOk);
    ASSERT_EQ(serial.sio_ioctl(kCom, 12, 0x03), Sio::kOk);
    std::uint8_t none[8];
    EXPECT_EQ(serial.sio_read(kCom, none, sizeof none), 0);

    const Bytes request = {0x00, 0x03, 0x00, 0x28, 0x00, 0x08, 0xC5, 0xD5};
    EXPECT_EQ(serial.sio_write(kCom, request.data(), static_cast<int>(request.size())), 8);
    EXPECT_EQ(pty.read(request.size(), 2000), request);

    // More than one notifier read and more than one sio_read: every byte, in order.
    Bytes reply(3000);
    for (std::size_t i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(pty.write(reply));
    EXPECT_EQ(readPort(reply.size(), 3000), reply);
}

TEST_F(SerialPCommTest, WriteGivesUpAtTheWriteTimeout)
{
    ASSERT_EQ(serial.sio_open(kCom), Sio::kOk);
    ASSERT_EQ(serial.sio_SetWriteTimeouts(kCom, 200), Sio::kOk);
    std::int32_t held = 0;
    EXPECT_EQ(serial.sio_GetWriteTimeouts(kCom, held), Sio::kOk);
    EXPECT_EQ(held, 200);

    // Nobody reads the master side: the terminal's buffers fill and the write must stop waiting.
    const Bytes flood(1 << 20, 0x55);
    QElapsedTimer elapsed;
    elapsed.start();
    const int written = serial.sio_write(kCom, flood.data(), static_cast<int>(flood.size()));
    const qint64 tookMs = elapsed.elapsed();
    EXPECT_GT(written, 0);
    EXPECT_LT(written, static_cast<int>(flood.size()));
    EXPECT_GE(tookMs, 190);
    EXPECT_LT(tookMs, 1000);
}

TEST_F(SerialPCommTest, LosingTheDeviceStopsThePortWithoutSpinning)
{
    // The loss is noticed by the event loop's read notifier, or first by a write. Each case
    // opens the number again on a new terminal, as when an adapter is plugged back in.
    for (const bool writeFirst : {false, true}) {
        SCOPED_TRACE(writeFirst ? "noticed by a write" : "noticed by the event loop");
        PseudoTerminal device;
        ASSERT_TRUE(device.ok()) << device.error();
        map.setDevice(kCom, device.slavePath());
        ASSERT_EQ(serial.sio_open(kCom), Sio::kOk);
        ASSERT_EQ(serial.sio_ioctl(kCom, 12, 0x03), Sio::kOk);
        // Once "A" is read, "B" (sent with it) sits in the port's buffer.
        ASSERT_TRUE(device.write({'A', 'B'}));
        std::uint8_t got[4] = {};
        ASSERT_TRUE(RunEventsUntil([&] { return serial.sio_read(kCom, got, 1) == 1; }, 2000));
        EXPECT_EQ(got[0], 'A');

        const std::uint64_t errorsBefore = serial.errorsReported();
        const CpuUse cpu;
        device.closeMaster();
        if (writeFirst) {
            EXPECT_EQ(serial.sio_write(kCom, got, 1), Sio::kIoError);
            EXPECT_TRUE(serial.isLost(kCom));
        }
        RunEventsFor(300);
        const double cpuShare = cpu.fraction();
        const std::uint64_t errors = serial.errorsReported() - errorsBefore;
        std::printf("device loss: %llu errors raised, CPU %.1f%% of wall time over 300 ms\n",
                    static_cast<unsigned long long>(errors), cpuShare * 100);
        EXPECT_TRUE(serial.isLost(kCom));
        EXPECT_GE(errors, 1u);
        EXPECT_LE(errors, 5u);
        EXPECT_LT(cpuShare, 0.25);

        EXPECT_EQ(serial.sio_read(kCom, got, sizeof got), 1);
        EXPECT_EQ(got[0], 'B');
        EXPECT_EQ(serial.sio_read(kCom, got, sizeof got), Sio::kIoError);
        EXPECT_EQ(serial.sio_write(kCom, got, 1), Sio::kIoError);
        EXPECT_EQ(serial.sio_getbaud(kCom), Sio::kIoError);
        EXPECT_EQ(serial.sio_DTR(kCom, 1), Sio::kIoError);

        EXPECT_EQ(serial.sio_close(kCom), Sio::kOk);
        EXPECT_FALSE(serial.isLost(kCom));
        EXPECT_EQ(serial.sio_read(kCom, got, sizeof got), Sio::kNotOpen);
    }
}

// One device, one user: a second name for the device (a symbolic link, as /dev/serial/by-id/...
// are) finds it busy, in this object and in another, whoever runs the test (root included).
TEST_F(SerialPCommTest, ASecondNameForTheSameDeviceIsBusy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string link = dir.path().toStdString() + "/usb-FTDI_FT232R-if00-port0";
    ASSERT_EQ(::symlink(pty.slavePath().c_str(), link.c_str()), 0);
    constexpr int kLinkCom = kCom + 1;
    map.setDevice(kLinkCom, link);
    SerialPComm other(map);
    std::printf("running as uid %d\n", static_cast<int>(::geteuid()));

    ASSERT_EQ(serial.sio_open(kCom), Sio::kOk);
    EXPECT_EQ(serial.sio_open(kLinkCom), Sio::kBusy);
    EXPECT_EQ(other.sio_open(kLinkCom), Sio::kBusy);
    EXPECT_EQ(other.sio_open(kCom), Sio::kBusy);
    ASSERT_EQ(serial.sio_close(kCom), Sio::kOk);

    // Held by the link's name, the device is busy by its own name.
    ASSERT_EQ(other.sio_open(kLinkCom), Sio::kOk);
    EXPECT_EQ(serial.sio_open(kCom), Sio::kBusy);
    ASSERT_EQ(other.sio_close(kLinkCom), Sio::kOk);
    EXPECT_EQ(serial.sio_open(kCom), Sio::kOk);
}

// A reader sleeps until bytes come: whenReadable calls from the event loop, for bytes that came
// before anyone subscribed as well, never inside a routine, and for the device's loss.
TEST_F(SerialPCommTest, WhenReadableWakesTheReaderForBytesAndForTheLoss)
{
    ASSERT_EQ(serial.sio_open(kCom), Sio::kOk);
    ASSERT_EQ(serial.sio_ioctl(kCom, 12, 0x03), Sio::kOk);

    // Bytes come while nobody listens; the subscriber hears of them all the same.
    ASSERT_TRUE(pty.write({'a', 'b'}));
    RunEventsFor(50);
    bool insideRoutine = false;
    int calls = 0;
    int callsInsideRoutines = 0;
    Bytes got;
    int lastResult = 0;
    Subscription readable = serial.whenReadable(kCom, [&] {
        ++calls;
        callsInsideRoutines += insideRoutine ? 1 : 0;
        std::uint8_t chunk[64];
        while ((lastResult = serial.sio_read(kCom, chunk, sizeof chunk)) > 0)
            got.insert(got.end(), chunk, chunk + lastResult);
    });
    ASSERT_TRUE(readable.active());
    EXPECT_EQ(calls, 0) << "called inside whenReadable";
    ASSERT_TRUE(RunEventsUntil([&] { return got.size() >= 2; }, 2000));
    EXPECT_EQ(got, (Bytes{'a', 'b'}));

    // Bytes that come during a write are told after it, from the loop.
    ASSERT_TRUE(pty.write({'c'}));
    const std::uint8_t request[] = {1, 2, 3, 4, 5, 6, 7, 8};
    insideRoutine = true;
    EXPECT_EQ(serial.sio_write(kCom, request, sizeof request), 8);
    insideRoutine = false;
    ASSERT_TRUE(RunEventsUntil([&] { return got.size() >= 3; }, 2000));
    EXPECT_EQ(got.back(), 'c');
    EXPECT_EQ(callsInsideRoutines, 0);

    // A reader sleeps: with nothing coming, it is not called.
    const int callsBefore = calls;
    RunEventsFor(100);
    EXPECT_EQ(calls, callsBefore);

    pty.closeMaster();
    ASSERT_TRUE(RunEventsUntil([&] { return lastResult == Sio::kIoError; }, 2000));
    EXPECT_TRUE(serial.isLost(kCom));
    readable.reset();
}

// Called from the port's own readyRead (a program without a window), a reader may close the port,
// or destroy the whole object, in its call: the port's Qt object outlives that call.
TEST_F(SerialPCommTest, AReaderMayCloseThePortOrDestroyTheLibraryInItsCall)
{
    for (const bool destroy : {false, true}) {
        auto library = std::make_unique<SerialPComm>(map);
        ASSERT_EQ(library->sio_open(kCom), Sio::kOk);
        ASSERT_EQ(library->sio_ioctl(kCom, 12, 0x03), Sio::kOk);
        Bytes got;
        bool done = false;
        Subscription readable = library->whenReadable(kCom, [&] {
            std::uint8_t chunk[64];
            for (int n = 0; (n = library->sio_read(kCom, chunk, sizeof chunk)) > 0;)
                got.insert(got.end(), chunk, chunk + n);
            if (destroy)
                library.reset();
            else
                library->sio_close(kCom);
            done = true;
        });
        ASSERT_TRUE(pty.write({'x', 'y'}));
        ASSERT_TRUE(RunEventsUntil([&] { return done; }, 2000)) << "destroy " << destroy;
        RunEventsFor(50);
        EXPECT_EQ(got, (Bytes{'x', 'y'})) << "destroy " << destroy;
        readable.reset();
        library.reset();
        // The device is free again.
        SerialPComm again(map);
        EXPECT_EQ(again.sio_open(kCom), Sio::kOk) << "destroy " << destroy;
    }
}

}  // namespace
}  // namespace vx

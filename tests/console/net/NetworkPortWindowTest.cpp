// The window on network ports, in real time: [Ports] entries tcp:// and modbus-tcp:// naming
// vx36-sim behind its simulated gateways, reached through the same router, Qt timers and event
// loop as the desktop console's.

#include <gtest/gtest.h>

#include <signal.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "console/window/PortNoteLog.h"
#include "console/Texts.h"
#include "console/window/frmMain.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qtcore/QtTimer.h"
#include "port/PortInfo.h"
#include "port/net/RoutingPComm.h"
#include "port/net/qt/RoutedPorts.h"
#include "port/net/qt/LoopbackPorts.h"
#include "support/qt/EventLoopWait.h"
#include "port/serial/PortMap.h"
#include "sim/pty/SimProcess.h"
#include "support/MemorySettingsStore.h"
#include "support/RecordingMessageBox.h"
#include "support/qt/Pictures.h"

namespace vx {
namespace {

constexpr const char* kApp = "vx36-console-net-test";

// The console's serial side as the desktop build makes it (ConsoleApp), on the [Ports] section of
// `settings`.
class ConsoleOnPorts {
public:
    explicit ConsoleOnPorts(test::MemorySettingsStore& settings)
        : map(settings, kApp),
          ports(MakeRoutedPorts(map)),
          router(*ports),
          notes(router),
          window(ConsoleEnvironment{timers, clock, pump, messages, settings, router, kApp})
    {
        notes.attach(window);
        window.show();
    }
    ~ConsoleOnPorts() { notes.detach(); }

    QComboBox* combo(const char* name) { return window.controlAs<QComboBox>(name); }
    QPushButton* button(const char* name) { return window.controlAs<QPushButton>(name); }
    QString text(const char* name) { return window.controlAs<QLineEdit>(name)->text(); }
    bool open(const QString& port, const QString& rate)
    {
        combo("ComboPort")->setCurrentText(port);
        combo("Combt")->setCurrentText(rate);
        button("cmdOpenPort")->click();
        return window.engine().oComm().PortOpen();
    }

    QtTimerFactory timers;
    QtTickClock clock;
    QtEventPump pump;
    test::RecordingMessageBox messages;
    PortMap map;
    std::unique_ptr<RoutingPComm> ports;
    RoutingPComm& router;
    PortNoteLog notes;
    frmMain window;
};

std::string Entry(const char* pattern, int com, const std::string& address, const QString& third = {})
{
    QString text = QString::fromUtf8(pattern).arg(QString::number(com), QString::fromStdString(address));
    if (!third.isEmpty())
        text = text.arg(third);
    return text.toStdString();
}

class NetworkPortWindow : public ::testing::TestWithParam<const char*> {};

TEST_P(NetworkPortWindow, ReadsAllChannelsThroughAPortsEntryAndStaysCalmWhenTheGatewayGoes)
{
    sim::test::SimProcess sim({GetParam(), "0", "--steady", "--temps", "25.3,25,-0.5,0.1,0,99.9,-30,21.5"});
    ASSERT_TRUE(sim.started()) << sim.error();
    const std::string address = sim.firstLine();
    ASSERT_NE(address.find("://127.0.0.1:"), std::string::npos) << "first line: \"" << address << "\"";

    test::MemorySettingsStore settings;
    settings.write(kApp, "Ports", "COM5", address);
    settings.write(kApp, "Log", "Timestamps", "0");  // the log's own text, without times of day
    ConsoleOnPorts console(settings);
    ASSERT_EQ(console.combo("ComboPort")->count(), 1);
    EXPECT_EQ(console.combo("ComboPort")->itemText(0), QStringLiteral("COM5"));
    EXPECT_TRUE(IsNetworkKind(console.router.portKind(5)));

    // The gateway's line runs at 9600; the rate chosen here is not set and changes nothing.
    ASSERT_TRUE(console.open(QStringLiteral("COM5"), QStringLiteral("38400"))) << console.messages.lastText();
    EXPECT_NE(console.window.monitorText().find(Entry(text::kNetConnected, 5, address, QStringLiteral("38400"))),
              std::string::npos)
        << console.window.monitorText();
    console.button("Command12")->click();
    ASSERT_TRUE(test::RunEventsUntil([&] { return console.text("CH8") == QStringLiteral("21.5"); }, 5000))
        << console.window.monitorText();
    EXPECT_EQ(console.text("CH1"), QStringLiteral("25.3"));
    EXPECT_EQ(console.text("CH7"), QStringLiteral("-30"));
    EXPECT_NE(console.window.monitorText().find("发送: \r\n00 03 00 28 00 08 C5 D5\r\n接收: \r\n00 03 10 00 FD"),
              std::string::npos)
        << console.window.monitorText();
    if (std::string(GetParam()) == "--tcp") {
        EXPECT_FALSE(test::SavePicture(console.window, "frmMain-tcp").isNull());
    }

    // The gateway goes away mid-session: the window hears of it, and waits calmly.
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.exitCode(), 0);
    ASSERT_TRUE(test::RunEventsUntil([&] { return console.router.portFault(5) == PortFailure::Lost; }, 3000));
    // (Its CPU while it waits is measured by bench/bench_net_waits.)
    EXPECT_NE(console.window.monitorText().find(Entry(text::kNetDropped, 5, address)), std::string::npos)
        << console.window.monitorText();
    // A read into the lost connection blanks the boxes, and nothing comes.
    console.button("Command12")->click();
    test::RunEventsFor(500);
    EXPECT_EQ(console.text("CH1"), QStringLiteral(" "));
}

INSTANTIATE_TEST_SUITE_P(Gateways, NetworkPortWindow, ::testing::Values("--tcp", "--modbus-tcp"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[2] == 't' ? "RawTcp" : "ModbusTcp");
                         });

TEST(NetworkPortWindowOpen, WhyAPortCannotBeOpenedIsToldInTheLog)
{
    const test::RefusingPort refusing;
    ASSERT_EQ(refusing.error(), "");
    const std::string address = "tcp://127.0.0.1:" + std::to_string(refusing.port());
    test::MemorySettingsStore settings;
    settings.write(kApp, "Ports", "COM5", address);
    settings.write(kApp, "Ports", "COM6", "tcp://127.0.0.1");
    ConsoleOnPorts console(settings);

    // The entry without a port is not listed, and the log says why from the start.
    ASSERT_EQ(console.combo("ComboPort")->count(), 1);
    EXPECT_NE(console.window.monitorText().find(Entry(text::kNetBadAddress, 6, "tcp://127.0.0.1")), std::string::npos)
        << console.window.monitorText();

    // The window's own message, and the reason beside it in the log.
    EXPECT_FALSE(console.open(QStringLiteral("COM5"), QStringLiteral("9600")));
    ASSERT_EQ(console.messages.shown.size(), 1u);
    EXPECT_EQ(console.messages.lastText().rfind(text::kOpenFailed.c_str(), 0), 0u) << console.messages.lastText();
    EXPECT_NE(console.window.monitorText().find(QString::fromUtf8(text::kOpenConnectionRefusedReason).arg(QString::fromStdString(Entry(text::kNetPortName, 5, address))).toStdString()), std::string::npos)
        << console.window.monitorText();
}

}  // namespace
}  // namespace vx

// The window on the real serial path, in real time: the simulated module on a pseudo-terminal,
// reached through the serial backend, Qt's timers and event loop. The search is tested in virtual
// time (tests/console/DetectWindowTest.cpp: every port and rate, the log's lines, the port closed
// after it) and timed over pseudo-terminals by bench/bench_search_live.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <regex>

#include "console/window/frmMain.h"
#include "monitor/window/frmMonitor.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qtcore/QtTimer.h"
#include "port/serial/PortMap.h"
#include "port/serial/SerialPComm.h"
#include "sim/pty/PtyHost.h"
#include "support/MemorySettingsStore.h"
#include "support/RecordingMessageBox.h"
#include "support/qt/ConsoleHarness.h"
#include "support/qt/EventLoopWait.h"

namespace vx {
namespace {

// The one port number in the map; the serial backend opens the pseudo-terminal under this number,
// which the window shows as COM3.
constexpr int kRealModulePort = 3;
// Matches the hh:mm:ss.mmm stamp on monitor lines, so the log checks ignore the actual clock time.
const std::string kTime = R"(\d\d:\d\d:\d\d\.\d\d\d)";

// Each test gets a fresh pseudo-terminal module, port map, serial backend and window, all driven
// by Qt's real timers, clock and event pump.
class RealSerialPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::ModuleConfig config;
        // Code 6 is the module's 19200, which matches the rate each test picks in the Combt combo.
        config.moduleBaudCode = 6;  // 19200
        config.realistic = false;
        // Base readings in tenths of a degree: the tests expect CH1 to show 25.3, CH7 -30 and CH8
        // 21.5.
        config.baseTenths = {253, 250, -5, 1, 0, 999, -300, 215};
        std::string error;
        host = sim::PtyHost::start(config, &error);
        // If no pseudo-terminal can be made, the fatal failure in SetUp skips the test body and
        // reports why.
        ASSERT_TRUE(host) << "no pseudo-terminal for the real-time tests: " << error;
        // Maps port 3 to the slave side of the pseudo-terminal, so opening COM3 opens the
        // simulated module.
        map = std::make_unique<PortMap>(std::map<int, std::string>{{kRealModulePort, host->slavePath()}});
        comm = std::make_unique<SerialPComm>(*map);
        window = std::make_unique<frmMain>(
            ConsoleEnvironment{timers, clock, pump, messages, settings, *comm, "vx36-console-test", map.get()});
        window->show();
    }
    // The window is destroyed first, while the backend, map and host it uses still exist.
    void TearDown() override { window.reset(); }

    QComboBox* combo(const char* name) { return window->controlAs<QComboBox>(name); }
    QPushButton* button(const char* name) { return window->controlAs<QPushButton>(name); }

    QtTimerFactory timers;
    QtTickClock clock;
    QtEventPump pump;
    test::RecordingMessageBox messages;
    test::MemorySettingsStore settings;
    std::unique_ptr<sim::PtyHost> host;
    std::unique_ptr<PortMap> map;
    std::unique_ptr<SerialPComm> comm;
    std::unique_ptr<frmMain> window;
};

TEST_F(RealSerialPath, ReadAllTemperaturesOverTheTerminal)
{
    // Index 0 is the map's only port.
    combo("ComboPort")->setCurrentIndex(0);
    combo("Combt")->setCurrentText(QStringLiteral("19200"));
    button("cmdOpenPort")->click();
    // If the open failed, the message box's last text explains why.
    ASSERT_TRUE(window->engine().oComm().PortOpen()) << messages.lastText();
    button("Command12")->click();
    auto* ch8 = window->controlAs<QLineEdit>("CH8");
    // Pumps real Qt events for up to 5000 ms until CH8 shows 21.5; the log is printed if it never
    // does.
    ASSERT_TRUE(test::RunEventsUntil([&] { return ch8->text() == QStringLiteral("21.5"); }, 5000)) << window->monitorText();
    EXPECT_EQ(window->controlAs<QLineEdit>("CH1")->text(), QStringLiteral("25.3"));
    EXPECT_EQ(window->controlAs<QLineEdit>("CH7")->text(), QStringLiteral("-30"));
    // The sent frame reads station 0, function 03, 8 registers from 0x0028, then the CRC. The
    // reply carries 0x10 = 16 bytes, and its first register 0x00FD = 253 is CH1's 25.3.
    EXPECT_TRUE(std::regex_search(window->monitorText(),
                                  std::regex("发送: " + kTime + "\r\n00 03 00 28 00 08 C5 D5\r\n接收: " + kTime +
                                             "\r\n00 03 10 00 FD[0-9A-F ]+\r\n" + kTime + " 读取成功: CH1=25.3℃ ")))
        << window->monitorText();
}

// The far side of the terminal goes away while the port is open, as a pulled USB adapter does.
TEST_F(RealSerialPath, APulledDeviceClosesThePortAndSaysSo)
{
    combo("ComboPort")->setCurrentIndex(0);
    combo("Combt")->setCurrentText(QStringLiteral("19200"));
    button("cmdOpenPort")->click();
    ASSERT_TRUE(window->engine().oComm().PortOpen()) << messages.lastText();
    // The open line names the port, the pseudo-terminal path behind it and the rate.
    EXPECT_NE(window->monitorText().find("已打开 COM3 (" + host->slavePath() + "), 19200 bit/s\r\n"),
              std::string::npos)
        << window->monitorText();
    // Closes the host's side while the port is still open.
    host->hangUp();
    ASSERT_TRUE(test::RunEventsUntil([&] { return !window->engine().oComm().PortOpen(); }, 5000)) << window->monitorText();
    EXPECT_NE(window->monitorText().find("串口已断开\r\n"), std::string::npos) << window->monitorText();
    // The buttons return to their closed-port state: open and Command1 enabled, close disabled.
    EXPECT_TRUE(button("cmdOpenPort")->isEnabled());
    EXPECT_TRUE(button("Command1")->isEnabled());
    EXPECT_FALSE(button("cmdClosePort")->isEnabled());
}

TEST_F(RealSerialPath, TheWindowsReadAllWhileTheMonitorPollsAsFastAsTheLineAllows)
{
    combo("ComboPort")->setCurrentIndex(0);
    combo("Combt")->setCurrentText(QStringLiteral("19200"));
    button("cmdOpenPort")->click();
    ASSERT_TRUE(window->engine().oComm().PortOpen()) << messages.lastText();
    button("cmdMonitor")->click();
    frmMonitor* monitor = test::MonitorWindowOf();
    ASSERT_NE(monitor, nullptr);
    // An interval of 0 sends the monitor's polls back to back, keeping the line as busy as it can
    // be.
    monitor->setIntervalMs(0);
    // Twenty answered polls show the monitor is really running before the window's read starts.
    ASSERT_TRUE(test::RunEventsUntil([&] { return monitor->session().answered() >= 20; }, 5000));

    button("Command12")->click();
    auto* ch8 = window->controlAs<QLineEdit>("CH8");
    ASSERT_TRUE(test::RunEventsUntil([&] { return ch8->text() == QStringLiteral("21.5"); }, 5000)) << window->monitorText();
    EXPECT_EQ(window->controlAs<QLineEdit>("CH1")->text(), QStringLiteral("25.3"));
    const std::uint64_t answered = monitor->session().answered();
    // Twenty more answered polls after the read show polling went on once the window's request was
    // done.
    ASSERT_TRUE(test::RunEventsUntil([&] { return monitor->session().answered() >= answered + 20; }, 5000));
    EXPECT_EQ(monitor->session().trouble(), Trouble::None);
    // Channel 7's current value is the module's -300, the same reading the window gets for CH7.
    EXPECT_EQ(monitor->store().summary(7, 0).current, -300);
}

}  // namespace
}  // namespace vx

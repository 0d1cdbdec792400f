// The monitor and the main window against a Modbus slave nobody here wrote, in real time:
// pymodbus's RTU server (Debian's python3-pymodbus, tests/support/pymodbus_slave.py) on one end of
// a socat pseudo-terminal pair, answering at once as software slaves on a virtual pair do; the
// window opens the other end through the serial backend, Qt's timers and event loop. The slave's
// own registers are the truth. Each test starts its own socat and pymodbus and stops them; a
// missing tool fails the test and says so.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/window/frmMain.h"
#include "module/RegisterMap.h"
#include "monitor/window/frmMonitor.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qtcore/QtTimer.h"
#include "port/serial/PortMap.h"
#include "port/serial/SerialPComm.h"
#include "support/ChildProcess.h"
#include "support/MemorySettingsStore.h"
#include "support/RecordingMessageBox.h"
#include "support/qt/ConsoleHarness.h"
#include "support/qt/EventLoopWait.h"

namespace vx {
namespace {

using test::ChildProcess;
namespace fs = std::filesystem;

constexpr int kModulePort = 4;
constexpr int kDeadlineMs = 10000;
constexpr const char* kSocat = "/usr/bin/socat";
constexpr const char* kPython = "/usr/bin/python3";
#ifdef VX36_PYMODBUS_SLAVE
constexpr const char* kSlaveScript = VX36_PYMODBUS_SLAVE;
#else
constexpr const char* kSlaveScript = "";
#endif

// The slave's eight temperatures (an open sensor on channel 5), and its settings: station 17,
// baud code 5 (9600), module temperature 31.2.
constexpr ChannelValues kTemps = {231, -52, 1000, 0, kTemperatureFaultMarker, 8499, 240, -300};

std::string Registers()
{
    std::string text = "0=36,1=17,2=256,3=5,4=8,5=312";
    for (int i = 0; i < kChannels; ++i)
        text += "," + std::to_string(Reg::kTemperature1 + i) + "=" + std::to_string(kTemps[i]);
    return text;
}

class GenericSlaveWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::access(kSocat, X_OK), 0) << kSocat << " is missing: install Debian's socat (scripts/install-deps)";
        ASSERT_EQ(::access(kSlaveScript, R_OK), 0) << "the pymodbus slave script is not known (VX36_PYMODBUS_SLAVE)";
        ChildProcess probe(kPython, {"-c", "import pymodbus"});
        ASSERT_TRUE(probe.started()) << kPython << " is missing: " << probe.error();
        ASSERT_EQ(probe.finish(kDeadlineMs), 0)
            << "pymodbus is missing: install Debian's python3-pymodbus (scripts/install-deps)\n" << probe.err();
        directory = fs::temp_directory_path() /
                    ("vx36-window-peer-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory);
        fs::create_directories(directory);
        const std::string slaveEnd = (directory / "A").string();
        const std::string windowEnd = (directory / "B").string();

        pair = std::make_unique<ChildProcess>(
            kSocat, std::vector<std::string>{"pty,raw,echo=0,link=" + slaveEnd, "pty,raw,echo=0,link=" + windowEnd});
        ASSERT_TRUE(pair->started()) << pair->error();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
        while (!(fs::exists(slaveEnd) && fs::exists(windowEnd)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(slaveEnd) && fs::exists(windowEnd)) << "socat made no pair\n" << pair->err();

        slave = std::make_unique<ChildProcess>(
            kPython, std::vector<std::string>{kSlaveScript, "--rtu", slaveEnd, "--registers", Registers()});
        ASSERT_TRUE(slave->started()) << slave->error();
        ASSERT_TRUE(slave->waitForLines(1, kDeadlineMs)) << "pymodbus did not start\n" << slave->out() << slave->err();
        ASSERT_EQ(slave->out(), "ready\n") << slave->err();

        // The window knows the pair's end B as COM4.
        map = std::make_unique<PortMap>(std::map<int, std::string>{{kModulePort, windowEnd}});
        comm = std::make_unique<SerialPComm>(*map);
        window = std::make_unique<frmMain>(
            ConsoleEnvironment{timers, clock, pump, messages, settings, *comm, "vx36-console-test", map.get()});
        window->show();
        combo("ComboPort")->setCurrentIndex(0);
        combo("Combt")->setCurrentText(QStringLiteral("9600"));
        button("cmdOpenPort")->click();
        ASSERT_TRUE(window->engine().oComm().PortOpen()) << messages.lastText();
    }

    void TearDown() override
    {
        window.reset();
        for (auto* process : {&slave, &pair}) {
            if (*process && (*process)->started()) {
                (*process)->signal(SIGTERM);
                (*process)->finish(kDeadlineMs);
            }
            process->reset();
        }
        if (!directory.empty())
            fs::remove_all(directory);
    }

    QComboBox* combo(const char* name) { return window->controlAs<QComboBox>(name); }
    QPushButton* button(const char* name) { return window->controlAs<QPushButton>(name); }

    fs::path directory;
    std::unique_ptr<ChildProcess> pair;
    std::unique_ptr<ChildProcess> slave;
    QtTimerFactory timers;
    QtTickClock clock;
    QtEventPump pump;
    test::RecordingMessageBox messages;
    test::MemorySettingsStore settings;
    std::unique_ptr<PortMap> map;
    std::unique_ptr<SerialPComm> comm;
    std::unique_ptr<frmMain> window;
};

TEST_F(GenericSlaveWindow, TheMonitorPollsAsFastAsTheLineAllowsAndDrawsTheSlavesOwnValues)
{
    button("cmdMonitor")->click();
    frmMonitor* monitor = test::MonitorWindowOf();
    ASSERT_NE(monitor, nullptr);
    std::vector<Reading> readings;
    std::vector<std::string> missed;
    const Subscription onReading = monitor->session().OnReading.subscribe([&](const Reading& r) { readings.push_back(r); });
    const Subscription onMissed =
        monitor->session().OnMissed.subscribe([&](const MissedPoll& m) { missed.push_back(m.why); });
    const Subscription onLate = monitor->session().OnLate.subscribe([&](const MissedPoll& m) { missed.push_back(m.why); });
    monitor->setIntervalMs(0);
    // The slave answers within milliseconds; the wide allowance only keeps a stall of this shared
    // machine (a second and more seen while others build) from making a prompt answer late. An
    // answer dropped for coming too soon would still leave the monitor without readings.
    monitor->setAnswerAllowanceMs(3000);

    constexpr int kPollingMs = 2000;
    test::RunEventsFor(kPollingMs);
    MonitorSession& session = monitor->session();
    std::cout << "[ measured ] against pymodbus at 9600 bit/s: " << session.polls() << " polls, " << session.answered()
              << " answered in " << kPollingMs << " ms\n";

    ASSERT_GT(session.answered(), 0u) << "the monitor drew no reading from the slave; "
                                      << (missed.empty() ? std::string("nothing missed") : missed.front());
    EXPECT_EQ(session.polls(), session.answered()) << (missed.empty() ? std::string() : missed.front());
    EXPECT_EQ(session.lateAnswers(), 0u);
    EXPECT_TRUE(missed.empty()) << missed.size() << " polls missed or late, the first: " << missed.front();
    EXPECT_EQ(session.trouble(), Trouble::None) << session.troubleDetail();
    // Every poll answered drew one reading, each the slave's eight registers exactly.
    ASSERT_EQ(readings.size(), session.answered());
    for (std::size_t i = 0; i < readings.size(); ++i)
        ASSERT_EQ(readings[i].tenths, kTemps) << "reading " << i << " of " << readings.size();
    // The trend drew them: the open sensor as open, every other channel at its register's value.
    for (int ch = 1; ch <= kChannels; ++ch) {
        const ChannelSummary summary = monitor->store().summary(ch, 0);
        EXPECT_EQ(summary.current, kTemps[ch - 1]) << "channel " << ch;
        EXPECT_EQ(summary.currentFault, kTemps[ch - 1] == kTemperatureFaultMarker) << "channel " << ch;
    }
    // The settings it read when it took up the port are the slave's too.
    ModuleSettings held;
    held.address = 17;
    held.moduleBaudCode = 5;
    ASSERT_TRUE(session.firstSettings().has_value());
    EXPECT_TRUE(*session.firstSettings() == held) << "station " << session.firstSettings()->address << ", baud code "
                                                  << session.firstSettings()->moduleBaudCode;
}

TEST_F(GenericSlaveWindow, ReadAllFillsEveryChannelWithTheSlavesOwnValues)
{
    button("Command12")->click();
    ASSERT_TRUE(test::RunEventsUntil([&] { return window->monitorText().find("读取成功") != std::string::npos; }, 5000))
        << window->monitorText();
    const char* expected[kChannels] = {"23.1", "-5.2", "100", "0", "错误", "849.9", "24", "-30"};
    for (int ch = 0; ch < kChannels; ++ch) {
        const std::string box = "CH" + std::to_string(ch + 1);
        EXPECT_EQ(window->controlAs<QLineEdit>(box.c_str())->text().toStdString(), expected[ch])
            << box << "\n" << window->monitorText();
    }
    EXPECT_NE(window->monitorText().find("00 03 00 28 00 08 C5 D5\r\n"), std::string::npos) << window->monitorText();
    EXPECT_NE(window->monitorText().find(
                  " 读取成功: CH1=23.1℃ CH2=-5.2℃ CH3=100℃ CH4=0℃ CH5=错误 CH6=849.9℃ CH7=24℃ CH8=-30℃\r\n"),
              std::string::npos)
        << window->monitorText();
}

}  // namespace
}  // namespace vx

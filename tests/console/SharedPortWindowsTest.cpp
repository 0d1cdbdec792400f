// The main window and the monitor on one port, in virtual time against the simulated module: one
// picture of the module (what the monitor writes or reads shows in the main window's boxes), one
// loss (whoever notices it, the main window closes the port, and 打开 brings both back), and the
// main window's reads served whole while the monitor polls a slow module as fast as it can.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "console/Texts.h"
#include "module/Modbus.h"
#include "module/RegisterMap.h"
#include "monitor/window/MonitorTexts.h"
#include "monitor/window/frmMonitor.h"
#include "sim/SimLine.h"
#include "support/qt/ConsoleHarness.h"
#include "support/qt/Pictures.h"

namespace vx {
namespace {

using test::ConsoleHarness;

class SharedPortWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        config.realistic = false;
        module = &line.attachModule(1, config);
        h.ports.devices = {{1, "/dev/ttyUSB0"}};
    }
    void TearDown() override { h.unload(); }  // the windows go before the line they hold open

    // Opens COM1 at 9600 and the monitor on it, polling every `intervalMs` (0: as fast as it can).
    frmMonitor* openWithMonitor(int intervalMs)
    {
        h.load(line);
        EXPECT_TRUE(h.openPort("COM1", "9600"));
        h.click("cmdMonitor");
        frmMonitor* monitor = h.monitorWindow();
        if (monitor)
            monitor->setIntervalMs(intervalMs);
        return monitor;
    }
    // Calibrates channel `channel` in the monitor against 25.0 °C, to its end.
    void calibrate(frmMonitor& monitor, int channel)
    {
        monitor.control<QComboBox>("calChannel")->setCurrentIndex(channel - 1);
        monitor.control<QLineEdit>("reference")->setText(QStringLiteral("25.0"));
        monitor.proposeCalibration();
        ASSERT_TRUE(h.clock.advanceUntil([&] { return monitor.control<QPushButton>("confirm")->isEnabled(); }, 3000));
        monitor.confirmCalibration();
        ASSERT_TRUE(h.clock.advanceUntil(
            [&] { return monitor.assistant().phase() == CalibrationAssistant::Phase::Finished; }, 20000));
    }
    std::string log() const { return h.window().monitorText(); }
    std::string logSince(std::size_t mark) const { return log().substr(mark); }
    // Frames written to COM1 since `mark` that are writes of all eight offsets.
    std::vector<ByteFrame> offsetWrites(std::size_t mark) const
    {
        std::vector<ByteFrame> frames;
        const std::vector<ByteFrame>& written = line.written(1);
        for (std::size_t i = mark; i < written.size(); ++i) {
            if (written[i].size() > 3 && written[i][1] == 0x10 && written[i][2] == 0x01 && written[i][3] == 0xF4)
                frames.push_back(written[i]);
        }
        return frames;
    }

    ConsoleHarness h;
    sim::SimLine line{h.clock};
    sim::ModuleConfig config;
    sim::SimModule* module = nullptr;
};

// ---- one picture of the module ---------------------------------------------------------------

TEST_F(SharedPortWindows, ACalibrationInTheMonitorShowsInTheMainWindowAndSetAllSendsIt)
{
    module->pinTemperature(1, 234);
    frmMonitor* monitor = openWithMonitor(500);
    ASSERT_NE(monitor, nullptr);
    h.clock.advance(6000);
    calibrate(*monitor, 1);
    ASSERT_EQ(module->offsetTenths(1), 16);
    EXPECT_EQ(h.text("just1"), "1.6");
    // The picture came from the monitor: nothing was sent for it by the main window.
    EXPECT_EQ(log().find("发送: \r\n00 06 01 F4"), std::string::npos) << log();
    EXPECT_EQ(log().find(text::kPictureKept.c_str()), std::string::npos);

    monitor->hide();
    EXPECT_FALSE(test::SavePicture(h.window(), "frmMain-after-calibration").isNull());

    // 设置所有 now writes the calibrated offset, not the 0 the box held before.
    const std::size_t mark = line.written(1).size();
    h.click("Command19");
    h.clock.advance(2000);
    const std::vector<ByteFrame> writes = offsetWrites(mark);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0][7], 0x00);
    EXPECT_EQ(writes[0][8], 0x10);
    EXPECT_EQ(module->offsetTenths(1), 16);
    EXPECT_NE(log().find("\r\n设置成功\r\n"), std::string::npos);
}

TEST_F(SharedPortWindows, WhatTheUserTypedIsKeptAndTheLogSaysWhatTheModuleHolds)
{
    module->pinTemperature(2, 234);
    frmMonitor* monitor = openWithMonitor(500);
    ASSERT_NE(monitor, nullptr);
    h.clock.advance(6000);
    h.type("just2", "0.5");
    EXPECT_TRUE(h.window().typedByUser("just2"));
    const std::size_t mark = log().size();
    calibrate(*monitor, 2);
    ASSERT_EQ(module->offsetTenths(2), 16);
    EXPECT_EQ(h.text("just2"), "0.5");
    const std::string said = "CH2 偏移值: 模块中为 1.6℃ (实时监视校准写入), 输入框保留尚未设置的 \"0.5\"";
    const std::string since = logSince(mark);
    ASSERT_NE(since.find(said), std::string::npos) << since;
    EXPECT_EQ(since.find(said), since.rfind(said)) << "said once, not at every report";

    // Once the user's value is set, the box is the module's again: a read elsewhere fills it.
    h.click("Command13");
    h.clock.advance(3000);
    EXPECT_EQ(module->offsetTenths(2), 5);
    EXPECT_FALSE(h.window().typedByUser("just2"));
    module->config().offsetTenths[1] = -3;
    bool read = false;
    monitor->session().readSettings([&](const Result<ModuleSettings>&) { read = true; });
    ASSERT_TRUE(h.clock.advanceUntil([&] { return read; }, 5000));
    EXPECT_EQ(h.text("just2"), "-0.3");
    EXPECT_EQ(h.text("fhGPRSaddr"), "1");
    EXPECT_EQ(h.text("bt"), "9600");
}

TEST_F(SharedPortWindows, TheMonitorsReadingOfTheSettingsFillsTheBoxesAndSendsNothing)
{
    module->config().offsetTenths = {3, -5, 0, 0, 0, 0, 0, 12};
    module->config().stationAddress = 17;
    module->config().sensorTypes = {1, 0, 0, 0, 0, 0, 0, 1};
    frmMonitor* monitor = openWithMonitor(1000);
    ASSERT_NE(monitor, nullptr);
    h.clock.advance(3000);
    EXPECT_EQ(h.text("just1"), "0.3");
    EXPECT_EQ(h.text("just2"), "-0.5");
    EXPECT_EQ(h.text("just8"), "1.2");
    EXPECT_EQ(h.text("fhGPRSaddr"), "17");
    EXPECT_EQ(h.text("bt"), "9600");
    EXPECT_EQ(h.text("Array_type_CH1"), "PT1000");
    EXPECT_EQ(h.text("Array_type_CH2"), "PT100");
    for (const ByteFrame& frame : line.written(1))
        EXPECT_EQ(frame[1], 0x03) << GetHEXString(frame);
    EXPECT_EQ(log().find("发送:"), std::string::npos) << log();
}

// ---- one loss ------------------------------------------------------------------------------------

TEST_F(SharedPortWindows, ALossNoticedByTheMonitorsPollClosesTheMainWindowsPortAndOpenBringsBothBack)
{
    frmMonitor* monitor = openWithMonitor(MonitorSession::kAsFastAsPossible);
    ASSERT_NE(monitor, nullptr);
    h.clock.advance(2000);
    ASSERT_EQ(monitor->session().trouble(), Trouble::None);
    const std::size_t mark = log().size();
    line.removePort(1);
    h.clock.advance(300);

    // The main window: 串口已断开, the port closed, its controls as after 关闭.
    EXPECT_EQ(logSince(mark), "串口已断开\r\nCOM1 (/dev/ttyUSB0) 已不可用: 重新连接设备后点击 打开。\r\n");
    EXPECT_FALSE(h.window().engine().oComm().PortOpen());
    EXPECT_FALSE(line.isOpen(1));
    EXPECT_TRUE(h.button("cmdOpenPort")->isEnabled());
    EXPECT_TRUE(h.combo("ComboPort")->isEnabled());
    EXPECT_FALSE(h.button("cmdClosePort")->isEnabled());
    EXPECT_TRUE(h.button("Command1")->isEnabled());
    EXPECT_TRUE(h.messages.shown.empty()) << h.messages.lastText();
    // The monitor: the port was lost, and 打开 in the main window resumes it.
    h.clock.advance(2000);
    monitor->refresh();
    EXPECT_EQ(monitor->session().trouble(), Trouble::PortLost);
    EXPECT_EQ(monitor->troubleText().toStdString(), text::monitor::kTroublePortLost);
    EXPECT_FALSE(test::SavePicture(h.window(), "frmMain-after-unplug").isNull());
    EXPECT_FALSE(test::SavePicture(*monitor, "frmMonitor-after-unplug").isNull());

    // Replugged: 打开 opens the port kept chosen, and the monitor polls on.
    line.attachModule(1, config);
    const std::uint64_t answered = monitor->session().answered();
    h.click("cmdOpenPort");
    ASSERT_TRUE(h.window().engine().oComm().PortOpen());
    h.clock.advance(3000);
    EXPECT_EQ(monitor->session().trouble(), Trouble::None);
    EXPECT_GT(monitor->session().answered(), answered + 20);
    h.click("Command12");
    h.clock.advance(2000);
    EXPECT_EQ(h.text("CH1"), "23.1");
}

TEST_F(SharedPortWindows, OpenWhileTheDeviceIsStillGoneSaysWhyAndOpensItOnceItIsBack)
{
    h.load(line);
    ASSERT_TRUE(h.openPort("COM1", "9600"));
    line.removePort(1);
    h.clock.advance(200);
    ASSERT_FALSE(h.window().engine().oComm().PortOpen());

    h.click("cmdOpenPort");
    ASSERT_EQ(h.messages.shown.size(), 1u);
    EXPECT_NE(h.messages.lastText().find("COM1 (/dev/ttyUSB0) 不存在: 设备已拔出"), std::string::npos)
        << h.messages.lastText();
    EXPECT_FALSE(h.window().engine().oComm().PortOpen());

    line.attachModule(1, config);
    h.messages.shown.clear();
    h.click("cmdOpenPort");
    EXPECT_TRUE(h.messages.shown.empty()) << h.messages.lastText();
    EXPECT_TRUE(h.window().engine().oComm().PortOpen());
    EXPECT_EQ(h.text("ComboPort"), "COM1");
}

// ---- the main window's reads while the monitor polls a slow module --------------------------------

// A module that answers 150 ms after each request can answer about 5 polls a second at 9600 bit/s
// (4 ms of silence + 9 ms request + 150 ms + 22 ms reply): the monitor polls as fast as that, and
// each 读取所有 of the main window gets the line and its own whole reply. The main window's frame
// is clicked just as a poll goes out, so that the shared line holds it back behind that poll.
struct SlowCase {
    int answerMs;
};

class SlowModuleWithTheMonitorAtFullSpeed : public SharedPortWindows, public ::testing::WithParamInterface<SlowCase> {};

TEST_P(SlowModuleWithTheMonitorAtFullSpeed, FiveReadAllsAreFiveRightAndTheMonitorsCountIsTrue)
{
    config.answerDelayMs = GetParam().answerMs;
    module = &line.attachModule(1, config);
    frmMonitor* monitor = openWithMonitor(MonitorSession::kAsFastAsPossible);
    ASSERT_NE(monitor, nullptr);
    h.clock.advance(3000);
    bool pollSent = false;
    const Subscription onSent = monitor->session().engine().OnSent.subscribe([&](const ByteFrame&) { pollSent = true; });
    const std::uint64_t startMs = h.clock.elapsed();
    const std::uint64_t answeredBefore = monitor->session().answered();
    int right = 0;
    for (int i = 0; i < 5; ++i) {
        pollSent = false;
        ASSERT_TRUE(h.clock.advanceUntil([&] { return pollSent; }, 3000));
        h.click("Command12");
        h.clock.advance(3000);
        right += h.text("CH1") == "23.1" && h.text("CH8") == "22.5" ? 1 : 0;
    }
    EXPECT_EQ(right, 5) << log();
    EXPECT_EQ(log().find("未采用"), std::string::npos) << log();
    EXPECT_EQ(log().find("无应答"), std::string::npos) << log();
    // Never more answered polls than the module can answer in the time, and late ones are none.
    const double seconds = static_cast<double>(h.clock.elapsed() - startMs) / 1000.0;
    const double mostPerSecond = 1000.0 / (4 + 9 + GetParam().answerMs + 22);
    EXPECT_LE(static_cast<double>(monitor->session().answered() - answeredBefore), seconds * mostPerSecond);
    EXPECT_GT(monitor->session().answered(), answeredBefore);
    EXPECT_EQ(monitor->session().lateAnswers(), 0u);
    EXPECT_EQ(monitor->session().answered(), monitor->session().polls());
}

INSTANTIATE_TEST_SUITE_P(Console, SlowModuleWithTheMonitorAtFullSpeed,
                         ::testing::Values(SlowCase{150}, SlowCase{450}, SlowCase{490}),
                         [](const ::testing::TestParamInfo<SlowCase>& info) {
                             return "AnswersAfter" + std::to_string(info.param.answerMs) + "ms";
                         });

// ---- an echo is not a confirmation -------------------------------------------------------------

// Behind an RS-485 adapter that echoes, with the module at another rate, the first 设置 of an
// opening hears only its own copy: that is not 设置成功.
TEST_F(SharedPortWindows, AWriteTheModuleNeverHeardIsNotSetSuccessfully)
{
    config.moduleBaudCode = 6;  // 19200, while the port opens at 9600
    module = &line.attachModule(1, config);
    line.setEcho(1, true);
    h.load(line);
    ASSERT_TRUE(h.openPort("COM1", "9600"));
    h.setText("just1", "1.5");
    const std::size_t mark = log().size();
    h.click("Command3");
    h.clock.advance(4000);
    const std::string since = logSince(mark);
    EXPECT_EQ(since.find("设置成功"), std::string::npos) << since;
    EXPECT_NE(since.find(std::string(text::kReadBackAsked) + "\r\n发送: \r\n00 03 01 F4 00 01 C5 D5\r\n"),
              std::string::npos)
        << since;
    EXPECT_NE(since.find("无应答 (等待 1000 ms, 只收到适配器的回显)"), std::string::npos) << since;
    EXPECT_NE(since.find("设置未确认"), std::string::npos) << since;
    EXPECT_TRUE(h.window().engine().echoSeen());
    EXPECT_EQ(module->offsetTenths(1), 0);
    // The echo now known, the next write adds nothing to the line.
    const std::size_t frames = line.written(1).size();
    h.click("Command3");
    h.clock.advance(4000);
    EXPECT_EQ(line.written(1).size(), frames + 1);
}

// The monitor's polls have shown the adapter does not echo: the main window's first write needs no
// read-back.
TEST_F(SharedPortWindows, WhatTheMonitorLearntOfTheEchoSavesTheReadBack)
{
    openWithMonitor(500);
    h.clock.advance(2000);
    h.setText("just1", "1.5");
    const std::size_t mark = log().size();
    h.click("Command3");
    h.clock.advance(2000);
    EXPECT_NE(logSince(mark).find("接收: \r\n00 06 01 F4 00 0F 88 11\r\n设置成功\r\n"), std::string::npos)
        << logSince(mark);
    EXPECT_EQ(logSince(mark).find(text::kReadBackAsked.c_str()), std::string::npos);
}

// ---- small mends ------------------------------------------------------------------------------

TEST_F(SharedPortWindows, OpenWithNoPortChosenSaysToChooseOne)
{
    line.attachModule(2, config);
    h.load(line);
    ASSERT_EQ(h.combo("ComboPort")->currentIndex(), -1);
    h.click("cmdOpenPort");
    ASSERT_EQ(h.messages.shown.size(), 1u);
    EXPECT_EQ(h.messages.lastText(), text::kChoosePort);
    EXPECT_FALSE(h.window().engine().oComm().PortOpen());
    EXPECT_EQ(h.saved("ComPort"), "<missing>");
}

TEST_F(SharedPortWindows, ASimulatedModuleIsSaidInTheTitleAndLogAndNoPortChoiceIsSaved)
{
    h.simulated = SimulatedModule{1, 1, 9600};
    h.load(line);
    EXPECT_EQ(h.window().windowTitle().toStdString(), "VX36-M 热电阻变送模块 调试软件 WWW.QARVELLO.COM [模拟模块]");
    EXPECT_NE(log().find("模拟模块: COM1 上是模拟的 VX36-M (站地址 1, 9600 bit/s), 不是真实设备; 串口选择不会保存。"),
              std::string::npos)
        << log();
    ASSERT_TRUE(h.openPort("COM1", "9600"));
    EXPECT_EQ(h.saved("ComPort"), "<missing>");
    EXPECT_EQ(h.saved("Baudrate"), "<missing>");
}

TEST_F(SharedPortWindows, AnOffsetOutsideTheModulesRangeIsRefusedWithTheRangeAndNothingSent)
{
    h.load(line);
    ASSERT_TRUE(h.openPort("COM1", "9600"));
    h.setText("just3", "20");
    h.click("Command15");
    EXPECT_TRUE(line.written(1).empty());
    ASSERT_EQ(h.messages.shown.size(), 1u);
    EXPECT_EQ(h.messages.lastText(), "第3通道偏移值 \"20\" 无法设置: 设置范围为(-12.8~12.7)。未发送。");
}

}  // namespace
}  // namespace vx

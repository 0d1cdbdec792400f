// The 实时监视 button: the monitor window on the port the main window has open, sharing the line
// with the window's own buttons, in virtual time against the simulated module.

#include <gtest/gtest.h>

#include <QLineEdit>

#include "console/MainLayout.h"
#include "console/Texts.h"
#include "monitor/window/frmMonitor.h"
#include "sim/SimLine.h"
#include "support/VirtualWallClock.h"
#include "support/qt/ConsoleHarness.h"

namespace vx {
namespace {

using test::ConsoleHarness;

class MonitorButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::ModuleConfig config;
        config.realistic = false;
        module = &line.attachModule(1, config);
        h.load(line);
    }
    void TearDown() override { h.unload(); }

    // The monitor's newest reading of channel `ch`, in tenths.
    std::optional<int> trend(int ch) { return h.monitorWindow()->store().summary(ch, 0).current; }

    ConsoleHarness h;
    sim::SimLine line{h.clock};
    sim::SimModule* module = nullptr;
};

TEST_F(MonitorButtonTest, SitsRightOfThePortControls)
{
    QWidget* button = h.button("cmdMonitor");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(h.text("cmdMonitor"), "实时监视");
    EXPECT_EQ(button->geometry(), QRect(TwipsToPixels(4290), TwipsToPixels(1365), TwipsToPixels(2160), TwipsToPixels(345)));
}

TEST_F(MonitorButtonTest, AsksForAnOpenPortFirst)
{
    h.click("cmdMonitor");
    EXPECT_EQ(h.messages.lastText(), text::kOpenPortForMonitor);
    EXPECT_EQ(h.monitorWindow(), nullptr);
}

TEST_F(MonitorButtonTest, TheWindowsWritesAndReadsDuringFastPollingAreSentConfirmedAndNotLost)
{
    ASSERT_TRUE(h.openPort("COM1", "9600"));
    h.click("cmdMonitor");
    frmMonitor* monitor = h.monitorWindow();
    ASSERT_NE(monitor, nullptr);
    monitor->setIntervalMs(0);
    h.clock.advance(3000);
    const std::uint64_t pollsBefore = monitor->session().answered();
    EXPECT_GT(pollsBefore, 50u);
    EXPECT_EQ(trend(1), 231);

    // 设置 of channel 1's offset, then 读取所有 of the temperatures, in the middle of the polls.
    h.setText("just1", "1.5");
    const std::string logBefore = h.window().monitorText();
    h.click("Command3");
    h.clock.advance(1000);
    EXPECT_EQ(module->offsetTenths(1), 15);
    h.click("Command12");
    h.clock.advance(1000);
    EXPECT_EQ(h.text("CH1"), "24.6");
    EXPECT_EQ(h.text("CH8"), "22.5");
    const std::string log = h.window().monitorText().substr(logBefore.size());
    EXPECT_NE(log.find("发送: \r\n00 06 01 F4 00 0F 88 11\r\n接收: \r\n00 06 01 F4 00 0F 88 11\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("发送: \r\n00 03 00 28 00 08 C5 D5\r\n接收: \r\n00 03 10 00 F6"), std::string::npos) << log;

    // Polling went on, and the trend shows the offset written in the main window: 4 s less the
    // window's two turns (its reply, the port object's quiet and the settle, about 0.45 s each), at
    // 25 polls a second (39 ms a poll with the silence before each).
    h.clock.advance(2000);
    EXPECT_GT(monitor->session().answered(), pollsBefore + 70);
    EXPECT_EQ(trend(1), 246);
    EXPECT_EQ(monitor->session().trouble(), Trouble::None);
}

TEST_F(MonitorButtonTest, ClosingThePortPausesTheMonitorUntilItIsOpenedAgain)
{
    ASSERT_TRUE(h.openPort("COM1", "9600"));
    h.click("cmdMonitor");
    frmMonitor* monitor = h.monitorWindow();
    h.clock.advance(2000);
    h.click("cmdClosePort");
    h.clock.advance(2000);
    EXPECT_EQ(monitor->session().trouble(), Trouble::NoPort);
    EXPECT_FALSE(monitor->troubleText().isEmpty());
    h.click("cmdOpenPort");
    h.clock.advance(3000);
    EXPECT_EQ(monitor->session().trouble(), Trouble::None);
}

}  // namespace
}  // namespace vx

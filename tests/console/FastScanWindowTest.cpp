// 快速查找 in the window, in virtual time over the simulated line: the log of each port, the list of
// modules, the selection, and what is refused while it runs.

#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "console/Texts.h"
#include "sim/SimLine.h"
#include "support/qt/ConsoleHarness.h"
#include "support/qt/Pictures.h"

namespace vx {
namespace {

using sim::ModuleConfig;
using sim::SimLine;
using test::ConsoleHarness;

// A simulated module with realistic set to false, at the given rate and station address. Its
// temperature is 300 plus the address in tenths, so the temperature tells which module answered:
// address 4 gives 30.4℃.
ModuleConfig Module(std::int32_t rate, int address)
{
    ModuleConfig config;
    config.realistic = false;
    config.moduleBaudCode = *RunnableModuleBaudCode(rate);
    config.stationAddress = address;
    config.moduleTenths = static_cast<std::int16_t>(300 + address);
    return config;
}

class FastScanWindow : public ::testing::Test {
protected:
    void TearDown() override { h.unload(); }  // the window goes before the line it holds open
    // The scan counts as running while fastScanning is true; scan() advances virtual time until it
    // turns false or the limit passes.
    bool scanning() const { return h.window().fastScanning(); }
    // Runs a fast scan to its end; false when it did not end within the limit.
    bool scan(std::uint32_t limitMs = 10000)
    {
        h.click("cmdFastScan");
        return h.clock.advanceUntil([this] { return !scanning(); }, limitMs);
    }
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        const std::string text = h.window().monitorText();
        // Same split as the other window tests: text after the last CRLF is dropped.
        for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    // True when some whole log line equals the text exactly, wherever it is in the log.
    bool logged(const std::string& line) const
    {
        const auto lines = logLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    ConsoleHarness h;
    SimLine line{h.clock};
};

TEST_F(FastScanWindow, LogsEachPortListsTheModulesAndSelectsTheFirst)
{
    line.addSilentPort(1);
    line.attachModule(2, Module(38400, 4));
    line.addSilentPort(3);
    line.attachModule(5, Module(9600, 1));
    // COM6 holds a module at 2400 with a wrong CRC. The scan logs one rejection there and then no
    // answer, and does not count it as found.
    line.attachModule(6, Module(2400, 7)).faults().badCrc = true;
    h.load(line);
    // The window's port was open and closed: its poll goes on, and must not take the scan's replies.
    ASSERT_TRUE(h.openPort("COM2", "300"));
    h.click("cmdClosePort");
    ASSERT_TRUE(h.select("ComboPort", "COM3"));
    ASSERT_TRUE(h.window().engine().timerPCComm().enabled());

    h.click("cmdFastScan");
    EXPECT_FALSE(h.window().engine().timerPCComm().enabled()) << "the closed port's poll reads on during the scan";
    ASSERT_TRUE(h.clock.advanceUntil([this] { return !scanning(); }, 10000));
    EXPECT_TRUE(h.window().engine().timerPCComm().enabled());
    // COM2 at 38400 is selected. It is first in the listed modules, although COM5 at 9600 was
    // found first.
    EXPECT_EQ(h.text("ComboPort"), "COM2");
    EXPECT_EQ(h.text("Combt"), "38400");
    EXPECT_FALSE(h.window().engine().oComm().PortOpen());
    for (int port = 1; port <= 6; ++port)
        EXPECT_FALSE(line.isOpen(port)) << port;
    EXPECT_TRUE(h.messages.shown.empty()) << h.messages.lastText();

    // The rates in the order they are tried. COM5 answers at the first rate, so its line comes
    // before COM2's, and both come before silent COM1, which must try all eight.
    const std::string rates = "9600, 19200, 38400, 4800, 2400, 1200, 600, 300";
    for (const std::string& entry : {
             "快速查找开始: COM1, COM2, COM3, COM5, COM6; 波特率 " + rates,
             std::string("快速查找: COM-5, 波特率 = 9600, 站地址 = 1, 模块波特率设置 = 9600, 模块温度 = 30.1℃, 找到模块"),
             std::string("快速查找: COM-2, 波特率 = 38400, 站地址 = 4, 模块波特率设置 = 38400, 模块温度 = 30.4℃, 找到模块"),
             "快速查找: COM-1, 无应答 (已试波特率 " + rates + ")",
             std::string("快速查找: COM-6, 波特率 = 2400: 不是模块的应答 (校验错误)"),
             "快速查找: COM-6, 无应答 (已试波特率 " + rates + ")",
             std::string(text::kFastScanManyHint),
             std::string("快速查找完成: 找到 2 个模块, 用时 2.8 s"),
             std::string("    1. COM-2, 波特率 = 38400, 站地址 = 4"),
             std::string("    2. COM-5, 波特率 = 9600, 站地址 = 1"),
             std::string("已选择 COM2, 波特率 38400: 点击 打开 与模块通讯"),
         })
        EXPECT_TRUE(logged(entry)) << entry << "\n" << h.window().monitorText();
    // Each port's line comes as that port ends: the module at 9600 first.
    const auto lines = logLines();
    const auto at = [&lines](const std::string& prefix) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_LT(at("快速查找: COM-5"), at("快速查找: COM-2"));
    EXPECT_LT(at("快速查找: COM-2"), at("快速查找: COM-1"));
    EXPECT_EQ(lines.back(), "已选择 COM2, 波特率 38400: 点击 打开 与模块通讯");
    // Scrolls the log to its end before the picture is saved.
    h.form->controlAs<QPlainTextEdit>("txtMonitor")->moveCursor(QTextCursor::End);
    EXPECT_FALSE(test::SavePicture(h.window(), "frmMain-fastscan").isNull());

    // The selection opens the module found.
    ASSERT_TRUE(h.openPort("COM2", "38400"));
    h.click("Command20");
    // Reading the address over the selection gives 4, the address of COM2's module.
    ASSERT_TRUE(h.clock.advanceUntil([this] { return h.text("fhGPRSaddr") == "4"; }, 3000));
}

TEST_F(FastScanWindow, WhileItRunsTheWindowAnswersAndRefusesWhatWouldUseThePorts)
{
    for (int port = 1; port <= 4; ++port)
        line.addSilentPort(port);
    line.attachModule(4, Module(300, 9));
    h.load(line);
    ASSERT_TRUE(h.select("ComboPort", "COM1"));
    ASSERT_TRUE(h.select("Combt", "9600"));
    h.click("cmdFastScan");
    // After 200 ms the scan is running. Each button that would use a port, cmdFastScan included,
    // shows the running message exactly once.
    h.clock.advance(200);
    ASSERT_TRUE(scanning());

    const std::string running = text::kFastScanRunning;
    for (const char* button : {"cmdFastScan", "cmdOpenPort", "Command1", "Command12", "Command21", "cmdMonitor"}) {
        h.messages.shown.clear();
        h.click(button);
        ASSERT_EQ(h.messages.shown.size(), 1u) << button;
        EXPECT_EQ(h.messages.lastText(), running) << button;
    }
    EXPECT_FALSE(h.window().engine().oComm().PortOpen());
    // Command1 stays enabled during a fast scan; it is refused by a message, not by a disabled
    // button.
    EXPECT_TRUE(h.button("Command1")->isEnabled());
    // The log pane and the lists stay the user's.
    h.click("Command23");
    EXPECT_EQ(h.window().monitorText(), " ");
    // The rate chosen during the scan does not survive: the scan's selection of COM4 at 300
    // replaces it.
    ASSERT_TRUE(h.select("Combt", "19200"));

    ASSERT_TRUE(h.clock.advanceUntil([this] { return !scanning(); }, 10000));
    EXPECT_EQ(h.text("ComboPort"), "COM4");
    EXPECT_EQ(h.text("Combt"), "300");
    // Afterwards everything works again.
    h.messages.shown.clear();
    ASSERT_TRUE(h.openPort("COM4", "300"));
    EXPECT_TRUE(h.messages.shown.empty()) << h.messages.lastText();
}

TEST_F(FastScanWindow, ItsCaptionShowsThatItRunsAndTheLogWhatItHasFoundSoFar)
{
    line.attachModule(1, Module(9600, 3));
    line.addSilentPort(2);
    line.attachModule(3, Module(1200, 5));
    h.load(line);
    h.click("cmdFastScan");
    // The caption counts ports done out of all ports, and modules found: three ports give 0/3 at
    // the start. It goes back to kFastScanCaption when the scan ends.
    EXPECT_EQ(h.text("cmdFastScan"), "查找中 0/3, 找到 0");
    ASSERT_TRUE(h.clock.advanceUntil([this] { return h.text("cmdFastScan") == "查找中 1/3, 找到 1"; }, 5000));
    EXPECT_TRUE(scanning());
    EXPECT_TRUE(logged("快速查找: 已查完 1/3 个端口, 已找到 1 个模块")) << h.window().monitorText();
    EXPECT_FALSE(test::SavePicture(h.window(), "frmMain-fastscan-running").isNull());
    ASSERT_TRUE(h.clock.advanceUntil([this] { return !scanning(); }, 10000));
    EXPECT_EQ(h.text("cmdFastScan"), text::kFastScanCaption);
    for (const char* line : {"快速查找: 已查完 2/3 个端口, 已找到 2 个模块", "快速查找: 已查完 3/3 个端口, 已找到 2 个模块"})
        EXPECT_TRUE(logged(line)) << line << "\n" << h.window().monitorText();
}

TEST_F(FastScanWindow, RefusedWhileThePortIsOpenAndNothingFoundChangesNoChoice)
{
    line.addSilentPort(1);
    line.addSilentPort(2);
    h.load(line);
    ASSERT_TRUE(h.openPort("COM2", "9600"));
    // With the window's own port open, the scan does not start: kFastScanClosePort is shown and
    // the port stays open.
    h.click("cmdFastScan");
    EXPECT_FALSE(scanning());
    EXPECT_EQ(h.messages.lastText(), text::kFastScanClosePort);
    EXPECT_TRUE(h.window().engine().oComm().PortOpen());

    h.click("cmdClosePort");
    ASSERT_TRUE(scan());
    EXPECT_EQ(h.text("ComboPort"), "COM2");
    EXPECT_EQ(h.text("Combt"), "9600");
    // With nothing found, COM2 and 9600 stay chosen, and the scan takes the same 2.8 s of virtual
    // time as with modules present.
    EXPECT_EQ(logLines().back(), "快速查找完成: 未找到模块, 用时 2.8 s");
}

TEST_F(FastScanWindow, ClosingTheWindowMidScanClosesEveryPort)
{
    for (int port = 1; port <= 3; ++port)
        line.addSilentPort(port);
    h.load(line);
    h.click("cmdFastScan");
    // 300 ms into the scan COM1 is open. Unloading the window must close it and every other port,
    // and later time opens none again.
    h.clock.advance(300);
    ASSERT_TRUE(line.isOpen(1));
    h.unload();
    h.clock.advance(5000);
    for (int port = 1; port <= 3; ++port)
        EXPECT_FALSE(line.isOpen(port)) << port;
}

}  // namespace
}  // namespace vx

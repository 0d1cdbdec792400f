// 自动查找 in the window, in virtual time over the simulated line.

#include <gtest/gtest.h>

#include "console/Texts.h"
#include "sim/SimLine.h"
#include "support/FaultyAdapter.h"
#include "support/qt/ConsoleHarness.h"
#include "support/qt/Pictures.h"

namespace vx {
namespace {

using sim::ModuleConfig;
using sim::SimLine;
using test::ConsoleHarness;

// A window under the console harness over a simulated line that shares the harness clock, so every
// wait in a search passes in virtual time, not real time.
class DetectWindow : public ::testing::Test {
protected:
    void TearDown() override { h.unload(); }  // the window goes before the line it holds open
    // Runs a search to its end; false when it did not end within the limit.
    bool search(std::uint32_t limitMs = 200000)
    {
        // Clicking Command1 starts the search and disables the button. The search counts as ended
        // when the button is enabled again, and the virtual clock is advanced until then or until
        // the limit.
        h.click("Command1");
        return h.clock.advanceUntil([this] { return h.button("Command1")->isEnabled(); }, limitMs);
    }
    std::vector<std::string> logLines() const
    {
        // Splits the monitor text at each CRLF. Text after the last CRLF is dropped, so a line
        // still being written never shows.
        std::vector<std::string> lines;
        const std::string text = h.window().monitorText();
        std::size_t start = 0;
        while (true) {
            const auto end = text.find("\r\n", start);
            if (end == std::string::npos)
                break;
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    ConsoleHarness h;
    SimLine line{h.clock};
};

struct Placement {
    int port;
    std::int32_t rate;
    int answerDelayMs;
};

// Each placement puts the module on one port at one rate with one answer delay. The search starts
// with 115200 chosen in the rate list and must end on exactly that port and rate.
class DetectFindsTheModule : public DetectWindow, public ::testing::WithParamInterface<Placement> {};

TEST_P(DetectFindsTheModule, SelectsExactlyItsPortAndRate)
{
    const Placement& p = GetParam();
    // Ports before the module: odd ones present but silent, even ones absent.
    for (int port = 1; port < p.port; port += 2)
        line.addSilentPort(port);
    ModuleConfig config;
    // Dereferenced without a check: every rate in Placements is taken to have a module baud code.
    config.moduleBaudCode = *RunnableModuleBaudCode(p.rate);
    config.answerDelayMs = p.answerDelayMs;
    line.attachModule(p.port, config);
    h.load(line);
    ASSERT_TRUE(h.select("Combt", "115200"));

    ASSERT_TRUE(search());
    EXPECT_EQ(h.text("ComboPort"), "COM" + std::to_string(p.port));
    EXPECT_EQ(h.text("Combt"), std::to_string(p.rate));
    const auto lines = logLines();
    // The last four lines are the received header, the indented reply bytes with a fixed start,
    // the line reporting the find on the module's port, and the closing line.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 4], "收到: ");
    EXPECT_EQ(lines[lines.size() - 3].rfind("    00 03 0A 00 24 ", 0), 0u) << lines[lines.size() - 3];
    EXPECT_EQ(lines[lines.size() - 2],
              "完成检测: COM-" + std::to_string(p.port) + ", 波特率 = " + std::to_string(p.rate) + ", 通讯正常");
    EXPECT_EQ(lines.back(), "检测完成!");
    // After a find, the port is closed, Timer1 is stopped with its interval at 300 ms, and the
    // pending code is -1, the value the other tests show while a search holds the port.
    EXPECT_FALSE(h.window().engine().oComm().PortOpen());
    EXPECT_FALSE(h.window().engine().Timer1().enabled());
    EXPECT_EQ(h.window().engine().Timer1().interval(), 300);
    EXPECT_EQ(h.window().engine().PendingCmd(), -1);
    // No step before the module's own was credited with an answer.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i)
        EXPECT_EQ(lines[i].find("通讯正常"), std::string::npos) << lines[i];
}

std::vector<Placement> Placements()
{
    std::vector<Placement> all;
    // 3 ports × 8 rates × 2 delays gives 48 cases. Ports 1, 7 and 16 put the module first, after
    // some silent and absent ports, and on the last port the search tries.
    for (int port : {1, 7, 16})
        for (std::int32_t rate : {300, 600, 1200, 2400, 4800, 9600, 19200, 38400})
            for (int delay : {0, 50})
                all.push_back({port, rate, delay});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Search, DetectFindsTheModule, ::testing::ValuesIn(Placements()),
                         [](const ::testing::TestParamInfo<Placement>& info) {
                             // Names each case by port, rate and delay, e.g. COM7At9600Delay50.
                             return "COM" + std::to_string(info.param.port) + "At" + std::to_string(info.param.rate) +
                                    "Delay" + std::to_string(info.param.answerDelayMs);
                         });

// What could pass for a module: noise after every probe, an adapter that echoes every probe, or a
// device on COM1 that answers the probe with a bad CRC. None is a find; the module behind it, on
// COM2, is found at its rate all the same.
enum class LineFault { Noise, Echo, BadCrc };

struct FaultCase {
    LineFault fault;
    std::int32_t rate;
};

class DetectUnderFaults : public DetectWindow, public ::testing::WithParamInterface<FaultCase> {
protected:
    // The faulty adapter sits between the window and the simulated line, on the same clock. These
    // tests load the window on the adapter instead of on the line.
    test::FaultyAdapter adapter{line, h.clock};
};

TEST_P(DetectUnderFaults, FindsNothingFalseAndStillTheModule)
{
    const FaultCase& c = GetParam();
    ModuleConfig config;
    config.moduleBaudCode = *RunnableModuleBaudCode(c.rate);
    switch (c.fault) {
    case LineFault::Noise:
        adapter.noise = {0xFF, 0x00, 0x03, 0x0A, 0x55};  // begins like an answer, and has no CRC
        line.addSilentPort(1);
        break;
    case LineFault::Echo:
        adapter.echo = true;
        line.addSilentPort(1);
        break;
    case LineFault::BadCrc:
        // attachModule returns the module, so its faults can be set: here a real module on COM1
        // answers with a wrong CRC.
        line.attachModule(1, config).faults().badCrc = true;
        break;
    }
    // The real module is always on COM2 at the case's rate, behind COM1, which is either silent or
    // the module with the wrong CRC.
    line.attachModule(2, config);
    h.load(adapter);

    ASSERT_TRUE(search());
    EXPECT_EQ(h.text("ComboPort"), "COM2");
    EXPECT_EQ(h.text("Combt"), std::to_string(c.rate));
    const auto lines = logLines();
    const std::string found = "完成检测: COM-2, 波特率 = " + std::to_string(c.rate) + ", 通讯正常";
    // Counts rejected steps. Each rejection must have the received header two lines above it
    // (header, bytes, rejection) and be followed by a line ending in 无有效应答.
    int rejected = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("通讯正常") != std::string::npos) {
            // Any line with 通讯正常 must be the COM2 line; this is where a fault taken for a find
            // would show.
            EXPECT_EQ(lines[i], found);
        }
        if (lines[i].rfind("不是模块的应答", 0) == 0) {
            ++rejected;
            // What came is logged, and the step ends without success.
            EXPECT_EQ(lines[i - 2], "收到: ");
            ASSERT_LT(i + 1, lines.size());
            EXPECT_EQ(lines[i + 1].find("无有效应答"), lines[i + 1].size() - std::string("无有效应答").size())
                << lines[i + 1];
        }
    }
    EXPECT_EQ(lines[lines.size() - 2], found);
    EXPECT_EQ(lines.back(), "检测完成!");
    // Only BadCrc at 9600 saves a picture, under a fixed name; a null image from SavePicture fails
    // the test.
    if (c.fault == LineFault::BadCrc && c.rate == 9600) {
        EXPECT_FALSE(test::SavePicture(h.window(), "frmMain-search-bad-crc").isNull());
    }
    switch (c.fault) {
    case LineFault::Noise:
        // Every step on COM1, and on COM2 below the module's rate.
        EXPECT_GE(rejected, 8);
        EXPECT_NE(h.window().monitorText().find("不是模块的应答 (校验错误), 继续查找"), std::string::npos);
        break;
    case LineFault::Echo:
        EXPECT_GE(rejected, 8);
        EXPECT_NE(h.window().monitorText().find("不是模块的应答 (只有适配器回显的查找请求), 继续查找"),
                  std::string::npos);
        break;
    case LineFault::BadCrc:
        // Exactly one rejection: only the step at the module's own rate draws an answer from COM1,
        // and that step ends with 无有效应答.
        EXPECT_EQ(rejected, 1);
        EXPECT_NE(h.window().monitorText().find("完成检测: COM-1, 波特率 = " + std::to_string(c.rate) + ", 无有效应答"),
                  std::string::npos);
        break;
    }
}

std::vector<FaultCase> FaultCases()
{
    std::vector<FaultCase> all;
    for (LineFault fault : {LineFault::Noise, LineFault::Echo, LineFault::BadCrc})
        for (std::int32_t rate : {300, 600, 1200, 2400, 4800, 9600, 19200, 38400})
            all.push_back({fault, rate});
    return all;
}

std::string FaultCaseName(const ::testing::TestParamInfo<FaultCase>& info)
{
    // Indexed by the enum's value, so the names must stay in the enum's order.
    const char* const names[] = {"Noise", "Echo", "BadCrc"};
    return std::string(names[static_cast<int>(info.param.fault)]) + "At" + std::to_string(info.param.rate);
}

INSTANTIATE_TEST_SUITE_P(Search, DetectUnderFaults, ::testing::ValuesIn(FaultCases()), FaultCaseName);

TEST_F(DetectWindow, ClickBlanksTheFirstValuesAndStandsTheWindowAside)
{
    // With one silent port, the click blanks CH1, just1 and fhGPRSaddr to a single space, resets
    // bt to its first entry and disables the button before any time passes.
    line.addSilentPort(1);
    h.load(line);
    h.select("bt", "9600");
    h.click("Command1");
    for (const char* name : {"CH1", "just1", "fhGPRSaddr"})
        EXPECT_EQ(h.text(name), " ") << name;
    EXPECT_EQ(h.combo("bt")->currentIndex(), 0);
    EXPECT_FALSE(h.button("Command1")->isEnabled());
    EXPECT_EQ(h.window().engine().PendingCmd(), -1);
    EXPECT_TRUE(h.window().searching());
    // After 300 ms of virtual time the first step has begun on COM1 at 300 bit/s, and exactly one
    // probe has been written to that port.
    h.clock.advance(300);
    EXPECT_EQ(logLines().back(), "开始检测: COM-1, 波特率 = 300");
    ASSERT_EQ(line.written(1).size(), 1u);
    EXPECT_EQ(GetHEXString(line.written(1)[0]), "00 03 00 00 00 05 84 18");
    // The probe itself is not logged.
    EXPECT_EQ(h.window().monitorText().find("发送"), std::string::npos);
}

TEST_F(DetectWindow, NothingAnsweringLeavesBothListsAsTheyWere)
{
    line.addSilentPort(1);
    line.addSilentPort(3);
    h.load(line);
    ASSERT_TRUE(h.select("ComboPort", "COM3"));
    ASSERT_TRUE(h.select("Combt", "4800"));
    ASSERT_TRUE(search());
    EXPECT_EQ(h.text("ComboPort"), "COM3");
    EXPECT_EQ(h.text("Combt"), "4800");
    const auto lines = logLines();
    EXPECT_EQ(lines.back(), "检测完成!");
    // The search's last step is COM16 at 300. With nothing answering, the port and rate chosen
    // before the search (COM3, 4800) stay.
    EXPECT_EQ(lines[lines.size() - 2], "完成检测: COM-16, 波特率 = 300, 通讯超时");
    EXPECT_EQ(lines[lines.size() - 3], "开始检测: COM-16, 波特率 = 300");
    EXPECT_TRUE(h.button("Command1")->isEnabled());
    EXPECT_FALSE(h.window().engine().Timer1().enabled());
    // With nothing found, Timer1 is left at 10 ms, unlike the 300 ms left after a find.
    EXPECT_EQ(h.window().engine().Timer1().interval(), 10);
    // 57600 and 115200 are never tried: the port layer has no code for 56000.
    EXPECT_EQ(h.window().monitorText().find("57600"), std::string::npos);
    // 56000 is tried in their place, and that step times out on COM1.
    EXPECT_NE(h.window().monitorText().find("完成检测: COM-1, 波特率 = 56000, 通讯超时"), std::string::npos);
}

TEST_F(DetectWindow, ModuleOnAPortTheListDoesNotShowKeepsThePortChoice)
{
    line.addSilentPort(2);
    h.load(line);  // lists COM2 only
    ASSERT_TRUE(h.select("ComboPort", "COM2"));
    // The module joins COM5 after the list is read again, so COM5 is not in the list. The find is
    // logged, but the port choice stays COM2 while the rate changes to 9600, the rate of a default
    // module config.
    h.click("Command1");  // the list is read again here
    line.attachModule(5, ModuleConfig{});  // appears after that
    ASSERT_TRUE(h.clock.advanceUntil([this] { return h.button("Command1")->isEnabled(); }, 200000));
    ASSERT_NE(h.window().monitorText().find("完成检测: COM-5, 波特率 = 9600, 通讯正常"), std::string::npos);
    EXPECT_EQ(h.text("ComboPort"), "COM2");
    EXPECT_EQ(h.text("Combt"), "9600");
}

TEST_F(DetectWindow, OperationsAndPortButtonsAreRefusedWhileASearchRuns)
{
    line.attachModule(4, ModuleConfig{});
    h.load(line);
    h.click("Command1");
    // 320 ms brings the search into its first step, so the port is held while the buttons are
    // clicked.
    h.clock.advance(320);
    ASSERT_TRUE(h.window().searching());
    // The count of writes to COM1 taken before the clicks shows that the refused buttons wrote
    // nothing.
    const auto written = line.written(1).size();
    for (const char* b : {"Command12", "Command3", "cmdOpenPort"}) {
        h.messages.shown.clear();
        h.click(b);
        ASSERT_EQ(h.messages.shown.size(), 1u) << b;
        EXPECT_EQ(h.messages.shown[0].text, "正在自动查找, 请等查找完成后再操作!");
    }
    EXPECT_EQ(line.written(1).size(), written);
    EXPECT_EQ(h.window().engine().PendingCmd(), -1);
    ASSERT_TRUE(h.clock.advanceUntil([this] { return h.button("Command1")->isEnabled(); }, 200000));
    EXPECT_EQ(h.text("ComboPort"), "COM4");
    // After the search the operations work again, and the next one takes the port back.
    EXPECT_TRUE(h.openPort("COM4", "9600"));
    h.click("Command20");
    h.clock.advance(1000);
    // fhGPRSaddr becomes 1 within a second, which shows the operation reached the module after the
    // search.
    EXPECT_EQ(h.text("fhGPRSaddr"), "1");
}

TEST_F(DetectWindow, ClosingTheWindowInTheMiddleOfAStepEndsTheSearch)
{
    line.addSilentPort(1);
    h.load(line);
    h.click("Command1");
    int yields = 0;
    // onDoEvents runs each time the window yields to the event loop; closing on the first yield
    // lands the close inside a step.
    h.pump.onDoEvents = [&] {
        if (++yields == 1)
            h.window().close();
    };
    h.clock.advance(300);
    EXPECT_FALSE(h.window().searching());
    EXPECT_FALSE(line.isOpen(1));
    // Nothing of the search goes on: no step, no report.
    const std::string log = h.window().monitorText();
    // Five more seconds leave the log unchanged, so no timer of the search fired after the close.
    h.clock.advance(5000);
    EXPECT_EQ(h.window().monitorText(), log);
    h.unload();
}

}  // namespace
}  // namespace vx

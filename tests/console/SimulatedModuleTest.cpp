// Every read button against the simulated module, and writes read back from it.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "console/ReadOperations.h"
#include "sim/SimLine.h"
#include "support/qt/ConsoleHarness.h"
#include "support/qt/Pictures.h"

namespace vx {
namespace {

using sim::ModuleConfig;
using sim::SimLine;
using test::ConsoleHarness;

// A module at station 7 with baud code 6 (19200) on COM2, opened at the same rate, so every read
// and write is answered.
class SimulatedModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        ModuleConfig config;
        config.realistic = false;
        config.stationAddress = 7;
        config.moduleBaudCode = 6;  // 19200
        // Shown readings are base plus offset in tenths: CH1 253+0 gives "25.3", CH3 -5+127 gives
        // "12.2", CH4 1-128 gives "-12.7", CH8 215+3 gives "21.8".
        config.baseTenths = {253, 250, -5, 1, 0, 999, -300, 215};
        config.offsetTenths = {0, -5, 127, -128, 0, 0, 0, 3};
        // 0 shows as PT100 and 1 as PT1000 in the expected table below.
        config.sensorTypes = {0, 1, 0, 1, 1, 0, 0, 1};
        // Zero-based index, so CH5 reads as "错误" rather than a temperature.
        config.openCircuit[4] = true;  // CH5
        // Shown by Command25 as "31.2".
        config.moduleTenths = 312;
        module = &line.attachModule(2, config);
        h.load(line);
        ASSERT_TRUE(h.openPort("COM2", "19200"));
    }
    void TearDown() override { h.unload(); }

    // One virtual second covers the request, the module's answer and the window's update at 19200
    // bit/s.
    void clickAndSettle(const std::string& button)
    {
        h.click(button);
        h.clock.advance(1000);
    }

    ConsoleHarness h;
    SimLine line{h.clock};
    sim::SimModule* module = nullptr;
};

TEST_F(SimulatedModule, EveryReadButtonFillsItsControls)
{
    struct Expectation {
        const char* button;
        std::vector<std::pair<const char*, const char*>> shown;
    };
    const Expectation table[] = {
        {"Command8", {{"CH1", "25.3"}}},
        {"Command9", {{"CH2", "24.5"}}},
        {"Command10", {{"CH3", "12.2"}}},
        {"Command11", {{"CH4", "-12.7"}}},
        {"Command31", {{"CH5", "错误"}}},
        {"Command30", {{"CH6", "99.9"}}},
        {"Command29", {{"CH7", "-30"}}},
        {"Command28", {{"CH8", "21.8"}}},
        {"Command12",
         {{"CH1", "25.3"}, {"CH2", "24.5"}, {"CH3", "12.2"}, {"CH4", "-12.7"}, {"CH5", "错误"}, {"CH6", "99.9"},
          {"CH7", "-30"}, {"CH8", "21.8"}}},
        {"Command25", {{"NtcTemp", "31.2"}}},
        {"Command20", {{"fhGPRSaddr", "7"}}},
        {"Command7", {{"bt", "19200"}}},
        {"Command27", {{"Array_type_CH1", "PT100"}}},
        {"Command40", {{"Array_type_CH2", "PT1000"}}},
        {"Command42", {{"Array_type_CH3", "PT100"}}},
        {"Command44", {{"Array_type_CH4", "PT1000"}}},
        {"Command46", {{"Array_type_CH5", "PT1000"}}},
        {"Command48", {{"Array_type_CH6", "PT100"}}},
        {"Command50", {{"Array_type_CH7", "PT100"}}},
        {"Command52", {{"Array_type_CH8", "PT1000"}}},
        {"Command2", {{"just1", "0"}}},
        {"Command14", {{"just2", "-0.5"}}},
        {"Command16", {{"just3", "12.7"}}},
        {"Command18", {{"just4", "-12.8"}}},
        {"Command39", {{"just5", "0"}}},
        {"Command36", {{"just6", "0"}}},
        {"Command34", {{"just7", "0"}}},
        {"Command32", {{"just8", "0.3"}}},
        {"Command22",
         {{"just1", "0"}, {"just2", "-0.5"}, {"just3", "12.7"}, {"just4", "-12.8"}, {"just5", "0"}, {"just6", "0"},
          {"just7", "0"}, {"just8", "0.3"}}},
    };
    // The table must cover every read operation but one, so a new read button without an
    // expectation fails here.
    ASSERT_EQ(std::size(table), ReadOperations().size() - 1);  // and Command54, below
    for (const Expectation& e : table) {
        for (const auto& [control, text] : e.shown) {
            // Each control is blanked first (lists to no choice, boxes to "x") so a value left
            // from an earlier row cannot pass for this button's read.
            if (QComboBox* list = h.combo(control))
                list->setCurrentIndex(-1);
            else
                h.setText(control, "x");
        }
        clickAndSettle(e.button);
        for (const auto& [control, text] : e.shown)
            EXPECT_EQ(h.text(control), text) << e.button << " " << control;
    }
    for (int n = 1; n <= 8; ++n)
        h.combo("Array_type_CH" + std::to_string(n))->setCurrentIndex(-1);
    clickAndSettle("Command54");
    const char* types[] = {"PT100", "PT1000", "PT100", "PT1000", "PT1000", "PT100", "PT100", "PT1000"};
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(h.text("Array_type_CH" + std::to_string(n)), types[n - 1]) << n;
    // No message box may appear across all these reads, not even for the open-circuit CH5.
    EXPECT_TRUE(h.messages.shown.empty()) << h.messages.lastText();
}

TEST_F(SimulatedModule, OffsetWrittenThenReadBack)
{
    // -1.5 °C is written as -15 tenths; the box is then emptied so the read-back alone must refill
    // it.
    h.setText("just3", "-1.5");
    clickAndSettle("Command15");
    EXPECT_EQ(module->offsetTenths(3), -15);
    EXPECT_EQ(h.text("just3"), "-1.5");
    h.setText("just3", "");
    clickAndSettle("Command16");
    EXPECT_EQ(h.text("just3"), "-1.5");
    clickAndSettle("Command10");
    EXPECT_EQ(h.text("CH3"), "-2");  // the reading moves with its offset: -0.5 - 1.5
}

TEST_F(SimulatedModule, AllSensorTypesWrittenThenReadBack)
{
    // Several channels differ from the fixture's types, so a write that did nothing would show in
    // the module's state.
    const char* wanted[] = {"PT1000", "PT1000", "PT100", "PT100", "PT1000", "PT100", "PT1000", "PT100"};
    for (int n = 1; n <= 8; ++n)
        ASSERT_TRUE(h.select("Array_type_CH" + std::to_string(n), wanted[n - 1]));
    clickAndSettle("Command55");
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(module->sensorType(n), std::string(wanted[n - 1]) == "PT1000" ? 1 : 0) << n;
    // Without settling: the reset changes only the window, so Command54 must bring the written
    // types back from the module.
    h.click("Command56");  // Reset: all PT100 in the window
    clickAndSettle("Command54");
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(h.text("Array_type_CH" + std::to_string(n)), wanted[n - 1]) << n;
    // The write's echo is logged, the read's reply too.
    EXPECT_NE(h.window().monitorText().find("接收: \r\n00 10 02 58 00 08"), std::string::npos);
}

TEST_F(SimulatedModule, ValueTheModuleRefusesComesBackAsAnExceptionAndChangesNothing)
{
    // The reply 00 86 03 is Modbus function 06 with its high bit set and exception code 03; the
    // box keeps what was typed.
    h.setText("fhGPRSaddr", "300");  // the module takes stations 1 to 247
    clickAndSettle("Command21");
    EXPECT_EQ(module->stationAddress(), 7);
    EXPECT_NE(h.window().monitorText().find("接收: \r\n00 86 03"), std::string::npos);
    EXPECT_EQ(h.text("fhGPRSaddr"), "300");
}

// The log as users see it by default, with the time of each entry.
void ShowTimes(frmMain& window)
{
    // Turns on the log menu's 显示时间 action, found by its label.
    for (QAction* action : test::LogMenuOf(window)->actions()) {
        if (action->text() == QStringLiteral("显示时间"))
            action->setChecked(true);
    }
}

TEST_F(SimulatedModule, PictureAfterAReadWithNoReply)
{
    ShowTimes(h.window());
    // The module stays silent, and the extra second lets the 1000 ms wait run out before the log
    // and CH1 are checked.
    module->faults().silent = true;
    clickAndSettle("Command12");
    h.clock.advance(1000);
    const std::string log = h.window().monitorText();
    EXPECT_NE(log.find(" 无应答 (等待 1000 ms): 请检查接线、波特率、模块站地址, 以及模块是否上电\r\n"), std::string::npos) << log;
    EXPECT_EQ(h.text("CH1"), " ");
    EXPECT_FALSE(test::SavePicture(h.window(), "frmMain-no-reply").isNull());
}

TEST_F(SimulatedModule, PictureAfterARefusedWrite)
{
    ShowTimes(h.window());
    h.setText("fhGPRSaddr", "300");  // the module takes 1 to 247
    clickAndSettle("Command21");
    EXPECT_EQ(module->stationAddress(), 7);
    const std::string log = h.window().monitorText();
    EXPECT_NE(log.find("\r\n00 86 03 "), std::string::npos) << log;
    EXPECT_NE(log.find(" 模块拒绝: 非法数据值 (03)\r\n"), std::string::npos) << log;
    EXPECT_FALSE(test::SavePicture(h.window(), "frmMain-refused-write").isNull());
}

TEST_F(SimulatedModule, PictureAfterReadingEverything)
{
    // Readings, offsets, station address and rate are all read before the picture is saved.
    for (const char* b : {"Command12", "Command22", "Command20", "Command7"})
        clickAndSettle(b);
    EXPECT_EQ(h.text("CH5"), "错误");
    EXPECT_FALSE(test::SavePicture(h.window(), "frmMain-read").isNull());
}

}  // namespace
}  // namespace vx

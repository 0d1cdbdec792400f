// Every write button, clicked in the window and read off the wire.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "support/RecordingPComm.h"
#include "support/qt/ConsoleHarness.h"

namespace vx {
namespace {

using test::ConsoleHarness;
using test::RecordingPComm;

// One control to set before the click: a text box gets `value` as its text, and a list gets the
// entry named by `value`.
struct Setting {
    std::string control;
    std::string value;  // a text, or for a list the entry to select ("" selects none)
};

// One write: the controls to set, the buttons to click in order, and the single frame expected on
// the wire, as spaced hex. `what` also names the test.
struct WriteCase {
    const char* what;
    std::vector<Setting> settings;
    std::vector<const char*> clicks;
    const char* frame;
};

class WriteButtons : public ::testing::TestWithParam<WriteCase> {
protected:
    // SetUp opens COM1 at 9600 so every write has an open port. Clearing `written` afterwards
    // leaves only what the test's clicks send.
    void SetUp() override
    {
        lib.openablePorts = {1};
        h.load(lib);
        ASSERT_TRUE(h.openPort("COM1", "9600"));
        lib.written.clear();
    }
    void apply(const Setting& s)
    {
        // A control that `combo` does not find as a list is treated as a text box.
        if (QComboBox* list = h.combo(s.control)) {
            // An empty value leaves the list with no current entry. The SensorNoSelection case
            // expects that write still to go out rather than be refused.
            if (s.value.empty())
                list->setCurrentIndex(-1);
            else
                ASSERT_TRUE(h.select(s.control, s.value)) << s.control << " " << s.value;
        } else {
            h.setText(s.control, s.value);
        }
    }
    RecordingPComm lib;
    ConsoleHarness h;
};

TEST_P(WriteButtons, FrameOnTheWire)
{
    const WriteCase& c = GetParam();
    for (const Setting& s : c.settings)
        apply(s);
    // What the controls show before the click, to check that no write changes one.
    std::vector<std::string> before;
    for (const Setting& s : c.settings)
        before.push_back(h.text(s.control));
    h.window().engine().setPendingCmd(31);
    for (const char* button : c.clicks)
        h.click(button);
    // Exactly one frame per case, even when two buttons are clicked: the ResetThen cases expect
    // their first click to send nothing.
    ASSERT_EQ(lib.written.size(), 1u);
    EXPECT_EQ(GetHEXString(lib.written[0]), c.frame);
    EXPECT_EQ(h.window().engine().PendingCmd(), 0);
    // gtest evaluates the streamed message only when the check fails, so `lastText` and `front()`
    // are reached only when something was recorded.
    EXPECT_TRUE(h.messages.shown.empty()) << h.messages.lastText();
    EXPECT_TRUE(h.messages.asked.empty()) << h.messages.asked.front().text;
    // A first click of Command24 or Command56 resets the controls before the write, so the shown
    // values change. The ResetThen cases expect all-zero data despite the nonzero settings, so the
    // unchanged-controls check is skipped for them.
    if (std::string(c.clicks.front()).rfind("Command24", 0) != 0 && std::string(c.clicks.front()) != "Command56") {
        for (std::size_t i = 0; i < c.settings.size(); ++i)
            EXPECT_EQ(h.text(c.settings[i].control), before[i]) << c.settings[i].control;
    }
}

// Names each instantiated case by `what`, which must therefore be unique and usable in a test
// name.
std::string Name(const ::testing::TestParamInfo<WriteCase>& info) { return info.param.what; }

// Channels 4 to 8, appended to the first three so that an all-sensors write sets all eight lists.
const std::vector<Setting> kPt100Rest = {{"Array_type_CH4", "PT100"}, {"Array_type_CH5", "PT100"},
                                         {"Array_type_CH6", "PT100"}, {"Array_type_CH7", "PT100"},
                                         {"Array_type_CH8", "PT100"}};

// `a` is taken by value and returned with `b`'s settings appended after its own.
std::vector<Setting> Join(std::vector<Setting> a, const std::vector<Setting>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Console, WriteButtons,
    ::testing::Values(
        WriteCase{"OffsetMinusHalf", {{"just1", "-0.5"}}, {"Command3"}, "00 06 01 F4 FF FB C8 66"},
        WriteCase{"OffsetOneAndAHalf", {{"just1", "1.5"}}, {"Command3"}, "00 06 01 F4 00 0F 88 11"},
        WriteCase{"OffsetMinus12_8", {{"just1", "-12.8"}}, {"Command3"}, "00 06 01 F4 FF 80 88 45"},
        WriteCase{"OffsetMinus12_85RoundsIntoTheRange", {{"just1", "-12.85"}}, {"Command3"}, "00 06 01 F4 FF 80 88 45"},
        WriteCase{"OffsetChannel8", {{"just8", "0.1"}}, {"Command33"}, "00 06 01 FB 00 01 39 D6"},
        WriteCase{"AllOffsets",
                  {{"just1", "-0.5"}, {"just2", "1.5"}, {"just3", "12.7"}, {"just4", "-12.8"}, {"just5", "0"},
                   {"just6", "0"}, {"just7", "0"}, {"just8", "0"}},
                  {"Command19"},
                  "00 10 01 F4 00 08 10 FF FB 00 0F 00 7F FF 80 00 00 00 00 00 00 00 00 01 FD"},
        WriteCase{"Address1", {{"fhGPRSaddr", "1"}}, {"Command21"}, "00 06 00 01 00 01 18 1B"},
        WriteCase{"Address300", {{"fhGPRSaddr", "300"}}, {"Command21"}, "00 06 00 01 01 2C D9 96"},
        WriteCase{"ModuleBaud9600", {{"bt", "9600"}}, {"Command6"}, "00 06 00 03 00 05 B8 18"},
        WriteCase{"SensorPt1000", {{"Array_type_CH1", "PT1000"}}, {"Command26"}, "00 06 02 58 00 01 C9 B0"},
        WriteCase{"SensorNoSelection", {{"Array_type_CH1", ""}}, {"Command26"}, "00 06 02 58 00 FF 48 30"},
        WriteCase{"AllSensorsWithAnEmptyChannel3",
                  Join({{"Array_type_CH1", "PT100"}, {"Array_type_CH2", "PT1000"}, {"Array_type_CH3", ""}},
                       kPt100Rest),
                  {"Command55"},
                  "00 10 02 58 00 08 10 00 00 00 01 00 FF 00 00 00 00 00 00 00 00 00 00 EB 30"},
        WriteCase{"ResetThenAllOffsets",
                  {{"just1", "5"}, {"just5", "-3"}},
                  {"Command24", "Command19"},
                  "00 10 01 F4 00 08 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 61 E1"},
        WriteCase{"ResetThenAllSensors",
                  {{"Array_type_CH2", "PT1000"}},
                  {"Command56", "Command55"},
                  "00 10 02 58 00 08 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 DA A6"}),
    Name);

// Inherits SetUp, so each refusal below happens with COM1 open unless the test closes it.
class WriteRefusals : public WriteButtons {};

// With `bt` as SetUp leaves it, the click is refused before anything is sent. The pending command
// stays at 10, unlike a text refusal, which clears it to 0.
TEST_F(WriteRefusals, ModuleBaudWithoutSelectionAsksForOneAndSendsNothing)
{
    h.window().engine().setPendingCmd(10);
    h.click("Command6");
    EXPECT_TRUE(lib.written.empty());
    EXPECT_EQ(h.window().engine().PendingCmd(), 10);
    ASSERT_EQ(h.messages.shown.size(), 1u);
    EXPECT_EQ(h.messages.shown[0].text, "请先选择\r\n");
    EXPECT_EQ(h.messages.shown[0].icon, MessageIcon::None);
    EXPECT_EQ(h.messages.shown[0].title, "VX36-M 调试软件 V1.0");
}

// ---- a rate the module's maker does not support: asked first -------------------------------------

class UnsupportedModuleRate : public WriteButtons {};

TEST_F(UnsupportedModuleRate, CancelSendsNothing)
{
    // Each round clears `asked` and resets the pending command, so the per-entry checks see only
    // that round's question.
    for (const char* entry : {"300(不支持)", "600(不支持)", "115200(不支持)"}) {
        h.messages.asked.clear();
        h.window().engine().setPendingCmd(10);
        ASSERT_TRUE(h.select("bt", entry));
        h.click("Command6");  // no answer scripted: the box's default, 取消
        EXPECT_TRUE(lib.written.empty()) << entry;
        EXPECT_EQ(h.window().engine().PendingCmd(), 10) << entry;
        ASSERT_EQ(h.messages.asked.size(), 1u) << entry;
        EXPECT_TRUE(h.messages.shown.empty()) << h.messages.lastText();
    }
    // Only the 300 entry's cancel line is checked in the monitor text.
    EXPECT_NE(h.window().monitorText().find("模块波特率 300 未设置 (已取消), 未发送。\r\n"), std::string::npos)
        << h.window().monitorText();

    // An explicit 取消 is the same as the default.
    h.messages.asked.clear();
    // Scripting a false answer gives the same result as the unscripted default above: one question
    // and no frame.
    h.messages.answers = {false};
    ASSERT_TRUE(h.select("bt", "300(不支持)"));
    h.click("Command6");
    EXPECT_TRUE(lib.written.empty());
    EXPECT_EQ(h.messages.asked.size(), 1u);
}

TEST_F(UnsupportedModuleRate, TheQuestionNamesTheRateAndWhatItMeans)
{
    ASSERT_TRUE(h.select("bt", "300(不支持)"));
    h.click("Command6");
    ASSERT_EQ(h.messages.asked.size(), 1u);
    const test::RecordingMessageBox::Shown& q = h.messages.asked[0];
    EXPECT_EQ(q.title, "设置不支持的波特率");
    EXPECT_EQ(q.icon, MessageIcon::Warning);
    EXPECT_EQ(q.text, "模块波特率 300 标为 (不支持): 模块厂家不支持模块在 300 波特率下工作。\r\n\r\n"
                      "设置后, 模块立即或在下次上电后 (视模块而定) 改用 300 波特率, 此后只在 300 波特率下应答; "
                      "在此波特率下通讯可能不可靠, 要恢复须以 300 波特率打开串口, 再设置其他波特率。\r\n\r\n"
                      "确定要把模块波特率设为 300 吗?");
}

TEST_F(UnsupportedModuleRate, ConfirmSendsTheSameFrameAsAnyOtherRate)
{
    const std::pair<const char*, const char*> cases[] = {{"300(不支持)", "00 06 00 03 00 00 78 1B"},
                                                         {"600(不支持)", "00 06 00 03 00 01 B9 DB"},
                                                         {"115200(不支持)", "00 06 00 03 00 0B 39 DC"}};
    // Each rate is confirmed with a scripted true answer. `written` and `asked` are cleared so
    // each round must produce exactly one question and one frame.
    for (const auto& [entry, frame] : cases) {
        lib.written.clear();
        h.messages.asked.clear();
        h.messages.answers = {true};
        h.window().engine().setPendingCmd(31);
        ASSERT_TRUE(h.select("bt", entry));
        h.click("Command6");
        EXPECT_EQ(h.messages.asked.size(), 1u) << entry;
        ASSERT_EQ(lib.written.size(), 1u) << entry;
        EXPECT_EQ(GetHEXString(lib.written[0]), frame);
        EXPECT_EQ(h.window().engine().PendingCmd(), 0) << entry;
        EXPECT_TRUE(h.messages.shown.empty()) << h.messages.lastText();
        h.clock.advance(5000);  // the write's wait ends before the next one
    }
}

TEST_F(UnsupportedModuleRate, SupportedRatesAreNotAskedAbout)
{
    // The supported entries take the same Command6 path but must write without any question;
    // `asked` is checked once after all six.
    for (const char* entry : {"1200", "2400", "4800", "9600", "19200", "38400"}) {
        lib.written.clear();
        ASSERT_TRUE(h.select("bt", entry));
        h.click("Command6");
        EXPECT_EQ(lib.written.size(), 1u) << entry;
        h.clock.advance(5000);
    }
    EXPECT_TRUE(h.messages.asked.empty());
}

// Closing the port makes the closed-port message win over the question, so no question is asked
// for an unsupported rate.
TEST_F(UnsupportedModuleRate, WithThePortClosedNothingIsAskedAndTheClosedPortIsSaid)
{
    h.click("cmdClosePort");
    ASSERT_TRUE(h.select("bt", "300(不支持)"));
    h.click("Command6");
    EXPECT_TRUE(h.messages.asked.empty());
    EXPECT_TRUE(lib.written.empty());
    EXPECT_EQ(h.messages.lastText(), "串口未打开!");
}

TEST_F(WriteRefusals, TextsThatCannotBeEncodedSendNothingAndSayWhy)
{
    // An address outside 0 to 65535 is refused like one that is not a number (-1 once went out as 255).
    // An offset outside the module's -12.8 to 12.7 is refused as vx36 refuses it (20 once went out).
    const Setting cases[] = {{"just1", " "},        {"just1", ""},          {"just1", "abc"},
                             {"just1", "3276.75"},  {"just1", "12.75"},     {"just1", "20"},
                             {"just1", "-12.9"},    {"fhGPRSaddr", " "},    {"fhGPRSaddr", "1e10"},
                             {"fhGPRSaddr", "-1"},  {"fhGPRSaddr", "70000"}, {"fhGPRSaddr", "65536"}};
    // Clearing `shown` per case makes each refusal produce exactly one message of its own.
    for (const Setting& s : cases) {
        h.messages.shown.clear();
        h.window().engine().setPendingCmd(9);
        h.setText(s.control, s.value);
        // Offsets go through Command3 and addresses through Command21.
        h.click(s.control == "just1" ? "Command3" : "Command21");
        EXPECT_TRUE(lib.written.empty()) << s.value;
        // A refused text still clears the pending command, set here to 9.
        EXPECT_EQ(h.window().engine().PendingCmd(), 0) << s.value;
        ASSERT_EQ(h.messages.shown.size(), 1u) << s.value;
        // The message quotes the exact text that was refused, including blank and empty texts.
        EXPECT_NE(h.messages.shown[0].text.find("\"" + s.value + "\" 无法设置: "), std::string::npos) << h.messages.lastText();
        // The offset's refusal names the module's range as the boxes' tooltips do.
        const std::string advice = s.control == "just1" ? "设置范围为(-12.8~12.7)" : "0 至 65535";
        EXPECT_NE(h.messages.shown[0].text.find(advice), std::string::npos) << h.messages.lastText();
        // The refused text stays in the box as typed.
        EXPECT_EQ(h.text(s.control), s.value);
    }
}

// A single non-numeric channel 6 blocks the eight-offset write, and the message names that
// channel.
TEST_F(WriteRefusals, OneBadOffsetStopsTheWholeWriteOfAllEight)
{
    h.setText("just6", "x");
    h.click("Command19");
    EXPECT_TRUE(lib.written.empty());
    ASSERT_EQ(h.messages.shown.size(), 1u);
    EXPECT_NE(h.messages.lastText().find("第6通道"), std::string::npos) << h.messages.lastText();
}

// Closing the port clears the pending command, and a write with no port sends nothing.
TEST_F(WriteRefusals, WritesWithThePortClosedShowTheClosedPortMessage)
{
    h.click("cmdClosePort");
    h.click("Command21");
    EXPECT_TRUE(lib.written.empty());
    EXPECT_EQ(h.messages.lastText(), "串口未打开!");
    EXPECT_EQ(h.window().engine().PendingCmd(), 0);
}

}  // namespace
}  // namespace vx

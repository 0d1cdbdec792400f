// The main window's session without the window, in virtual time over the simulated line: the
// port's life, the search, the fast scan and the boxes in step with the module. The controls are a
// table made from the window's layout; the log is a string.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "console/ConsoleSession.h"
#include "console/MainLayout.h"
#include "console/ReadOperations.h"
#include "console/RegisterMap.h"
#include "console/Texts.h"
#include "console/WriteOperations.h"
#include "core/ConsoleChoice.h"
#include "sim/SimLine.h"
#include "support/FakePortDirectory.h"
#include "support/MemorySettingsStore.h"
#include "support/RecordingMessageBox.h"
#include "support/VirtualScheduler.h"

namespace vx {
namespace {

using sim::ModuleConfig;
using sim::SimLine;
using test::VirtualScheduler;

// The window's boxes and lists as its layout makes them, and what the session did to them.
class TableControls : public ConsoleControls {
public:
    TableControls()
    {
        for (const ControlSpec& row : MainLayout::Controls()) {
            if (row.kind == ControlKind::TextBox)
                boxes[row.name] = row.text;
            else if (row.kind == ControlKind::DropDownList || row.kind == ControlKind::EditableCombo)
                lists[row.name] = ListState{row.items, row.items.empty() ? -1 : 0};
        }
    }
    std::optional<std::string> boxText(const std::string& name) const override
    {
        const auto it = boxes.find(name);
        return it == boxes.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void setBoxText(const std::string& name, const std::string& text) override { boxes.at(name) = text; }
    std::optional<ListState> list(const std::string& name) const override
    {
        const auto it = lists.find(name);
        return it == lists.end() ? std::nullopt : std::optional<ListState>(it->second);
    }
    void setListIndex(const std::string& name, int index) override { lists.at(name).index = index; }
    void showPorts(const std::vector<PortEntry>& ports) override
    {
        ListState& list = lists.at("ComboPort");
        const std::string current = list.currentText().empty() ? chosen : list.currentText();
        list.entries.clear();
        for (const PortEntry& port : ports)
            list.entries.push_back(port.name);
        const auto at = std::find(list.entries.begin(), list.entries.end(), current);
        list.index = at == list.entries.end() ? -1 : static_cast<int>(at - list.entries.begin());
    }
    std::string chosenPort() const override { return chosen; }
    void setCaption(const std::string& button, const std::string& caption) override { captions[button].push_back(caption); }

    bool select(const std::string& name, const std::string& entry)
    {
        ListState& list = lists.at(name);
        const auto at = std::find(list.entries.begin(), list.entries.end(), entry);
        if (at == list.entries.end())
            return false;
        list.index = static_cast<int>(at - list.entries.begin());
        if (name == "ComboPort")
            chosen = entry;
        return true;
    }
    std::string current(const std::string& name) const { return lists.at(name).currentText(); }

    std::map<std::string, std::string> boxes;
    std::map<std::string, ListState> lists;
    std::string chosen;
    std::map<std::string, std::vector<std::string>> captions;
};

ModuleConfig Module(std::int32_t rate, int address = 1)
{
    ModuleConfig config;
    config.realistic = false;
    config.moduleBaudCode = *RunnableModuleBaudCode(rate);
    config.stationAddress = address;
    return config;
}

class ConsoleSessionTest : public ::testing::Test {
protected:
    void load()
    {
        ports.devices[1] = "/dev/ttyUSB0";
        session = std::make_unique<ConsoleSession>(
            ConsoleEnvironment{clock, clock, pump, messages, settings, line, kConsoleAppName, &ports}, controls);
        logSubscription = session->OnLog.subscribe([this](const std::string& entry) { log += entry + "\r\n"; });
        changeSubscription = session->OnChanged.subscribe([this](SessionChange change) { changes.push_back(change); });
        session->load();
    }
    void TearDown() override { session.reset(); }  // the session goes before the line it holds open
    bool logged(const std::string& entry) const { return log.find(entry + "\r\n") != std::string::npos; }
    bool open(const std::string& port, const std::string& rate)
    {
        if (!controls.select("ComboPort", port) || !controls.select("Combt", rate))
            return false;
        session->openPort();
        return session->portOpen();
    }

    VirtualScheduler clock;
    test::ScriptedPump pump;
    test::RecordingMessageBox messages;
    test::MemorySettingsStore settings;
    test::FakePortDirectory ports;
    SimLine line{clock};
    TableControls controls;
    std::unique_ptr<ConsoleSession> session;
    std::string log;
    std::vector<SessionChange> changes;
    Subscription logSubscription;
    Subscription changeSubscription;
};

TEST_F(ConsoleSessionTest, OpensClosesAndSaysWhenThePortFails)
{
    line.attachModule(1, Module(9600));
    line.addSilentPort(2);
    load();
    ASSERT_EQ(controls.lists.at("ComboPort").entries, (std::vector<std::string>{"COM1", "COM2"}));

    // The chosen port taken by another program since: it leaves the list when 打开 reads it again,
    // and opening it once more says why; nothing changes.
    line.addBusyPort(2);
    ASSERT_FALSE(open("COM2", "9600"));
    EXPECT_EQ(controls.lists.at("ComboPort").entries, std::vector<std::string>{"COM1"});
    EXPECT_EQ(changes, std::vector<SessionChange>{SessionChange::PortOpenFailed});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.lastText(), std::string(text::kOpenFailed) + "\r\n" + FormatText(text::kOpenBusyReason, {"COM2"}));

    changes.clear();
    ASSERT_TRUE(open("COM1", "9600"));
    EXPECT_EQ(changes, std::vector<SessionChange>{SessionChange::PortOpened});
    EXPECT_TRUE(logged("已打开 COM1 (/dev/ttyUSB0), 9600 bit/s")) << log;
    EXPECT_EQ(settings.read(kConsoleAppName, kConsoleConfigSection, kConsoleComPortKey, ""), "1");
    EXPECT_EQ(settings.read(kConsoleAppName, kConsoleConfigSection, kConsoleBaudrateKey, ""), "5");
    const std::optional<OwnerPort> lent = session->ownerPort();
    ASSERT_TRUE(lent);
    EXPECT_EQ(lent->port, 1);
    EXPECT_EQ(lent->baud, 9600);
    EXPECT_EQ(lent->name, "COM1");
    EXPECT_EQ(lent->device, "/dev/ttyUSB0");

    // The adapter pulled out: the next poll finds the port gone, and the session closes it.
    changes.clear();
    line.removePort(1);
    clock.advance(200);
    EXPECT_FALSE(session->portOpen());
    EXPECT_EQ(changes, std::vector<SessionChange>{SessionChange::PortClosed});
    EXPECT_TRUE(logged(std::string(text::kPortLost) + "\r\n" + FormatText(text::kPortLostHint, {"COM1 (/dev/ttyUSB0)"})))
        << log;
    EXPECT_FALSE(session->ownerPort());
}

struct Peer {
    const char* name;
    int answerDelayMs;
    int answerJitterMs;
};

class SearchPeers : public ConsoleSessionTest, public ::testing::WithParamInterface<Peer> {};

// The search borrows the engine's port object and settle timer, says each step and selects what
// answered; meanwhile every operation that would use the port is refused.
TEST_P(SearchPeers, FindsTheModuleSelectsItAndGivesThePortBack)
{
    line.addSilentPort(1);
    ModuleConfig config = Module(19200, 7);
    config.answerDelayMs = GetParam().answerDelayMs;
    config.answerJitterMs = GetParam().answerJitterMs;
    line.attachModule(3, config);
    load();
    controls.boxes.at("CH1") = "23.1";
    session->markTyped("just1");

    session->startSearch();
    EXPECT_EQ(changes, std::vector<SessionChange>{SessionChange::SearchStarting});
    EXPECT_TRUE(session->searching());
    EXPECT_EQ(session->engine().PendingCmd(), kPendingDetect);
    for (const char* box : {"CH1", "just1", "fhGPRSaddr"})
        EXPECT_EQ(controls.boxes.at(box), " ") << box;
    EXPECT_EQ(controls.lists.at("bt").index, 0);
    // What would use the port waits for the search, and the monitor gets no port meanwhile.
    EXPECT_TRUE(session->refusedWhileSearching());
    EXPECT_EQ(messages.lastText(), std::string(text::kSearchRunning));
    session->runRead(ReadOperations().front());
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_FALSE(session->ownerPort());

    ASSERT_TRUE(clock.advanceUntil([this] { return !session->searching(); }, 120000)) << log;
    EXPECT_EQ(changes, (std::vector<SessionChange>{SessionChange::SearchStarting, SessionChange::SearchEnded}));
    EXPECT_EQ(controls.current("ComboPort"), "COM3");
    EXPECT_EQ(controls.current("Combt"), "19200");
    EXPECT_TRUE(logged("开始检测: COM-1, 波特率 = 300")) << log;
    EXPECT_TRUE(logged("完成检测: COM-1, 波特率 = 300, 通讯超时")) << log;
    EXPECT_TRUE(logged("完成检测: COM-3, 波特率 = 19200, 通讯正常")) << log;
    EXPECT_EQ(log.substr(log.size() - std::string("检测完成!\r\n").size()), "检测完成!\r\n");
    // The port object is given back closed, and opens at what was found.
    EXPECT_FALSE(session->portOpen());
    ASSERT_TRUE(open("COM3", "19200"));
}

INSTANTIATE_TEST_SUITE_P(Session, SearchPeers,
                         ::testing::Values(Peer{"Prompt", 0, 0}, Peer{"Module", 50, 0}, Peer{"AtRandom", 0, 50}),
                         [](const ::testing::TestParamInfo<Peer>& info) { return std::string(info.param.name); });

// A search that found nothing leaves its 10 ms step pause in the settle timer it borrowed; the
// window's own replies still settle for the window's 300 ms after their burst has ended.
TEST_F(ConsoleSessionTest, RepliesSettleTheWindowsTimeAfterASearchThatFoundNothing)
{
    sim::SimModule& module = line.attachModule(1, Module(9600));
    module.faults().silent = true;
    load();
    session->startSearch();
    ASSERT_TRUE(clock.advanceUntil([this] { return !session->searching(); }, 600000)) << log;
    ASSERT_TRUE(logged("完成检测: COM-1, 波特率 = 9600, 通讯超时")) << log;
    module.faults().silent = false;
    ASSERT_TRUE(open("COM1", "9600"));
    const std::size_t mark = log.size();
    const std::uint64_t start = clock.elapsed();
    session->runRead(ReadOperations().front());
    ASSERT_TRUE(clock.advanceUntil([&] { return log.find("读取成功", mark) != std::string::npos; }, 5000)) << log;
    // The answer is read by the first poll (50 ms), has ended 150 ms later and settles 300 ms.
    EXPECT_EQ(clock.elapsed() - start, 500u);
}

TEST_F(ConsoleSessionTest, FastScanSaysEachPortSelectsTheFirstModuleAndRestoresThePoll)
{
    line.addSilentPort(1);
    line.attachModule(2, Module(38400, 4));
    line.attachModule(3, Module(9600, 1));
    load();
    ASSERT_TRUE(open("COM2", "300"));
    session->closePort();
    changes.clear();
    ASSERT_TRUE(session->engine().timerPCComm().enabled());

    session->startFastScan();
    EXPECT_EQ(changes, std::vector<SessionChange>{SessionChange::FastScanStarting});
    EXPECT_FALSE(session->engine().timerPCComm().enabled());
    EXPECT_TRUE(session->refusedWhileSearching());
    EXPECT_EQ(messages.lastText(), std::string(text::kFastScanRunning));
    session->startSearch();
    EXPECT_FALSE(session->searching());
    ASSERT_TRUE(clock.advanceUntil([this] { return !session->fastScanning(); }, 10000)) << log;

    EXPECT_TRUE(session->engine().timerPCComm().enabled());
    EXPECT_EQ(controls.current("ComboPort"), "COM2");
    EXPECT_EQ(controls.current("Combt"), "38400");
    const std::vector<std::string>& captions = controls.captions.at("cmdFastScan");
    EXPECT_EQ(captions.front(), "查找中 0/3, 找到 0");
    EXPECT_NE(std::find(captions.begin(), captions.end(), "查找中 3/3, 找到 2"), captions.end());
    EXPECT_EQ(captions.back(), std::string(text::kFastScanCaption));
    const std::string rates = "9600, 19200, 38400, 4800, 2400, 1200, 600, 300";
    for (const std::string& entry : {
             "快速查找开始: COM1, COM2, COM3; 波特率 " + rates,
             std::string("快速查找: COM-2, 波特率 = 38400, 站地址 = 4, 模块波特率设置 = 38400, 模块温度 = 31.2℃, 找到模块"),
             "快速查找: COM-1, 无应答 (已试波特率 " + rates + ")",
             std::string("快速查找: 已查完 3/3 个端口, 已找到 2 个模块"),
             std::string("    1. COM-2, 波特率 = 38400, 站地址 = 4"),
             std::string("    2. COM-3, 波特率 = 9600, 站地址 = 1"),
         })
        EXPECT_TRUE(logged(entry)) << entry << "\n" << log;
    EXPECT_NE(log.find("快速查找完成: 找到 2 个模块, 用时 "), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.rfind("已选择")), "已选择 COM2, 波特率 38400: 点击 打开 与模块通讯\r\n");
    EXPECT_EQ(messages.shown.size(), 2u) << messages.lastText();  // the two refusals above
}

// What the monitor learnt fills a box, unless the box holds what the user typed and has not set:
// then the log says once what the module holds, and the box keeps the user's text until the module
// is seen to hold the same.
TEST_F(ConsoleSessionTest, BoxesFollowTheModuleButKeepWhatTheUserTyped)
{
    load();
    ModulePicture& picture = session->line().picture();
    using Setting = ModulePicture::Setting;
    const auto reported = [&picture](Setting setting, int channel, int value) {
        picture.report({ModulePicture::Origin::Monitor, false, {{setting, channel, value}}});
    };
    struct Case {
        const char* control;
        Setting setting;
        int channel;
        int value;
        std::string shown;
    };
    for (const Case& c : {Case{"just2", Setting::Offset, 2, -15, "-1.5"}, Case{"fhGPRSaddr", Setting::Address, 0, 12, "12"}}) {
        reported(c.setting, c.channel, c.value);
        EXPECT_EQ(controls.boxes.at(c.control), c.shown) << c.control;
    }
    reported(Setting::SensorType, 3, 1);
    EXPECT_EQ(controls.lists.at("Array_type_CH3").index, 1);
    reported(Setting::SensorType, 3, 2);  // no entry for it: the list stays as it is
    EXPECT_EQ(controls.lists.at("Array_type_CH3").index, 1);

    controls.boxes.at("just1") = "2.5";
    session->markTyped("just1");
    log.clear();
    reported(Setting::Offset, 1, 10);
    reported(Setting::Offset, 1, 10);
    EXPECT_EQ(controls.boxes.at("just1"), "2.5");
    EXPECT_EQ(log, "CH1 偏移值: 模块中为 1℃ (实时监视读取), 输入框保留尚未设置的 \"2.5\"\r\n");
    // The module is seen to hold what the user typed: the box is the module's again.
    reported(Setting::Offset, 1, 25);
    EXPECT_FALSE(session->typedByUser("just1"));
    reported(Setting::Offset, 1, 30);
    EXPECT_EQ(controls.boxes.at("just1"), "3");

    // A reset fills the boxes for the user: they are the user's until set.
    const ResetOperation& reset = ResetOperations().front();
    session->runReset(reset);
    for (const std::string& target : reset.targets)
        EXPECT_TRUE(session->typedByUser(target)) << target;
}

}  // namespace
}  // namespace vx

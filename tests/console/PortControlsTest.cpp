// The window's port controls telling the truth: a port list read afresh, which device each COM
// number is, why an open failed, settings entries that give no port, a device lost while open, and
// where the focus goes after 打开 and 关闭.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <grp.h>
#include <sys/stat.h>

#include "sim/SimLine.h"
#include "support/RecordingPComm.h"
#include "support/qt/ConsoleHarness.h"
#include "support/qt/Pictures.h"

namespace vx {
namespace {

using test::ConsoleHarness;
using test::RecordingPComm;

std::vector<std::string> Entries(QComboBox* list)
{
    std::vector<std::string> entries;
    for (int i = 0; i < list->count(); ++i)
        entries.push_back(list->itemText(i).toStdString());
    return entries;
}

class PortControls : public ::testing::Test {
protected:
    void TearDown() override { h.unload(); }
    std::string log() const { return h.window().monitorText(); }

    RecordingPComm lib;
    ConsoleHarness h;
};

// An adapter plugged in after start-up is listed whenever the list is opened, and before 打开 and
// 自动查找; the choice stays on its port, whose new position is what 打开 saves.
TEST_F(PortControls, ThePortListIsReadAgainBeforeItIsUsed)
{
    struct Trigger {
        const char* what;
        std::function<void(ConsoleHarness&)> act;
    };
    const Trigger triggers[] = {
        {"a click on the list",
         [](ConsoleHarness& h) {
             QComboBox* list = h.combo("ComboPort");
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)),
                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(list, &press);
             list->hidePopup();
         }},
        {"F4 on the list",
         [](ConsoleHarness& h) {
             QComboBox* list = h.combo("ComboPort");
             QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
             QApplication::sendEvent(list, &f4);
             list->hidePopup();
         }},
        {"打开", [](ConsoleHarness& h) { h.click("cmdOpenPort"); }},
        {"自动查找", [](ConsoleHarness& h) { h.click("Command1"); }},
    };
    for (const Trigger& trigger : triggers) {
        SCOPED_TRACE(trigger.what);
        lib.openablePorts = {1, 3};
        h.load(lib);
        ASSERT_TRUE(h.select("ComboPort", "COM3"));
        const int refreshes = h.ports.refreshes;
        lib.openablePorts = {1, 2, 3};
        trigger.act(h);
        EXPECT_EQ(Entries(h.combo("ComboPort")), (std::vector<std::string>{"COM1", "COM2", "COM3"}));
        EXPECT_EQ(h.text("ComboPort"), "COM3");
        EXPECT_EQ(h.ports.refreshes, refreshes + 1);
        if (std::string(trigger.what) == "打开") {
            EXPECT_TRUE(h.window().engine().oComm().PortOpen());
            EXPECT_EQ(h.saved("ComPort"), "3");
        }
        h.unload();
    }
}

TEST_F(PortControls, APortThatWentAwayLeavesTheListAndTheChoice)
{
    lib.openablePorts = {1, 3};
    h.load(lib);
    ASSERT_TRUE(h.select("ComboPort", "COM1"));
    lib.openablePorts = {3};
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(h.combo("ComboPort"), &f4);
    h.combo("ComboPort")->hidePopup();
    EXPECT_EQ(Entries(h.combo("ComboPort")), std::vector<std::string>{"COM3"});
    EXPECT_EQ(h.combo("ComboPort")->currentIndex(), -1);
}

TEST_F(PortControls, EachComNumberSaysWhichDeviceItIs)
{
    lib.openablePorts = {1, 2};
    h.ports.devices = {{1, "/dev/ttyUSB0"}};
    h.load(lib);
    QComboBox* list = h.combo("ComboPort");
    EXPECT_EQ(list->itemData(0, Qt::ToolTipRole).toString().toStdString(), "/dev/ttyUSB0");
    EXPECT_EQ(list->itemData(1, Qt::ToolTipRole).toString().toStdString(), "");
    EXPECT_EQ(list->toolTip().toStdString(), "");  // nothing chosen
    ASSERT_TRUE(h.select("ComboPort", "COM1"));
    EXPECT_EQ(list->toolTip().toStdString(), "/dev/ttyUSB0");

    ASSERT_TRUE(h.openPort("COM1", "9600"));
    EXPECT_NE(log().find("已打开 COM1 (/dev/ttyUSB0), 9600 bit/s\r\n"), std::string::npos) << log();
    h.click("cmdClosePort");
    ASSERT_TRUE(h.openPort("COM2", "19200"));
    EXPECT_NE(log().find("已打开 COM2, 19200 bit/s\r\n"), std::string::npos) << log();
}

TEST_F(PortControls, SettingsEntriesThatGiveNoPortAreNamedOnceAtStartUp)
{
    lib.openablePorts = {1};
    h.ports.refusedEntries = {{"COM2", "/dev/null", RefusedPort::Why::NotATerminal},
                              {"COM3", "/dev/ttyUSB7", RefusedPort::Why::Missing},
                              {"COM03", "/dev/ttyS1", RefusedPort::Why::NotAComNumber},
                              {"COM4", "/dev/ttyS4", RefusedPort::Why::NoPermission, true, "dialout"},
                              {"COM5", "/dev/ttyS5", RefusedPort::Why::NoPermission, true, "root"}};
    h.load(lib);
    const std::string expected = "正负温测量，温度精确到一位小数点\r\n"
                                 "[Ports] COM2=/dev/null 未使用: 不是串口设备, 不会打开\r\n"
                                 "[Ports] COM3=/dev/ttyUSB7 未使用: 设备不存在\r\n"
                                 "[Ports] COM03=/dev/ttyS1 未使用: 名称应为 COM1、COM2 …\r\n"
                                 "[Ports] COM4=/dev/ttyS4 未使用: 不对当前用户开放 (请把用户加入串口设备组 dialout)\r\n"
                                 "[Ports] COM5=/dev/ttyS5 未使用: 不对当前用户开放 (可用 udev 规则把设备交给串口设备组, 例如 "
                                 "SUBSYSTEM==\"tty\", KERNEL==\"ttyS5\", GROUP=\"dialout\", MODE=\"0660\")\r\n";
    EXPECT_NE(log().find(expected), std::string::npos) << log();
    ASSERT_TRUE(h.openPort("COM1", "9600"));  // the list is read again: nothing is named twice
    EXPECT_EQ(log().find("[Ports] COM2", log().find("[Ports] COM2") + 1), std::string::npos) << log();
}

// Without a [Ports] section the system's devices are the ports: those the user may not open are
// named, with what gives the right: joining the group only when it is a serial-device group
// (dialout, uucp), a udev rule for a device of any other group (root above all), never that group.
struct PermissionCase {
    const char* what;
    std::vector<RefusedPort> refused;
    std::vector<std::string> said;
};

class SystemDevicesWithoutPermission : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(SystemDevicesWithoutPermission, AreNamedWithTheRemedyForTheirGroup)
{
    RecordingPComm lib;
    ConsoleHarness h;
    lib.openablePorts = {};
    h.ports.refusedEntries = GetParam().refused;
    h.load(lib);
    const std::string log = h.window().monitorText();
    for (const std::string& part : GetParam().said)
        EXPECT_NE(log.find(part), std::string::npos) << part << "\nin\n" << log;
    EXPECT_EQ(log.find("[Ports]"), std::string::npos) << log;
    // The device's group is never offered to join unless it is one for serial devices.
    EXPECT_EQ(log.find("adduser " + std::string(qgetenv("USER").isEmpty() ? "$USER" : qgetenv("USER").constData()) + " root"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find(" root)"), std::string::npos) << log;
    EXPECT_EQ(log.find(" tty)"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Console, SystemDevicesWithoutPermission,
    ::testing::Values(
        PermissionCase{"DialoutOwned",
                       {{"COM1", "/dev/ttyUSB0", RefusedPort::Why::NoPermission, false, "dialout"},
                        {"COM2", "/dev/ttyS0", RefusedPort::Why::NoPermission, false, "dialout"}},
                       {"不对当前用户开放, 未列出: COM1 (/dev/ttyUSB0), COM2 (/dev/ttyS0)。请把用户加入串口设备组 dialout (sudo adduser ",
                        " dialout), 然后注销并重新登录。"}},
        PermissionCase{"UucpOwned",
                       {{"COM1", "/dev/ttyUSB0", RefusedPort::Why::NoPermission, false, "uucp"}},
                       {"不对当前用户开放, 未列出: COM1 (/dev/ttyUSB0)。请把用户加入串口设备组 uucp (sudo adduser "}},
        PermissionCase{"RootOwned",
                       {{"COM1", "/dev/ttyS0", RefusedPort::Why::NoPermission, false, "root"}},
                       {"不对当前用户开放, 未列出: COM1 (/dev/ttyS0)。这些设备不属于串口设备组; 可用 udev 规则把设备交给串口设备组: "
                        "在 /etc/udev/rules.d/99-vx36.rules 中写入一行, 例如\r\n"
                        "SUBSYSTEM==\"tty\", KERNEL==\"ttyS0\", GROUP=\"dialout\", MODE=\"0660\"\r\n"
                        "然后执行 sudo udevadm trigger。"}},
        PermissionCase{"TtyOwnedAndUnknown",
                       {{"COM1", "/dev/ttyS1", RefusedPort::Why::NoPermission, false, "tty"},
                        {"COM2", "/dev/ttyS2", RefusedPort::Why::NoPermission, false, ""}},
                       {"不对当前用户开放, 未列出: COM1 (/dev/ttyS1), COM2 (/dev/ttyS2)。这些设备不属于串口设备组",
                        "KERNEL==\"ttyS1\""}},
        PermissionCase{"OneOfEach",
                       {{"COM1", "/dev/ttyUSB0", RefusedPort::Why::NoPermission, false, "dialout"},
                        {"COM2", "/dev/ttyS0", RefusedPort::Why::NoPermission, false, "root"}},
                       {"未列出: COM1 (/dev/ttyUSB0)。请把用户加入串口设备组 dialout", "未列出: COM2 (/dev/ttyS0)。这些设备不属于串口设备组"}}),
    [](const ::testing::TestParamInfo<PermissionCase>& info) { return std::string(info.param.what); });

// The cause of a refusal, as the serial library gives it, in the message.
TEST_F(PortControls, AnOpenThatFailsSaysWhy)
{
    struct Case {
        const char* routine;
        int result;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"sio_open", Sio::kBusy, {"COM2 (/dev/ttyUSB1) 已被其他程序占用"}},
        // The device's group cannot be told (no such file here): a udev rule, no group to join.
        {"sio_open", Sio::kNoPermission,
         {"COM2 (/dev/ttyUSB1) 不对当前用户开放 (没有读写权限)。可用 udev 规则把设备交给串口设备组: 在 "
          "/etc/udev/rules.d/99-vx36.rules 中写入一行\r\nSUBSYSTEM==\"tty\", KERNEL==\"ttyUSB1\", GROUP=\"dialout\", "
          "MODE=\"0660\"\r\n然后执行 sudo udevadm trigger。"}},
        {"sio_open", Sio::kBadPort, {"COM2 (/dev/ttyUSB1) 不存在"}},
        {"sio_open", Sio::kNotATerminal, {"COM2 (/dev/ttyUSB1) 不是串口设备"}},
        {"sio_ioctl", Sio::kBadParam, {"COM2 (/dev/ttyUSB1) 不支持 9600 波特率"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.routine) + " " + std::to_string(c.result));
        lib.openablePorts = {1, 2};
        lib.failing.clear();
        h.ports.devices = {{2, "/dev/ttyUSB1"}};
        h.load(lib);
        ASSERT_TRUE(h.select("ComboPort", "COM2"));
        ASSERT_TRUE(h.select("Combt", "9600"));
        // Another program takes the port, the user loses the right to it, or it goes away, after
        // the list was made; or the device refuses the rate.
        lib.failing[c.routine] = c.result;
        h.messages.shown.clear();
        h.click("cmdOpenPort");
        EXPECT_FALSE(h.window().engine().oComm().PortOpen());
        ASSERT_EQ(h.messages.shown.size(), 1u);
        const std::string& text = h.messages.shown[0].text;
        EXPECT_EQ(text.rfind("串口打开失败!\r\n", 0), 0u) << text;
        for (const std::string& part : c.said)
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
        EXPECT_TRUE(h.button("cmdOpenPort")->isEnabled());
        EXPECT_TRUE(h.button("Command1")->isEnabled());
        h.unload();
    }
}

// The module's adapter is pulled out while the port is open, and plugged back in.
TEST_F(PortControls, ALostDeviceClosesThePortAndPluggingBackInOpensAgain)
{
    sim::SimLine line(h.clock);
    sim::ModuleConfig config;
    config.realistic = false;
    line.attachModule(1, config);
    h.ports.devices = {{1, "/dev/ttyUSB0"}};
    h.load(line);
    ASSERT_TRUE(h.openPort("COM1", "9600"));
    line.removePort(1);
    h.clock.advance(200);
    EXPECT_NE(log().find("串口已断开\r\nCOM1 (/dev/ttyUSB0) 已不可用"), std::string::npos) << log();
    EXPECT_FALSE(h.window().engine().oComm().PortOpen());
    EXPECT_TRUE(h.button("cmdOpenPort")->isEnabled());
    EXPECT_TRUE(h.combo("ComboPort")->isEnabled());
    EXPECT_FALSE(h.button("cmdClosePort")->isEnabled());
    EXPECT_TRUE(h.button("Command1")->isEnabled());
    EXPECT_FALSE(line.isOpen(1));
    EXPECT_TRUE(h.messages.shown.empty());

    EXPECT_FALSE(test::SavePicture(h.window(), "frmMain-device-lost").isNull());

    line.attachModule(1, config);
    ASSERT_TRUE(h.openPort("COM1", "9600"));
    h.click("Command12");
    h.clock.advance(1000);
    EXPECT_EQ(h.text("CH1"), "23.1");
    h.unload();  // before the line goes
}

// After 打开 the next thing to do is a read, after 关闭 to open again: the focus goes there, and
// never into a text box whose caret would blink while the console waits.
TEST_F(PortControls, FocusGoesWhereTheNextActionIs)
{
    lib.openablePorts = {1};
    h.load(lib);
    frmMain& w = h.window();
    w.show();
    w.activateWindow();
    for (int i = 0; i < 100 && !w.isActiveWindow(); ++i)
        QApplication::processEvents();
    ASSERT_TRUE(w.isActiveWindow()) << "the window did not become active on this platform";

    ASSERT_TRUE(h.select("ComboPort", "COM1"));
    h.button("cmdOpenPort")->setFocus(Qt::MouseFocusReason);
    h.click("cmdOpenPort");
    ASSERT_TRUE(w.engine().oComm().PortOpen());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "Command12");

    h.button("cmdClosePort")->setFocus(Qt::MouseFocusReason);
    h.click("cmdClosePort");
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "cmdOpenPort");
}

// A port the user may not open says so with the device's real group: joining it is advised only for a
// serial-device group; /dev/null (root's on Debian) gets a udev rule instead. An entry too long to be
// a path is said to be so.
TEST_F(PortControls, NoPermissionAdviceFollowsTheDevicesOwnGroup)
{
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    const struct group* owner = ::getgrgid(info.st_gid);
    ASSERT_NE(owner, nullptr);
    lib.openablePorts = {1, 2};
    h.ports.devices = {{2, "/dev/null"}};
    h.ports.refusedEntries = {{"COM3", "/dev/xxxx... (10485765 bytes)", RefusedPort::Why::TooLong}};
    h.load(lib);
    EXPECT_NE(log().find("[Ports] COM3=/dev/xxxx... (10485765 bytes) 未使用: 值过长, 超过路径的最大长度 (4096 字节)"),
              std::string::npos)
        << log();
    ASSERT_TRUE(h.select("ComboPort", "COM2"));
    lib.failing["sio_open"] = Sio::kNoPermission;
    h.messages.shown.clear();
    h.click("cmdOpenPort");
    ASSERT_EQ(h.messages.shown.size(), 1u);
    const std::string& text = h.messages.shown[0].text;
    const std::string group = owner->gr_name;
    if (group == "dialout" || group == "uucp") {
        EXPECT_NE(text.find("COM2 (/dev/null) 不对当前用户开放: 设备属于串口设备组 " + group + ", 请把用户加入该组"),
                  std::string::npos)
            << text;
    } else {
        EXPECT_NE(text.find("COM2 (/dev/null) 不对当前用户开放: 设备属于 " + group +
                            " 组, 不是串口设备组 (不要为此加入该组)。可用 udev 规则把设备交给串口设备组: 在 "
                            "/etc/udev/rules.d/99-vx36.rules 中写入一行\r\nSUBSYSTEM==\"tty\", KERNEL==\"null\", "
                            "GROUP=\"dialout\", MODE=\"0660\"\r\n然后执行 sudo udevadm trigger。"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("adduser"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace vx

// The main window as the user meets it: its layout, its port controls and saved choices, the
// module baud-rate list's guard and the log's CLR button.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "console/MainLayout.h"
#include "support/RecordingPComm.h"
#include "support/qt/ConsoleHarness.h"
#include "support/qt/Pictures.h"

namespace vx {
namespace {

using test::ConsoleHarness;
using test::RecordingPComm;

QString Caption(QWidget* w)
{
    if (auto* b = qobject_cast<QPushButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        return p->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return {};
}

class MainWindowTest : public ::testing::Test {
protected:
    RecordingPComm lib;
    ConsoleHarness h;
};

TEST_F(MainWindowTest, EveryControlOfTheLayoutTableStandsWhereTheTableSays)
{
    lib.openablePorts = {};  // no ports: the lists keep their initial state
    h.load(lib);
    frmMain& w = h.window();
    for (const ControlSpec& row : MainLayout::Controls()) {
        SCOPED_TRACE(row.name);
        QWidget* c = w.control(row.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->objectName().toStdString(), row.name);
        EXPECT_EQ(c->geometry(), QRect(row.left / 15, row.top / 15, row.width / 15, row.height / 15));
        QWidget* expectedParent = row.parent.empty() ? &w : w.control(row.parent);
        EXPECT_EQ(c->parentWidget(), expectedParent);
        EXPECT_EQ(!c->isHidden(), row.visible);
        EXPECT_EQ(c->toolTip().toStdString(), row.tooltip);
        const double pt = row.fontPt > 0 ? row.fontPt
                                          : (row.parent.empty() ? MainLayout::kDefaultFontPt
                                                                 : c->parentWidget()->font().pointSizeF());
        EXPECT_DOUBLE_EQ(c->font().pointSizeF(), pt);
        EXPECT_EQ(c->font().family(), QStringLiteral("宋体"));
        EXPECT_EQ(c->font().bold(), row.bold);
        if (row.kind != ControlKind::DropDownList)
            EXPECT_EQ(Caption(c).toStdString(), row.text);
        if (auto* list = qobject_cast<QComboBox*>(c)) {
            ASSERT_EQ(list->count(), static_cast<int>(row.items.size()));
            for (int i = 0; i < list->count(); ++i)
                EXPECT_EQ(list->itemText(i).toStdString(), row.items[static_cast<std::size_t>(i)]);
            EXPECT_EQ(list->isEditable(), row.kind == ControlKind::EditableCombo);
        }
        if (auto* box = qobject_cast<QLineEdit*>(c))
            EXPECT_EQ(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
}

TEST_F(MainWindowTest, WindowFrameCaptionAndHiddenPanels)
{
    h.load(lib);
    frmMain& w = h.window();
    EXPECT_EQ(w.windowTitle().toStdString(), "VX36-M 热电阻变送模块 调试软件 WWW.QARVELLO.COM");
    EXPECT_EQ(w.size(), QSize(445, 628));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_DOUBLE_EQ(w.font().pointSizeF(), 14.25);
    // The hidden panels lie beyond the right edge; the CLR button lies in front of the log.
    EXPECT_GE(w.control("Frame4")->x(), w.width());
    EXPECT_GE(w.control("Frame6")->x(), w.width());
    QWidget* log = w.control("txtMonitor");
    QWidget* clr = w.control("Command23");
    EXPECT_TRUE(log->geometry().contains(clr->geometry()));
    EXPECT_GT(w.children().indexOf(clr), w.children().indexOf(log));
    auto* title = qobject_cast<QLabel*>(w.control("Label5"));
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(title->alignment(), Qt::AlignCenter);
}

TEST_F(MainWindowTest, SongFaceStandsInWithAChineseGlyphs)
{
    h.load(lib);
    const QFontInfo info(h.window().control("Frame3")->font());
    // The closest free Song face where there is one; never a face that draws boxes for Chinese.
    EXPECT_TRUE(info.family().contains(QStringLiteral("UMing")) || info.family().contains(QStringLiteral("SimSun")) ||
                info.family().contains(QStringLiteral("WenQuanYi")))
        << info.family().toStdString();
}

TEST_F(MainWindowTest, FirstRunShows300AndNoPort)
{
    lib.openablePorts = {1, 3, 12};
    h.load(lib);
    QComboBox* ports = h.combo("ComboPort");
    ASSERT_EQ(ports->count(), 3);
    EXPECT_EQ(ports->itemText(2), QStringLiteral("COM12"));
    EXPECT_EQ(ports->currentIndex(), -1);
    EXPECT_EQ(h.text("Combt"), "300");
    EXPECT_TRUE(h.button("cmdOpenPort")->isEnabled());
    EXPECT_FALSE(h.button("cmdClosePort")->isEnabled());
    EXPECT_TRUE(h.button("Command1")->isEnabled());
    EXPECT_TRUE(h.messages.shown.empty());
    EXPECT_EQ(h.window().engine().PendingCmd(), 0);
    EXPECT_EQ(h.window().monitorText(),
              "本软件不支持43000波特率\r\n自动查找功能只能接一个设备\r\n正负温测量，温度精确到一位小数点\r\n");
}

TEST_F(MainWindowTest, OpenSavesTheChoicesAndTheNextRunRestoresThem)
{
    lib.openablePorts = {1, 3, 12};
    h.load(lib);
    ASSERT_TRUE(h.openPort("COM12", "19200"));
    EXPECT_EQ(h.saved("ComPort"), "3");
    EXPECT_EQ(h.saved("Baudrate"), "6");
    EXPECT_NE(std::find(lib.calls.begin(), lib.calls.end(), "sio_ioctl(12, 13, 3)"), lib.calls.end());
    EXPECT_FALSE(h.combo("ComboPort")->isEnabled());
    EXPECT_FALSE(h.button("cmdOpenPort")->isEnabled());
    EXPECT_TRUE(h.button("cmdClosePort")->isEnabled());
    EXPECT_FALSE(h.button("Command1")->isEnabled());

    h.unload();  // closing the window closes the port
    EXPECT_EQ(lib.calls.back(), "sio_close(12)");

    h.load(lib);
    EXPECT_EQ(h.text("ComboPort"), "COM12");
    EXPECT_EQ(h.text("Combt"), "19200");
    h.unload();
    lib.openablePorts = {1, 3};  // fewer ports than the saved position
    h.load(lib);
    EXPECT_EQ(h.combo("ComboPort")->currentIndex(), -1);
}

TEST_F(MainWindowTest, SavedValuesThatAreNotUsableReadAsMissing)
{
    lib.openablePorts = {1, 3};
    const std::pair<const char*, const char*> bad[] = {{"x", "abc"}, {"-1", "-1"}, {"1.5", "12"},
                                                       {"99999999999999999999", "2.0"}, {"", ""}, {" 2 ", " 7 "}};
    for (const auto& [port, rate] : bad) {
        h.save("ComPort", port);
        h.save("Baudrate", rate);
        h.load(lib);
        const bool blanksAround = std::string(port) == " 2 ";
        EXPECT_EQ(h.combo("ComboPort")->currentIndex(), blanksAround ? 1 : -1) << port;
        EXPECT_EQ(h.combo("Combt")->currentIndex(), blanksAround ? 7 : 0) << rate;
        h.unload();
    }
}

TEST_F(MainWindowTest, NoPortAtAllIsReportedWhileLoading)
{
    lib.openablePorts = {};
    h.save("ComPort", "1");
    h.save("Baudrate", "5");
    h.load(lib);
    ASSERT_EQ(h.messages.shown.size(), 1u);
    // The message says where ports come from, and that the simulated module is there without one.
    const std::string& text = h.messages.shown[0].text;
    EXPECT_EQ(text.rfind("未发现串口!\r\n", 0), 0u) << text;
    for (const char* hint : {"[Ports]", "USB", "--simulate"})
        EXPECT_NE(text.find(hint), std::string::npos) << hint;
    EXPECT_EQ(h.messages.shown[0].title, "警告");
    EXPECT_EQ(h.combo("ComboPort")->count(), 0);
    EXPECT_EQ(h.text("Combt"), "9600");
    h.click("cmdOpenPort");  // nothing selected: nothing happens, nothing is saved
    EXPECT_EQ(h.settings.writes, 0);
}

TEST_F(MainWindowTest, OpenThatFailsSaysWhyAndLeavesTheSearchAvailable)
{
    lib.openablePorts = {1, 3};
    h.load(lib);
    for (const char* rate : {"43000", "56000"}) {
        EXPECT_FALSE(h.openPort("COM3", rate));
        EXPECT_EQ(h.messages.lastText().rfind("串口打开失败!\r\n", 0), 0u) << h.messages.lastText();
        EXPECT_NE(h.messages.lastText().find(rate), std::string::npos);
        EXPECT_EQ(h.saved("Baudrate"), std::string(rate) == std::string("43000") ? "8" : "9");
    }
    lib.failing["sio_ioctl"] = -3;  // settings refused
    EXPECT_FALSE(h.openPort("COM1", "9600"));
    EXPECT_NE(h.messages.lastText().find("COM1"), std::string::npos);
    EXPECT_EQ(h.saved("ComPort"), "1");
    EXPECT_TRUE(h.button("Command1")->isEnabled());
    EXPECT_TRUE(h.button("cmdOpenPort")->isEnabled());
    EXPECT_FALSE(h.button("cmdClosePort")->isEnabled());
}

TEST_F(MainWindowTest, CloseEnablesThePortControlsAndTheSearch)
{
    lib.openablePorts = {1};
    h.load(lib);
    ASSERT_TRUE(h.openPort("COM1", "9600"));
    h.click("cmdClosePort");
    EXPECT_FALSE(h.window().engine().oComm().PortOpen());
    EXPECT_TRUE(h.combo("ComboPort")->isEnabled());
    EXPECT_TRUE(h.button("cmdOpenPort")->isEnabled());
    EXPECT_FALSE(h.button("cmdClosePort")->isEnabled());
    EXPECT_TRUE(h.button("Command1")->isEnabled());
}

TEST_F(MainWindowTest, ModuleBaudListNeverRestsOn43000)
{
    h.load(lib);
    QComboBox* bt = h.combo("bt");
    EXPECT_EQ(bt->currentIndex(), -1);
    bt->setCurrentIndex(8);
    EXPECT_EQ(h.text("bt"), "9600");
    bt->setCurrentIndex(0);
    EXPECT_EQ(h.text("bt"), "300(不支持)");
}

TEST_F(MainWindowTest, ClrLeavesOneBlankAndTheNextEntryFollowsIt)
{
    h.load(lib);
    h.click("Command23");
    EXPECT_EQ(h.window().monitorText(), " ");
    h.window().AppendMonitor("检测完成!");
    EXPECT_EQ(h.window().monitorText(), " 检测完成!\r\n");
}

TEST_F(MainWindowTest, PictureOfTheWindow)
{
    lib.openablePorts = {1, 3};
    h.load(lib);
    h.window().AppendMonitor("发送: \r\n00 03 00 28 00 08 C5 D5");
    const QPixmap picture = test::SavePicture(h.window(), "frmMain");
    EXPECT_EQ(picture.size(), QSize(445, 628));
}

}  // namespace
}  // namespace vx

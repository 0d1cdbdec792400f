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
#include <set>

#include "console/window/FormBuilder.h"
#include "console/MainLayout.h"
#include "support/RecordingPComm.h"
#include "support/qt/ConsoleHarness.h"
#include "support/qt/Pictures.h"

namespace vx {
namespace {

using test::ConsoleHarness;
using test::RecordingPComm;

// Returns the text a user sees on each kind of widget. A plain-text pane's "\n" breaks are turned
// back into "\r\n" so they compare with the layout table's text. Any other widget yields an empty
// string.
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

// Where every control stands, in twips, with the frame it sits in, as the window's documents give
// it; written out here rather than read from the layout table, so that a slip in the table shows.
struct ControlPlacement {
    // The control's object name, looked up in the window.
    const char* name;
    const char* parent;  // "" for the window itself
    // Position relative to the parent, and size, all in twips; each must be a multiple of 15.
    int left, top, width, height;
};

// Frames come before the controls inside them, and each child's offsets are relative to its frame.
// For example, ComboPort's 120 twips left in Frame1 is 8 pixels from Frame1's edge.
const ControlPlacement kPlacements[] = {
    {"Label5", "", 225, 120, 6045, 615},
    {"Frame1", "", 240, 840, 3930, 1095},
    {"ComboPort", "Frame1", 120, 240, 975, 300},
    {"Combt", "Frame1", 1200, 240, 1215, 330},
    {"Command1", "Frame1", 2475, 225, 1335, 735},
    {"cmdClosePort", "Frame1", 480, 600, 555, 345},
    {"cmdOpenPort", "Frame1", 1440, 585, 585, 345},
    // The console's own additions, right of the port controls.
    {"cmdFastScan", "", 4290, 930, 2160, 345},
    {"cmdMonitor", "", 4290, 1365, 2160, 345},
    {"Frame3", "", 225, 2025, 2895, 4500},
    {"CH1", "Frame3", 120, 315, 975, 375},
    {"CH2", "Frame3", 105, 765, 975, 375},
    {"CH3", "Frame3", 105, 1215, 975, 375},
    {"CH4", "Frame3", 105, 1665, 975, 375},
    {"CH5", "Frame3", 105, 2115, 975, 375},
    {"CH6", "Frame3", 90, 2565, 975, 375},
    {"CH7", "Frame3", 90, 3015, 975, 375},
    {"CH8", "Frame3", 90, 3465, 975, 375},
    {"Command8", "Frame3", 1215, 315, 1335, 375},
    {"Command9", "Frame3", 1215, 765, 1335, 375},
    {"Command10", "Frame3", 1215, 1215, 1335, 375},
    {"Command11", "Frame3", 1215, 1680, 1335, 375},
    {"Command31", "Frame3", 1200, 2115, 1335, 375},
    {"Command30", "Frame3", 1200, 2565, 1335, 375},
    {"Command29", "Frame3", 1200, 3015, 1335, 375},
    {"Command28", "Frame3", 1200, 3480, 1335, 375},
    {"Command12", "Frame3", 405, 3960, 1665, 375},
    {"Frame2", "", 3240, 2025, 3315, 4500},
    {"Command3", "Frame2", 120, 360, 855, 375},
    {"Command13", "Frame2", 135, 810, 855, 375},
    {"Command15", "Frame2", 135, 1260, 855, 375},
    {"Command17", "Frame2", 135, 1710, 855, 375},
    {"Command38", "Frame2", 120, 2160, 855, 375},
    {"Command37", "Frame2", 135, 2610, 855, 375},
    {"Command35", "Frame2", 135, 3060, 855, 375},
    {"Command33", "Frame2", 135, 3510, 855, 375},
    {"just1", "Frame2", 1125, 360, 1080, 375},
    {"just2", "Frame2", 1140, 810, 1035, 375},
    {"just3", "Frame2", 1140, 1260, 1035, 375},
    {"just4", "Frame2", 1140, 1710, 1035, 375},
    {"just5", "Frame2", 1125, 2160, 1035, 375},
    {"just6", "Frame2", 1140, 2610, 1035, 375},
    {"just7", "Frame2", 1140, 3060, 1035, 375},
    {"just8", "Frame2", 1140, 3510, 1035, 375},
    {"Command2", "Frame2", 2385, 360, 855, 375},
    {"Command14", "Frame2", 2400, 810, 855, 375},
    {"Command16", "Frame2", 2400, 1260, 855, 375},
    {"Command18", "Frame2", 2400, 1710, 855, 375},
    {"Command39", "Frame2", 2385, 2160, 855, 375},
    {"Command36", "Frame2", 2400, 2610, 855, 375},
    {"Command34", "Frame2", 2400, 3060, 855, 375},
    {"Command32", "Frame2", 2400, 3510, 855, 375},
    {"Command24", "Frame2", 2340, 0, 780, 330},
    {"Command19", "Frame2", 135, 3960, 1350, 375},
    {"Command22", "Frame2", 1620, 3960, 1395, 375},
    {"Frame5", "", 225, 6615, 2910, 855},
    {"Command21", "Frame5", 75, 360, 855, 375},
    {"fhGPRSaddr", "Frame5", 1035, 360, 855, 375},
    {"Command20", "Frame5", 1935, 360, 855, 375},
    {"Frame7", "", 3240, 6615, 3315, 855},
    {"Command6", "Frame7", 120, 360, 735, 375},
    {"bt", "Frame7", 960, 360, 1485, 330},
    {"Command7", "Frame7", 2520, 360, 735, 375},
    {"Frame4", "", 7425, 2025, 3630, 4545},
    {"Command26", "Frame4", 135, 360, 735, 375},
    {"Command41", "Frame4", 135, 855, 735, 375},
    {"Command43", "Frame4", 135, 1305, 735, 375},
    {"Command45", "Frame4", 135, 1755, 735, 375},
    {"Command47", "Frame4", 135, 2205, 735, 375},
    {"Command49", "Frame4", 135, 2655, 735, 375},
    {"Command51", "Frame4", 135, 3105, 735, 375},
    {"Command53", "Frame4", 135, 3555, 735, 375},
    {"Array_type_CH1", "Frame4", 990, 360, 1215, 330},
    {"Array_type_CH2", "Frame4", 975, 855, 1215, 330},
    {"Array_type_CH3", "Frame4", 990, 1305, 1215, 330},
    {"Array_type_CH4", "Frame4", 990, 1755, 1215, 330},
    {"Array_type_CH5", "Frame4", 990, 2205, 1215, 330},
    {"Array_type_CH6", "Frame4", 990, 2655, 1215, 330},
    {"Array_type_CH7", "Frame4", 990, 3105, 1215, 330},
    {"Array_type_CH8", "Frame4", 990, 3555, 1215, 330},
    {"Command27", "Frame4", 2295, 360, 1230, 375},
    {"Command40", "Frame4", 2295, 855, 1230, 375},
    {"Command42", "Frame4", 2295, 1305, 1230, 375},
    {"Command44", "Frame4", 2295, 1755, 1230, 375},
    {"Command46", "Frame4", 2295, 2205, 1230, 375},
    {"Command48", "Frame4", 2295, 2655, 1230, 375},
    {"Command50", "Frame4", 2295, 3105, 1230, 375},
    {"Command52", "Frame4", 2295, 3555, 1230, 375},
    {"Command56", "Frame4", 2835, 0, 780, 330},
    {"Command55", "Frame4", 360, 4050, 1350, 375},
    {"Command54", "Frame4", 1845, 4050, 1395, 375},
    {"Frame6", "", 7605, 6615, 3135, 855},
    {"NtcTemp", "Frame6", 240, 360, 1695, 375},
    {"Command25", "Frame6", 2160, 360, 855, 375},
    {"txtMonitor", "", 225, 7560, 6135, 1605},
    {"Command23", "", 5085, 7650, 825, 330},
};

// 15 twips a pixel at 96 dpi; every figure above is a whole number of pixels.
int Px(int twips) { return twips / 15; }

// Each test gets its own recording library and its own harness.
class MainWindowTest : public ::testing::Test {
protected:
    RecordingPComm lib;
    ConsoleHarness h;
};

TEST_F(MainWindowTest, EveryControlStandsWhereTheWindowsDocumentsPutIt)
{
    // With no ports, no port entries are added, so the layout is checked as built.
    lib.openablePorts = {};
    h.load(lib);
    frmMain& w = h.window();
    std::set<std::string> placed;
    for (const ControlPlacement& p : kPlacements) {
        SCOPED_TRACE(p.name);
        placed.insert(p.name);
        for (const int twips : {p.left, p.top, p.width, p.height})
            ASSERT_EQ(twips % 15, 0);
        QWidget* c = w.control(p.name);
        ASSERT_NE(c, nullptr);
        // Px(225) is 15 and Px(6045) is 403, so Label5 must sit at (15, 8) and measure 403 by 41
        // pixels.
        EXPECT_EQ(c->geometry(), QRect(Px(p.left), Px(p.top), Px(p.width), Px(p.height)));
        // An empty parent string, whose first character is the terminator, means the control sits
        // directly in the window.
        QWidget* parent = *p.parent ? w.control(p.parent) : &w;
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(c->parentWidget(), parent);
    }
    // Nothing stands in the window that the documents do not place.
    for (const ControlSpec& row : MainLayout::Controls())
        EXPECT_EQ(placed.count(row.name), 1u) << row.name;
    // Together with the loop above, this shows that every row of the layout table is placed here
    // and that the table has no row beyond them.
    EXPECT_EQ(placed.size(), MainLayout::Controls().size());
}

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
        // Twips are divided by 15 here too; the earlier test checks that these figures divide
        // evenly.
        EXPECT_EQ(c->geometry(), QRect(row.left / 15, row.top / 15, row.width / 15, row.height / 15));
        QWidget* expectedParent = row.parent.empty() ? &w : w.control(row.parent);
        EXPECT_EQ(c->parentWidget(), expectedParent);
        EXPECT_EQ(!c->isHidden(), row.visible);
        EXPECT_EQ(c->toolTip().toStdString(), row.tooltip);
        // A row's own size wins when positive. Otherwise a control in the window takes the
        // layout's default, and a control in a frame inherits its frame's size; a Frame3 button
        // with 0 takes Frame3's size.
        const double pt = row.fontPt > 0 ? row.fontPt
                                          : (row.parent.empty() ? MainLayout::kDefaultFontPt
                                                                 : c->parentWidget()->font().pointSizeF());
        EXPECT_DOUBLE_EQ(c->font().pointSizeF(), pt);
        EXPECT_EQ(c->font().family(), QStringLiteral("宋体"));
        EXPECT_EQ(c->font().bold(), row.bold);
        // For a drop-down list, Caption returns only the current choice, so these rows are checked
        // through their items below instead.
        if (row.kind != ControlKind::DropDownList) {
            EXPECT_EQ(Caption(c).toStdString(), row.text);
        }
        if (auto* list = qobject_cast<QComboBox*>(c)) {
            ASSERT_EQ(list->count(), static_cast<int>(row.items.size()));
            for (int i = 0; i < list->count(); ++i)
                EXPECT_EQ(list->itemText(i).toStdString(), row.items[static_cast<std::size_t>(i)]);
            // Only editable combos accept typed text; drop-down lists must not.
            EXPECT_EQ(list->isEditable(), row.kind == ControlKind::EditableCombo);
        }
        if (auto* box = qobject_cast<QLineEdit*>(c)) {
            // Every line edit centres its text horizontally, whatever its vertical alignment.
            EXPECT_EQ(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        }
    }
}

TEST_F(MainWindowTest, WindowFrameCaptionAndHiddenPanels)
{
    h.load(lib);
    frmMain& w = h.window();
    EXPECT_EQ(w.windowTitle().toStdString(), "VX36-M 热电阻变送模块 调试软件 WWW.QARVELLO.COM");
    // Equal minimum and maximum sizes, with no maximize or minimize button, keep the window at
    // exactly 445 by 628.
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
    // A later child is drawn above its earlier siblings, so CLR stays visible and clickable over
    // the log.
    EXPECT_GT(w.children().indexOf(clr), w.children().indexOf(log));
    auto* title = qobject_cast<QLabel*>(w.control("Label5"));
    // The title label is pure blue and centred.
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(title->alignment(), Qt::AlignCenter);
}

// On a small screen (1024 × 600, a task bar above or not) the window keeps its size and its title bar
// stays on the screen; on a large one it is centred as before.
TEST_F(MainWindowTest, TheWindowIsPlacedWithinTheScreensFreeAreaAndKeepsItsSize)
{
    h.load(lib);
    const QRect window(QPoint(0, 0), h.window().frameGeometry().size());
    EXPECT_EQ(h.window().size(), QSize(445, 628));
    struct Case {
        QRect area;
        QPoint at;
    };
    const int frameHeight = window.height();
    // The frame is taller than 600, so on a 1024×600 area it is pinned to the area's top, or to y
    // 32 below a task bar, and centred across. At 1920×1080 it is centred both ways. On the second
    // screen the offset starts at 1920. An area 400 wide is narrower than the window, so it is
    // pinned to the left.
    const Case cases[] = {
        {QRect(0, 0, 1024, 600), QPoint((1024 - window.width()) / 2, 0)},
        {QRect(0, 32, 1024, 568), QPoint((1024 - window.width()) / 2, 32)},
        {QRect(0, 0, 1920, 1080), QPoint((1920 - window.width()) / 2, (1080 - frameHeight) / 2)},
        {QRect(1920, 0, 1024, 600), QPoint(1920 + (1024 - window.width()) / 2, 0)},
        {QRect(0, 0, 400, 600), QPoint(0, 0)},
    };
    for (const Case& c : cases) {
        // PlaceWithin only returns a position; the size check after the loop shows the window
        // itself is not resized.
        const QPoint at = PlaceWithin(window, c.area);
        EXPECT_EQ(at, c.at) << c.area.width() << "x" << c.area.height() << "+" << c.area.x() << "+" << c.area.y();
        // Whatever the case, the title bar never lands above or left of the free area.
        EXPECT_GE(at.y(), c.area.top());
        EXPECT_GE(at.x(), c.area.left());
    }
    EXPECT_EQ(h.window().size(), QSize(445, 628));
}

TEST_F(MainWindowTest, SongFaceStandsInWithAChineseGlyphs)
{
    h.load(lib);
    // QFontInfo reports the face actually resolved, not the one requested.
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
    // On a first run no port is chosen, although three were found.
    EXPECT_EQ(ports->currentIndex(), -1);
    EXPECT_EQ(h.text("Combt"), "300");
    EXPECT_TRUE(h.button("cmdOpenPort")->isEnabled());
    EXPECT_FALSE(h.button("cmdClosePort")->isEnabled());
    EXPECT_TRUE(h.button("Command1")->isEnabled());
    EXPECT_TRUE(h.messages.shown.empty());
    EXPECT_EQ(h.window().engine().PendingCmd(), 0);
    // Only the three welcome lines are in the log; loading adds nothing else.
    EXPECT_EQ(h.window().monitorText(),
              "本软件不支持43000波特率\r\n自动查找功能只能接一个设备\r\n正负温测量，温度精确到一位小数点\r\n");
}

TEST_F(MainWindowTest, OpenSavesTheChoicesAndTheNextRunRestoresThem)
{
    lib.openablePorts = {1, 3, 12};
    h.load(lib);
    ASSERT_TRUE(h.openPort("COM12", "19200"));
    // ComPort is stored as the 1-based position in the list, so COM12, the third entry, gives "3".
    // Baudrate is stored as the 0-based index, so 19200 gives "6".
    EXPECT_EQ(h.saved("ComPort"), "3");
    EXPECT_EQ(h.saved("Baudrate"), "6");
    // The open must reach the library's settings call for port 12.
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
    // The saved position 3 is past the two entries now listed, so no port is chosen.
    EXPECT_EQ(h.combo("ComboPort")->currentIndex(), -1);
}

TEST_F(MainWindowTest, SavedValuesThatAreNotUsableReadAsMissing)
{
    lib.openablePorts = {1, 3};
    // Letters, negatives, fractions, values too large for an int and empty strings all read as
    // missing. Only " 2 " and " 7 " are accepted, with their blanks ignored.
    const std::pair<const char*, const char*> bad[] = {{"x", "abc"}, {"-1", "-1"}, {"1.5", "12"},
                                                       {"99999999999999999999", "2.0"}, {"", ""}, {" 2 ", " 7 "}};
    for (const auto& [port, rate] : bad) {
        h.save("ComPort", port);
        h.save("Baudrate", rate);
        h.load(lib);
        const bool blanksAround = std::string(port) == " 2 ";
        EXPECT_EQ(h.combo("ComboPort")->currentIndex(), blanksAround ? 1 : -1) << port;
        // An accepted " 2 " picks the second port (index 1) and " 7 " picks index 7; a missing
        // rate falls back to index 0, which is 300.
        EXPECT_EQ(h.combo("Combt")->currentIndex(), blanksAround ? 7 : 0) << rate;
        h.unload();
    }
}

TEST_F(MainWindowTest, NoPortAtAllIsReportedWhileLoading)
{
    lib.openablePorts = {};
    // The saved port is unusable with no ports, but the saved rate index 5 is still restored and
    // shows 9600.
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
    // Counts writes to the settings; zero means the click stored nothing at all.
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
        // The rate is stored even when the open fails: index 8 for 43000 and 9 for 56000.
        EXPECT_EQ(h.saved("Baudrate"), std::string(rate) == std::string("43000") ? "8" : "9");
    }
    lib.failing["sio_ioctl"] = -3;  // settings refused
    EXPECT_FALSE(h.openPort("COM1", "9600"));
    EXPECT_NE(h.messages.lastText().find("COM1"), std::string::npos);
    // The chosen port is also stored before the refused settings make the open fail.
    EXPECT_EQ(h.saved("ComPort"), "1");
    // After a failed open the search button and the open button stay enabled, and close stays
    // disabled.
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
    // Closing must really close the port in the engine, not just re-enable the buttons.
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
    // The module's rate list starts with no choice at all.
    EXPECT_EQ(bt->currentIndex(), -1);
    bt->setCurrentIndex(8);
    EXPECT_EQ(h.text("bt"), "9600");
    bt->setCurrentIndex(0);
    // Index 0 reads 300 with the 不支持 mark, and index 8 reads 9600.
    EXPECT_EQ(h.text("bt"), "300(不支持)");
}

TEST_F(MainWindowTest, ClrLeavesOneBlankAndTheNextEntryFollowsIt)
{
    h.load(lib);
    h.click("Command23");
    // CLR leaves a single space, and the next entry is appended right after it with no line break
    // in between.
    EXPECT_EQ(h.window().monitorText(), " ");
    h.window().AppendMonitor("检测完成!");
    EXPECT_EQ(h.window().monitorText(), " 检测完成!\r\n");
}

TEST_F(MainWindowTest, PictureOfTheWindow)
{
    lib.openablePorts = {1, 3};
    h.load(lib);
    h.window().AppendMonitor("发送: \r\n00 03 00 28 00 08 C5 D5");
    // Saves a picture of the window with one entry in the log; its size must match the window's
    // fixed 445 by 628.
    const QPixmap picture = test::SavePicture(h.window(), "frmMain");
    EXPECT_EQ(picture.size(), QSize(445, 628));
}

}  // namespace
}  // namespace vx

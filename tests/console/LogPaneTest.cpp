// The traffic log pane: time stamps and their switch, the context menu, copying, 保存日志… and the
// bound on what the pane holds.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <regex>
#include <sys/resource.h>

#include "console/LogText.h"
#include "console/window/TrafficLog.h"
#include "support/RecordingPComm.h"
#include "support/qt/ConsoleHarness.h"

namespace vx {
namespace {

using test::ConsoleHarness;
using test::RecordingPComm;

// Matches a time of day with milliseconds, as in 12:34:56.789. It is used wherever the exact stamp
// cannot be known ahead of time.
const std::string kTime = R"(\d\d:\d\d:\d\d\.\d\d\d)";
// The pane's three start-up lines. They come before any entry, and a saved log repeats them after
// its date line.
const std::string kWelcome = "本软件不支持43000波特率\r\n自动查找功能只能接一个设备\r\n正负温测量，温度精确到一位小数点\r\n";

class LogPane : public ::testing::Test {
protected:
    // Only COM1 can be opened, and it is opened at 9600. An ASSERT failure here returns from this
    // helper only, and the test itself carries on.
    void load()
    {
        lib.openablePorts = {1};
        h.load(lib);
        ASSERT_TRUE(h.openPort("COM1", "9600"));
    }
    // mark gives an offset into the pane's text, and logSince reads only what was appended after
    // that offset.
    std::size_t mark() const { return h.window().monitorText().size(); }
    std::string logSince(std::size_t at) const { return h.window().monitorText().substr(at); }
    QPlainTextEdit* pane() const { return h.window().controlAs<QPlainTextEdit>("txtMonitor"); }
    // Finds a context-menu entry by its exact text. A missing entry records a failure and yields
    // nullptr.
    QAction* action(const char* text) const
    {
        for (QAction* a : h.logMenu()->actions()) {
            if (a->text() == QString::fromUtf8(text))
                return a;
        }
        ADD_FAILURE() << "no menu entry " << text;
        return nullptr;
    }
    // Clicks Command8 and queues the reply bytes in the recording library. Advancing the test
    // clock 600 ms then lets the exchange reach the log.
    void readCh1()
    {
        h.click("Command8");
        lib.incoming.push_back({0, 3, 2, 0x00, 0xFD, 0x44, 0x05});
        h.clock.advance(600);
    }
    // Sends Ctrl plus the key to the pane, as the select-all and copy shortcuts do.
    void key(int code)
    {
        QKeyEvent press(QEvent::KeyPress, code, Qt::ControlModifier);
        QApplication::sendEvent(pane(), &press);
    }
    // "<missing>" is returned when no value is stored, so an absent setting can never pass for "0"
    // or "1".
    std::string timestampsSetting() { return h.settings.read(test::kTestAppName, "Log", "Timestamps", "<missing>"); }
    std::string saved(const QString& path) const
    {
        QFile file(path);
        // "<unreadable>" cannot occur in any log, so an unopenable file never passes for a saved
        // one.
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<unreadable>";
    }

    RecordingPComm lib;
    ConsoleHarness h;
};

TEST_F(LogPane, EveryEntryCarriesItsTimeOfDayByDefault)
{
    h.documentedLogText = false;
    load();
    EXPECT_TRUE(h.logMenu() && action("显示时间")->isChecked());
    const std::size_t at = mark();
    // The expected time of the send line is taken from the wall clock before the exchange, so that
    // stamp must match exactly; the later stamps are matched only by pattern.
    const std::string sentAt = TimeOfDayText(LocalTimeOf(h.wallClock.now()).msOfDay);
    readCh1();
    const std::string log = logSince(at);
    EXPECT_EQ(log.rfind("发送: " + sentAt + "\r\n00 03 00 28 00 01 05 D3\r\n", 0), 0u) << log;
    // regex_match needs the whole text since the mark to fit, so no extra line may appear anywhere
    // in the exchange.
    EXPECT_TRUE(std::regex_match(log, std::regex("发送: " + kTime + "\r\n00 03 00 28 00 01 05 D3\r\n接收: " + kTime +
                                                 "\r\n00 03 02 00 FD 44 05\r\n" + kTime + " 读取成功: CH1=25.3℃\r\n")))
        << log;
}

TEST_F(LogPane, TheSwitchGivesTheDocumentedTextAndIsRemembered)
{
    h.documentedLogText = false;
    load();
    // Unchecking the entry stores "0" at once, without waiting for the window to close.
    action("显示时间")->setChecked(false);
    EXPECT_EQ(timestampsSetting(), "0");
    const std::size_t at = mark();
    readCh1();
    // With stamps off, the headers end right after ": " and the result line has no time in front
    // of it.
    EXPECT_EQ(logSince(at), "发送: \r\n00 03 00 28 00 01 05 D3\r\n接收: \r\n00 03 02 00 FD 44 05\r\n读取成功: CH1=25.3℃\r\n");

    // Unloading and loading again shows that the switch's state is read back from the stored
    // setting.
    h.unload();
    load();
    EXPECT_FALSE(action("显示时间")->isChecked());
    action("显示时间")->setChecked(true);
    EXPECT_EQ(timestampsSetting(), "1");
    const std::size_t on = mark();
    h.window().AppendMonitor("设置成功");
    EXPECT_TRUE(std::regex_match(logSince(on), std::regex(kTime + " 设置成功\r\n"))) << logSince(on);
}

TEST_F(LogPane, ReadOnlyWithAContextMenuInChinese)
{
    load();
    EXPECT_TRUE(pane()->isReadOnly());
    EXPECT_EQ(pane()->contextMenuPolicy(), Qt::CustomContextMenu);
    QStringList texts;
    for (QAction* a : h.logMenu()->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Separators are written as "-", so the joined string fixes both the order of the eight
    // entries and where the groups break.
    EXPECT_EQ(texts.join(QLatin1Char('|')).toStdString(), "复制|全选|清除|-|显示时间|保存日志…|-|语言 (Language)");
    const std::string before = h.window().monitorText();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // The pane is read-only, so a plain typed x must leave the text unchanged.
    QApplication::sendEvent(pane(), &typed);
    EXPECT_EQ(h.window().monitorText(), before);
    action("清除")->trigger();
    // Clearing leaves a single space, not an empty text, just as the CLR button does.
    EXPECT_EQ(h.window().monitorText(), " ");
}

TEST_F(LogPane, SelectAllAndCopyByKeysAndByMenu)
{
    load();
    readCh1();
    // The clipboard holds "\n" line breaks while monitorText uses "\r\n", so the expected text is
    // converted first.
    const QString whole = QString::fromStdString(h.window().monitorText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QApplication::clipboard()->clear();
    // Nothing is selected yet, so the copy entry starts out disabled.
    EXPECT_FALSE(action("复制")->isEnabled());
    key(Qt::Key_A);
    key(Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text(), whole);

    // Moving the cursor drops the selection made by the keys, so the menu's select-all is tested
    // from scratch.
    pane()->moveCursor(QTextCursor::End);
    QApplication::clipboard()->clear();
    action("全选")->trigger();
    ASSERT_TRUE(action("复制")->isEnabled());
    action("复制")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), whole);
    // A reply arriving while the user holds a selection leaves the selection alone.
    readCh1();
    // The selection still spans the whole earlier text and does not take in the new reply.
    EXPECT_EQ(pane()->textCursor().selectedText().size(), whole.size());
}

TEST_F(LogPane, SaveWritesEverythingSinceStartUpWithTimesAsUtf8)
{
    load();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("日志.txt"));
    readCh1();
    h.click("Command23");  // CLR empties the pane, not the history
    readCh1();

    // The save dialog is answered with this path, and the test then checks that the dialog was
    // asked exactly once.
    h.files.answer = path.toStdString();
    action("保存日志…")->trigger();
    ASSERT_EQ(h.files.asked.size(), 1u);
    EXPECT_EQ(h.files.asked[0].title, "保存日志");
    EXPECT_TRUE(h.messages.shown.empty()) << h.messages.lastText();
    const std::string exchange = "发送: " + kTime + "\r\n00 03 00 28 00 01 05 D3\r\n接收: " + kTime +
                                 "\r\n00 03 02 00 FD 44 05\r\n" + kTime + " 读取成功: CH1=25.3℃\r\n";
    const std::string file = saved(path);
    const std::string opened = kTime + " 已打开 COM1, 9600 bit/s\r\n";
    // The file has the date line, the welcome, the port's opening and both exchanges with their
    // stamps. The first exchange is there even though CLR cleared it from the pane.
    EXPECT_TRUE(std::regex_match(file, std::regex("日期: 2024-03-05\r\n" + kWelcome + opened + exchange + exchange)))
        << file;
    EXPECT_NE(h.window().monitorText().find("日志已保存: " + path.toStdString()), std::string::npos);

    h.files.answer.clear();  // cancelled: nothing written, nothing said
    const std::string before = h.window().monitorText();
    action("保存日志…")->trigger();
    EXPECT_EQ(h.window().monitorText(), before);
    EXPECT_TRUE(h.messages.shown.empty());

    // The answer is the temporary directory itself. Saving fails, and the message starts with that
    // path.
    h.files.answer = dir.path().toStdString();  // a directory cannot be written as a file
    action("保存日志…")->trigger();
    ASSERT_EQ(h.messages.shown.size(), 1u);
    EXPECT_EQ(h.messages.lastText().rfind("日志保存失败: " + dir.path().toStdString(), 0), 0u) << h.messages.lastText();
}

TEST_F(LogPane, OlderLinesLeaveThePaneWithANoteAndTheSaveStillHoldsThemAll)
{
    load();
    // 2200 entries of two lines each make 4400 lines, more than the pane holds.
    constexpr int kEntries = 2200;  // two lines each: 4400 lines, past the bound of the pane
    for (int i = 0; i < kEntries; ++i) {
        h.window().AppendMonitor("发送: \r\n00 03 00 28 00 01 05 D3 " + std::to_string(i));
        // The pane is trimmed in batches, so it may run past kPaneLines by up to kTrimLines but
        // never beyond that.
        ASSERT_LE(h.window().trafficLog().lineCount(), TrafficLog::kPaneLines + TrafficLog::kTrimLines);
    }
    const TrafficLog& log = h.window().trafficLog();
    ASSERT_GT(log.trimmedLines(), 0u);
    const std::string text = h.window().monitorText();
    // The note names the exact count of lines moved out of the pane and points to the save entry.
    const std::string note = "(较早的 " + std::to_string(log.trimmedLines()) + " 行已移出显示; 右键 保存日志… 可保存全部记录)\r\n";
    EXPECT_EQ(text.rfind(note + "发送: \r\n", 0), 0u) << text.substr(0, 200);  // whole entries after the note
    // The note's own line is the one line break that lineCount does not include.
    EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '\n')) - 1, log.lineCount());
    // The welcome's three lines and the line of the port's opening, then the entries.
    EXPECT_EQ(log.lineCount() + static_cast<int>(log.trimmedLines()), 3 + 1 + 2 * kEntries);
    // The newest entry is still in the pane after all the trimming.
    EXPECT_NE(text.find("05 D3 " + std::to_string(kEntries - 1) + "\r\n"), std::string::npos);

    QTemporaryDir dir;
    h.files.answer = dir.filePath(QStringLiteral("all.txt")).toStdString();
    action("保存日志…")->trigger();
    const std::string file = saved(dir.filePath(QStringLiteral("all.txt")));
    // The save starts with the date and the welcome, although those lines left the pane long ago.
    EXPECT_EQ(file.rfind("日期: 2024-03-05\r\n" + kWelcome, 0), 0u);
    for (int i : {0, 1, kEntries / 2, kEntries - 1})
        EXPECT_NE(file.find("\r\n00 03 00 28 00 01 05 D3 " + std::to_string(i) + "\r\n"), std::string::npos) << i;
    std::size_t entries = 0;
    // Each entry has exactly one send header and no other line contains one, so counting headers
    // shows that no entry was lost or doubled.
    for (std::size_t at = file.find("发送: "); at != std::string::npos; at = file.find("发送: ", at + 1))
        ++entries;
    EXPECT_EQ(entries, static_cast<std::size_t>(kEntries));
}

TEST_F(LogPane, ASaveThatFailsLeavesTheOldFileAsItWasAndSaysWhy)
{
    load();
    // 40 exchanges make a log of several KiB, well past the 1 KiB file-size limit set below.
    for (int i = 0; i < 40; ++i)
        readCh1();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the log saved yesterday");
    }
    // The disk takes 1 KiB a file: less than the log.
    struct rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 1024;
    // rlim_cur caps every file this process writes at 1024 bytes until the old limit is restored
    // just after the save.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    h.files.answer = path.toStdString();
    action("保存日志…")->trigger();
    ::setrlimit(RLIMIT_FSIZE, &before);
    // Restores the earlier handler, so the tests that follow run as before.
    std::signal(SIGXFSZ, oldHandler);

    // The message gives the path, the reason and that the old file is unchanged, each on its own
    // line.
    EXPECT_EQ(h.messages.lastText(), "日志保存失败: " + path.toStdString() + "\r\n文件超出系统允许的大小\r\n原有文件保持不变。");
    EXPECT_EQ(saved(path), "the log saved yesterday");
    // Hidden files are counted too, so no partial or temporary file may be left beside the old
    // one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "nothing left beside it";
    // A failed save must not add the saved-log line to the pane.
    EXPECT_EQ(h.window().monitorText().find("日志已保存"), std::string::npos);
}

}  // namespace
}  // namespace vx

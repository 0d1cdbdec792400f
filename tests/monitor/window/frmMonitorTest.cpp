// The monitor window against the simulated module in virtual time: the trend and table with an
// open channel, trouble shown and cleared, the CSV log, calibration logged in the main window's
// log, the commissioning record written as PDF and CSV, its saves failing without loss, the trend
// picture's title, and the window within the screen.

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScreen>
#include <csignal>
#include <sys/resource.h>
#include <QLineEdit>
#include <QPushButton>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>

#include "module/Modbus.h"
#include "module/RegisterMap.h"
#include "monitor/window/MonitorWindowFixture.h"
#include "monitor/window/ReportForm.h"
#include "monitor/window/TrendChart.h"
#include "support/qt/Pictures.h"

namespace vx {
namespace {

using test::MonitorWindowFixture;

// Each test moves time only through clock.advance, so every wait below is virtual milliseconds in
// which the window's polls, retries and timeouts run, not real sleeping.
class frmMonitorTest : public MonitorWindowFixture {
protected:
    // 保存调试记录…: the form filled in and accepted, the file chosen, the module read; whether
    // the message says it was saved.
    bool saveRecord(const QString& path, const RecordParticulars& particulars)
    {
        // saveRecord only opens the particulars form; nothing is read or written until the form is
        // accepted, which is why recordForm() is checked for null before its fields are touched.
        window->saveRecord();
        ReportForm* form = window->recordForm();
        EXPECT_NE(form, nullptr);
        if (!form)
            return false;
        form->field("tag")->setText(QString::fromStdString(particulars.tag));
        form->field("instrument")->setText(QString::fromStdString(particulars.instrument));
        form->field("certificate")->setText(QString::fromStdString(particulars.certificate));
        form->field("person")->setText(QString::fromStdString(particulars.person));
        // The answer for the file chooser is queued before accept(), because accepting is what
        // asks for the path.
        files.answers = {path};
        form->accept();
        // Accepting starts a read of the module, so the record stays pending until the clock
        // moves; after 2000 ms the pending flag must be down whether the save succeeded or not.
        EXPECT_TRUE(window->recordPending());
        clock.advance(2000);
        EXPECT_FALSE(window->recordPending());
        // Success is judged only by the last message's text; a failed read or write leaves another
        // message, so callers simply get false.
        return messages.lastText().find("调试记录已保存") != std::string::npos;
    }
};

// A file that will not open records a test failure, and readAll then gives an empty array, so the
// comparisons after it fail instead of crashing.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TEST_F(frmMonitorTest, LiveTrendWithAnOpenChannelShowsOpenAndAGap)
{
    window->resize(1100, 760);
    window->show();
    window->setIntervalMs(1000);
    window->start();
    clock.advance(6 * 60 * 1000);  // six minutes of polls
    window->setSpanIndex(1);       // the last 10 minutes
    window->refresh();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();  // the chart lays itself out in posted events

    // Rows are 0-based and channels 1-based: row 5 is CH6, the open sensor, whose value column and
    // state column both read 断线.
    EXPECT_EQ(window->cell(5, 1), QStringLiteral("断线"));
    EXPECT_EQ(window->cell(5, 6), QStringLiteral("断线"));
    EXPECT_EQ(window->chart().runs(6), 0u) << "an open sensor draws no line";
    for (int row : {0, 1, 2, 3, 4, 6, 7}) {
        EXPECT_EQ(window->cell(row, 6), QStringLiteral("正常")) << row;
        // Each other channel draws exactly one run: six minutes of answered polls with no gap in
        // them.
        EXPECT_EQ(window->chart().runs(row + 1), 1u) << row;
        EXPECT_FALSE(window->cell(row, 4).isEmpty());
    }
    // At 1000 ms a poll, six minutes make 360 polls; 355 leaves a margin of five.
    EXPECT_GE(window->session().answered(), 355u);
    EXPECT_TRUE(window->statusText().contains(QStringLiteral("COM1"))) << window->statusText().toStdString();
    EXPECT_TRUE(window->troubleText().isEmpty());
    const QPixmap picture = test::SavePicture(*window, "monitor_window");
    EXPECT_FALSE(picture.isNull());
}

TEST_F(frmMonitorTest, ALegendEntrySwitchesItsChannelOff)
{
    window->show();
    window->start();
    clock.advance(5000);
    window->refresh();
    const QList<QLegendMarker*> markers = window->chart().chart()->legend()->markers();
    QLegendMarker* ch2 = nullptr;
    // Only the first marker labelled CH2 is kept; later matches never overwrite it.
    for (QLegendMarker* marker : markers) {
        if (!ch2 && marker->label() == QStringLiteral("CH2"))
            ch2 = marker;
    }
    ASSERT_NE(ch2, nullptr);
    ASSERT_TRUE(ch2->isVisible());
    // Emitting clicked reaches the window's handler just as a mouse click on the legend entry
    // would.
    emit ch2->clicked();
    EXPECT_FALSE(window->chart().channelShown(2));
    EXPECT_TRUE(ch2->isVisible()) << "the entry stays, to switch the channel on again";
    emit ch2->clicked();
    EXPECT_TRUE(window->chart().channelShown(2));
}

TEST_F(frmMonitorTest, ALostPortShowsInTheWindowAndPollingResumesByItself)
{
    window->setIntervalMs(500);
    window->start();
    clock.advance(3000);
    line.removePort(kPort);
    // 1500 ms at 500 ms a poll covers three poll ticks, each failing on the removed port.
    clock.advance(1500);
    EXPECT_TRUE(window->troubleText().contains(QStringLiteral("串口已断开"))) << window->troubleText().toStdString();
    sim::ModuleConfig config;
    // module is repointed to the newly attached one so that the faults set below apply to what the
    // window now polls.
    module = &line.attachModule(kPort, config);
    // The count is taken after the port returns, so its rise proves polling resumed without any
    // call to start.
    const std::uint64_t before = window->session().answered();
    clock.advance(3000);
    EXPECT_TRUE(window->troubleText().isEmpty());
    EXPECT_GT(window->session().answered(), before);

    module->faults().silent = true;
    // Three polls without an answer: three attempts each, with the quiet after each failed one, the
    // last included, in which a late answer would be seen (3 × 585 + 3 × 554 ms = 3.4 s a poll).
    clock.advance(12000);
    EXPECT_EQ(window->troubleText(), QStringLiteral("模块连续 3 次没有应答: 模块再应答时自动继续。"));
    module->faults().silent = false;
    // Once the module answers again the trouble text clears with no call on the window.
    clock.advance(2000);
    EXPECT_TRUE(window->troubleText().isEmpty());
}

TEST_F(frmMonitorTest, TheCsvLogHasItsHeaderAndOneRowAPoll)
{
    window->setIntervalMs(1000);
    window->start();
    // Polling is already under way before logging starts, so every logged row comes from a poll
    // made after the toggle.
    clock.advance(1500);
    files.answers = {scratch("log.csv")};
    window->toggleCsvLog();
    ASSERT_TRUE(window->logging());
    // suggestions keeps each name the file chooser was offered; the last one is the log's, ending
    // in .csv.
    EXPECT_TRUE(files.suggestions.back().endsWith(QStringLiteral(".csv")));
    clock.advance(5000);
    window->toggleCsvLog();
    EXPECT_FALSE(window->logging());
    const QList<QByteArray> lines = ReadAll(scratch("log.csv")).split('\n');
    ASSERT_GE(lines.size(), 14);
    // Lines end in CRLF; splitting on LF leaves the CR on each piece, hence the trailing \r in
    // every comparison.
    EXPECT_EQ(lines[0], "# VX36-M 实时记录\r");
    EXPECT_TRUE(lines.contains("# 串口,COM1\r"));
    EXPECT_TRUE(lines.contains("# 波特率,9600\r"));
    EXPECT_TRUE(lines.contains("# 模块站地址,1\r"));
    const int columns = static_cast<int>(lines.indexOf("时间,CH1,CH2,CH3,CH4,CH5,CH6,CH7,CH8,状态\r"));
    ASSERT_GT(columns, 0);
    const int rows = static_cast<int>(lines.size()) - columns - 2;  // the last line is empty
    // 5000 ms at 1000 ms a poll gives five rows.
    EXPECT_EQ(rows, 5);
    const QList<QByteArray> first = lines[columns + 1].split(',');
    ASSERT_EQ(first.size(), 10);
    // The wall clock starts at 14:07:09 (see the trend picture's title), so rows written 1.5 s or
    // more later have seconds in the teens.
    EXPECT_TRUE(first[0].startsWith("2024-03-05T14:07:1")) << first[0].toStdString();
    EXPECT_TRUE(first[0].endsWith("+08:00"));
    // Column 0 is the time, so column 6 is CH6, the open channel.
    EXPECT_EQ(first[6], "断线");
}

TEST_F(frmMonitorTest, CalibrationStepsGoToTheMainWindowsLog)
{
    // The pinned 23.4 °C against a reference of 25.0 gives the proposed offset 25.0 − 23.4 = 1.6.
    module->pinTemperature(3, 234);
    module->config().realistic = false;
    window->setIntervalMs(500);
    window->start();
    clock.advance(6000);
    // Combo index 2 is CH3, the name every log line below carries.
    window->control<QComboBox>("calChannel")->setCurrentIndex(2);
    window->control<QLineEdit>("reference")->setText(QStringLiteral("25.0"));
    window->control<QPushButton>("propose")->click();
    // 500 ms lets the proposal's readings come back before confirm can be enabled.
    clock.advance(500);
    EXPECT_TRUE(window->control<QPushButton>("confirm")->isEnabled());
    EXPECT_TRUE(window->calibrationText().contains(QStringLiteral("建议偏移 1.6"))) << window->calibrationText().toStdString();
    window->control<QPushButton>("confirm")->click();
    // 8000 ms covers writing the offset, the wait and the readings that verify it.
    clock.advance(8000);
    EXPECT_EQ(module->offsetTenths(3), 16);
    EXPECT_TRUE(window->calibrationText().contains(QStringLiteral("校准完成"))) << window->calibrationText().toStdString();
    ASSERT_EQ(mainLog.size(), 5u);  // reading the offset, the proposal, writing, waiting, done
    for (const std::string& line : mainLog)
        EXPECT_EQ(line.rfind("校准: CH3", 0), 0u) << line;
    EXPECT_NE(mainLog[1].find("参考 25.0"), std::string::npos) << mainLog[1];
    // With the offset in place the channel reads 25.0, so its deviation from the reference is
    // 0.00.
    EXPECT_NE(mainLog[4].find("偏差 0.00"), std::string::npos) << mainLog[4];
}

TEST_F(frmMonitorTest, AFailedCalibrationStepIsSaidInTheWindowsWords)
{
    module->pinTemperature(3, 234);
    window->setIntervalMs(500);
    window->start();
    clock.advance(6000);
    window->control<QComboBox>("calChannel")->setCurrentIndex(2);
    window->control<QLineEdit>("reference")->setText(QStringLiteral("25.0"));
    window->proposeCalibration();
    clock.advance(500);
    // The exception code is set after the proposal, so only the offset write is refused, and the
    // refusal's code 04 appears in the message.
    module->faults().exceptionCode = 4;
    window->confirmCalibration();
    clock.advance(3000);
    EXPECT_EQ(window->calibrationText(), QStringLiteral("CH3: 校准失败: 模块拒绝: 从站设备故障 (04)"));
    // The main log carries the window's own words, with the 校准: prefix.
    EXPECT_EQ(mainLog.back(), "校准: CH3: 校准失败: 模块拒绝: 从站设备故障 (04)");
}

TEST_F(frmMonitorTest, AProposalOutsideTheModulesOffsetsIsRefusedNamingTheRange)
{
    // A reading of 10.0 °C against 25.0 asks for an offset of +15.0, past the 12.7 top of the
    // module's range.
    module->pinTemperature(1, 100);
    window->setIntervalMs(500);
    window->start();
    clock.advance(6000);
    window->control<QLineEdit>("reference")->setText(QStringLiteral("25.0"));
    window->proposeCalibration();
    clock.advance(500);
    EXPECT_TRUE(window->calibrationText().contains(QStringLiteral("-12.8 ~ 12.7"))) << window->calibrationText().toStdString();
    EXPECT_FALSE(window->control<QPushButton>("confirm")->isEnabled());
    // The refusal comes before any write: the module's offset is still 0.
    EXPECT_EQ(module->offsetTenths(1), 0);
}

TEST_F(frmMonitorTest, TheCommissioningRecordIsWrittenAsAOnePageA4PdfAndCsv)
{
    module->config().realistic = false;
    // CH2 starts with an offset of 3 tenths, which the record shows as 0.3 before.
    module->config().offsetTenths[1] = 3;
    window->setIntervalMs(1000);
    window->start();
    clock.advance(90 * 1000);
    // A change in this session, made in the main window.
    owner.send(WriteSingleRequest(0, Reg::kOffset1 + 1, 0x0007));
    // The main window's write of 7 tenths lands within this session, so the record's CH2 row shows
    // 0.7 after.
    clock.advance(2000);
    // The tag holds a comma, which the CSV must quote.
    EXPECT_TRUE(saveRecord(scratch("record"), {"TT-104, 锅炉房", "Fluke 9142", "JZ-2024-0815", "王工"}));
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_NE(messages.lastText().find("调试记录已保存"), std::string::npos) << messages.lastText();

    const QByteArray pdf = ReadAll(scratch("record.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // Each delimiter after /Type /Page is counted separately so that /Type /Pages is never
    // counted.
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 595")) << "A4 is 595 × 842 points";

    const QString csv = QString::fromUtf8(ReadAll(scratch("record.csv")));
    for (const char* line : {"位号/安装位置,\"TT-104, 锅炉房\"\r\n", "参考仪器,Fluke 9142\r\n",
                             "参考仪器证书编号,JZ-2024-0815\r\n", "调试人员,王工\r\n", "串口,COM1\r\n",
                             "模块温度,31.2 ℃\r\n", "\r\nCH2,PT100,0.3,0.7,", "\r\nCH6,PT100,0.0,0.0,0,93,断线,—\r\n",
                             "本次调试没有校准。"})
        EXPECT_TRUE(csv.contains(QString::fromUtf8(line))) << line << "\n" << csv.toStdString();
    // Hidden files are listed too, so a leftover temporary file beside the two saved ones would be
    // caught.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "nothing left beside them";

    // The particulars are remembered for the next record.
    window->saveRecord();
    ASSERT_NE(window->recordForm(), nullptr);
    EXPECT_EQ(window->recordForm()->field("tag")->text(), QStringLiteral("TT-104, 锅炉房"));
    EXPECT_EQ(window->recordForm()->field("person")->text(), QStringLiteral("王工"));
    EXPECT_FALSE(test::SavePicture(*window->recordForm(), "record_form").isNull());
    // Rejecting closes the form without reading the module or writing anything.
    window->recordForm()->reject();
}

TEST_F(frmMonitorTest, TheRecordSaysHowACalibratedChannelReadBeforeAndAfter)
{
    module->pinTemperature(3, 234);
    module->config().realistic = false;
    window->setIntervalMs(500);
    window->start();
    // 20000 ms of polls give the record a span of readings before the step.
    clock.advance(20000);
    window->control<QComboBox>("calChannel")->setCurrentIndex(2);
    window->control<QLineEdit>("reference")->setText(QStringLiteral("25.0"));
    window->proposeCalibration();
    clock.advance(500);
    window->confirmCalibration();
    clock.advance(20000);
    ASSERT_EQ(module->offsetTenths(3), 16);
    // Empty particulars: the tag cell is written as a dash.
    EXPECT_TRUE(saveRecord(scratch("record.pdf"), {}));
    const QString csv = QString::fromUtf8(ReadAll(scratch("record.csv")));
    // CH3 steady at 23.40 before its step and at 25.00 after it: no spread in either.
    EXPECT_TRUE(csv.contains(QString::fromUtf8(",模块设置,,,校准前,,,,校准后,,,\r\n"))) << csv.toStdString();
    // The \d+ fields depend on how many polls fell in each span; the means and spreads are exact
    // because the pinned reading never varies.
    EXPECT_TRUE(csv.contains(QRegularExpression(QStringLiteral("\r\nCH3,PT100,0\\.0,1\\.6,\\d+,0,23\\.40,0\\.0,\\d+,0,25\\.00,0\\.0\r\n"))))
        << csv.toStdString();
    EXPECT_TRUE(csv.contains(QString::fromUtf8("已验证")));
    EXPECT_TRUE(csv.contains(QString::fromUtf8("\"校准前: 14:07:")));
    EXPECT_TRUE(csv.contains(QString::fromUtf8("位号/安装位置,—\r\n")));
}

TEST_F(frmMonitorTest, TheRecordIsNotWrittenWhenTheModuleCannotBeRead)
{
    window->start();
    clock.advance(3000);
    module->faults().silent = true;
    window->saveRecord();
    ASSERT_NE(window->recordForm(), nullptr);
    files.answers = {scratch("record.pdf")};
    window->recordForm()->accept();
    // The poll under way, then the read of the settings: 2.9 s each without an answer.
    clock.advance(8000);
    // Both failures are used up within 8000 ms, so the save is no longer pending.
    EXPECT_FALSE(window->recordPending());
    EXPECT_EQ(messages.lastText(), "读取模块失败, 调试记录未保存: 无应答");
    // A failed read writes no file at all, not even an empty one.
    EXPECT_FALSE(QFile::exists(scratch("record.pdf")));
}

TEST_F(frmMonitorTest, AFailedSaveSaysWhyAndLeavesTheOldFilesAsTheyWere)
{
    window->setIntervalMs(1000);
    window->start();
    clock.advance(5000);
    for (const char* name : {"record.pdf", "record.csv", "trend.png"}) {
        QFile old(scratch(name));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The disk takes 4 KiB a file: less than the PDF and the picture.
    struct rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // SIGXFSZ is ignored so an oversized write fails with EFBIG instead of ending the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The CSV goes beside the PDF under the same base name, so both old files are at stake in this
    // one save.
    const bool recordSaved = saveRecord(scratch("record.pdf"), {});
    const std::string recordMessage = messages.lastText();
    files.answers = {scratch("trend.png")};
    window->savePicture();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    // The limit and handler were put back before these checks, so ReadAll and the file listing
    // work normally.
    EXPECT_FALSE(recordSaved);
    EXPECT_EQ(recordMessage, "无法写入文件 " + scratch("record.pdf").toStdString() + ": 文件超出系统允许的大小 原有文件保持不变。");
    EXPECT_EQ(messages.lastText(), "无法写入文件 " + scratch("trend.png").toStdString() + ": 文件超出系统允许的大小 原有文件保持不变。");
    for (const char* name : {"record.pdf", "record.csv", "trend.png"})
        EXPECT_EQ(ReadAll(scratch(name)), "old") << name;
    // Three old files and nothing else: no half-written temporary survives either failed save.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "nothing left beside them";

    // A device is no file to save to.
    files.answers = {QStringLiteral("/dev/full")};
    // /dev/full is refused up front as a device, with a cause of its own rather than a write
    // error.
    window->savePicture();
    EXPECT_EQ(messages.lastText(), "无法写入文件 /dev/full: 不是普通文件 (是文件夹或设备), 未写入");
}

TEST_F(frmMonitorTest, TheCsvLogStopsWhenTheDiskIsFullAndKeepsItsWholeRows)
{
    module->config().realistic = false;
    window->setIntervalMs(1000);
    window->start();
    clock.advance(1500);
    files.answers = {scratch("log.csv")};
    window->toggleCsvLog();
    ASSERT_TRUE(window->logging());
    const qint64 header = QFileInfo(scratch("log.csv")).size();
    clock.advance(1000);
    const qint64 row = QFileInfo(scratch("log.csv")).size() - header;
    // A row of more than 40 bytes keeps the half-row margin below large enough to matter.
    ASSERT_GT(row, 40);
    struct rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // The limit is header plus three and a half rows, so the fourth row crosses it partway.
    small.rlim_cur = static_cast<rlim_t>(header + 3 * row + row / 2);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Five polls come due; the fourth fails and stops the log, so the fifth is never written.
    clock.advance(5000);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(window->logging());
    EXPECT_EQ(messages.lastText(), "记录已停止: 无法写入 " + scratch("log.csv").toStdString() +
                                       ": 文件超出系统允许的大小。已写入的 3 行已保存。");
    // The partial fourth row is cut away, leaving exactly the header and three whole rows.
    EXPECT_EQ(QFileInfo(scratch("log.csv")).size(), header + 3 * row);
    EXPECT_TRUE(ReadAll(scratch("log.csv")).endsWith("\r\n"));
    // The button goes back to its start label, ready to begin a new log.
    EXPECT_EQ(window->control<QPushButton>("logCsv")->text(), QStringLiteral("记录到 CSV…"));
}

TEST_F(frmMonitorTest, TheTrendPictureHasATitle)
{
    window->show();
    window->setIntervalMs(1000);
    window->start();
    clock.advance(30 * 1000);
    files.answers = {scratch("trend.png")};
    window->savePicture();
    const QImage picture(scratch("trend.png"));
    ASSERT_FALSE(picture.isNull());
    // The saved picture is taller than the chart: the extra height holds the title.
    EXPECT_GT(picture.height(), window->chart().height());
    // Thirty seconds of polls run from 14:07:09 to 14:07:39, the span the title names.
    EXPECT_EQ(window->pictureTitle().toStdString(),
              "COM1 (/dev/ttyUSB0)  9600 bit/s  站号 0    2024-03-05 14:07:09 至 2024-03-05 14:07:39");
    // A copy is written under pictures/ beside the test program for looking at by eye.
    picture.save(QCoreApplication::applicationDirPath() + QStringLiteral("/pictures/trend_picture.png"));
}

TEST_F(frmMonitorTest, TheWindowOpensWithinTheScreensAvailableArea)
{
    window->show();
    const QRect available = window->screen()->availableGeometry();
    // The window must fit the screen's available area even when that is smaller than the preferred
    // size.
    EXPECT_TRUE(available.contains(window->geometry())) << available.width() << "x" << available.height() << " holds "
                                                        << window->width() << "x" << window->height();
    EXPECT_LE(window->width(), frmMonitor::kPreferredWidth);
    // The preferred size is an upper bound: the window may shrink below it but never grow past it.
    EXPECT_LE(window->height(), frmMonitor::kPreferredHeight);
    window->start();
    clock.advance(10000);
    window->refresh();
    EXPECT_FALSE(test::SavePicture(*window, "monitor_window_small_screen").isNull());
}

}  // namespace
}  // namespace vx

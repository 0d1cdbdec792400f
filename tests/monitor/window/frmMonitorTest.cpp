// The monitor window against the simulated module in virtual time: the trend and table with an
// open channel, trouble shown and cleared, the CSV log, calibration logged in the main window's
// log, and the commissioning record written as PDF and CSV.

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>

#include "module/Modbus.h"
#include "module/RegisterMap.h"
#include "monitor/window/MonitorWindowFixture.h"
#include "monitor/window/TrendChart.h"
#include "support/qt/Pictures.h"

namespace vx {
namespace {

using test::MonitorWindowFixture;

class frmMonitorTest : public MonitorWindowFixture {};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TEST_F(frmMonitorTest, LiveTrendWithAnOpenChannelShowsErrorAndAGap)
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

    EXPECT_EQ(window->cell(5, 1), QStringLiteral("错误"));
    EXPECT_EQ(window->cell(5, 6), QStringLiteral("错误"));
    EXPECT_EQ(window->chart().runs(6), 0u) << "an open sensor draws no line";
    for (int row : {0, 1, 2, 3, 4, 6, 7}) {
        EXPECT_EQ(window->cell(row, 6), QStringLiteral("正常")) << row;
        EXPECT_EQ(window->chart().runs(row + 1), 1u) << row;
        EXPECT_FALSE(window->cell(row, 4).isEmpty());
    }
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
    for (QLegendMarker* marker : markers) {
        if (!ch2 && marker->label() == QStringLiteral("CH2"))
            ch2 = marker;
    }
    ASSERT_NE(ch2, nullptr);
    ASSERT_TRUE(ch2->isVisible());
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
    clock.advance(1500);
    EXPECT_TRUE(window->troubleText().contains(QStringLiteral("串口已断开"))) << window->troubleText().toStdString();
    sim::ModuleConfig config;
    module = &line.attachModule(kPort, config);
    const std::uint64_t before = window->session().answered();
    clock.advance(3000);
    EXPECT_TRUE(window->troubleText().isEmpty());
    EXPECT_GT(window->session().answered(), before);

    module->faults().silent = true;
    // Three polls without an answer: three attempts each, with the quiet after each failed one
    // (3 × 585 + 2 × 554 ms = 2.9 s a poll).
    clock.advance(10000);
    EXPECT_TRUE(window->troubleText().contains(QStringLiteral("没有应答"))) << window->troubleText().toStdString();
    module->faults().silent = false;
    clock.advance(2000);
    EXPECT_TRUE(window->troubleText().isEmpty());
}

TEST_F(frmMonitorTest, TheCsvLogHasItsHeaderAndOneRowAPoll)
{
    window->setIntervalMs(1000);
    window->start();
    clock.advance(1500);
    files.answers = {scratch("log.csv")};
    window->toggleCsvLog();
    ASSERT_TRUE(window->logging());
    EXPECT_TRUE(files.suggestions.back().endsWith(QStringLiteral(".csv")));
    clock.advance(5000);
    window->toggleCsvLog();
    EXPECT_FALSE(window->logging());
    const QList<QByteArray> lines = ReadAll(scratch("log.csv")).split('\n');
    ASSERT_GE(lines.size(), 14);
    EXPECT_EQ(lines[0], "# VX36-M readings\r");
    EXPECT_TRUE(lines.contains("# port,COM1\r"));
    EXPECT_TRUE(lines.contains("# baud,9600\r"));
    EXPECT_TRUE(lines.contains("# module address,1\r"));
    const int columns = static_cast<int>(lines.indexOf("time,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8,status\r"));
    ASSERT_GT(columns, 0);
    const int rows = static_cast<int>(lines.size()) - columns - 2;  // the last line is empty
    EXPECT_EQ(rows, 5);
    const QList<QByteArray> first = lines[columns + 1].split(',');
    ASSERT_EQ(first.size(), 10);
    EXPECT_TRUE(first[0].startsWith("2024-03-05T14:07:1")) << first[0].toStdString();
    EXPECT_TRUE(first[0].endsWith("+08:00"));
    EXPECT_EQ(first[6], "open");
}

TEST_F(frmMonitorTest, CalibrationStepsGoToTheMainWindowsLog)
{
    module->pinTemperature(3, 234);
    module->config().realistic = false;
    window->setIntervalMs(500);
    window->start();
    clock.advance(6000);
    window->control<QComboBox>("calChannel")->setCurrentIndex(2);
    window->control<QLineEdit>("reference")->setText(QStringLiteral("25.0"));
    window->control<QPushButton>("propose")->click();
    clock.advance(500);
    EXPECT_TRUE(window->control<QPushButton>("confirm")->isEnabled());
    EXPECT_TRUE(window->calibrationText().contains(QStringLiteral("建议偏移 1.6"))) << window->calibrationText().toStdString();
    window->control<QPushButton>("confirm")->click();
    clock.advance(8000);
    EXPECT_EQ(module->offsetTenths(3), 16);
    EXPECT_TRUE(window->calibrationText().contains(QStringLiteral("校准完成"))) << window->calibrationText().toStdString();
    ASSERT_EQ(mainLog.size(), 5u);  // reading the offset, the proposal, writing, waiting, done
    for (const std::string& line : mainLog)
        EXPECT_EQ(line.rfind("校准: CH3", 0), 0u) << line;
    EXPECT_NE(mainLog[1].find("参考 25.0"), std::string::npos) << mainLog[1];
    EXPECT_NE(mainLog[4].find("偏差 0.00"), std::string::npos) << mainLog[4];
}

TEST_F(frmMonitorTest, AProposalOutsideTheModulesOffsetsIsRefusedNamingTheRange)
{
    module->pinTemperature(1, 100);
    window->setIntervalMs(500);
    window->start();
    clock.advance(6000);
    window->control<QLineEdit>("reference")->setText(QStringLiteral("25.0"));
    window->proposeCalibration();
    clock.advance(500);
    EXPECT_TRUE(window->calibrationText().contains(QStringLiteral("-12.8 ~ 12.7"))) << window->calibrationText().toStdString();
    EXPECT_FALSE(window->control<QPushButton>("confirm")->isEnabled());
    EXPECT_EQ(module->offsetTenths(1), 0);
}

TEST_F(frmMonitorTest, TheCommissioningRecordIsWrittenAsAOnePageA4PdfAndCsv)
{
    module->config().realistic = false;
    module->config().offsetTenths[1] = 3;
    window->setIntervalMs(1000);
    window->start();
    clock.advance(90 * 1000);
    // A change in this session, made in the main window.
    owner.send(WriteSingleRequest(0, Reg::kOffset1 + 1, 0x0007));
    clock.advance(2000);
    files.answers = {scratch("record")};
    window->saveRecord();
    EXPECT_TRUE(window->recordPending());
    clock.advance(2000);
    EXPECT_FALSE(window->recordPending());
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_NE(messages.lastText().find("调试记录已保存"), std::string::npos) << messages.lastText();

    const QByteArray pdf = ReadAll(scratch("record.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 595")) << "A4 is 595 × 842 points";

    const QByteArray csv = ReadAll(scratch("record.csv"));
    EXPECT_TRUE(csv.contains("port,COM1\r\n"));
    EXPECT_TRUE(csv.contains("module temperature,31.2\r\n")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("\r\n2,PT100,0.3,0.7,")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("\r\n6,PT100,0.0,0.0,,,0,60\r\n")) << csv.toStdString();
}

TEST_F(frmMonitorTest, TheRecordIsNotWrittenWhenTheModuleCannotBeRead)
{
    window->start();
    clock.advance(3000);
    module->faults().silent = true;
    files.answers = {scratch("record.pdf")};
    window->saveRecord();
    // The poll under way, then the read of the settings: 2.9 s each without an answer.
    clock.advance(8000);
    EXPECT_FALSE(window->recordPending());
    EXPECT_NE(messages.lastText().find("调试记录未保存"), std::string::npos) << messages.lastText();
    EXPECT_FALSE(QFile::exists(scratch("record.pdf")));
}

}  // namespace
}  // namespace vx

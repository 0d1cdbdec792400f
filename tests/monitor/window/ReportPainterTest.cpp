// The commissioning record's page: what the painting routine places (everything on the page,
// inside its margins), a PDF of one A4 page, and more pages when the steps do not fit.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "monitor/window/ReportPainter.h"

namespace vx {
namespace {

CommissioningReport SampleReport(int steps)
{
    CommissioningReport r;
    r.time = WallTime{1709618829042, 480};
    r.port = OwnerPort{1, 9600, "COM1", "/dev/ttyUSB0"};
    ModuleSettings before;
    before.address = 1;
    before.baudCode = 5;
    before.types = {0, 0, 0, 0, 1, 1, 0, 0};
    r.before = before;
    ModuleSettings after = before;
    after.offsets[3] = 16;
    r.after = after;
    r.moduleTemperatureTenths = 312;
    for (auto& s : r.lastMinute) {
        s.count = 60;
        s.minTenths = 230;
        s.maxTenths = 232;
        s.meanTenths = 231.3;
    }
    r.lastMinute[5] = ChannelSummary{};
    r.lastMinute[5].faults = 60;
    for (int i = 0; i < steps; ++i) {
        CalibrationStep step;
        step.time = "2024-03-05T14:05:00.000+08:00";
        step.channel = 4;
        step.referenceTenths = 250;
        step.readings = 10;
        step.meanBeforeTenths = 234;
        step.proposedOffsetTenths = 16;
        step.result = CalibrationStep::Result::Verified;
        step.meanAfterTenths = 250.1;
        step.spreadAfterTenths = 1;
        r.steps.push_back(step);
    }
    return r;
}

bool Contains(const std::vector<QString>& texts, const QString& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(ReportPainterTest, TheFirstPageHoldsEverythingInsideItsMargins)
{
    const ReportPainter painter(MakeReportDocument(SampleReport(2), "VX36-M 调试软件 V1.0"));
    ASSERT_EQ(painter.pageCount(), 1);
    const std::vector<QString> texts = painter.texts(0);
    for (const char* expected :
         {"VX36-M 热电阻变送模块", "调试记录", "日期时间：2024-03-05 14:07:09", "串口：COM1", "设备：/dev/ttyUSB0",
          "波特率：9600 bit/s", "站号：0", "模块站地址：1", "波特率代码：5 (9600)", "模块温度：31.2 ℃", "CH4", "PT1000",
          "1.6", "23.13", "断线", "0 / 断线 60", "14:05:00", "0.0 → 1.6", "25.01", "0.01", "已验证", "调试人员签字:",
          "客户签字:", "日期:", "第 1 页, 共 1 页", "VX36-M 调试软件 V1.0"})
        EXPECT_TRUE(Contains(texts, QString::fromUtf8(expected))) << expected;
    const QRectF inside(ReportPainter::kMargin - 1, ReportPainter::kMargin - 1,
                        ReportPainter::kPageWidth - 2 * ReportPainter::kMargin + 2,
                        ReportPainter::kPageHeight - 2 * ReportPainter::kMargin + 2);
    for (const ReportPainter::Item& item : painter.items()) {
        const QRectF& r = item.rect;  // a line has no height
        EXPECT_TRUE(r.left() >= inside.left() && r.right() <= inside.right() && r.top() >= inside.top() &&
                    r.bottom() <= inside.bottom())
            << item.text.toStdString();
    }
}

TEST(ReportPainterTest, ThePdfIsOneA4PageAndItsPictureIsSaved)
{
    const ReportPainter painter(MakeReportDocument(SampleReport(2), "VX36-M 调试软件 V1.0"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.pdf"));
    QString error;
    ASSERT_TRUE(painter.writePdf(path, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.contains("/Count 1"));
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 595")) << "A4 is 595 × 842 points";

    const QImage page = painter.pageImage(0, 1240);
    EXPECT_EQ(page.height(), 1754);
    const QString pictures = QCoreApplication::applicationDirPath() + QStringLiteral("/pictures");
    QDir().mkpath(pictures);
    EXPECT_TRUE(page.save(pictures + QStringLiteral("/commissioning_record.png")));
}

TEST(ReportPainterTest, StepsThatDoNotFitGoOnFurtherPages)
{
    const ReportPainter painter(MakeReportDocument(SampleReport(60), "VX36-M 调试软件 V1.0"));
    ASSERT_GE(painter.pageCount(), 2);
    EXPECT_TRUE(Contains(painter.texts(1), QString::fromUtf8("第 2 页, 共 %1 页").arg(painter.pageCount())));
    EXPECT_TRUE(Contains(painter.texts(painter.pageCount() - 1), QString::fromUtf8("客户签字:")));
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(painter.writePdf(dir.filePath(QStringLiteral("long.pdf")), &error));
    QFile file(dir.filePath(QStringLiteral("long.pdf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(QStringLiteral("/Count %1").arg(painter.pageCount()).toLatin1()));
}

TEST(ReportPainterTest, AnUnwritablePathIsReported)
{
    const ReportPainter painter(MakeReportDocument(SampleReport(0), "x"));
    QString error;
    EXPECT_FALSE(painter.writePdf(QStringLiteral("/nonexistent-folder/record.pdf"), &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace vx

// The commissioning record's page: what the painting routine places (everything on the page,
// inside its margins, no cell broken over two lines), a PDF of one A4 page, and more pages when the
// steps do not fit.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <algorithm>

#include "monitor/window/ReportPainter.h"
#include "monitor/window/ReportSample.h"

namespace vx {
namespace {

bool Contains(const std::vector<QString>& texts, const QString& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Writes to an in-memory buffer, expects writePdf to report success and returns the bytes.
QByteArray Pdf(const ReportPainter& painter)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(painter.writePdf(buffer));
    return buffer.data();
}

// Two steps fit on one page. Texts are matched whole, so two-line headings carry "\n" and facts
// use the fullwidth colon.
TEST(ReportPainterTest, TheFirstPageHoldsEverythingInsideItsMargins)
{
    const ReportPainter painter(MakeReportDocument(test::SampleRecord(2), "VX36-M 调试软件 V1.0", test::Words));
    ASSERT_EQ(painter.pageCount(), 1);
    const std::vector<QString> texts = painter.texts(0);
    for (const char* expected :
         {"VX36-M 热电阻变送模块", "调试记录", "位号/安装位置：TT-104 锅炉房", "日期时间：2024-03-05 14:07:09",
          "串口：COM1", "设备：/dev/ttyUSB0", "波特率：9600 bit/s", "站号：0", "模块站地址：1",
          "波特率代码：5 (9600)", "模块温度：31.2 ℃", "调试人员：王工", "参考仪器：Fluke 9142",
          "参考仪器证书编号：JZ-2024-0815", "模块设置", "校准前", "校准后", "偏移\n调试前", "平均\n(℃)", "CH4",
          "PT1000", "1.6", "23.40", "25.00", "断线", "300", "61", "14:05:00", "0.0", "25.01", "0.01", "已验证",
          "失败: 无应答", "校准前: 14:00:00 至 14:04:59 (4 分 59 秒), 采样 300 次",
          "校准后: 14:06:00 至 14:07:00 (1 分 0 秒), 采样 61 次", "调试人员签字:", "客户签字:", "日期:",
          "第 1 页, 共 1 页", "VX36-M 调试软件 V1.0"})
        EXPECT_TRUE(Contains(texts, QString::fromUtf8(expected))) << expected;
    // The page less its margins, grown by one unit on each side to allow for rounding.
    const QRectF inside(ReportPainter::kMargin - 1, ReportPainter::kMargin - 1,
                        ReportPainter::kPageWidth - 2 * ReportPainter::kMargin + 2,
                        ReportPainter::kPageHeight - 2 * ReportPainter::kMargin + 2);
    // Every item, lines included, must sit inside that rectangle.
    for (const ReportPainter::Item& item : painter.items()) {
        const QRectF& r = item.rect;  // a line has no height
        EXPECT_TRUE(r.left() >= inside.left() && r.right() <= inside.right() && r.top() >= inside.top() &&
                    r.bottom() <= inside.bottom())
            << item.text.toStdString();
    }
}

TEST(ReportPainterTest, NoCellIsBrokenOverTwoLines)
{
    // A long failure note and the widest figures: only the result column may wrap.
    CommissioningRecord record = test::SampleRecord(3);
    // A failed step with a cause gives the result cell the longest text of the table.
    record.steps[2].result = CalibrationStep::Result::Failed;
    record.steps[2].cause = Failure{Failure::Kind::Misfit, 0, "x", false};
    // A four-digit negative mean and a six-digit count are the widest figures a cell must hold.
    record.readingsBefore.channels[2].meanTenths = -1999.99;
    record.readingsBefore.channels[2].count = 123456;
    const ReportPainter painter(MakeReportDocument(record, "VX36-M 调试软件 V1.0", test::Words));
    int cells = 0;
    // Skips non-text items and the cells allowed to wrap; every other cell must hold its text
    // unbroken.
    for (const ReportPainter::Item& item : painter.items()) {
        if (item.kind != ReportPainter::Item::Kind::Text || (item.flags & Qt::TextWordWrap))
            continue;
        ++cells;
        const QFontMetricsF metrics(painter.font(item.font));
        // Each line of a cell, split on "\n", must fit its width, with 0.01 of slack for rounding.
        for (const QString& line : item.text.split(QLatin1Char('\n')))
            EXPECT_LE(metrics.horizontalAdvance(line), item.rect.width() + 0.01) << line.toStdString();
        // Line spacing times the number of lines must fit the cell's height.
        EXPECT_LE(metrics.lineSpacing() * (item.text.count(QLatin1Char('\n')) + 1), item.rect.height() + 0.01)
            << item.text.toStdString();
    }
    // 12 titles and 8 rows of 12 in the channels' table, 9 titles and 3 rows of 8 in the steps'.
    EXPECT_GE(cells, 12 * 9 + 9 + 3 * 8);
    // The open channel: its readings, its open readings and its mean each in a cell of their own.
    const std::vector<QString> texts = painter.texts(0);
    // A text holding 断线 that is longer than two characters and has no colon would be figures run
    // together in one cell; texts with a colon, such as step results, are left out.
    EXPECT_FALSE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
        return t.contains(QStringLiteral("断线")) && t.size() > 2 && !t.contains(QLatin1Char(':'));
    }));
}

TEST(ReportPainterTest, ThePdfIsOneA4PageAndItsPictureIsSaved)
{
    const ReportPainter painter(MakeReportDocument(test::SampleRecord(2), "VX36-M 调试软件 V1.0", test::Words));
    const QByteArray pdf = Pdf(painter);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.contains("/Count 1"));
    // Checks only the start of the media box, the A4 width in points.
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 595")) << "A4 is 595 × 842 points";

    // 1240 pixels wide gives a page 1754 high, in A4's proportion: 1240 × 842 / 595 is about
    // 1754.8.
    const QImage page = painter.pageImage(0, 1240);
    EXPECT_EQ(page.height(), 1754);
    // Saves the picture in a pictures folder beside the test program, creating it if needed.
    const QString pictures = QCoreApplication::applicationDirPath() + QStringLiteral("/pictures");
    QDir().mkpath(pictures);
    EXPECT_TRUE(page.save(pictures + QStringLiteral("/commissioning_record.png")));
}

// Sixty steps overflow one page: page 2's footer gives the total, the signature lines come on the
// last page, and the PDF counts the same number of pages.
TEST(ReportPainterTest, StepsThatDoNotFitGoOnFurtherPages)
{
    const ReportPainter painter(MakeReportDocument(test::SampleRecord(60), "VX36-M 调试软件 V1.0", test::Words));
    ASSERT_GE(painter.pageCount(), 2);
    EXPECT_TRUE(Contains(painter.texts(1), QString::fromUtf8("第 2 页, 共 %1 页").arg(painter.pageCount())));
    EXPECT_TRUE(Contains(painter.texts(painter.pageCount() - 1), QString::fromUtf8("客户签字:")));
    EXPECT_TRUE(Pdf(painter).contains(QStringLiteral("/Count %1").arg(painter.pageCount()).toLatin1()));
}

}  // namespace
}  // namespace vx

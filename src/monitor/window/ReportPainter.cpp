#include "monitor/window/ReportPainter.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "monitor/window/MonitorTexts.h"

namespace vx {

namespace {

enum FontRole { kProduct, kTitle, kHeading, kBody, kSmall };

// Sizes in tenths of a millimetre: 1 pt = 0.3528 mm, so 10.5 pt ≈ 37.
QFont ReportFont(int size, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
                      QStringLiteral("AR PL UMing TW"), QStringLiteral("WenQuanYi Zen Hei")});
    font.setPixelSize(size);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

constexpr double kCellPad = 12;
constexpr double kLineGap = 14;

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ReportPainter::ReportPainter(const ReportDocument& document)
{
    m_fonts = {ReportFont(56, true), ReportFont(80, true), ReportFont(44, true), ReportFont(37, false),
               ReportFont(30, false)};
    layout(document);
}

double ReportPainter::textHeight(int font, double width, const QString& text, int flags) const
{
    const QFontMetricsF metrics(m_fonts[static_cast<std::size_t>(font)]);
    return metrics.boundingRect(QRectF(0, 0, width, 1e6), flags | Qt::TextWordWrap, text).height();
}

void ReportPainter::newPageIfBelow(double& y, double needed)
{
    if (y + needed <= kPageHeight - kMargin - 120)
        return;
    ++m_page;
    m_pages = m_page + 1;
    y = kMargin;
}

void ReportPainter::addText(double x, double& y, double width, int font, const QString& text, int flags,
                            double gapAfter)
{
    const double height = textHeight(font, width, text, flags);
    newPageIfBelow(y, height);
    m_items.push_back(Item{Item::Kind::Text, m_page, QRectF(x, y, width, height), text, font, flags | Qt::TextWordWrap});
    y += height + gapAfter;
}

void ReportPainter::addTable(double& y, const ReportTable& table)
{
    const double width = kPageWidth - 2 * kMargin;
    double parts = 0;
    for (const double w : table.widths)
        parts += w;
    std::vector<double> widths;
    for (const double w : table.widths)
        widths.push_back(width * w / parts);

    const auto addRow = [&](const std::vector<std::string>& cells, bool header) {
        double height = 0;
        for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c)
            height = std::max(height, textHeight(kBody, widths[c] - 2 * kCellPad, Q(cells[c]), Qt::AlignCenter));
        height += 2 * kCellPad;
        newPageIfBelow(y, height);
        double x = kMargin;
        for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
            Item box{Item::Kind::Box, m_page, QRectF(x, y, widths[c], height), {}, kBody, 0, header};
            m_items.push_back(box);
            m_items.push_back(Item{Item::Kind::Text, m_page,
                                   QRectF(x + kCellPad, y + kCellPad, widths[c] - 2 * kCellPad, height - 2 * kCellPad),
                                   Q(cells[c]), kBody, Qt::AlignCenter | Qt::TextWordWrap});
            x += widths[c];
        }
        y += height;
    };
    addRow(table.columns, true);
    for (const auto& row : table.rows)
        addRow(row, false);
}

void ReportPainter::layout(const ReportDocument& d)
{
    const double width = kPageWidth - 2 * kMargin;
    double y = kMargin;
    addText(kMargin, y, width, kProduct, Q(d.product), Qt::AlignHCenter, 10);
    addText(kMargin, y, width, kTitle, Q(d.title), Qt::AlignHCenter, 30);
    m_items.push_back(Item{Item::Kind::Line, m_page, QRectF(kMargin, y, width, 0), {}, 0, 0});
    y += 40;

    // The facts in two columns of label and value.
    const double column = width / 2;
    for (std::size_t i = 0; i < d.facts.size(); i += 2) {
        double rowEnd = y;
        for (std::size_t j = i; j < std::min(i + 2, d.facts.size()); ++j) {
            double yy = y;
            const double x = kMargin + static_cast<double>(j - i) * column;
            addText(x, yy, column, kBody, Q(d.facts[j].first + text::monitor::kRecordFactSeparator + d.facts[j].second), Qt::AlignLeft, kLineGap);
            rowEnd = std::max(rowEnd, yy);
        }
        y = rowEnd;
    }
    y += 30;

    addText(kMargin, y, width, kHeading, Q(d.channelsHeading), Qt::AlignLeft, 16);
    addTable(y, d.channels);
    y += 50;

    addText(kMargin, y, width, kHeading, Q(d.calibrationHeading), Qt::AlignLeft, 16);
    if (d.calibration.rows.empty())
        addText(kMargin, y, width, kBody, Q(d.noCalibration), Qt::AlignLeft, kLineGap);
    else
        addTable(y, d.calibration);
    y += 80;

    // Signatures: a label, a line to sign on, and a date.
    newPageIfBelow(y, 100.0 * static_cast<double>(d.signatures.size()));
    for (const std::string& who : d.signatures) {
        double yy = y;
        addText(kMargin, yy, 420, kBody, Q(who), Qt::AlignLeft, 0);
        m_items.push_back(Item{Item::Kind::Line, m_page, QRectF(kMargin + 430, yy, 700, 0), {}, 0, 0});
        double dateY = y;
        addText(kMargin + 1200, dateY, 160, kBody, Q(text::monitor::kRecordSignDate), Qt::AlignLeft, 0);
        m_items.push_back(Item{Item::Kind::Line, m_page, QRectF(kMargin + 1370, dateY, width - 1370, 0), {}, 0, 0});
        y = std::max(yy, dateY) + 90;
    }

    // The footer of every page: the program and the page number.
    for (int page = 0; page < m_pages; ++page) {
        const QRectF foot(kMargin, kPageHeight - kMargin - 50, width, 50);
        m_items.push_back(Item{Item::Kind::Text, page, foot, Q(d.footer), kSmall, Qt::AlignLeft | Qt::AlignVCenter});
        m_items.push_back(Item{Item::Kind::Text, page, foot,
                               QString::fromUtf8(text::monitor::kRecordPage).arg(page + 1).arg(m_pages), kSmall,
                               Qt::AlignRight | Qt::AlignVCenter});
    }
}

std::vector<QString> ReportPainter::texts(int page) const
{
    std::vector<QString> out;
    for (const Item& item : m_items) {
        if (item.page == page && item.kind == Item::Kind::Text)
            out.push_back(item.text);
    }
    return out;
}

void ReportPainter::paintPage(QPainter& painter, int page, const QRectF& target) const
{
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / kPageWidth, target.height() / kPageHeight);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPen thin(Qt::black);
    thin.setWidthF(2.5);  // 0.25 mm
    for (const Item& item : m_items) {
        if (item.page != page)
            continue;
        switch (item.kind) {
        case Item::Kind::Box:
            painter.setPen(thin);
            painter.setBrush(item.shaded ? QColor(232, 232, 232) : QColor(Qt::transparent));
            painter.drawRect(item.rect);
            break;
        case Item::Kind::Line:
            painter.setPen(thin);
            painter.drawLine(item.rect.topLeft(), QPointF(item.rect.right(), item.rect.top()));
            break;
        case Item::Kind::Text:
            painter.setPen(Qt::black);
            painter.setFont(m_fonts[static_cast<std::size_t>(item.font)]);
            painter.drawText(item.rect, item.flags, item.text);
            break;
        }
    }
    painter.restore();
}

bool ReportPainter::writePdf(const QString& path, QString* error) const
{
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly)) {
        if (error)
            *error = probe.errorString();
        return false;
    }
    probe.close();
    QPdfWriter writer(path);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setResolution(300);
    writer.setTitle(QString::fromUtf8(text::monitor::kRecordTitle));
    writer.setCreator(QString::fromUtf8(text::monitor::kProductName));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("PDF");
        return false;
    }
    for (int page = 0; page < m_pages; ++page) {
        if (page > 0)
            writer.newPage();
        const QRect full = writer.pageLayout().fullRectPixels(writer.resolution());
        paintPage(painter, page, QRectF(0, 0, full.width(), full.height()));
    }
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("PDF");
        return false;
    }
    return true;
}

QImage ReportPainter::pageImage(int page, int widthPx) const
{
    const int heightPx = static_cast<int>(widthPx * kPageHeight / kPageWidth + 0.5);
    QImage image(widthPx, heightPx, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, page, QRectF(0, 0, widthPx, heightPx));
    painter.end();
    return image;
}

}  // namespace vx

/*
 * Lays out a ReportDocument once, in the constructor, as a flat list of items (texts, lines, cell
 * boxes), each tagged with its page and placed in tenths of a millimetre. layout walks the
 * document top to bottom with a running y. addText and addTable add items and call newPageIfBelow
 * before each block, so a block moves to a fresh page rather than running into the footer band.
 * tableFont may append a smaller face to m_fonts, and items refer to faces by index, so m_fonts
 * only grows. Painting replays one page's items, scaled to whatever target it is given.
 */
#include "monitor/window/ReportPainter.h"

#include <QIODevice>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "monitor/window/MonitorTexts.h"
#include "platform/qt/WindowFont.h"

namespace vx {

namespace {

// These values index m_fonts, so their order must match the order the constructor fills it in.
enum FontRole { kProduct, kTitle, kHeading, kBody, kSmall };

// Sizes in tenths of a millimetre: 1 pt = 0.3528 mm, so 10.5 pt ≈ 37.
QFont ReportFont(int size, bool bold)
{
    // The windows' face: Song for the Chinese record, Latin-first for a translated one.
    QFont font;
    font.setFamilies(WindowFontFamilies());
    // The size is in layout units (tenths of a millimetre), not device pixels; paintPage scales
    // them to the device.
    font.setPixelSize(size);
    font.setBold(bold);
    // Outlines are not fitted to a pixel grid, because the layout units are scaled to the device
    // only when painting.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Padding inside each side of a cell, 1.2 mm, and the gap after each fact line, 1.4 mm.
constexpr double kCellPad = 12;
constexpr double kLineGap = 14;

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ReportPainter::ReportPainter(const ReportDocument& document)
{
    // Product, title, heading, body and small faces, in FontRole order.
    m_fonts = {ReportFont(56, true), ReportFont(80, true), ReportFont(44, true), ReportFont(37, false),
               ReportFont(30, false)};
    layout(document);
}

double ReportPainter::textHeight(int font, double width, const QString& text, int flags) const
{
    const QFontMetricsF metrics(m_fonts[static_cast<std::size_t>(font)]);
    // Measured in a box of the given width that is practically unlimited in height, with word wrap
    // always on, so the height counts every wrapped line.
    return metrics.boundingRect(QRectF(0, 0, width, 1e6), flags | Qt::TextWordWrap, text).height();
}

void ReportPainter::newPageIfBelow(double& y, double needed)
{
    // 120 units above the bottom margin are kept free for the footer. For example, y = 2500 and
    // needed = 200 give 2700 > 2970 − 180 − 120 = 2670, so the block starts a new page at y = 180.
    if (y + needed <= kPageHeight - kMargin - 120)
        return;
    ++m_page;
    m_pages = m_page + 1;
    y = kMargin;
}

void ReportPainter::addText(double x, double& y, double width, int font, const QString& text, int flags,
                            double gapAfter)
{
    // The text is measured before the page check, so a block is never split across pages.
    const double height = textHeight(font, width, text, flags);
    newPageIfBelow(y, height);
    m_items.push_back(Item{Item::Kind::Text, m_page, QRectF(x, y, width, height), text, font, flags | Qt::TextWordWrap});
    y += height + gapAfter;
}

namespace {

// The widest line of a cell, in the table's face.
double LineWidth(const QFontMetricsF& metrics, const QString& text)
{
    // Splits on line breaks, so a title such as "a\nbc" is as wide as its longest line.
    double widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

}  // namespace

int ReportPainter::tableFont(const ReportTable& table, double width, std::vector<double>& widths)
{
    // Faces from the body's size down to 60 % of it, until the table fits the page's width.
    const QFont body = m_fonts[kBody];
    // With a body size of 37 this tries 37 down to 22 (37 * 6 / 10 in integers) and stops at the
    // first size whose widths fit.
    for (int size = body.pixelSize(); size >= body.pixelSize() * 6 / 10; --size) {
        QFont font = body;
        font.setPixelSize(size);
        const QFontMetricsF metrics(font);
        widths.assign(table.columns.size(), 0);
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            double need = LineWidth(metrics, Q(table.columns[c]));
            for (const auto& row : table.rows) {
                // Rows shorter than the titles are allowed. Free-text cells are skipped here
                // because they wrap.
                if (c < row.size() && static_cast<int>(c) != table.textColumn)
                    need = std::max(need, LineWidth(metrics, Q(row[c])));
            }
            // Free text wraps, but keeps room for a few words a line.
            if (static_cast<int>(c) == table.textColumn)
                need = std::max(need, 8 * metrics.horizontalAdvance(QChar(0x4E2D)));
            // Padding on both sides plus one more unit.
            widths[c] = need + 2 * kCellPad + 1;
        }
        // A group's caption fits over its columns.
        std::size_t first = 0;
        for (const auto& [caption, span] : table.groups) {
            // A span is clipped to the number of columns that remain.
            const std::size_t end = std::min(widths.size(), first + static_cast<std::size_t>(span));
            double over = 0;
            for (std::size_t c = first; c < end; ++c)
                over += widths[c];
            const double need = LineWidth(metrics, Q(caption)) + 2 * kCellPad + 1;
            // The shortfall is shared equally. For example, a caption needing 600 over columns of
            // 200 and 250 adds 75 to each, giving 275 + 325 = 600.
            for (std::size_t c = first; c < end && need > over; ++c)
                widths[c] += (need - over) / static_cast<double>(end - first);
            first = end;
        }
        double total = 0;
        for (const double w : widths)
            total += w;
        // The smallest face is taken whatever the total comes to.
        if (total <= width || size == body.pixelSize() * 6 / 10) {
            // The room left goes to the free text, or to every column alike.
            const double extra = std::max(0.0, width - total);
            // Spare width goes to the free-text column when there is a valid one, otherwise it is
            // split equally across all columns.
            if (table.textColumn >= 0 && static_cast<std::size_t>(table.textColumn) < widths.size()) {
                widths[static_cast<std::size_t>(table.textColumn)] += extra;
            } else {
                for (double& w : widths)
                    w += extra / static_cast<double>(widths.size());
            }
            // The body face is reused; any smaller face is appended and its new index returned.
            if (size == body.pixelSize())
                return kBody;
            m_fonts.push_back(font);
            return static_cast<int>(m_fonts.size()) - 1;
        }
    }
    return kBody;
}

void ReportPainter::addTable(double& y, const ReportTable& table)
{
    std::vector<double> widths;
    // The usable width is 2100 − 2 × 180 = 1740.
    const int font = tableFont(table, kPageWidth - 2 * kMargin, widths);
    const QFontMetricsF metrics(m_fonts[static_cast<std::size_t>(font)]);

    const auto cellFlags = [&](std::size_t c) {
        return static_cast<int>(c) == table.textColumn ? int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap)
                                                       : int(Qt::AlignCenter);
    };
    const auto addRow = [&](const std::vector<std::string>& cells, bool header) {
        double height = 0;
        for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
            const QString text = Q(cells[c]);
            // A free-text body cell is measured wrapped to its inner width. Every other cell, and
            // every header cell, is one line spacing per line break plus one. The row takes its
            // tallest cell.
            const double h = !header && static_cast<int>(c) == table.textColumn
                                 ? textHeight(font, widths[c] - 2 * kCellPad, text, Qt::AlignLeft)
                                 : metrics.lineSpacing() * static_cast<double>(text.count(QLatin1Char('\n')) + 1);
            height = std::max(height, h);
        }
        height += 2 * kCellPad;
        // The whole row moves to a new page if it does not fit. Column titles are placed once,
        // before the first row, and are not repeated on a later page.
        newPageIfBelow(y, height);
        double x = kMargin;
        for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
            // Header cells are shaded; each cell's text sits inside the box, inset by the padding.
            m_items.push_back(Item{Item::Kind::Box, m_page, QRectF(x, y, widths[c], height), {}, font, 0, header});
            m_items.push_back(Item{Item::Kind::Text, m_page,
                                   QRectF(x + kCellPad, y + kCellPad, widths[c] - 2 * kCellPad, height - 2 * kCellPad),
                                   Q(cells[c]), font, header ? int(Qt::AlignCenter) : cellFlags(c)});
            x += widths[c];
        }
        y += height;
    };
    if (!table.groups.empty()) {
        // The caption row is one line tall and sits above the column titles.
        const double height = metrics.lineSpacing() + 2 * kCellPad;
        newPageIfBelow(y, height);
        double x = kMargin;
        std::size_t first = 0;
        for (const auto& [caption, span] : table.groups) {
            const std::size_t end = std::min(widths.size(), first + static_cast<std::size_t>(span));
            double w = 0;
            for (std::size_t c = first; c < end; ++c)
                w += widths[c];
            // A column without a caption over it keeps its title alone.
            if (!caption.empty()) {
                m_items.push_back(Item{Item::Kind::Box, m_page, QRectF(x, y, w, height), {}, font, 0, true});
                m_items.push_back(Item{Item::Kind::Text, m_page, QRectF(x + kCellPad, y + kCellPad, w - 2 * kCellPad,
                                                                        height - 2 * kCellPad),
                                       Q(caption), font, int(Qt::AlignCenter)});
            }
            // x still advances past an empty caption, so later captions line up over their own
            // columns.
            x += w;
            first = end;
        }
        y += height;
    }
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
    // A rule under the title, with its y taken after the title's gap.
    m_items.push_back(Item{Item::Kind::Line, m_page, QRectF(kMargin, y, width, 0), {}, 0, 0});
    y += 40;

    // The facts in two columns of label and value.
    const double column = width / 2;
    // Facts go two to a row, each in half the width. For example, five facts give rows at i = 0, 2
    // and 4, and the last row holds only a left-hand fact.
    for (std::size_t i = 0; i < d.facts.size(); i += 2) {
        double rowEnd = y;
        for (std::size_t j = i; j < std::min(i + 2, d.facts.size()); ++j) {
            // Both facts in a row start from the same y; the next row starts below the lower of
            // the two.
            double yy = y;
            const double x = kMargin + static_cast<double>(j - i) * column;
            const QString fact =
                QString::fromUtf8(text::monitor::kRecordFact).arg(Q(d.facts[j].first), Q(d.facts[j].second));
            addText(x, yy, column, kBody, fact, Qt::AlignLeft, kLineGap);
            rowEnd = std::max(rowEnd, yy);
        }
        y = rowEnd;
    }
    y += 30;

    addText(kMargin, y, width, kHeading, Q(d.channelsHeading), Qt::AlignLeft, 16);
    addTable(y, d.channels);
    y += 14;
    for (const std::string& span : d.spans)
        addText(kMargin, y, width, kSmall, Q(span), Qt::AlignLeft, 6);
    y += 40;

    addText(kMargin, y, width, kHeading, Q(d.calibrationHeading), Qt::AlignLeft, 16);
    // A calibration with no rows gets the noCalibration text instead of a table.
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
        // Each signature line starts at the bottom of its label, 430 units in and 700 long. The
        // date's line runs from 1370 to the right edge: 1740 − 1370 = 370 long.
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
    // The texts come in m_items order, which is layout order, with a page's footer texts last.
    std::vector<QString> out;
    for (const Item& item : m_items) {
        if (item.page == page && item.kind == Item::Kind::Text)
            out.push_back(item.text);
    }
    return out;
}

void ReportPainter::paintPage(QPainter& painter, int page, const QRectF& target) const
{
    // The caller's painter state is restored afterwards.
    painter.save();
    painter.translate(target.topLeft());
    // Each axis is scaled separately, so a target that is not in A4 proportion stretches the page.
    painter.scale(target.width() / kPageWidth, target.height() / kPageHeight);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPen thin(Qt::black);
    // 2.5 units is 0.25 mm.
    thin.setWidthF(2.5);  // 0.25 mm
    for (const Item& item : m_items) {
        if (item.page != page)
            continue;
        switch (item.kind) {
        case Item::Kind::Box:
            painter.setPen(thin);
            // Only header cells are filled; other boxes draw just their border.
            painter.setBrush(item.shaded ? QColor(232, 232, 232) : QColor(Qt::transparent));
            painter.drawRect(item.rect);
            break;
        case Item::Kind::Line:
            painter.setPen(thin);
            // Only the rect's top edge is drawn, since line items have zero height.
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

bool ReportPainter::writePdf(QIODevice& device) const
{
    QPdfWriter writer(&device);
    // At zero margins and 300 dpi the full page is about 2480 × 3508 device pixels, and paintPage
    // scales the 2100 × 2970 layout onto it.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setResolution(300);
    writer.setTitle(QString::fromUtf8(text::monitor::kRecordTitle));
    writer.setCreator(QString::fromUtf8(text::monitor::kProductName));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int page = 0; page < m_pages; ++page) {
        // The writer begins on its first page, so only the later pages need newPage.
        if (page > 0)
            writer.newPage();
        const QRect full = writer.pageLayout().fullRectPixels(writer.resolution());
        paintPage(painter, page, QRectF(0, 0, full.width(), full.height()));
    }
    return painter.end();
}

QImage ReportPainter::pageImage(int page, int widthPx) const
{
    // The height keeps A4's ratio, rounded. For example, widthPx = 1000 gives 1000 × 2970 / 2100 ≈
    // 1414.29, which rounds to 1414.
    const int heightPx = static_cast<int>(widthPx * kPageHeight / kPageWidth + 0.5);
    QImage image(widthPx, heightPx, QImage::Format_RGB32);
    // The image is filled white first because RGB32 pixels start undefined.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, page, QRectF(0, 0, widthPx, heightPx));
    painter.end();
    return image;
}

}  // namespace vx

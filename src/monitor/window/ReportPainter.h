#pragma once
// Draws the commissioning record on A4 pages. One routine paints a page into any device: the PDF
// writer for the file, an image to look at. The layout is made once, in tenths of a millimetre
// (A4 is 2100 × 2970), and every text it places is kept with its box, for tests.
//
// A table's columns are as wide as their widest cell, so that no figure or word is ever broken
// over two lines; a column title breaks only where it holds a line break, and only the one column
// of free text (a calibration step's result) wraps. A table too wide for the page is set in a
// smaller face until it fits.

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <vector>

#include "monitor/window/ReportDocument.h"

class QIODevice;
class QPainter;

namespace vx {

class ReportPainter {
public:
    static constexpr double kPageWidth = 2100;   // 0.1 mm
    static constexpr double kPageHeight = 2970;
    static constexpr double kMargin = 180;

    struct Item {
        enum class Kind { Text, Line, Box };
        Kind kind = Kind::Text;
        int page = 0;
        QRectF rect;  // for a line: from its top left to its bottom right
        QString text;
        int font = 0;  // index into the fonts
        int flags = 0;
        bool shaded = false;
    };

    explicit ReportPainter(const ReportDocument& document);

    int pageCount() const { return m_pages; }
    const std::vector<Item>& items() const { return m_items; }
    const QFont& font(int index) const { return m_fonts[static_cast<std::size_t>(index)]; }
    // The texts placed on a page, in the order they are drawn.
    std::vector<QString> texts(int page) const;

    // Paints one page into the whole of `target` (device coordinates of the painter).
    void paintPage(QPainter& painter, int page, const QRectF& target) const;
    // The PDF, every page A4, into `device` (open for writing). False when the painter could not
    // begin or end; the device says whether what was written reached it.
    bool writePdf(QIODevice& device) const;
    // A page as an image `widthPx` wide, on white.
    QImage pageImage(int page, int widthPx) const;

private:
    void layout(const ReportDocument& document);
    double textHeight(int font, double width, const QString& text, int flags) const;
    void addText(double x, double& y, double width, int font, const QString& text, int flags, double gapAfter);
    void addTable(double& y, const ReportTable& table);
    int tableFont(const ReportTable& table, double width, std::vector<double>& widths);
    void newPageIfBelow(double& y, double needed);

    std::vector<QFont> m_fonts;
    std::vector<Item> m_items;
    int m_page = 0;
    int m_pages = 1;
};

}  // namespace vx

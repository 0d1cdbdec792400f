#pragma once
// Draws the commissioning record on A4 pages. One routine paints a page into any device: the PDF
// writer for the file, an image to look at. The layout is made once, in tenths of a millimetre
// (A4 is 2100 × 2970), and every text it places is kept with its box, for tests.

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <vector>

#include "monitor/window/ReportDocument.h"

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
    // The texts placed on a page, in the order they are drawn.
    std::vector<QString> texts(int page) const;

    // Paints one page into the whole of `target` (device coordinates of the painter).
    void paintPage(QPainter& painter, int page, const QRectF& target) const;
    // The PDF file, every page A4. False with `error` set when it cannot be written.
    bool writePdf(const QString& path, QString* error) const;
    // A page as an image `widthPx` wide, on white.
    QImage pageImage(int page, int widthPx) const;

private:
    void layout(const ReportDocument& document);
    double textHeight(int font, double width, const QString& text, int flags) const;
    void addText(double x, double& y, double width, int font, const QString& text, int flags, double gapAfter);
    void addTable(double& y, const ReportTable& table);
    void newPageIfBelow(double& y, double needed);

    std::vector<QFont> m_fonts;
    std::vector<Item> m_items;
    int m_page = 0;
    int m_pages = 1;
};

}  // namespace vx

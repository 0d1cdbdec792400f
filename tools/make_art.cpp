// Draws the console's icon and splash picture. Run once after a change of design; the pictures it
// writes are kept in resources/.
//
//   vx36-make-art <resources folder>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

namespace {

// Shared by the icon, the splash and the thermometer so the two pictures match.
const QColor kNavy(0x12, 0x3A, 0x6B);
const QColor kTeal(0x1F, 0x8A, 0x9E);
const QColor kWarm(0xE8, 0x4A, 0x2F);

// Draws within `area` from its width: a bulb of radius 0.32 × width sitting on the bottom edge,
// with a stem 0.30 × width wide rising from the top. The stem runs down into the bulb, and
// `simplified` merges the two shapes so the overlap is stroked as one outline. For the splash's 70
// × 260 area, the bulb radius is 22.4 and the stem is 21 wide and 237.6 tall.
void DrawThermometer(QPainter& p, QRectF area)
{
    const qreal w = area.width();
    const qreal bulbR = w * 0.32;
    const QPointF bulb(area.center().x(), area.bottom() - bulbR);
    const qreal stemW = w * 0.30;
    QPainterPath glass;
    glass.addRoundedRect(QRectF(bulb.x() - stemW / 2, area.top(), stemW, area.height() - bulbR), stemW / 2, stemW / 2);
    glass.addEllipse(bulb, bulbR, bulbR);
    p.setPen(QPen(Qt::white, w * 0.07));
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawPath(glass.simplified());
    p.setPen(Qt::NoPen);
    p.setBrush(kWarm);
    p.drawEllipse(bulb, bulbR * 0.62, bulbR * 0.62);
    const qreal fillW = stemW * 0.42;
    // The warm column starts 35% down the area and spans 55% of its height, ending 90% down, so it
    // meets the filled bulb.
    p.drawRoundedRect(QRectF(bulb.x() - fillW / 2, area.top() + area.height() * 0.35, fillW, area.height() * 0.55),
                      fillW / 2, fillW / 2);
}

QImage Icon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // The image has alpha, so the corners outside the rounded square stay transparent only because
    // of this fill.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size, size);
    g.setColorAt(0, kTeal);
    g.setColorAt(1, kNavy);
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    // An inset of 4% and corner radius of 18% scale with `size`: at 256 the square starts at 10.24
    // with radius 46.08.
    p.drawRoundedRect(QRectF(size * 0.04, size * 0.04, size * 0.92, size * 0.92), size * 0.18, size * 0.18);
    DrawThermometer(p, QRectF(size * 0.14, size * 0.14, size * 0.26, size * 0.72));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    // The font size follows the image size: 0.36 × 256 gives 92 px and 0.36 × 48 gives 17 px after
    // truncation.
    f.setPixelSize(static_cast<int>(size * 0.36));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(size * 0.40, size * 0.18, size * 0.56, size * 0.40), Qt::AlignCenter, QStringLiteral("36"));
    f.setPixelSize(static_cast<int>(size * 0.15));
    p.setFont(f);
    p.drawText(QRectF(size * 0.40, size * 0.56, size * 0.56, size * 0.22), Qt::AlignCenter, QStringLiteral("RTD"));
    return img;
}

QImage Splash()
{
    // No alpha channel, as the splash is written as JPEG.
    QImage img(800, 641, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 800, 641);
    g.setColorAt(0, kNavy);
    g.setColorAt(1, QColor(0x0B, 0x1F, 0x3A));
    p.fillRect(img.rect(), g);
    // Eight channel traces, gently drifting.
    for (int ch = 0; ch < 8; ++ch) {
        QPainterPath trace;
        // Traces are spaced 42 apart, from 150 for channel 0 to 444 for channel 7. Each wobbles at
        // most ±14 from its base, as the two sines add up to 10 + 4.
        const qreal base = 150 + ch * 42;
        trace.moveTo(0, base);
        for (int x = 0; x <= 800; x += 8) {
            const qreal y = base + 10 * std::sin((x + ch * 57) / 90.0) + 4 * std::sin((x * (ch + 3)) / 37.0);
            trace.lineTo(x, y);
        }
        // Channel 5 stands out: warm, 3 px wide and alpha 200. The others are teal, lightened more
        // for each channel, 2 px wide and alpha 110.
        QColor c = ch == 5 ? kWarm : kTeal.lighter(110 + ch * 8);
        c.setAlpha(ch == 5 ? 200 : 110);
        p.setPen(QPen(c, ch == 5 ? 3 : 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(trace);
    }
    // Dims the gradient and traces together so the text and thermometer drawn after it stand out.
    p.fillRect(QRect(0, 0, 800, 641), QColor(0, 0, 0, 70));
    DrawThermometer(p, QRectF(70, 120, 70, 260));
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setBold(true);
    title.setPixelSize(96);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(180, 120, 600, 120), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VX36-M"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(30);
    p.setFont(sub);
    p.setPen(QColor(0xD6, 0xE6, 0xF2));
    p.drawText(QRect(184, 240, 600, 44), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("8-channel RTD temperature transmitter"));
    p.drawText(QRect(184, 284, 600, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Commissioning console"));
    sub.setPixelSize(22);
    p.setFont(sub);
    p.setPen(QColor(0xA8, 0xC4, 0xDA));
    p.drawText(QRect(184, 350, 600, 36), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Modbus RTU  \u00B7  PT100 / PT1000  \u00B7  V1.0"));
    return img;
}

bool Save(const QImage& img, const QString& path, const char* format, bool progressive)
{
    // Quality and progressive scan are set only when asked for, as for the JPEG; the PNG calls use
    // the writer's defaults.
    QImageWriter writer(path, format);
    if (progressive) {
        writer.setQuality(90);
        writer.setProgressiveScanWrite(true);
    }
    if (!writer.write(img)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // A `QGuiApplication` is created before any `QFont` or text drawing.
    QGuiApplication app(argc, argv);
    // A usage error exits with 2, kept apart from the 1 that means a picture failed to save.
    if (argc != 2) {
        std::fprintf(stderr, "usage: vx36-make-art <resources folder>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    bool ok = Save(Icon(256), dir + QStringLiteral("/vx36-console.png"), "png", false);
    // `Save` is called before `&& ok`, so every picture is still attempted after an earlier
    // failure, and any failure makes the exit code 1.
    ok = Save(Icon(48), dir + QStringLiteral("/vx36-console-48.png"), "png", false) && ok;
    ok = Save(Splash(), dir + QStringLiteral("/splash.jpg"), "jpeg", true) && ok;
    return ok ? 0 : 1;
}

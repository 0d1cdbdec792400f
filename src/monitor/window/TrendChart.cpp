#include "monitor/window/TrendChart.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "monitor/window/MonitorTexts.h"

namespace vx {

namespace {
// Eight colours that stay apart on white and for most colour-blind eyes.
constexpr QRgb kColours[kChannels] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd, 0x8c564b, 0xe377c2, 0x17becf};
// A value axis never narrower than 1 °C, so that a steady reading is not drawn as noise.
constexpr double kMinSpanDegrees = 1.0;
}  // namespace

QColor TrendChart::ChannelColour(int channel) { return QColor(kColours[(channel - 1) % kChannels]); }

TrendChart::TrendChart(QWidget* parent) : QChartView(parent)
{
    m_shown.fill(true);
    auto* chart = new QChart();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->setAnimationOptions(QChart::NoAnimation);
    m_timeAxis = new QDateTimeAxis(chart);
    m_timeAxis->setTitleText(QString::fromUtf8(text::monitor::kTimeAxis));
    m_timeAxis->setFormat(QStringLiteral("HH:mm:ss"));
    m_timeAxis->setTickCount(7);
    m_valueAxis = new QValueAxis(chart);
    m_valueAxis->setTitleText(QString::fromUtf8(text::monitor::kTemperatureAxis));
    m_valueAxis->setLabelFormat(QStringLiteral("%.1f"));
    m_niceAxis = new QValueAxis(this);
    chart->addAxis(m_timeAxis, Qt::AlignBottom);
    chart->addAxis(m_valueAxis, Qt::AlignLeft);
    m_plot = chart;
    for (int ch = 1; ch <= kChannels; ++ch)
        segment(ch, 0);
    m_valueAxis->setRange(m_low, m_high);
    const QDateTime now = QDateTime::currentDateTime();
    m_timeAxis->setRange(now.addSecs(-60), now);
    // Handed to the view only when its axes and series are in place: a date-time axis set up after
    // that has no room for its labels (Qt Charts 6.4).
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
}

QString TrendChart::legendName(int channel) const
{
    QString name = QString::fromUtf8(text::monitor::kChannel).arg(channel);
    if (m_fault[static_cast<std::size_t>(channel - 1)])
        name += QLatin1Char(' ') + QString::fromUtf8(text::monitor::kFault);
    return name;
}

QLineSeries* TrendChart::segment(int channel, std::size_t index)
{
    std::vector<QLineSeries*>& segments = m_segments[static_cast<std::size_t>(channel - 1)];
    while (segments.size() <= index) {
        auto* series = new QLineSeries(m_plot);
        QPen pen(ChannelColour(channel));
        pen.setWidthF(1.6);
        series->setPen(pen);
        series->setName(legendName(channel));
        series->setUseOpenGL(false);
        m_plot->addSeries(series);
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_valueAxis);
        const QList<QLegendMarker*> markers = m_plot->legend()->markers(series);
        if (segments.empty()) {
            for (QLegendMarker* marker : markers)
                connect(marker, &QLegendMarker::clicked, this, [this, channel] { markerClicked(channel); });
        } else {
            for (QLegendMarker* marker : markers)
                marker->setVisible(false);
        }
        series->setVisible(m_shown[static_cast<std::size_t>(channel - 1)]);
        segments.push_back(series);
    }
    return segments[index];
}

void TrendChart::markerClicked(int channel)
{
    setChannelShown(channel, !channelShown(channel));
    emit channelToggled(channel, channelShown(channel));
}

void TrendChart::setChannelShown(int channel, bool shown)
{
    m_shown[static_cast<std::size_t>(channel - 1)] = shown;
    for (QLineSeries* series : m_segments[static_cast<std::size_t>(channel - 1)])
        series->setVisible(shown);
    styleMarker(channel);
}

void TrendChart::styleMarker(int channel)
{
    // A hidden series hides its legend entry too; the entry stays, faded, so that it can be clicked.
    QLineSeries* first = m_segments[static_cast<std::size_t>(channel - 1)].front();
    const bool shown = channelShown(channel);
    for (QLegendMarker* marker : m_plot->legend()->markers(first)) {
        marker->setVisible(true);
        QColor colour = ChannelColour(channel);
        colour.setAlphaF(shown ? 1.0 : 0.25);
        marker->setBrush(colour);
        QPen pen = marker->pen();
        pen.setColor(colour);
        marker->setPen(pen);
        QColor label = shown ? QColor(Qt::black) : QColor(Qt::gray);
        if (m_fault[static_cast<std::size_t>(channel - 1)])
            label = QColor(Qt::red);
        marker->setLabelBrush(label);
    }
}

void TrendChart::setFault(int channel, bool fault)
{
    if (m_fault[static_cast<std::size_t>(channel - 1)] == fault)
        return;
    m_fault[static_cast<std::size_t>(channel - 1)] = fault;
    for (QLineSeries* series : m_segments[static_cast<std::size_t>(channel - 1)])
        series->setName(legendName(channel));
    // Renaming brings back the extra runs' legend entries.
    const std::vector<QLineSeries*>& segments = m_segments[static_cast<std::size_t>(channel - 1)];
    for (std::size_t i = 1; i < segments.size(); ++i) {
        for (QLegendMarker* marker : m_plot->legend()->markers(segments[i]))
            marker->setVisible(false);
    }
    styleMarker(channel);
}

std::vector<int> TrendChart::shownChannels() const
{
    std::vector<int> channels;
    for (int ch = 1; ch <= kChannels; ++ch) {
        if (channelShown(ch))
            channels.push_back(ch);
    }
    return channels;
}

void TrendChart::setAutoScale(bool on) { m_autoScale = on; }

void TrendChart::setManualRange(double low, double high)
{
    if (high - low < 0.1)
        high = low + 0.1;
    m_low = low;
    m_high = high;
    if (!m_autoScale)
        m_valueAxis->setRange(m_low, m_high);
}

std::pair<double, double> TrendChart::valueRange() const { return {m_valueAxis->min(), m_valueAxis->max()}; }

void TrendChart::draw(const TrendStore& store, std::int64_t fromMs, std::int64_t toMs, std::int64_t wallAnchorMs)
{
    // Qt Charts works out every series' geometry again (its drawn path and, for clicks, its outline)
    // whenever an axis's range changes, and a series' own whenever its points are replaced. So the
    // lines are emptied first, each axis is set once (not at all when its range stays), and each
    // line is filled last: one pass over the points a refresh, where setting the axes after the
    // points took four.
    // As many points as the plot has pixels across: more would not show.
    const std::size_t maxPoints = static_cast<std::size_t>(std::max(200.0, m_plot->plotArea().width()));
    std::array<std::vector<QList<QPointF>>, kChannels> lines;
    for (int ch = 1; ch <= kChannels; ++ch) {
        std::vector<QList<QPointF>>& runs = lines[static_cast<std::size_t>(ch - 1)];
        QList<QPointF> line;
        for (const TrendPoint& p : store.series(ch, fromMs, maxPoints)) {
            if (p.tenths) {
                const QPointF point(static_cast<double>(wallAnchorMs + p.timeMs), *p.tenths / 10.0);
                // A reading that stays the same extends its flat stretch: the line looks the same,
                // and a module's converter repeats each sample for several polls at full speed.
                const qsizetype n = line.size();
                if (n >= 2 && line[n - 1].y() == point.y() && line[n - 2].y() == point.y())
                    line[n - 1] = point;
                else
                    line.append(point);
            } else if (!line.isEmpty()) {
                runs.push_back(std::move(line));
                line = QList<QPointF>();
            }
        }
        if (!line.isEmpty())
            runs.push_back(std::move(line));
        for (QLineSeries* series : m_segments[static_cast<std::size_t>(ch - 1)]) {
            if (series->count() > 0)
                series->clear();
        }
    }

    const std::int64_t span = toMs - fromMs;
    m_timeAxis->setFormat(span > 6 * 3600 * 1000LL ? QStringLiteral("MM-dd HH:mm") : QStringLiteral("HH:mm:ss"));
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(wallAnchorMs + fromMs),
                         QDateTime::fromMSecsSinceEpoch(wallAnchorMs + std::max(toMs, fromMs + 1000)));
    setValueRange(store, fromMs);

    m_pointsDrawn = 0;
    for (int ch = 1; ch <= kChannels; ++ch) {
        std::vector<QList<QPointF>>& runs = lines[static_cast<std::size_t>(ch - 1)];
        for (std::size_t run = 0; run < runs.size(); ++run) {
            m_pointsDrawn += static_cast<std::size_t>(runs[run].size());
            segment(ch, run)->replace(runs[run]);
        }
        m_runs[static_cast<std::size_t>(ch - 1)] = runs.size();
    }
}

void TrendChart::setValueRange(const TrendStore& store, std::int64_t fromMs)
{
    if (!m_autoScale) {
        m_valueAxis->setRange(m_low, m_high);
        return;
    }
    const std::optional<std::pair<int, int>> range = store.range(shownChannels(), fromMs);
    if (!range)
        return;
    double low = range->first / 10.0;
    double high = range->second / 10.0;
    const double pad = std::max(kMinSpanDegrees, high - low) * 0.1;
    const double middle = (low + high) / 2;
    low = std::min(low, middle - kMinSpanDegrees / 2) - pad;
    high = std::max(high, middle + kMinSpanDegrees / 2) + pad;
    // Rounded to nice numbers by Qt itself, on an axis of no chart, with the tick count the shown
    // axis has now; the shown axis then changes once, or not at all.
    m_niceAxis->setTickCount(m_valueAxis->tickCount());
    m_niceAxis->setRange(low, high);
    m_niceAxis->applyNiceNumbers();
    if (m_niceAxis->tickCount() != m_valueAxis->tickCount())
        m_valueAxis->setTickCount(m_niceAxis->tickCount());
    m_valueAxis->setRange(m_niceAxis->min(), m_niceAxis->max());
}

}  // namespace vx

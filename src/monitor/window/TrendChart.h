#pragma once
// The trend: the eight temperatures against time, one colour a channel. A click on a channel's
// legend entry hides or shows its line. A line breaks where its channel had no temperature (an open
// sensor, a poll without answer): each unbroken run is a series of its own, and only a channel's
// first series has a legend entry.

#include <QChartView>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "module/RegisterMap.h"
#include "monitor/TrendStore.h"

class QDateTimeAxis;
class QLegendMarker;
class QLineSeries;
class QValueAxis;

namespace vx {

class TrendChart : public QChartView {
    Q_OBJECT
public:
    explicit TrendChart(QWidget* parent = nullptr);

    // Draws the store from `fromMs` to `toMs` (session clock); `wallAnchorMs` + a session time is
    // the time people read (milliseconds since 1970).
    void draw(const TrendStore& store, std::int64_t fromMs, std::int64_t toMs, std::int64_t wallAnchorMs);

    void setChannelShown(int channel, bool shown);
    bool channelShown(int channel) const { return m_shown[static_cast<std::size_t>(channel - 1)]; }
    std::vector<int> shownChannels() const;
    // Marks a channel's legend entry with "错误".
    void setFault(int channel, bool fault);

    // The value axis: following the data, or a fixed range in °C.
    void setAutoScale(bool on);
    void setManualRange(double low, double high);
    bool autoScale() const { return m_autoScale; }
    // The value axis's range now, in °C.
    std::pair<double, double> valueRange() const;

    // Points on the lines after the last draw, and unbroken runs of channel `channel`.
    std::size_t pointsDrawn() const { return m_pointsDrawn; }
    std::size_t runs(int channel) const { return m_runs[static_cast<std::size_t>(channel - 1)]; }
    static QColor ChannelColour(int channel);

signals:
    void channelToggled(int channel, bool shown);

private:
    QLineSeries* segment(int channel, std::size_t index);
    void markerClicked(int channel);
    void styleMarker(int channel);
    QString legendName(int channel) const;
    void setValueRange(const TrendStore& store, std::int64_t fromMs);

    QChart* m_plot = nullptr;
    QDateTimeAxis* m_timeAxis = nullptr;
    QValueAxis* m_valueAxis = nullptr;
    // Works out the value axis's nice numbers without redrawing anything.
    QValueAxis* m_niceAxis = nullptr;
    std::array<std::vector<QLineSeries*>, kChannels> m_segments;
    std::array<bool, kChannels> m_shown{};
    std::array<bool, kChannels> m_fault{};
    std::array<std::size_t, kChannels> m_runs{};
    bool m_autoScale = true;
    double m_low = 0;
    double m_high = 50;
    std::size_t m_pointsDrawn = 0;
};

}  // namespace vx

// The trend as drawn from a store: a flat stretch drawn by its ends, a gap that breaks a line into
// runs, and the value axis on nice numbers around the readings, the same at every redraw.

#include <QChart>
#include <QLineSeries>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "monitor/TrendStore.h"
#include "monitor/window/TrendChart.h"

namespace vx {
namespace {

constexpr std::int64_t kWallAnchorMs = 1700000000000;

ChannelValues All(int tenths)
{
    ChannelValues values;
    values.fill(tenths);
    return values;
}

// Polls 100 ms apart; no value is a poll without an answer.
TrendStore Store(const std::vector<std::optional<int>>& polls)
{
    TrendStore store;
    for (std::size_t i = 0; i < polls.size(); ++i) {
        const auto timeMs = static_cast<std::int64_t>(i) * 100;
        if (polls[i])
            store.add(timeMs, All(*polls[i]));
        else
            store.addGap(timeMs);
    }
    return store;
}

// The chart makes each channel's first line first, so channel 1's first run is series 0.
QList<QPointF> FirstRunOfChannel1(TrendChart& chart)
{
    return static_cast<QLineSeries*>(chart.chart()->series().at(0))->points();
}

QPointF At(std::int64_t timeMs, int tenths) { return {static_cast<double>(kWallAnchorMs + timeMs), tenths / 10.0}; }

TEST(TrendChartTest, AFlatStretchIsDrawnByItsEndsAndAGapBreaksTheLine)
{
    const TrendStore store = Store({230, 230, 230, 230, 231, 231, std::nullopt, 232});
    TrendChart chart;
    chart.resize(800, 400);
    chart.draw(store, 0, 800, kWallAnchorMs);

    const QList<QPointF> expected = {At(0, 230), At(300, 230), At(400, 231), At(500, 231)};
    EXPECT_EQ(FirstRunOfChannel1(chart), expected);
    EXPECT_EQ(chart.runs(1), 2u);
    EXPECT_EQ(chart.pointsDrawn(), 8u * (expected.size() + 1)) << "each channel: the first run and 23.2 after the gap";

    // Drawn again from a store that has moved on: the lines are replaced, not added to.
    chart.draw(Store({240, 241, 241, 241}), 0, 400, kWallAnchorMs);
    EXPECT_EQ(FirstRunOfChannel1(chart), (QList<QPointF>{At(0, 240), At(100, 241), At(300, 241)}));
    EXPECT_EQ(chart.runs(1), 1u);
    EXPECT_EQ(chart.pointsDrawn(), 8u * 3u);
}

TEST(TrendChartTest, TheValueAxisFollowsTheReadingsOnNiceNumbers)
{
    struct Case {
        std::vector<std::optional<int>> polls;
        double low;
        double high;
    };
    // 22.0 to 23.5 °C, padded by a tenth of the span to 21.85 .. 23.65, on steps of 0.5; a steady
    // 23.0 spans at least 1 °C, padded to 22.4 .. 23.6.
    const std::vector<Case> cases = {{{220, 235}, 21.5, 24.0}, {{230, 230, 230}, 22.0, 24.0}};
    for (const Case& c : cases) {
        TrendChart chart;
        chart.resize(800, 400);
        const TrendStore store = Store(c.polls);
        for (int redraw = 0; redraw < 3; ++redraw) {
            chart.draw(store, 0, 1000, kWallAnchorMs);
            EXPECT_DOUBLE_EQ(chart.valueRange().first, c.low) << c.low << ", redraw " << redraw;
            EXPECT_DOUBLE_EQ(chart.valueRange().second, c.high) << c.high << ", redraw " << redraw;
        }
    }
}

}  // namespace
}  // namespace vx

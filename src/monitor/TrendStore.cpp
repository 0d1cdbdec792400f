/*
 * Keeps each channel's trend in three tiers: raw readings for the recent span, one-second buckets
 * behind them, and older buckets whose width doubles whenever their count passes kOldCapacity.
 * Each add() or addGap() appends a raw entry, and fold() moves entries that are too old or over
 * capacity down a tier, merging their statistics. Queries walk the old buckets, then the seconds,
 * then the raw entries from a start time, and reduce them to summaries, plotted series or a
 * min/max range. Raw entries are assumed to arrive in rising time order.
 */
#include "monitor/TrendStore.h"

#include <algorithm>

#include "module/Values.h"

namespace vx {

namespace {
// Buckets of one second for the hour before the last two minutes, and the one being filled.
constexpr std::size_t kSecondCapacity =
    static_cast<std::size_t>((TrendStore::kRawSpanMs + TrendStore::kSecondSpanMs) / TrendStore::kSecondWidthMs) + 2;
}  // namespace

std::int64_t TrendStore::Floor(std::int64_t timeMs, std::int64_t width)
{
    const std::int64_t q = timeMs / width;
    // Rounds toward negative infinity: Floor(1500, 1000) is 1000, and Floor(-1500, 1000) has q =
    // -1 with remainder -500, giving -2000.
    return (timeMs % width < 0 ? q - 1 : q) * width;
}

void TrendStore::add(std::int64_t timeMs, const ChannelValues& tenths)
{
    Raw raw{timeMs, {}, 0};
    for (std::size_t i = 0; i < tenths.size(); ++i)
        raw.tenths[i] = static_cast<std::int16_t>(std::clamp(tenths[i], -32768, 32767));
    m_raw.push_back(raw);
    fold(timeMs);
}

void TrendStore::addGap(std::int64_t timeMs)
{
    m_raw.push_back(Raw{timeMs, {}, kGap});
    fold(timeMs);
}

void TrendStore::clear()
{
    m_raw.clear();
    m_seconds.clear();
    m_old.clear();
    m_oldWidth = kOldWidthMs;
    // shrink_to_fit releases the memory the containers held, not just their contents.
    m_raw.shrink_to_fit();
    m_seconds.shrink_to_fit();
    m_old.shrink_to_fit();
}

bool TrendStore::empty() const { return pointCount() == 0; }

std::optional<std::int64_t> TrendStore::firstTimeMs() const
{
    // The oldest tier is checked first, since it holds the earliest times.
    if (!m_old.empty())
        return m_old.front().startMs;
    if (!m_seconds.empty())
        return m_seconds.front().startMs;
    if (!m_raw.empty())
        return m_raw.front().timeMs;
    return std::nullopt;
}

void TrendStore::fold(std::int64_t nowMs)
{
    // Only the front is checked, which relies on raw times rising; entries leave when older than
    // kRawSpanMs before nowMs or beyond kRawCapacity.
    while (!m_raw.empty() && (m_raw.front().timeMs < nowMs - kRawSpanMs || m_raw.size() > kRawCapacity)) {
        foldRaw(m_raw.front());
        m_raw.pop_front();
    }
    while (!m_seconds.empty() &&
           (m_seconds.front().endMs <= nowMs - kRawSpanMs - kSecondSpanMs || m_seconds.size() > kSecondCapacity)) {
        foldSecond(m_seconds.front());
        m_seconds.pop_front();
    }
    if (m_old.size() > kOldCapacity)
        mergeOld();
}

void TrendStore::foldRaw(const Raw& raw)
{
    const std::int64_t start = Floor(raw.timeMs, kSecondWidthMs);
    // Raw entries arrive in order, so only the last bucket can be the one for this second.
    if (m_seconds.empty() || m_seconds.back().startMs != start)
        m_seconds.push_back(Bucket{start, start + kSecondWidthMs, {}});
    // A gap still opens its second's bucket but adds no values to it.
    if (raw.flags & kGap)
        return;
    Bucket& bucket = m_seconds.back();
    for (std::size_t i = 0; i < bucket.channels.size(); ++i)
        bucket.channels[i].add(raw.tenths[i]);
}

void TrendStore::foldSecond(const Bucket& bucket)
{
    // Aligned to the current old width, which mergeOld may have doubled.
    const std::int64_t start = Floor(bucket.startMs, m_oldWidth);
    if (m_old.empty() || m_old.back().startMs != start)
        m_old.push_back(Bucket{start, start + m_oldWidth, {}});
    Bucket& into = m_old.back();
    for (std::size_t i = 0; i < into.channels.size(); ++i)
        into.channels[i].merge(bucket.channels[i]);
}

void TrendStore::mergeOld()
{
    // Twice the width: neighbours that fall in one wider bucket become one. 2049 buckets of a
    // minute become at most 1026 of two minutes.
    m_oldWidth *= 2;
    std::deque<Bucket> merged;
    for (const Bucket& bucket : m_old) {
        const std::int64_t start = Floor(bucket.startMs, m_oldWidth);
        if (merged.empty() || merged.back().startMs != start)
            merged.push_back(Bucket{start, start + m_oldWidth, {}});
        for (std::size_t i = 0; i < bucket.channels.size(); ++i)
            merged.back().channels[i].merge(bucket.channels[i]);
    }
    // The old tier is replaced with the merged buckets in one step.
    m_old.swap(merged);
}

template <typename OnBucket, typename OnRaw>
void TrendStore::walk(std::int64_t fromMs, OnBucket&& onBucket, OnRaw&& onRaw) const
{
    // A bucket belongs to the span when its middle does.
    for (const std::deque<Bucket>* tier : {&m_old, &m_seconds}) {
        for (const Bucket& bucket : *tier) {
            // For example, a bucket from 60000 to 120000 has its middle at 90000 and counts for
            // any fromMs up to 90000.
            const std::int64_t middle = bucket.startMs + (bucket.endMs - bucket.startMs) / 2;
            if (middle >= fromMs)
                onBucket(middle, bucket);
        }
    }
    // Raw times are sorted, so lower_bound finds the first entry at or after fromMs.
    const auto first =
        std::lower_bound(m_raw.begin(), m_raw.end(), fromMs, [](const Raw& raw, std::int64_t t) { return raw.timeMs < t; });
    for (auto it = first; it != m_raw.end(); ++it)
        onRaw(*it);
}

template <typename Visit>
void TrendStore::visit(std::int64_t fromMs, Visit&& visitor) const
{
    walk(
        fromMs, [&](std::int64_t middle, const Bucket& bucket) { visitor(middle, bucket.channels); },
        [&](const Raw& raw) {
            std::array<RunningStats, kChannels> channels{};
            // A gap yields empty statistics (count 0) but still a point at its time.
            if (!(raw.flags & kGap)) {
                for (std::size_t i = 0; i < channels.size(); ++i)
                    channels[i].add(raw.tenths[i]);
            }
            visitor(raw.timeMs, channels);
        });
}

template <typename Visit>
void TrendStore::visitChannel(std::int64_t fromMs, std::size_t index, Visit&& visitor) const
{
    walk(
        fromMs, [&](std::int64_t middle, const Bucket& bucket) { visitor(middle, bucket.channels[index]); },
        [&](const Raw& raw) {
            RunningStats channel;
            if (!(raw.flags & kGap))
                channel.add(raw.tenths[index]);
            visitor(raw.timeMs, channel);
        });
}

ChannelSummary TrendStore::summary(int channel, std::int64_t fromMs) const
{
    ChannelSummary summary;
    if (channel < 1 || channel > kChannels)
        return summary;
    const auto index = static_cast<std::size_t>(channel - 1);
    // current is set only when the newest raw entry is a reading, not a gap.
    if (!m_raw.empty() && !(m_raw.back().flags & kGap)) {
        const int last = m_raw.back().tenths[index];
        summary.current = last;
        summary.currentFault = IsSensorFault(last);
    }
    RunningStats total;
    visitChannel(fromMs, index, [&](std::int64_t, const RunningStats& stats) { total.merge(stats); });
    // Copies only the ReadingStats part into the summary, leaving current and currentFault as set
    // above.
    static_cast<ReadingStats&>(summary) = total.stats();
    return summary;
}

std::vector<TrendPoint> TrendStore::series(int channel, std::int64_t fromMs, std::size_t maxPoints) const
{
    std::vector<TrendPoint> points;
    // An invalid channel or a maxPoints of 0 gives no points.
    if (channel < 1 || channel > kChannels || maxPoints == 0)
        return points;
    const auto index = static_cast<std::size_t>(channel - 1);
    std::vector<std::pair<std::int64_t, RunningStats>> all;
    visitChannel(fromMs, index, [&](std::int64_t time, const RunningStats& stats) { all.emplace_back(time, stats); });
    const auto valueOf = [](const RunningStats& a) -> std::optional<double> {
        if (a.count() == 0)
            return std::nullopt;
        return a.meanTenths();
    };
    // With few enough entries, each is its own point, and gaps give points with no value.
    if (all.size() <= maxPoints) {
        points.reserve(all.size());
        for (const auto& [time, aggregate] : all)
            points.push_back(TrendPoint{time, valueOf(aggregate)});
        return points;
    }
    // Into `maxPoints` equal spans of time; each point is its span's mean, at the mean of its times.
    const std::int64_t first = all.front().first;
    // For example, times 0 to 9999 with maxPoints 100 give a width of 9999/100+1 = 100, so at most
    // 100 bins.
    const std::int64_t width = std::max<std::int64_t>(1, (all.back().first - first) / static_cast<std::int64_t>(maxPoints) + 1);
    std::size_t i = 0;
    while (i < all.size()) {
        // Bins lie on a grid of width from the first time; the current entry always falls inside
        // its bin, so n is at least 1.
        const std::int64_t binEnd = first + ((all[i].first - first) / width + 1) * width;
        RunningStats bin;
        std::int64_t timeSum = 0;
        std::int64_t n = 0;
        for (; i < all.size() && all[i].first < binEnd; ++i) {
            bin.merge(all[i].second);
            timeSum += all[i].first - first;
            ++n;
        }
        // The time is the plain mean of the entries' times, not weighted by their reading counts.
        points.push_back(TrendPoint{first + timeSum / n, valueOf(bin)});
    }
    return points;
}

std::optional<std::pair<int, int>> TrendStore::range(const std::vector<int>& channels, std::int64_t fromMs) const
{
    RunningStats total;
    visit(fromMs, [&](std::int64_t, const std::array<RunningStats, kChannels>& all) {
        // Channels outside 1..kChannels are skipped.
        for (const int channel : channels) {
            if (channel >= 1 && channel <= kChannels)
                total.merge(all[static_cast<std::size_t>(channel - 1)]);
        }
    });
    if (total.count() == 0)
        return std::nullopt;
    const ReadingStats stats = total.stats();
    return std::make_pair(stats.minTenths, stats.maxTenths);
}

std::size_t TrendStore::memoryBytes() const
{
    // Counts only the elements, not the deques' own overhead.
    return m_raw.size() * sizeof(Raw) + (m_seconds.size() + m_old.size()) * sizeof(Bucket);
}

std::size_t TrendStore::MemoryCapBytes()
{
    // The most memoryBytes() can reach with every tier at its capacity limit.
    return kRawCapacity * sizeof(Raw) + (kSecondCapacity + kOldCapacity) * sizeof(Bucket);
}

}  // namespace vx

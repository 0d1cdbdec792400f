#pragma once
// The eight channels' readings over time, for the trend and its statistics, in bounded memory.
//
// Recent readings are kept as they came; older ones are folded into buckets that keep, per channel,
// the count, minimum, maximum and sum (so statistics over any span stay exact, only the times get
// coarser):
//   - readings of the last 2 minutes as they came (at most kRawCapacity of them);
//   - then one bucket a second for the hour before;
//   - then one bucket a minute; when there are more than kOldCapacity of these, neighbours are
//     merged and the bucket width doubles.
// Whatever the run's length and poll rate, the store holds at most MemoryCapBytes().
//
// Times are milliseconds of the session's own clock (never going back). An open sensor's reading
// (-2048) is counted as a fault, not as a temperature: in the trend it is a gap.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "core/ModuleData.h"
#include "core/ReadingStats.h"

namespace vx {

// What a channel did over a span of time: its statistics, and its last reading.
struct ChannelSummary : ReadingStats {
    std::optional<int> current;  // the last reading (tenths), none when there was none
    bool currentFault = false;   // the last reading was an open sensor
};

// One point of a channel's line: a time and a value in tenths; no value is a gap in the line.
struct TrendPoint {
    std::int64_t timeMs = 0;
    std::optional<double> tenths;
};

class TrendStore {
public:
    static constexpr std::int64_t kRawSpanMs = 2 * 60 * 1000;
    static constexpr std::size_t kRawCapacity = 16384;
    static constexpr std::int64_t kSecondWidthMs = 1000;
    static constexpr std::int64_t kSecondSpanMs = 60 * 60 * 1000;
    static constexpr std::int64_t kOldWidthMs = 60 * 1000;
    static constexpr std::size_t kOldCapacity = 2048;

    // A poll's readings. Times must not go back.
    void add(std::int64_t timeMs, const ChannelValues& tenths);
    // A poll that brought nothing (no answer): every line has a gap here.
    void addGap(std::int64_t timeMs);
    void clear();

    bool empty() const;
    std::optional<std::int64_t> firstTimeMs() const;
    std::size_t pointCount() const { return m_raw.size() + m_seconds.size() + m_old.size(); }
    std::int64_t oldBucketWidthMs() const { return m_oldWidth; }

    // Channel 1 to 8 from `fromMs` on: its current reading (the newest in the store) and the
    // statistics of the readings whose time is at or after `fromMs`.
    ChannelSummary summary(int channel, std::int64_t fromMs) const;
    // Channel 1 to 8 from `fromMs` on, for drawing: at most `maxPoints` points (neighbours are
    // averaged when there are more), oldest first; a point without a value is a gap.
    std::vector<TrendPoint> series(int channel, std::int64_t fromMs, std::size_t maxPoints) const;
    // The lowest and highest temperature of any channel in `channels` (1 to 8) from `fromMs` on.
    std::optional<std::pair<int, int>> range(const std::vector<int>& channels, std::int64_t fromMs) const;

    // What the store's points take now, and at most.
    std::size_t memoryBytes() const;
    static std::size_t MemoryCapBytes();

private:
    static constexpr std::uint8_t kGap = 1;
    struct Raw {
        std::int64_t timeMs;
        std::array<std::int16_t, kChannels> tenths;
        std::uint8_t flags;
    };
    struct Bucket {
        std::int64_t startMs = 0;
        std::int64_t endMs = 0;
        std::array<RunningStats, kChannels> channels{};
    };

    // The buckets and raw readings from `fromMs` on, oldest first: a bucket with the time of its
    // middle, a raw reading as it is.
    template <typename OnBucket, typename OnRaw>
    void walk(std::int64_t fromMs, OnBucket&& onBucket, OnRaw&& onRaw) const;
    template <typename Visit>
    void visit(std::int64_t fromMs, Visit&& visitor) const;
    // The same for one channel (index 0 to 7): a trend refresh walks the store for each channel,
    // and need not fold the other seven at every reading.
    template <typename Visit>
    void visitChannel(std::int64_t fromMs, std::size_t index, Visit&& visitor) const;
    void fold(std::int64_t nowMs);
    void foldRaw(const Raw& raw);
    void foldSecond(const Bucket& bucket);
    void mergeOld();
    static std::int64_t Floor(std::int64_t timeMs, std::int64_t width);

    std::deque<Raw> m_raw;
    std::deque<Bucket> m_seconds;
    std::deque<Bucket> m_old;
    std::int64_t m_oldWidth = kOldWidthMs;
};

}  // namespace vx

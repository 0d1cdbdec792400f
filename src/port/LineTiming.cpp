/*
 * Implements the line-time model: every wait is built from LineTimeUs and FrameSilenceUs. These
 * are rounded up to whole microseconds and, for millisecond figures, rounded up again to whole
 * milliseconds. Allowances and margins are clamped at zero, and the write time-outs use half-even
 * rounding instead. Functions that divide by the rate handle a rate of 0 or less themselves,
 * giving 0 or a fixed minimum.
 */
#include "port/LineTiming.h"

#include <algorithm>

#include "codec/RoundHalfEven.h"

namespace vx {

namespace LineTiming {

namespace {

// Integer division rounded up: 29 bytes at 9600 bit/s give 290000000 / 9600 = 30208.33, so 30209
// µs.
std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

std::uint32_t UsToMs(std::uint64_t us) { return static_cast<std::uint32_t>(CeilDiv(us, 1000)); }

// A negative allowance or margin counts as 0 instead of shortening a wait.
std::uint32_t NonNegative(int ms) { return static_cast<std::uint32_t>(std::max(0, ms)); }

}  // namespace

std::uint64_t LineTimeUs(std::size_t bytes, std::int32_t rate)
{
    if (rate <= 0)
        return 0;
    return CeilDiv(static_cast<std::uint64_t>(bytes) * kBitsPerByte * 1000000u, static_cast<std::uint64_t>(rate));
}

std::uint32_t LineTimeMs(std::size_t bytes, std::int32_t rate) { return UsToMs(LineTimeUs(bytes, rate)); }

std::uint64_t FrameSilenceUs(std::int32_t rate)
{
    if (rate <= 0)
        return 0;
    // The comparison is strict: 19200 bit/s still gets 35 bits, which is 1823 µs.
    if (rate > kFixedSilenceAboveRate)
        return kFixedSilenceUs;
    return CeilDiv(static_cast<std::uint64_t>(kSilenceBits) * 1000000u, static_cast<std::uint64_t>(rate));
}

std::uint32_t FrameSilenceMs(std::int32_t rate) { return UsToMs(FrameSilenceUs(rate)); }

std::uint64_t EarliestAnswerUs(std::size_t requestBytes, std::int32_t rate)
{
    return LineTimeUs(requestBytes, rate) + FrameSilenceUs(rate);
}

std::uint32_t ReplyTimeoutMs(std::size_t requestBytes, std::size_t replyBytes, std::int32_t rate,
                             int answerAllowanceMs, int marginMs)
{
    // Each part is rounded up to whole milliseconds on its own, so the sum can exceed the exact
    // total rounded once.
    return LineTimeMs(requestBytes, rate) + FrameSilenceMs(rate) + NonNegative(answerAllowanceMs) +
           LineTimeMs(replyBytes, rate) + NonNegative(marginMs);
}

std::uint32_t QuietAfterFailureMs(std::int32_t rate, int answerAllowanceMs, int marginMs)
{
    return NonNegative(answerAllowanceMs) + FrameSilenceMs(rate) + NonNegative(marginMs);
}

std::uint32_t WindowReplyWaitMs(std::size_t requestBytes, std::size_t replyBytes, std::int32_t rate, int quietMs)
{
    // A rate of 0 or less gives just the profile's 1000 ms; otherwise the wait is the longer of
    // the two.
    const auto least = NonNegative(kWindow.minReplyWaitMs);
    if (rate <= 0)
        return least;
    return std::max(ReplyTimeoutMs(requestBytes, replyBytes, rate) + NonNegative(quietMs), least);
}

std::uint32_t SearchLastAnswerByteMs(std::size_t probeBytes, std::size_t replyBytes, std::int32_t rate)
{
    return ReplyTimeoutMs(probeBytes, replyBytes, rate, kPromptAnswerMs, 0);
}

std::uint32_t SearchBareWaitMs(std::size_t probeBytes, std::int32_t rate)
{
    const auto least = NonNegative(kSearch.minWaitMs);
    if (rate <= 0)
        return least;
    // 8 bytes at 9600 bit/s take 8334 µs; × 4.5 = 37.503 ms, which rounds to 38 and is raised to
    // 100.
    const double wait = RoundHalfEven(static_cast<double>(LineTimeUs(probeBytes, rate)) / 1000.0 * kSearch.probeLineTimes);
    return static_cast<std::uint32_t>(std::max(wait, static_cast<double>(least)));
}

namespace {
// The port object's report of a burst, from its last byte on the line, with its quiet time: the
// window's profile (100 + 2 × 50 = 200 ms with its own quiet).
std::uint32_t BurstReportedAfterByteMs(int quietMs)
{
    Profile profile = kWindow;
    profile.quietMs = quietMs;
    return NonNegative(BurstEndAfterByteMs(profile));
}
}  // namespace

std::uint32_t SearchReplyWaitMs(std::size_t probeBytes, std::size_t replyBytes, std::int32_t rate, int quietMs)
{
    if (rate <= 0)
        return NonNegative(kSearch.minWaitMs);
    const std::uint32_t reported = SearchLastAnswerByteMs(probeBytes, replyBytes, rate) +
                                   BurstReportedAfterByteMs(quietMs) + NonNegative(kSearch.timerSlackMs);
    // At low rates the bare wait can win: 8 and 15 bytes at 300 bit/s give 1200 ms, more than the
    // 1154 ms the report needs with 100 ms of quiet.
    return std::max(SearchBareWaitMs(probeBytes, rate), reported);
}

std::uint32_t SearchSilenceWaitMs(std::size_t probeBytes, std::size_t replyBytes, std::int32_t rate)
{
    if (rate <= 0)
        return NonNegative(kSearch.minWaitMs);
    return SearchLastAnswerByteMs(probeBytes, replyBytes, rate) + NonNegative(kWindow.pollMs) +
           NonNegative(kSearch.timerSlackMs);
}

std::uint32_t SearchAnswerReportMs(std::size_t replyBytes, std::int32_t rate, int quietMs)
{
    // Unlike the other search waits, a rate of 0 or less is counted as 1 bit/s instead of giving a
    // zero line time.
    return LineTimeMs(replyBytes, std::max(rate, 1)) + BurstReportedAfterByteMs(quietMs) +
           NonNegative(kSearch.timerSlackMs);
}

std::int32_t OpenWriteTimeoutMs(std::int32_t rate)
{
    // 1000 / 9600 ≈ 0.1 ms a bit, rounded to 0, raised to 1; × 3 = 3, raised to the 100 ms floor.
    double t = rate > 0 ? RoundHalfEven(1000.0 / rate) : 1.0;
    t = std::max(t, 1.0) * 3;
    t = std::max(t, 100.0);
    return static_cast<std::int32_t>(t);
}

std::int32_t WindowWriteTimeoutMs(std::int32_t rate)
{
    // Unlike OpenWriteTimeoutMs, the bit time is not rounded here: at 9600 bit/s it is 0.104 ms,
    // raised to 1, which gives 512 ms.
    const double bitMs = rate > 0 ? std::max(1000.0 / rate, 1.0) : 1.0;
    return static_cast<std::int32_t>(RoundHalfEven(bitMs * 256 * 2));
}

}  // namespace LineTiming

}  // namespace vx

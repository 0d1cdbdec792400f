#include "port/LineTiming.h"

#include <algorithm>

#include "codec/RoundHalfEven.h"

namespace vx {

namespace LineTiming {

namespace {

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

std::uint32_t UsToMs(std::uint64_t us) { return static_cast<std::uint32_t>(CeilDiv(us, 1000)); }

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
    return LineTimeMs(requestBytes, rate) + FrameSilenceMs(rate) + NonNegative(answerAllowanceMs) +
           LineTimeMs(replyBytes, rate) + NonNegative(marginMs);
}

std::uint32_t QuietAfterFailureMs(std::int32_t rate, int answerAllowanceMs, int marginMs)
{
    return NonNegative(answerAllowanceMs) + FrameSilenceMs(rate) + NonNegative(marginMs);
}

std::uint32_t WindowReplyWaitMs(std::size_t requestBytes, std::size_t replyBytes, std::int32_t rate, int quietMs)
{
    const auto least = NonNegative(kWindow.minReplyWaitMs);
    if (rate <= 0)
        return least;
    return std::max(ReplyTimeoutMs(requestBytes, replyBytes, rate) + NonNegative(quietMs), least);
}

std::int32_t WindowWriteTimeoutMs(std::int32_t rate)
{
    const double bitMs = rate > 0 ? std::max(1000.0 / rate, 1.0) : 1.0;
    return static_cast<std::int32_t>(RoundHalfEven(bitMs * 256 * 2));
}

}  // namespace LineTiming

}  // namespace vx

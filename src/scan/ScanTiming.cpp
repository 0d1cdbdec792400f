#include "scan/ScanTiming.h"

#include "module/Modbus.h"
#include "module/RegisterMap.h"

namespace vx {

namespace {

std::size_t ProbeLineBytes()
{
    const ByteFrame probe = ProbeRequest(kAnyStation);
    return probe.size() + ExpectedReplyLength(probe);
}

}  // namespace

EngineTiming ProbeTiming(std::int32_t openRate, std::int32_t waitRate, bool network, int answerTimeMs)
{
    EngineTiming timing;
    timing.answerTimeMs = answerTimeMs;
    timing.retries = 0;
    timing.pollIntervalMs = ScanTiming::kPollIntervalMs;
    // The engine waits the line time at the rate the port is open at; the rest of a slower line's
    // time goes into the margin.
    const std::uint32_t opened = TransactionEngine::LineTimeMs(ProbeLineBytes(), openRate);
    const std::uint32_t needed = TransactionEngine::LineTimeMs(ProbeLineBytes(), waitRate);
    timing.marginMs = ScanTiming::kMarginMs + (network ? ScanTiming::kNetworkAllowanceMs : 0) +
                      (needed > opened ? static_cast<int>(needed - opened) : 0);
    return timing;
}

std::uint32_t ProbeWaitMs(std::int32_t rate, bool network, int answerTimeMs)
{
    const EngineTiming timing = ProbeTiming(rate, rate, network, answerTimeMs);
    return TransactionEngine::LineTimeMs(ProbeLineBytes(), rate) + static_cast<std::uint32_t>(timing.answerTimeMs) +
           static_cast<std::uint32_t>(timing.marginMs);
}

}  // namespace vx

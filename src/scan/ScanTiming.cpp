#include "scan/ScanTiming.h"

#include "module/Modbus.h"
#include "module/RegisterMap.h"

namespace vx {

namespace {

const ByteFrame& Probe()
{
    static const ByteFrame probe = ProbeRequest(kAnyStation);
    return probe;
}

// The probe, the silence after it and the answer on a line at `rate`.
std::uint32_t ProbeLineMs(std::int32_t rate)
{
    return LineTiming::ReplyTimeoutMs(Probe().size(), ExpectedReplyLength(Probe()), rate, 0, 0);
}

}  // namespace

EngineTiming ProbeTiming(std::int32_t openRate, std::int32_t waitRate, bool network, int answerTimeMs)
{
    EngineTiming timing;
    timing.answerTimeMs = answerTimeMs;
    timing.retries = 0;
    // The scan keeps the time it promised: a slow module is missed and the result says so.
    timing.answerTimeCapMs = 0;
    timing.pollIntervalMs = ScanTiming::kPollIntervalMs;
    // The engine waits the line time at the rate the port is open at; the rest of a slower line's
    // time goes into the margin.
    const std::uint32_t opened = ProbeLineMs(openRate);
    const std::uint32_t needed = ProbeLineMs(waitRate);
    timing.marginMs = ScanTiming::kMarginMs + (network ? ScanTiming::kNetworkAllowanceMs : 0) +
                      (needed > opened ? static_cast<int>(needed - opened) : 0);
    return timing;
}

std::uint32_t ProbeWaitMs(std::int32_t rate, bool network, int answerTimeMs)
{
    const EngineTiming timing = ProbeTiming(rate, rate, network, answerTimeMs);
    return LineTiming::ReplyTimeoutMs(Probe().size(), ExpectedReplyLength(Probe()), rate, timing.answerTimeMs,
                                      timing.marginMs);
}

}  // namespace vx

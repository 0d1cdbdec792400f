#pragma once
// How long a probe waits: only as long as its rate needs (port/LineTiming.h). The probe (8 bytes),
// the end-of-frame silence the module waits before it answers, a short answer allowance of the
// scan's own, the answer (15 bytes) and a margin, and no second try: at 9600 bit/s
// 9 + 4 + 50 + 16 + 50 = 129 ms; at 300 bit/s 267 + 117 + 50 + 500 + 50 = 984 ms. Eight rates from
// 9600 down to 300 add up to 2.57 s on a port where nothing answers, and 0.22 s of quiet after the
// last probe, in which a late answer to it would be seen: 2.79 s. A module slower than the
// allowance is missed: the result names the allowance, and a longer one can be given.

#include <cstdint>

#include "core/TransactionEngine.h"
#include "port/LineTiming.h"

namespace vx {

namespace ScanTiming {
// The scan's own answer allowance: a prompt module's, so that sixteen silent ports take under 3 s.
constexpr int kAnswerAllowanceMs = LineTiming::kPromptAnswerMs;
// For the operating system, a USB adapter's latency and a busy machine.
constexpr int kMarginMs = LineTiming::kMarginMs;
// A network port's round trip to the gateway and the gateway's own handling, on top.
constexpr int kNetworkAllowanceMs = 100;
// How often a port is read while a probe is awaited: a find is seen at most 2 ms late, and sixteen
// ports cost half the wake-ups they would at 1 ms.
constexpr int kPollIntervalMs = 2;
// Repeats of the read of the module temperature after a find.
constexpr int kTemperatureRetries = 1;
}  // namespace ScanTiming

// The engine's timing for a probe on a port opened at `openRate` that waits as a line at
// `waitRate` needs, for a module that starts its answer within `answerTimeMs`. On a serial port
// both rates are the same; a network port's gateway runs its line at a rate of its own, so its
// wait is made for the slowest rate that may be there.
EngineTiming ProbeTiming(std::int32_t openRate, std::int32_t waitRate, bool network,
                         int answerTimeMs = ScanTiming::kAnswerAllowanceMs);

// How long a probe waits on a serial port at `rate`, or on a network port timed for `rate`.
std::uint32_t ProbeWaitMs(std::int32_t rate, bool network = false,
                          int answerTimeMs = ScanTiming::kAnswerAllowanceMs);

}  // namespace vx

#pragma once
// How long a probe waits: only as long as its rate needs. The probe (8 bytes) and its answer (15
// bytes) on the line at 10 bits a byte, the module's answer time and a margin, and no second try:
// at 9600 bit/s 23 × 10 / 9600 s = 24 ms, + 50 + 50 = 124 ms; at 300 bit/s 767 + 100 = 867 ms.
// Eight rates from 9600 down to 300 add up to 2.33 s on a port where nothing answers.

#include <cstdint>

#include "core/TransactionEngine.h"
#include "module/RegisterMap.h"

namespace vx {

namespace ScanTiming {
// For the operating system, a USB adapter's latency and a busy machine.
constexpr int kMarginMs = 50;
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
                         int answerTimeMs = kModuleAnswerMs);

// How long a probe waits on a serial port at `rate`, or on a network port timed for `rate`.
std::uint32_t ProbeWaitMs(std::int32_t rate, bool network = false, int answerTimeMs = kModuleAnswerMs);

}  // namespace vx

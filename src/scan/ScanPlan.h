#pragma once
// What a scan for modules is asked to do: which ports, at which rates, which stations.
//
// A fast scan probes station 0 on every port at once, rate after rate (most common first), and a
// port stops at its first find. A bus scan probes one station after another (never station 0,
// which every module on a bus answers at once) and finds every module on the bus.

#include <cstdint>
#include <vector>

#include "port/LineTiming.h"
#include "port/PComm.h"

namespace vx {

// One port to scan: a number of a serial library. The library must outlive the scan.
struct ScanTarget {
    PComm* library = nullptr;
    int port = 0;
};

// The rates the module runs at, most common first.
const std::vector<std::int32_t>& DefaultScanRates();

struct ScanPlan {
    std::vector<ScanTarget> targets;
    // Tried in this order on a serial port. A network port's gateway sets the line's rate: it is
    // probed once, opened at the first of these and waited for as long as the slowest of them needs.
    std::vector<std::int32_t> rates = DefaultScanRates();
    // {0}: a fast scan. Several stations: a bus scan, in which station 0 is never probed.
    std::vector<int> stations = {0};
    // The module's answer allowance in every wait: the scan's own short one unless the user gives
    // another (a result with nothing found names it).
    int answerTimeMs = LineTiming::kPromptAnswerMs;

    bool busScan() const { return stations.size() > 1; }
};

}  // namespace vx

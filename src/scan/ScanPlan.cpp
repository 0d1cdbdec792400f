/*
 * Holds the default rate list, built once on first call and shared.
 */
#include "scan/ScanPlan.h"

namespace vx {

const std::vector<std::int32_t>& DefaultScanRates()
{
    static const std::vector<std::int32_t> rates = {9600, 19200, 38400, 4800, 2400, 1200, 600, 300};
    return rates;
}

}  // namespace vx

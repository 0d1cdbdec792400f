/*
 * Turns the module's tenths of a degree and its codes into words for output: a sensor fault reads
 * "open", and an unknown type or baud code falls back to "code N".
 */
#include "cli/CliFormat.h"

#include "module/RegisterMap.h"
#include "module/Values.h"

namespace vx {

std::string TemperatureText(int tenths) { return IsSensorFault(tenths) ? "open" : TenthsFixedText(tenths); }

std::string TypeText(int code) { return SensorTypeName(code).value_or("code " + std::to_string(code)); }

std::string BaudText(int code)
{
    const std::optional<std::int32_t> rate = RateOfModuleBaudCode(code);
    return rate ? std::to_string(*rate) : "code " + std::to_string(code);
}

}  // namespace vx

#include "module/RegisterMap.h"

namespace vx {

std::optional<int> ModuleBaudCodeOfRate(std::int32_t rate)
{
    for (std::size_t code = 0; code < kModuleBaudRates.size(); ++code) {
        if (kModuleBaudRates[code] == rate)
            return static_cast<int>(code);
    }
    return std::nullopt;
}

std::optional<int> RunnableModuleBaudCode(std::int32_t rate)
{
    const std::optional<int> code = ModuleBaudCodeOfRate(rate);
    if (code && *code <= kHighestModuleBaudCode)
        return code;
    return std::nullopt;
}

std::optional<std::int32_t> RateOfModuleBaudCode(int code)
{
    if (code < 0 || code >= static_cast<int>(kModuleBaudRates.size()))
        return std::nullopt;
    return kModuleBaudRates[static_cast<std::size_t>(code)];
}

}  // namespace vx

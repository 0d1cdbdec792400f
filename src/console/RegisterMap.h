#pragma once
// What the window shows of the module's registers: the entries of the lists that show coded values,
// and the pending operation codes that name the reply being awaited. The registers themselves are
// the module's (module/RegisterMap.h).

#include <array>
#include <string>
#include <vector>

#include "console/LogText.h"
#include "console/Texts.h"
#include "module/RegisterMap.h"

namespace vx {

// The module's baud-rate codes are the entry indices of the list `bt`.
inline constexpr const std::array<text::Text, 12>& kModuleBaudEntries = text::kModuleBaudEntries;
constexpr int kModuleBaudGuardedEntry = 8;     // 43000 is never selected ...
constexpr int kModuleBaudGuardReplacement = 5;  // ... 9600 stands in for it

static_assert(kModuleBaudEntries.size() == kModuleBaudRates.size(), "one entry a module baud-rate code");

// Entries the window refuses to write: a module set to 56000 or 57600 bit/s answers at a rate the
// console does not work at, and the user would be left with no way back to it.
constexpr std::array<int, 2> kModuleBaudUnwritableEntries = {9, 10};

inline bool ModuleBaudWritable(int entry)
{
    for (const int refused : kModuleBaudUnwritableEntries) {
        if (entry == refused)
            return false;
    }
    return true;
}

// Whether the list marks the entry "(不支持)": its maker does not support the module at that rate.
inline bool ModuleBaudUnsupported(int entry)
{
    return entry >= 0 && entry < static_cast<int>(kModuleBaudEntries.size()) &&
           std::string(kModuleBaudEntries[static_cast<std::size_t>(entry)].source()).find('(') != std::string::npos;
}

// Entries that 设置 asks about before it writes them: marked "(不支持)", yet written when the user
// confirms (the entries the window refuses outright are not asked about).
inline bool ModuleBaudNeedsConfirmation(int entry) { return ModuleBaudUnsupported(entry) && ModuleBaudWritable(entry); }

// The question before such an entry is written: the rate and what writing it means.
inline std::string UnsupportedModuleBaudQuestion(int entry)
{
    const std::string rate = std::to_string(kModuleBaudRates[static_cast<std::size_t>(entry)]);
    return FormatText(text::kUnsupportedModuleBaudQuestion, {rate});
}

// The rates the module runs at (the entries without "(不支持)", 1200 to 38400), and the slower
// entries below them that its maker does not support (300 and 600) yet the list offers and the
// window writes, as the refusal names them.
inline std::string ModuleBaudRatesText()
{
    std::string first;
    std::string last;
    std::string slower;
    for (std::size_t code = 0; code < kModuleBaudEntries.size(); ++code) {
        const std::string rate = std::to_string(kModuleBaudRates[code]);
        if (std::string(kModuleBaudEntries[code].source()).find('(') == std::string::npos) {
            if (first.empty())
                first = rate;
            last = rate;
        } else if (first.empty()) {
            slower += (slower.empty() ? std::string() : std::string(text::kRateListSeparator)) + rate;
        }
    }
    return FormatText(text::kModuleBaudRates, {first, last, slower});
}

// Sensor-type codes are the entry indices of the lists `Array_type_CH1` to `Array_type_CH8`.
inline constexpr const std::array<const char*, 2>& kSensorTypeEntries = kSensorTypeNames;


// Pending operation codes besides the read codes of the operation table.
constexpr int kPendingDetect = -1;  // a search borrows the port: the console's reply handling stands aside
constexpr int kPendingWrite = 0;    // replies are only logged

// The names of a control for channels 1 to 8: "CH" gives CH1 ... CH8.
inline std::vector<std::string> ChannelNames(const std::string& prefix)
{
    std::vector<std::string> names;
    for (int n = 1; n <= 8; ++n)
        names.push_back(prefix + std::to_string(n));
    return names;
}

}  // namespace vx

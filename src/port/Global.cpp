/*
 * Keeps one process-wide copy of the line tables. The copy is filled on the first call to
 * InitLineTables or Tables and left unchanged afterwards, and the rate conversions search the rate
 * names and codes by equal index.
 */
#include "port/Global.h"

namespace vx::Global {

namespace {
LineTables g_tables;
bool g_ready = false;
}  // namespace

void InitLineTables()
{
    if (g_ready)
        return;
    g_tables.BaudRateNames = {"50",   "75",   "110",  "134",   "150",   "300",   "600",
                              "1200", "1800", "2400", "4800",  "7200",  "9600",  "19200",
                              "38400", "57600", "115200", "230400", "460800", "921600"};
    for (std::size_t i = 0; i < g_tables.BaudRateCodes.size(); ++i)
        g_tables.BaudRateCodes[i] = static_cast<std::int16_t>(i);
    g_tables.ParityNames = {"None", "Even", "Odd", "Mark", "Space"};
    g_tables.ParityCodes = {0x00, 0x18, 0x08, 0x28, 0x38};
    g_tables.DataBitsNames = {"5", "6", "7", "8"};
    g_tables.DataBitsCodes = {0, 1, 2, 3};
    g_tables.StopBitsNames = {"1", "2"};
    g_tables.StopBitsCodes = {0, 4};
    g_ready = true;
}

bool LineTablesReady() { return g_ready; }

const LineTables& Tables()
{
    InitLineTables();
    return g_tables;
}

std::int32_t BaudToCode(std::int32_t rate)
{
    const LineTables& t = Tables();
    for (std::size_t i = 0; i < t.BaudRateNames.size(); ++i) {
        // Each name is parsed on every lookup, and the first equal rate wins: 9600 gives 12.
        if (std::stol(t.BaudRateNames[i]) == rate)
            return t.BaudRateCodes[i];
    }
    // A rate between table entries, such as 9601, is not rounded to a neighbour; it gives -1.
    return -1;
}

std::int32_t CodeToBaud(std::int32_t code)
{
    const LineTables& t = Tables();
    for (std::size_t i = 0; i < t.BaudRateCodes.size(); ++i) {
        if (t.BaudRateCodes[i] == code)
            return static_cast<std::int32_t>(std::stol(t.BaudRateNames[i]));
    }
    return 0;
}

}  // namespace vx::Global

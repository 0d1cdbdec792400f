/*
 * Holds the window's fixed table of read requests and finds a row by its pending code. Each row
 * ties a button and caption to a pending code, the hex request template, the controls blanked
 * before sending, the decoder, and the controls filled in register order. The table is built on
 * first use and never changes afterwards, so the pointers that lookup returns stay valid. Reply
 * handling looks up the row by the code pending when a burst arrives.
 */
#include "console/ReadOperations.h"

#include "console/RegisterMap.h"

namespace vx {

namespace {

// Every code is distinct and none is 0 or -1, because lookup returns the first match and those two
// values mean a write or a search. The all-channel rows read 8 registers from the first channel's
// register, so their targets list eight controls in channel order. Rows with an empty blanked list
// leave their controls untouched until a reply fills them.
std::vector<ReadOperation> MakeTable()
{
    using D = Decoder;
    const auto CH = ChannelNames("CH");
    const auto just = ChannelNames("just");
    const auto types = ChannelNames("Array_type_CH");
    // Templates go out exactly as written here, mixed letter case and all.
    return {
        {"Command8", "读取CH1", 2, "00 03 00 28 00 01", {"CH1"}, D::Temperature, {"CH1"}},
        {"Command9", "读取CH2", 3, "00 03 00 29 00 01", {"CH2"}, D::Temperature, {"CH2"}},
        {"Command10", "读取CH3", 4, "00 03 00 2A 00 01", {"CH3"}, D::Temperature, {"CH3"}},
        {"Command11", "读取CH4", 5, "00 03 00 2B 00 01", {"CH4"}, D::Temperature, {"CH4"}},
        {"Command31", "读取CH5", 11, "00 03 00 2C 00 01", {"CH5"}, D::Temperature, {"CH5"}},
        {"Command30", "读取CH6", 12, "00 03 00 2D 00 01", {"CH6"}, D::Temperature, {"CH6"}},
        {"Command29", "读取CH7", 13, "00 03 00 2E 00 01", {"CH7"}, D::Temperature, {"CH7"}},
        {"Command28", "读取CH8", 14, "00 03 00 2F 00 01", {"CH8"}, D::Temperature, {"CH8"}},
        {"Command12", "读取所有", 6, "00 03 00 28 00 08", CH, D::Temperature, CH},
        {"Command25", "读取", 8, "00 03 00 05 00 01", {}, D::Temperature, {"NtcTemp"}},
        {"Command20", "读取", 9, "00 03 00 01 00 01", {"fhGPRSaddr"}, D::Address, {"fhGPRSaddr"}},
        {"Command7", "读取", 10, "00 03 00 03 00 01", {}, D::ModuleBaudCode, {"bt"}},
        {"Command27", "读取CH1", 20, "00 03 02 58 00 01", {}, D::SensorType, {"Array_type_CH1"}},
        {"Command40", "读取CH2", 21, "00 03 02 59 00 01", {}, D::SensorType, {"Array_type_CH2"}},
        {"Command42", "读取CH3", 22, "00 03 02 5a 00 01", {}, D::SensorType, {"Array_type_CH3"}},
        {"Command44", "读取CH4", 23, "00 03 02 5b 00 01", {}, D::SensorType, {"Array_type_CH4"}},
        {"Command46", "读取CH5", 24, "00 03 02 5c 00 01", {}, D::SensorType, {"Array_type_CH5"}},
        {"Command48", "读取CH6", 25, "00 03 02 5d 00 01", {}, D::SensorType, {"Array_type_CH6"}},
        {"Command50", "读取CH7", 26, "00 03 02 5e 00 01", {}, D::SensorType, {"Array_type_CH7"}},
        {"Command52", "读取CH8", 27, "00 03 02 5f 00 01", {}, D::SensorType, {"Array_type_CH8"}},
        {"Command54", "读取所有", 28, "00 03 02 58 00 08", {}, D::AllSensorTypes, types},
        {"Command2", "读取", 31, "00 03 01 F4 00 01", {"just1"}, D::Offset, {"just1"}},
        {"Command14", "读取", 32, "00 03 01 F5 00 01", {"just2"}, D::Offset, {"just2"}},
        {"Command16", "读取", 33, "00 03 01 F6 00 01", {"just3"}, D::Offset, {"just3"}},
        {"Command18", "读取", 34, "00 03 01 F7 00 01", {"just4"}, D::Offset, {"just4"}},
        {"Command39", "读取", 35, "00 03 01 F8 00 01", {"just5"}, D::Offset, {"just5"}},
        {"Command36", "读取", 36, "00 03 01 F9 00 01", {"just6"}, D::Offset, {"just6"}},
        {"Command34", "读取", 37, "00 03 01 Fa 00 01", {"just7"}, D::Offset, {"just7"}},
        {"Command32", "读取", 38, "00 03 01 Fb 00 01", {"just8"}, D::Offset, {"just8"}},
        {"Command22", "读取所有", 39, "00 03 01 F4 00 08", just, D::Offset, just},
    };
}

}  // namespace

const std::vector<ReadOperation>& ReadOperations()
{
    // A function-local static is built once, on first call, and under C++11 its initialisation is
    // done by one thread only; the reference it yields lives for the rest of the program.
    static const std::vector<ReadOperation> table = MakeTable();
    return table;
}

const ReadOperation* ReadOperationForCode(int code)
{
    // Linear search over about thirty rows; 0, -1 and any code missing from the table yield null,
    // which callers take as nothing to decode.
    for (const ReadOperation& op : ReadOperations()) {
        if (op.code == code)
            return &op;
    }
    return nullptr;
}

}  // namespace vx

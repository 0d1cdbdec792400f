/*
 * Holds the static tables of the window's write and reset buttons. Each table is built once, the
 * first time its accessor is called, and the same vector is returned from then on. The window
 * connects each row's button to its run method and keeps a reference to the row. For that reason
 * the tables must stay alive and must never be resized.
 */
#include "console/WriteOperations.h"

#include "console/RegisterMap.h"

namespace vx {

namespace {

std::vector<WriteOperation> MakeTable()
{
    using E = Encoder;
    // The per-channel rows list eight single-register requests for just1 to just8, and then for
    // Array_type_CH1 to CH8. Each group sits in consecutive registers in channel order, and that
    // is the span its 设置所有 row writes in one request. Only the bt row sets needsSelection, so only
    // that list refuses an empty selection.
    return {
        {"Command3", "设置", "00 06 01 F4", {"just1"}, E::Offset},
        {"Command13", "设置", "00 06 01 F5", {"just2"}, E::Offset},
        {"Command15", "设置", "00 06 01 F6", {"just3"}, E::Offset},
        {"Command17", "设置", "00 06 01 F7", {"just4"}, E::Offset},
        {"Command38", "设置", "00 06 01 F8", {"just5"}, E::Offset},
        {"Command37", "设置", "00 06 01 F9", {"just6"}, E::Offset},
        {"Command35", "设置", "00 06 01 Fa", {"just7"}, E::Offset},
        {"Command33", "设置", "00 06 01 Fb", {"just8"}, E::Offset},
        // 0x01F4, eight registers, sixteen bytes.
        {"Command19", "设置所有", "00 10 01 F4 00 08 10", ChannelNames("just"), E::Offset},
        {"Command21", "设置", "00 06 00 01", {"fhGPRSaddr"}, E::Address},
        {"Command6", "设置", "00 06 00 03", {"bt"}, E::ListIndex, true},
        {"Command26", "设置", "00 06 02 58", {"Array_type_CH1"}, E::ListIndex},
        {"Command41", "设置", "00 06 02 59", {"Array_type_CH2"}, E::ListIndex},
        {"Command43", "设置", "00 06 02 5a", {"Array_type_CH3"}, E::ListIndex},
        {"Command45", "设置", "00 06 02 5b", {"Array_type_CH4"}, E::ListIndex},
        {"Command47", "设置", "00 06 02 5c", {"Array_type_CH5"}, E::ListIndex},
        {"Command49", "设置", "00 06 02 5d", {"Array_type_CH6"}, E::ListIndex},
        {"Command51", "设置", "00 06 02 5e", {"Array_type_CH7"}, E::ListIndex},
        {"Command53", "设置", "00 06 02 5f", {"Array_type_CH8"}, E::ListIndex},
        // 0x0258, eight registers, sixteen bytes.
        {"Command55", "设置所有", "00 10 02 58 00 08 10", ChannelNames("Array_type_CH"), E::ListIndex},
    };
}

}  // namespace

const std::vector<WriteOperation>& WriteOperations()
{
    // This is a function-local static, so MakeTable runs on the first call only. Callers may keep
    // references to its elements.
    static const std::vector<WriteOperation> table = MakeTable();
    return table;
}

const std::vector<ResetOperation>& ResetOperations()
{
    // Command24 puts "0" into every offset box. Command56 selects entry 0 in every sensor-type
    // list. The index -1 for the offset row and the empty text for the type row are never used,
    // because each target is either a text box or a list.
    static const std::vector<ResetOperation> table = {
        {"Command24", ChannelNames("just"), "0", -1},
        {"Command56", ChannelNames("Array_type_CH"), "", 0},
    };
    return table;
}

}  // namespace vx

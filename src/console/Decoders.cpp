#include "console/Decoders.h"

#include <optional>

#include "console/RegisterMap.h"
#include "console/Texts.h"

namespace vx {

namespace {

// Register n of a reply (0 = first) sits at bytes 3 + 2n (high) and 4 + 2n (low). The last two
// bytes are the CRC: a register that would overlap them is not in the reply.
std::size_t HighByteOf(std::size_t n) { return 3 + 2 * n; }
bool Holds(const ByteFrame& rx, std::size_t lastByte) { return rx.size() >= 2 && lastByte < rx.size() - 2; }

std::optional<int> SignedRegister(const ByteFrame& rx, std::size_t n)
{
    const std::size_t p = HighByteOf(n);
    if (!Holds(rx, p + 1))
        return std::nullopt;
    float Nums = 0;
    byte_to_Integer(Nums, rx[p], rx[p + 1]);
    return static_cast<int>(Nums);
}

std::optional<int> UnsignedRegister(const ByteFrame& rx, std::size_t n)
{
    const std::size_t p = HighByteOf(n);
    if (!Holds(rx, p + 1))
        return std::nullopt;
    return rx[p] * 256 + rx[p + 1];
}

std::optional<int> LowByte(const ByteFrame& rx, std::size_t n)
{
    const std::size_t p = HighByteOf(n) + 1;
    if (!Holds(rx, p))
        return std::nullopt;
    return rx[p];
}

ControlUpdates Tenths(const ByteFrame& rx, const std::vector<std::string>& targets, bool faultMarker)
{
    ControlUpdates updates;
    for (std::size_t n = 0; n < targets.size(); ++n) {
        const auto value = SignedRegister(rx, n);
        if (!value)
            continue;
        const bool fault = faultMarker && IsSensorFault(*value);
        updates.push_back(ControlUpdate::Text(targets[n], fault ? text::kSensorFault : TenthsText(*value)));
    }
    return updates;
}

ControlUpdates Selections(const std::vector<std::string>& targets, std::size_t entries,
                          std::optional<int> (*valueOf)(const ByteFrame&, std::size_t), const ByteFrame& rx)
{
    ControlUpdates updates;
    for (std::size_t n = 0; n < targets.size(); ++n) {
        const auto value = valueOf(rx, n);
        if (value && *value >= 0 && static_cast<std::size_t>(*value) < entries)
            updates.push_back(ControlUpdate::Select(targets[n], *value));
    }
    return updates;
}

}  // namespace

void byte_to_Integer(float& Nums, std::uint8_t a, std::uint8_t B)
{
    int value = a * 256 + B;
    if (a >= 0x80)
        value -= 65536;
    Nums = static_cast<float>(value);
}

ControlUpdates Decode(Decoder decoder, const ByteFrame& RxFrame, const std::vector<std::string>& targets)
{
    switch (decoder) {
    case Decoder::None:
        return {};
    case Decoder::Temperature:
        return Tenths(RxFrame, targets, true);
    case Decoder::Offset:
        return Tenths(RxFrame, targets, false);
    case Decoder::Address: {
        ControlUpdates updates;
        if (const auto value = UnsignedRegister(RxFrame, 0); value && !targets.empty())
            updates.push_back(ControlUpdate::Text(targets[0], std::to_string(*value)));
        return updates;
    }
    case Decoder::ModuleBaudCode:
        // The low byte alone is the code.
        return Selections(targets, kModuleBaudEntries.size(), LowByte, RxFrame);
    case Decoder::SensorType:
        // Read singly, the whole register is the code: 01 01 names no entry.
        return Selections(targets, kSensorTypeEntries.size(), UnsignedRegister, RxFrame);
    case Decoder::AllSensorTypes:
        // Read together, each register's low byte is the code: 01 01 selects PT1000.
        return Selections(targets, kSensorTypeEntries.size(), LowByte, RxFrame);
    }
    return {};
}

}  // namespace vx

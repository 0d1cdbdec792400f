#pragma once
// Modbus TCP framing: the MBAP header (transaction, protocol 0, length, unit) in front of a PDU,
// and the RTU form of the same message (station = unit, PDU, CRC-16), so that a gateway's replies
// reach the layers above as the RTU bytes a serial line would have brought.
//
//   RTU   01 03 00 00 00 05 85 C9
//   MBAP  00 07 00 00 00 06 01 03 00 00 00 05      (transaction 7; length = unit + PDU = 6)

#include <cstdint>
#include <optional>

#include "codec/FrameCodec.h"

namespace vx::mbap {

constexpr std::size_t kHeaderLength = 7;
constexpr std::uint16_t kProtocol = 0;
// The length field counts the unit and the PDU: a function code at least, 253 PDU bytes at most.
constexpr std::uint16_t kMinLength = 2;
constexpr std::uint16_t kMaxLength = 254;
// Station + function code + CRC.
constexpr std::size_t kMinRtuFrame = 4;

struct Adu {
    std::uint16_t transaction = 0;
    std::uint8_t unit = 0;
    ByteFrame pdu;

    bool operator==(const Adu& other) const
    {
        return transaction == other.transaction && unit == other.unit && pdu == other.pdu;
    }
};

// The header and PDU as they go on the stream.
ByteFrame Encode(const Adu& adu);

// The ADU of an RTU frame: its station as the unit, its PDU; none when it is shorter than
// station, function and CRC, its PDU is longer than 253 bytes, or its CRC is wrong.
std::optional<Adu> FromRtu(const ByteFrame& rtu, std::uint16_t transaction);

// Station, PDU and a freshly computed CRC, low byte first.
ByteFrame ToRtu(const Adu& adu);

}  // namespace vx::mbap

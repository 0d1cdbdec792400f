/*
 * Converts one Modbus message between its two forms: Encode puts the seven-byte big-endian header
 * before the PDU, FromRtu checks an RTU frame's size and CRC and takes its station as the unit,
 * and ToRtu rebuilds the RTU frame with a new CRC.
 */
#include "port/net/Mbap.h"

namespace vx::mbap {

ByteFrame Encode(const Adu& adu)
{
    const auto length = static_cast<std::uint16_t>(adu.pdu.size() + 1);
    ByteFrame bytes = {static_cast<std::uint8_t>(adu.transaction >> 8),
                       static_cast<std::uint8_t>(adu.transaction & 0xFF),
                       static_cast<std::uint8_t>(kProtocol >> 8),
                       static_cast<std::uint8_t>(kProtocol & 0xFF),
                       static_cast<std::uint8_t>(length >> 8),
                       static_cast<std::uint8_t>(length & 0xFF),
                       adu.unit};
    bytes.insert(bytes.end(), adu.pdu.begin(), adu.pdu.end());
    return bytes;
}

std::optional<Adu> FromRtu(const ByteFrame& rtu, std::uint16_t transaction)
{
    // The minimum is checked first, so size minus 2 cannot wrap. That span is station plus PDU,
    // which is what the MBAP length counts.
    if (rtu.size() < kMinRtuFrame || rtu.size() - 2 > kMaxLength)
        return std::nullopt;
    if (!CheckCRC(rtu, static_cast<std::int16_t>(rtu.size())))
        return std::nullopt;
    return Adu{transaction, rtu.front(), ByteFrame(rtu.begin() + 1, rtu.end() - 2)};
}

ByteFrame ToRtu(const Adu& adu)
{
    ByteFrame rtu;
    rtu.reserve(adu.pdu.size() + 3);
    rtu.push_back(adu.unit);
    rtu.insert(rtu.end(), adu.pdu.begin(), adu.pdu.end());
    AppendCRC(rtu);
    return rtu;
}

}  // namespace vx::mbap

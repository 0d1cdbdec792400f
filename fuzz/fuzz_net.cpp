// Network ports on arbitrary input: addresses as a [Ports] entry names them, and a Modbus TCP
// stream as a gateway (or anything else on the far side) sends it. Layout of an input:
//   [what: bit 0 set = an address, clear = a stream][piece size 1..256 (0 reads as 256)][the rest]
// An address that is taken reads back to itself; every ADU taken off a stream is one the console
// could hand on (a PDU of 1 to 253 bytes) and survives RTU and back; held bytes stay bounded.

#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "codec/FrameCodec.h"
#include "port/net/Mbap.h"
#include "port/net/MbapReader.h"
#include "port/net/NetAddress.h"

using vx::ByteFrame;
using vx::fuzz::FuzzInput;
using vx::fuzz::Violated;
namespace mbap = vx::mbap;

namespace {

void CheckAddress(const std::string& text)
{
    const vx::NetAddressParse parsed = vx::ParseNetAddress(text);
    if (!parsed.address) {
        if (parsed.error.empty())
            Violated("an address refused without a reason");
        return;
    }
    if (parsed.address->port == 0)
        Violated("an address taken with port 0");
    const vx::NetAddressParse again = vx::ParseNetAddress(parsed.address->text());
    if (!again.address || again.address->text() != parsed.address->text() || again.address->host != parsed.address->host)
        Violated("an address taken does not read back to itself");
}

void CheckStream(const ByteFrame& stream, std::size_t pieceSize)
{
    mbap::MbapReader reader;
    for (std::size_t at = 0; at < stream.size(); at += pieceSize) {
        const std::size_t count = std::min(pieceSize, stream.size() - at);
        reader.feed(stream.data() + at, count);
        mbap::Adu adu;
        while (true) {
            const mbap::MbapReader::Status status = reader.next(adu);
            if (status == mbap::MbapReader::Status::NeedMore)
                break;
            if (status == mbap::MbapReader::Status::BadHeader) {
                reader.discard();
                break;
            }
            if (adu.pdu.empty() || adu.pdu.size() > 253)
                Violated("an ADU with a PDU outside 1..253 bytes");
            const ByteFrame rtu = mbap::ToRtu(adu);
            if (!vx::CheckCRC(rtu, static_cast<std::int16_t>(rtu.size())))
                Violated("an RTU frame made from an ADU fails its own CRC");
            const std::optional<mbap::Adu> back = mbap::FromRtu(rtu, adu.transaction);
            if (!back || !(*back == adu))
                Violated("an ADU does not survive RTU and back");
            const ByteFrame encoded = mbap::Encode(adu);
            if (encoded.size() != mbap::kHeaderLength + adu.pdu.size())
                Violated("an encoded ADU has the wrong size");
        }
        // A whole ADU is at most 7 + 253 bytes: a reader that waits for more never holds more.
        if (reader.buffered() >= mbap::kHeaderLength + 253)
            Violated("the reader holds more than one ADU's worth of bytes");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const bool address = (input.byte() & 1) != 0;
    const std::uint8_t piece = input.byte();
    const std::size_t pieceSize = piece == 0 ? 256 : piece;
    const ByteFrame rest = input.rest();
    if (address)
        CheckAddress(std::string(rest.begin(), rest.end()));
    else
        CheckStream(rest, pieceSize);
    return 0;
}

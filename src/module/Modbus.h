#pragma once
// Modbus RTU requests to the module and what came back for them. Pure functions over byte frames:
// the window (which gets a whole burst), the transaction engine of the core (which asks after every
// piece whether the reply is complete) and the scan all read replies the same way here.

#include <cstdint>
#include <optional>
#include <vector>

#include "codec/FrameCodec.h"

namespace vx {

namespace Fn {
constexpr std::uint8_t kReadHolding = 0x03;
constexpr std::uint8_t kWriteSingle = 0x06;
constexpr std::uint8_t kWriteMultiple = 0x10;
constexpr std::uint8_t kExceptionBit = 0x80;
}  // namespace Fn

// Exception codes a module answers with.
namespace Exc {
constexpr std::uint8_t kIllegalFunction = 0x01;
constexpr std::uint8_t kIllegalAddress = 0x02;
constexpr std::uint8_t kIllegalValue = 0x03;
constexpr std::uint8_t kDeviceFailure = 0x04;
}  // namespace Exc

// What an exception code means, as Modbus names it: 2 → "illegal data address"; "unknown" for a code
// outside 1 to 4.
const char* ExceptionName(std::uint8_t code);

// An RTU frame is at most 256 bytes.
constexpr std::size_t kMaxRtuFrame = 256;
// Station, function | 80, code, CRC.
constexpr std::size_t kExceptionReplyLength = 5;

// Requests, CRC included.
ByteFrame ReadRequest(std::uint8_t station, std::uint16_t first, std::uint16_t count);
ByteFrame WriteSingleRequest(std::uint8_t station, std::uint16_t reg, std::uint16_t value);
ByteFrame WriteMultipleRequest(std::uint8_t station, std::uint16_t first, const std::vector<std::uint16_t>& values);
// The probe of a search: the read of registers 0 to 4 (module/RegisterMap.h). At station 0 it is
// 00 03 00 00 00 05 84 18.
ByteFrame ProbeRequest(std::uint8_t station);

// The length of the answer a request expects when the module does what it asks: 5 + 2 × count for
// a read, 8 for a write; 0 for a frame that is not a request of these three functions.
std::size_t ExpectedReplyLength(const ByteFrame& request);
// The register count a read request asks for; 0 for anything else.
std::uint16_t ReadCount(const ByteFrame& request);

// What came of a request.
struct Outcome {
    enum class Kind {
        Values,     // a read answered: `registers` holds the values, in register order
        Confirmed,  // a write answered as it should be
        Exception,  // the module refused: `exception` holds its code
        BadCrc,     // bytes came, but no frame in them has a good CRC
        Misfit,     // a frame with a good CRC came that is not an answer to this request
        NoReply,    // nothing came (or only the adapter's echo of the request)
        PortLost,   // the port failed while the request was under way
        Late,       // an answer came only after the attempt's wait had ended: it may belong to this
                    // request or to an earlier one, so it is said (`frame`: what came) and never decoded
    };
    Kind kind = Kind::NoReply;
    std::vector<std::uint16_t> registers;
    std::uint8_t exception = 0;
    ByteFrame frame;      // the frame found (Values, Confirmed, Exception, Misfit), or what came (BadCrc)
    bool echoed = false;  // what came began with an exact copy of the request (an echoing RS-485 adapter)
    // An answer that came after its attempt had given up, and so was not used: how long after that
    // attempt's write its first byte came, and how long the attempt waited. 0: none came. Set on
    // Late (the last attempt's answer) and on a failure whose earlier attempt was answered late.
    std::uint32_t lateAfterMs = 0;
    std::uint32_t waitedMs = 0;

    bool answered() const { return kind == Kind::Values || kind == Kind::Confirmed; }
};

// While bytes arrive: the reply, as soon as `received` holds a frame that answers `request`
// (a fitting frame of the expected length with a good CRC, or an exception) — noise before it and
// an echo of the request are passed over. None while it is not complete.
//
// `echoKnown` says this port has been seen to echo: then a leading copy of the request is always an
// echo, so a write's echo alone confirms nothing. Without it, a copy of a write-one-register request
// with nothing after it is taken as the module's confirmation, which is what that reply looks like.
std::optional<Outcome> CompleteReply(const ByteFrame& request, const ByteFrame& received, bool echoKnown);

// When no more bytes will come: what `received` amounts to. A complete reply as above, else a
// frame with a good CRC that does not fit (Misfit), else bytes without one (BadCrc), else NoReply.
Outcome InterpretReply(const ByteFrame& request, const ByteFrame& received, bool echoKnown);

}  // namespace vx

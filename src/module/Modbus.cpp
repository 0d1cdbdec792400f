#include "module/Modbus.h"

#include <algorithm>

#include "module/RegisterMap.h"

namespace vx {

namespace {

void PutWord(ByteFrame& frame, std::uint16_t value)
{
    frame.push_back(static_cast<std::uint8_t>(value >> 8));
    frame.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

std::uint16_t Word(const ByteFrame& frame, std::size_t at)
{
    return static_cast<std::uint16_t>((frame[at] << 8) | frame[at + 1]);
}

bool GoodCrc(const ByteFrame& bytes, std::size_t at, std::size_t length)
{
    if (length < 3 || at + length > bytes.size())
        return false;
    const ByteFrame frame(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    return CheckCRC(frame, static_cast<std::int16_t>(length));
}

ByteFrame Slice(const ByteFrame& bytes, std::size_t at, std::size_t length)
{
    return ByteFrame(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
}

// A request to station 0 is answered by whichever module is on the line, under whatever address it
// gives; a request to a station is answered by that station only.
bool StationFits(const ByteFrame& request, std::uint8_t station)
{
    return request[0] == 0 || station == request[0];
}

// The fitting answer that starts at `at`, if there is one.
std::optional<Outcome> AnswerAt(const ByteFrame& request, const ByteFrame& bytes, std::size_t at)
{
    if (at + 2 > bytes.size() || !StationFits(request, bytes[at]))
        return std::nullopt;
    const std::uint8_t function = request[1];
    Outcome outcome;
    if (bytes[at + 1] == (function | Fn::kExceptionBit)) {
        if (!GoodCrc(bytes, at, kExceptionReplyLength))
            return std::nullopt;
        outcome.kind = Outcome::Kind::Exception;
        outcome.exception = bytes[at + 2];
        outcome.frame = Slice(bytes, at, kExceptionReplyLength);
        return outcome;
    }
    if (bytes[at + 1] != function)
        return std::nullopt;
    const std::size_t length = ExpectedReplyLength(request);
    if (length == 0 || !GoodCrc(bytes, at, length))
        return std::nullopt;
    const ByteFrame frame = Slice(bytes, at, length);
    if (function == Fn::kReadHolding) {
        const std::uint16_t count = ReadCount(request);
        if (frame[2] != 2 * count)
            return std::nullopt;
        outcome.kind = Outcome::Kind::Values;
        for (std::uint16_t i = 0; i < count; ++i)
            outcome.registers.push_back(Word(frame, 3 + 2 * std::size_t{i}));
    } else if (function == Fn::kWriteSingle) {
        // The module answers with the request's register and value.
        if (!std::equal(frame.begin() + 1, frame.begin() + 6, request.begin() + 1))
            return std::nullopt;
        outcome.kind = Outcome::Kind::Confirmed;
    } else {
        // Function 16 is answered with its first register and count.
        if (!std::equal(frame.begin() + 1, frame.begin() + 6, request.begin() + 1))
            return std::nullopt;
        outcome.kind = Outcome::Kind::Confirmed;
    }
    outcome.frame = frame;
    return outcome;
}

// What follows the request's echo, and whether there was one.
ByteFrame AfterEcho(const ByteFrame& request, const ByteFrame& received, bool echoKnown, bool& echoed)
{
    echoed = false;
    const bool copy = !request.empty() && received.size() >= request.size() &&
                      std::equal(request.begin(), request.end(), received.begin());
    if (!copy)
        return received;
    // A write of one register is answered with a copy of itself: a copy alone is the answer unless
    // this port is known to echo.
    const bool alone = received.size() == request.size();
    if (alone && !echoKnown && request.size() > 1 && request[1] == Fn::kWriteSingle)
        return received;
    echoed = true;
    return ByteFrame(received.begin() + static_cast<std::ptrdiff_t>(request.size()), received.end());
}

// A whole request as it goes on the line: station, function, register, count or value, CRC. A
// reply is compared with the request's bytes 1 to 5, so nothing shorter is a request.
constexpr std::size_t kShortestRequest = 8;

bool IsRequest(const ByteFrame& request)
{
    return request.size() >= kShortestRequest && ExpectedReplyLength(request) > 0;
}

}  // namespace

const char* ExceptionName(std::uint8_t code)
{
    switch (code) {
    case Exc::kIllegalFunction:
        return "illegal function";
    case Exc::kIllegalAddress:
        return "illegal data address";
    case Exc::kIllegalValue:
        return "illegal data value";
    case Exc::kDeviceFailure:
        return "device failure";
    default:
        return "unknown";
    }
}

ByteFrame ReadRequest(std::uint8_t station, std::uint16_t first, std::uint16_t count)
{
    ByteFrame frame = {station, Fn::kReadHolding};
    PutWord(frame, first);
    PutWord(frame, count);
    AppendCRC(frame);
    return frame;
}

ByteFrame WriteSingleRequest(std::uint8_t station, std::uint16_t reg, std::uint16_t value)
{
    ByteFrame frame = {station, Fn::kWriteSingle};
    PutWord(frame, reg);
    PutWord(frame, value);
    AppendCRC(frame);
    return frame;
}

ByteFrame WriteMultipleRequest(std::uint8_t station, std::uint16_t first, const std::vector<std::uint16_t>& values)
{
    ByteFrame frame = {station, Fn::kWriteMultiple};
    PutWord(frame, first);
    PutWord(frame, static_cast<std::uint16_t>(values.size()));
    frame.push_back(static_cast<std::uint8_t>(2 * values.size()));
    for (const std::uint16_t value : values)
        PutWord(frame, value);
    AppendCRC(frame);
    return frame;
}

ByteFrame ProbeRequest(std::uint8_t station) { return ReadRequest(station, kProbeFirst, kProbeCount); }

std::uint16_t ReadCount(const ByteFrame& request)
{
    if (request.size() < 6 || request[1] != Fn::kReadHolding)
        return 0;
    return Word(request, 4);
}

std::size_t ExpectedReplyLength(const ByteFrame& request)
{
    if (request.size() < 2)
        return 0;
    switch (request[1]) {
    case Fn::kReadHolding: {
        const std::uint16_t count = ReadCount(request);
        // A byte count of 2 × count must fit its one byte.
        return count >= 1 && count <= 125 ? 5 + 2 * std::size_t{count} : 0;
    }
    case Fn::kWriteSingle:
    case Fn::kWriteMultiple:
        return 8;
    default:
        return 0;
    }
}

std::optional<Outcome> CompleteReply(const ByteFrame& request, const ByteFrame& received, bool echoKnown)
{
    if (!IsRequest(request))
        return std::nullopt;
    bool echoed = false;
    const ByteFrame rest = AfterEcho(request, received, echoKnown, echoed);
    for (std::size_t at = 0; at + 2 <= rest.size(); ++at) {
        if (std::optional<Outcome> outcome = AnswerAt(request, rest, at)) {
            outcome->echoed = echoed;
            return outcome;
        }
    }
    return std::nullopt;
}

Outcome InterpretReply(const ByteFrame& request, const ByteFrame& received, bool echoKnown)
{
    if (std::optional<Outcome> complete = CompleteReply(request, received, echoKnown))
        return *complete;
    bool echoed = false;
    const ByteFrame rest = IsRequest(request) ? AfterEcho(request, received, echoKnown, echoed) : received;
    Outcome outcome;
    outcome.echoed = echoed;
    if (rest.empty())
        return outcome;  // NoReply
    // A frame with a good CRC anywhere in what came: the longest at the earliest place. Frames are at
    // most 256 bytes, which bounds the search on a long burst of noise to 256 CRC steps a byte.
    for (std::size_t at = 0; at + 3 <= rest.size(); ++at) {
        const std::size_t longest = std::min(rest.size() - at, kMaxRtuFrame);
        std::size_t found = 0;
        std::uint16_t crc = kCrc16Initial;
        for (std::size_t length = 3; length <= longest; ++length) {
            // crc covers the length - 3 bytes before; take in one more and compare with the next two.
            crc = Crc16Step(crc, rest[at + length - 3]);
            if (rest[at + length - 2] == (crc & 0xFF) && rest[at + length - 1] == (crc >> 8))
                found = length;
        }
        if (found != 0) {
            outcome.kind = Outcome::Kind::Misfit;
            outcome.frame = Slice(rest, at, found);
            return outcome;
        }
    }
    outcome.kind = Outcome::Kind::BadCrc;
    outcome.frame = rest;
    return outcome;
}

}  // namespace vx

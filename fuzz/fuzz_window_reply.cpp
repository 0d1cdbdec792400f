// The window's reply path on arbitrary bytes in arbitrary pieces, under every pending code: what
// a settle tick fetched goes through the window's decision (ParseReply's reading, the decoder of
// the pending code) exactly as frmMain applies it. Layout of an input:
//   [pending code 0..40][request: see Request()][port known to echo: bit 0]
//   then pieces: [how][bytes], `how` being
//     bits 0-4  the piece's length (0..31)
//     bit 5     a good CRC follows the piece's bytes
//     bit 6     an exact copy of the request comes before them (an echoing adapter)
//     bit 7     a settle tick follows: what came since the last tick is fetched and decided
// Checked: no control outside the pending read's changes; no CRC byte is shown as a value (the
// same updates come when the CRC bytes are changed); refusals, misfits, bad CRCs and silence
// decode nothing, and neither does a reply that does not answer the pending read's register count.

#include <algorithm>
#include <cstdint>

#include "FuzzInput.h"
#include "codec/FrameCodec.h"
#include "console/ReadOperations.h"
#include "console/ReplyDecision.h"

using vx::ByteFrame;
using vx::fuzz::FuzzInput;
using vx::fuzz::Violated;
using Kind = vx::Outcome::Kind;

namespace {

constexpr int kCodes = 41;  // 0 (a write), the read codes 2 to 39 and the codes without a decoder

const char* const kWrites[] = {"00 06 01 F4 FF FB", "00 06 00 01 01 2C", "00 06 00 03 00 06",
                               "00 10 01 F4 00 08 10 FF FB 00 0F 00 7F FF 80 00 00 00 00 00 00 00 00",
                               "00 06 02 58 00 FF"};

// The request last sent: the pending read's own (most inputs), a write, a read of another size,
// bytes from the input, or nothing at all.
ByteFrame Request(FuzzInput& input, int code)
{
    const std::uint8_t choice = input.byte();
    const vx::ReadOperation* op = vx::ReadOperationForCode(code);
    switch (choice % 8) {
    case 0:
    case 1:
    case 2:
        if (op)
            return *vx::BuildFrame(op->hexTemplate);
        return *vx::BuildFrame(kWrites[choice % 5]);
    case 3:
        return *vx::BuildFrame(kWrites[(choice >> 3) % 5]);
    case 4:
        return vx::ReadRequest(0, input.word(), static_cast<std::uint16_t>(input.byte() % 130));
    case 5:
        return input.bytes(input.byte() % 12);
    default:
        return {};
    }
}

void Check(int code, const ByteFrame& request, const ByteFrame& fetched, bool echoKnown,
           const vx::ReplyDecision& d)
{
    const vx::ReadOperation* op = vx::ReadOperationForCode(code);
    for (const vx::ControlUpdate& u : d.updates) {
        if (!op || std::find(op->targets.begin(), op->targets.end(), u.control) == op->targets.end())
            Violated("an update for a control outside the pending read's");
    }
    if (d.decoded && !op)
        Violated("decoded under a code without a decoder");
    if (d.decoded || !d.updates.empty()) {
        if (d.outcome.kind != Kind::Values)
            Violated("decoded from something other than values");
        const ByteFrame& frame = d.outcome.frame;
        if (frame != d.rxFrame)
            Violated("decoded from a burst that is more than its reply");
        if (frame.size() < 5 || !vx::CheckCRC(frame, static_cast<std::int16_t>(frame.size())) || frame[1] != 0x03)
            Violated("decoded from a frame that is no read reply");
        const std::optional<ByteFrame> own = vx::BuildFrame(op->hexTemplate);
        if (frame[2] != 2 * vx::ReadCount(*own) || frame.size() != 5u + frame[2])
            Violated("decoded a reply whose register count is not the pending read's");
        // The decoder must read no CRC byte: other CRC bytes, the same updates.
        ByteFrame otherCrc = frame;
        otherCrc[frame.size() - 1] ^= 0xA5;
        otherCrc[frame.size() - 2] ^= 0x5A;
        if (vx::Decode(op->decoder, otherCrc, op->targets) != d.updates)
            Violated("a CRC byte was shown as a value");
    }
    if (d.outcome.kind != Kind::Values && (d.decoded || !d.updates.empty()))
        Violated("a refusal, misfit, bad CRC or silence decoded something");
    if (d.conclusive == (d.outcome.kind == Kind::NoReply))
        Violated("conclusive exactly when something other than silence came");
    if (d.rxFrame.size() > fetched.size() ||
        !std::equal(d.rxFrame.begin(), d.rxFrame.end(), fetched.end() - static_cast<std::ptrdiff_t>(d.rxFrame.size())))
        Violated("the bytes shown are not what came after the echo");
    if (d.echoed && (request.empty() || fetched.size() < request.size() ||
                     !std::equal(request.begin(), request.end(), fetched.begin())))
        Violated("an echo dropped that was no copy of the request");
    if (d.echoed && d.rxFrame.size() + request.size() != fetched.size())
        Violated("more or less than the echo dropped");
    (void)echoKnown;
    const std::vector<std::string> lines = vx::OutcomeLines(d, code, request);
    if (lines.empty() != !d.conclusive)
        Violated("an outcome line exactly when the request's outcome is known");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const int code = input.byte() % kCodes;
    const ByteFrame request = Request(input, code);
    bool echoKnown = (input.byte() & 1) != 0;

    ByteFrame arrived;
    auto tick = [&] {
        if (arrived.empty())
            return;
        const vx::ReplyDecision d = vx::DecideReply(code, request, arrived, echoKnown);
        Check(code, request, arrived, echoKnown, d);
        echoKnown = echoKnown || d.echoed;
        arrived.clear();
    };
    while (input.remaining() > 0) {
        const std::uint8_t how = input.byte();
        if (how & 0x40)
            arrived.insert(arrived.end(), request.begin(), request.end());
        ByteFrame piece = input.bytes(how & 0x1F);
        if (how & 0x20) {
            const auto n = piece.size();
            piece.resize(n + 2);
            vx::GetCRC(piece, static_cast<std::int16_t>(n), piece[n], piece[n + 1]);
        }
        arrived.insert(arrived.end(), piece.begin(), piece.end());
        if (how & 0x80)
            tick();
    }
    tick();
    return 0;
}

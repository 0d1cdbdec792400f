// The simulated module on arbitrary frames. Layout of an input:
//   [switches: bit 0 realistic, bit 1 silent, bit 2 bad CRC][pieces][gap][noise count 0..7][noise]
//   then frames: [how: bit 0 station 0, bit 1 append a good CRC][length][bytes] ...
// Every reply must be a whole frame with a good CRC, at most 256 bytes, carrying the request's
// station; whatever is written, the module never holds a value it would refuse.

#include <cstdint>

#include "FuzzInput.h"
#include "codec/FrameCodec.h"
#include "sim/SimModule.h"

using vx::ByteFrame;
using vx::fuzz::FuzzInput;
using vx::fuzz::Violated;
using namespace vx::sim;

namespace {

// Called after every frame: each setting the module holds must be one it would accept. That means
// a station of 1 to 247, a baud code of 0 to kHighestModuleBaudCode, and for each channel an
// offset of -128 to 127 tenths and a sensor type of 0 or 1.
void CheckState(const SimModule& module)
{
    if (module.stationAddress() < 1 || module.stationAddress() > 247)
        Violated("station address out of 1..247");
    if (module.moduleBaudCode() < 0 || module.moduleBaudCode() > vx::kHighestModuleBaudCode)
        Violated("baud code the module cannot run at");
    // Channels are numbered from 1, so this covers 1 to 8 inclusive.
    for (int channel = 1; channel <= 8; ++channel) {
        if (module.offsetTenths(channel) < -128 || module.offsetTenths(channel) > 127)
            Violated("offset out of -128..127");
        if (module.sensorType(channel) > 1)
            Violated("sensor type other than 0 or 1");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const std::uint8_t switches = input.byte();
    ModuleConfig config;
    config.realistic = (switches & 1) != 0;
    SimModule module(config);
    FaultSwitches faults;
    faults.silent = (switches & 2) != 0;
    faults.badCrc = (switches & 4) != 0;
    // The byte is read as signed: 0x80 to 0xFF give -128 to -1, so PlanReply also meets zero and
    // negative piece counts.
    faults.splitPieces = static_cast<std::int8_t>(input.byte());  // negative and zero too
    faults.splitGapMs = input.byte();
    faults.noiseBefore = input.bytes(input.byte() % 8);
    module.faults() = faults;

    std::uint64_t nowMs = 0;
    while (input.remaining() > 0) {
        const std::uint8_t how = input.byte();
        // Bit 7 of how adds 256 to the length byte, so frames of up to 511 bytes reach the module.
        // For example, how 0x80 with length 10 asks for 266 bytes, or fewer if the input ends
        // first.
        ByteFrame frame = input.bytes(input.byte() + ((how & 0x80) ? 256 : 0));
        if ((how & 1) && !frame.empty())
            frame[0] = 0;
        // The CRC of the first n bytes goes into the two appended bytes, so the frame passes the
        // module's CRC check and reaches the handling beyond it.
        if (how & 2) {
            const auto n = frame.size();
            frame.resize(n + 2);
            vx::GetCRC(frame, static_cast<std::int16_t>(n), frame[n], frame[n + 1]);
        }
        // Time only moves forward, by how times 977 ms: how 3 adds 2931 ms, and how 0 sends the
        // next frame at the same instant.
        nowMs += static_cast<std::uint64_t>(how) * 977;

        const Answer answer = module.handle(frame, nowMs);
        if (answer.replied && answer.reply.empty())
            Violated("replied with no bytes");
        if (!answer.reply.empty()) {
            const ByteFrame& reply = answer.reply;
            if (reply.size() > 256)
                Violated("reply longer than 256 bytes");
            if (reply.size() < 5 || !vx::CheckCRC(reply, static_cast<std::int16_t>(reply.size())))
                Violated("reply with a bad CRC");
            if (reply[0] != frame[0])
                Violated("reply for another station");
            // Bit 7 is masked on both sides, so an exception reply, which has 0x80 set on the
            // function, still matches its request.
            if ((reply[1] & 0x7F) != (frame[1] & 0x7F))
                Violated("reply for another function");
            if ((reply[1] & 0x80) && (reply.size() != 5 || reply[2] < 1 || reply[2] > 3))
                Violated("exception reply not station, function|80, code 1..3, CRC");
        }
        if (answer.newModuleBaudCode && (*answer.newModuleBaudCode < 0 || *answer.newModuleBaudCode > vx::kHighestModuleBaudCode))
            Violated("new baud code the module cannot run at");
        CheckState(module);

        const ReplyPlan plan = PlanReply(answer, module.config(), module.faults());
        std::size_t planned = 0;
        for (const auto& piece : plan.pieces) {
            if (piece.empty())
                Violated("empty reply piece");
            planned += piece.size();
        }
        // faults is the copy assigned to the module above, so silent here is what PlanReply saw.
        // The pieces must total the noise plus the reply when a reply goes out, and nothing
        // otherwise.
        const bool goesOut = answer.replied && !faults.silent;
        if (planned != (goesOut ? answer.reply.size() + faults.noiseBefore.size() : 0))
            Violated("planned bytes are not noise plus reply");
        if (plan.delayMs < 0 || plan.gapMs < 0)
            Violated("negative delay or gap");
    }
    return 0;
}

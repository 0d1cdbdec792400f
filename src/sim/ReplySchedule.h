#pragma once
// When the simulated module's reply goes out, piece by piece: one schedule for every host that
// serves it (the in-process line in virtual time, the pseudo-terminal and the network gateway in
// real time).
//
// The first piece starts the answer delay after the request's last byte passed, but not before the
// module noticed that the request had ended (after the end-of-frame silence on a wire; on a prompt
// line as soon as it is whole; in real time, when the host got round to it). Each piece takes its
// line time at the rate, or none on a prompt line, which hands each piece over whole; the next
// starts the plan's gap after it ended.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "sim/LineTiming.h"
#include "sim/SimModule.h"

namespace vx::sim {

// When one piece starts and when its last byte has passed.
template <typename Time>
struct PieceTime {
    Time start;
    Time end;
};

// The pieces of `plan` in time. `Time` is a clock's time point, or microseconds (Micros) on a
// clock of the caller's own.
template <typename Time>
std::vector<PieceTime<Time>> ScheduleReply(const ReplyPlan& plan, Time requestEnd, Time noticed, std::int32_t rate,
                                           bool onWire)
{
    std::vector<PieceTime<Time>> times;
    times.reserve(plan.pieces.size());
    Time start = std::max<Time>(noticed, requestEnd + std::chrono::milliseconds(plan.delayMs));
    for (const ByteFrame& piece : plan.pieces) {
        const Time end = onWire ? Time(start + WireTime(piece.size(), rate)) : start;
        times.push_back({start, end});
        start = end + std::chrono::milliseconds(plan.gapMs);
    }
    return times;
}

}  // namespace vx::sim

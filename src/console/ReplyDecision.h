#pragma once
// What the window makes of the bytes one settle tick fetched, as plain data: the outcome of the
// request last sent, the bytes the log shows, and the controls the pending read fills. The window
// applies it; the fuzz target checks it. Only the codec, the module and the window's operation
// table are needed.

#include <cstdint>
#include <string>
#include <vector>

#include "codec/FrameCodec.h"
#include "console/Decoders.h"
#include "module/Modbus.h"

namespace vx {

struct ReplyDecision {
    // What came, read against the request last sent. A fitting frame with other bytes before or
    // after it is taken as a Misfit here (strayBytes): the window uses a reply only when the burst
    // is that reply and nothing else, so that two replies fetched together never fill a control.
    Outcome outcome;
    bool strayBytes = false;
    // What came after a leading copy of the request (an echoing adapter): what "接收:" shows.
    ByteFrame rxFrame;
    bool echoed = false;
    // False when nothing but the echo came: the request still waits for its answer.
    bool conclusive = true;
    // Updates for the controls of the pending read, made only from a reply that answers a read of
    // as many registers as that read asks for (`decoded`).
    bool decoded = false;
    ControlUpdates updates;
};

ReplyDecision DecideReply(int pendingCmd, const ByteFrame& request, const ByteFrame& received, bool echoKnown);

// The outcome line(s) the log shows after the reply's "接收:" entry: the values read, "设置成功",
// the module's refusal, "校验错误", a reply that does not fit; after a confirmed write of the
// module's baud rate, also what the user must do next.
std::vector<std::string> OutcomeLines(const ReplyDecision& decision, int pendingCmd, const ByteFrame& request);
// The outcome of a request that got no answer within `waitMs`.
std::string NoReplyLine(int waitMs, bool echoOnly);
// A register's value as the log names it: "1.5℃" for an offset, "9600" for the baud-rate code,
// "PT1000" for a sensor type, the number for the station address and any other register.
std::string RegisterValueText(std::uint16_t reg, std::uint16_t raw);
// What the log says of a burst that came after `request` got 无应答 and fits it: its late answer.
std::string LateAnswerLine(const ByteFrame& request);

// How long a request waits for its answer before the log says 无应答: the wait of the window's
// request (WindowRequest, core/TransactionEngine.h) with the port object's quiet time.
int ReplyWaitMs(const ByteFrame& request, std::int32_t rate, int quietTimeMs);

}  // namespace vx

#pragma once
// Opening a port with fixed line settings through the serial library: the one sequence every user
// of a port takes (the window's port object, the transaction engine of the core), so that a port
// is set up the same way whoever opens it.

#include <cstdint>

#include "port/PComm.h"

namespace vx {

// Codes of the line-parameter tables (port/Global.h). The defaults are the console's fixed line:
// 9600 bit/s, 8 data bits, no parity, 1 stop bit, no flow control, DTR and RTS on. The port
// object's PortSettings record is this with the port's state beside it.
struct LineSettings {
    std::int16_t BaudCode = 12;
    std::int16_t ParityCode = 0;
    std::int16_t DataBitsCode = 3;
    std::int16_t StopBitsCode = 0;
    std::int16_t HwFlowCtrl = 0;
    std::int16_t SwFlowCtrl = 0;
    std::int16_t DTRState = 1;
    std::int16_t RTSState = 1;
};

struct LineOpenResult {
    enum class Step { None, Open, Ioctl, FlowCtrl, DTR, RTS, GetBaud };
    bool opened = false;
    // The routine that failed, and what the library answered (a Sio code; for GetBaud the speed it
    // reported, 0 or less).
    Step failedAt = Step::None;
    int libraryResult = Sio::kOk;
};

// sio_open, then sio_ioctl, sio_flowctrl, sio_DTR, sio_RTS (without hardware flow control),
// sio_getbaud and sio_SetWriteTimeouts, in this order; the first that fails ends it, and the port
// is closed again with sio_close.
LineOpenResult OpenLine(PComm& library, int port, const LineSettings& settings);

// The name of a step for messages: "sio_DTR".
const char* LineStepName(LineOpenResult::Step step);

}  // namespace vx

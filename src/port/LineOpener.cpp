/*
 * Runs the fixed open-and-configure sequence on one port of a PComm library. It reports either
 * success or the step that failed, together with the library's answer, and LineStepName turns that
 * step into a routine name for messages. Every failure goes through Failed, so a half-configured
 * port is closed before the result returns.
 */
#include "port/LineOpener.h"

#include "port/LineTiming.h"

namespace vx {

namespace {

LineOpenResult Failed(PComm& library, int port, LineOpenResult::Step step, int libraryResult)
{
    // This is called for every step, the failed sio_open included, so no failed result leaves the
    // port open.
    library.sio_close(port);
    LineOpenResult result;
    result.failedAt = step;
    result.libraryResult = libraryResult;
    return result;
}

}  // namespace

LineOpenResult OpenLine(PComm& library, int port, const LineSettings& settings)
{
    using Step = LineOpenResult::Step;
    if (const int rc = library.sio_open(port); rc != Sio::kOk)
        return Failed(library, port, Step::Open, rc);
    // With the defaults, 0 | 3 | 0 gives a mode of 3.
    const int mode = settings.ParityCode | settings.DataBitsCode | settings.StopBitsCode;
    if (const int rc = library.sio_ioctl(port, settings.BaudCode, mode); rc != Sio::kOk)
        return Failed(library, port, Step::Ioctl, rc);
    // 3 and 12 equal LineCode's hardware and software flow masks; with both on, the value is 15.
    const int flow = (settings.HwFlowCtrl == 1 ? 3 : 0) | (settings.SwFlowCtrl == 1 ? 12 : 0);
    if (const int rc = library.sio_flowctrl(port, flow); rc != Sio::kOk)
        return Failed(library, port, Step::FlowCtrl, rc);
    if (const int rc = library.sio_DTR(port, settings.DTRState); rc != Sio::kOk)
        return Failed(library, port, Step::DTR, rc);
    // RTS is set only when HwFlowCtrl is 0; any other value skips the call and its step.
    if (settings.HwFlowCtrl == 0) {
        if (const int rc = library.sio_RTS(port, settings.RTSState); rc != Sio::kOk)
            return Failed(library, port, Step::RTS, rc);
    }
    // A line that reports no speed cannot be timed: refuse it rather than divide by zero.
    const std::int32_t speed = library.sio_getbaud(port);
    if (speed <= 0)
        return Failed(library, port, Step::GetBaud, speed);
    library.sio_SetWriteTimeouts(port, LineTiming::OpenWriteTimeoutMs(speed));
    LineOpenResult result;
    result.opened = true;
    return result;
}

const char* LineStepName(LineOpenResult::Step step)
{
    switch (step) {
    case LineOpenResult::Step::Open:
        return "sio_open";
    case LineOpenResult::Step::Ioctl:
        return "sio_ioctl";
    case LineOpenResult::Step::FlowCtrl:
        return "sio_flowctrl";
    case LineOpenResult::Step::DTR:
        return "sio_DTR";
    case LineOpenResult::Step::RTS:
        return "sio_RTS";
    case LineOpenResult::Step::GetBaud:
        return "sio_getbaud";
    case LineOpenResult::Step::None:
        break;
    }
    return "";
}

}  // namespace vx

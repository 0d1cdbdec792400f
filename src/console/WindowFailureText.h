#pragma once
// The port failures in the window's words: why a port would not open (the message box, 快速查找's
// log line) and the notes about network ports (the traffic log). One describer for the one
// vocabulary (port/PortFailure.h), beside the English one (port/FailureText.h).

#include <string>

#include "port/OpenFailure.h"
#include "port/PortInfo.h"

namespace vx {

// Why the port would not open: `label` names it ("COM3 (/dev/ttyUSB0)"), `rate` is the rate chosen
// and `userName` the user to add to a serial-device group.
std::string WindowOpenFailureText(const OpenFailure& failure, const std::string& label, const std::string& rate,
                                  const std::string& userName);

// The traffic log's entry of a note about a network port.
std::string PortNoteText(const PortNote& note);

}  // namespace vx

#pragma once
// The port failures in English, for the command line, serve's log and the notes: one describer
// for the one vocabulary (port/PortFailure.h). The window says them in its own words
// (console/WindowFailureText.h).

#include <string>

#include "port/LineOpener.h"
#include "port/OpenFailure.h"
#include "port/PortFailure.h"
#include "port/PortInfo.h"

namespace vx {

// The failure in a few words ("connection refused"), for a note or a log line that names the port.
const char* FailureWords(PortFailure failure);
// Why a port would not open, in full: "busy: another program has /dev/ttyUSB0 open (...)".
std::string DescribeOpenFailure(const OpenFailure& failure);
// A line routine that refused, after the port opened: "the port refused its line settings (SetBaud
// answered -3)".
std::string DescribeLineRefusal(const LineOpenResult& line);
// The note in plain English, for logs and the command line: "COM5 (tcp://10.0.0.5:4001): ...", or
// "`portName`: ..." when one is given; `program` is who sets no rate on a gateway.
std::string DescribePortNote(const PortNote& note, const std::string& portName = {},
                             const std::string& program = "the console");
// A routine's result that says a network port could not connect, in a few words ("connection
// refused"); empty for other results.
std::string DescribeSioResult(int result);

}  // namespace vx

#pragma once

namespace vx {

// Runs the console: the splash window, then the main window on the serial ports of this machine or,
// with --simulate, on a simulated module at COM1. Returns the program's exit code.
int RunConsole(int argc, char** argv);

}  // namespace vx

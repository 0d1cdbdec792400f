#pragma once
// Module1: the start procedure (Main: the splash window first, then the main window).

#include <functional>

#include "platform/Shell.h"
#include "platform/Timer.h"

namespace vx {

class frmSplash;

// True from the start until the splash window shows the main window; it decides whether the
// splash window's timer runs when the splash window is activated.
extern bool StartupPending;

// Shows the splash window (it deletes itself when closed) and returns it.
frmSplash* Main(TimerFactory& timers, Shell& shell, std::function<void()> showMainWindow);

}  // namespace vx

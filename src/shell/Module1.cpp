/*
 * Starts up by showing a splash window that deletes itself when closed.
 */
#include "shell/Module1.h"

#include "shell/frmSplash.h"

namespace vx {

bool StartupPending = false;

frmSplash* Main(TimerFactory& timers, Shell& shell, std::function<void()> showMainWindow)
{
    // Set before show(), whose first showing enables the splash timer only while this is true.
    StartupPending = true;
    auto* splash = new frmSplash(timers, shell, std::move(showMainWindow));
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    return splash;
}

}  // namespace vx

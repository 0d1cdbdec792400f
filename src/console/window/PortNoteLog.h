#pragma once
// The serial library's notes about network ports (connected and the rate not set, could not
// connect and why, connection lost, bytes dropped) as entries of the window's traffic log. Notes
// that come before the window exists (when its ports are listed at load) wait for it.

#include <string>
#include <vector>

#include "console/WindowFailureText.h"
#include "platform/Event.h"
#include "port/PComm.h"
#include "port/PortInfo.h"

namespace vx {

class frmMain;

class PortNoteLog {
public:
    // Listens to the library's notes when it has any.
    explicit PortNoteLog(PComm& library);

    // From now on the notes go to this window's log, those that waited first.
    void attach(frmMain& window);
    void detach() { m_window = nullptr; }

private:
    void show(const PortNote& note);

    frmMain* m_window = nullptr;
    std::vector<std::string> m_waiting;
    Subscription m_subscription;
};

}  // namespace vx

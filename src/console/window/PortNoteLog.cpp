/*
 * Turns the serial library's port notes into traffic-log entries. Each note is formatted as it
 * arrives, then either appended to the attached window or queued in order until attach() flushes
 * the queue.
 */
#include "console/window/PortNoteLog.h"

#include "console/window/frmMain.h"

namespace vx {

PortNoteLog::PortNoteLog(PComm& library)
{
    // A library without PortInfo gives no subscription, so nothing is ever shown.
    if (PortInfo* info = PortInfoOf(library))
        m_subscription = info->Noted.subscribe([this](const PortNote& note) { show(note); });
}

void PortNoteLog::attach(frmMain& window)
{
    m_window = &window;
    for (const std::string& entry : m_waiting)
        m_window->AppendMonitor(entry);
    m_waiting.clear();
}

void PortNoteLog::show(const PortNote& note)
{
    const std::string entry = PortNoteText(note);
    if (m_window)
        m_window->AppendMonitor(entry);
    else
        m_waiting.push_back(entry);
}

}  // namespace vx

#include "console/window/PortNoteLog.h"

#include <QString>

#include "console/Texts.h"
#include "console/window/frmMain.h"

namespace vx {

std::string PortNoteText(const PortNote& note)
{
    const QString port = QString::number(note.port);
    const QString address = QString::fromStdString(note.address);
    auto entry = [&](const char* pattern) { return QString::fromUtf8(pattern).arg(port, address); };
    switch (note.what) {
    case PortNote::What::Connected:
        return entry(text::kNetConnected).arg(note.rate).toStdString();
    case PortNote::What::Dropped:
        return entry(text::kNetDropped).toStdString();
    case PortNote::What::Discarded:
        return entry(text::kNetDiscarded).arg(static_cast<qulonglong>(note.count)).toStdString();
    case PortNote::What::OpenFailed:
        break;
    }
    switch (note.fault) {
    case PortFault::BadAddress:
        return entry(text::kNetBadAddress).toStdString();
    case PortFault::HostNotFound:
        return entry(text::kNetHostNotFound).toStdString();
    case PortFault::Refused:
        return entry(text::kNetRefused).toStdString();
    case PortFault::TimedOut:
        return entry(text::kNetTimedOut).toStdString();
    default:
        return entry(text::kNetError).arg(QString::fromStdString(note.detail)).toStdString();
    }
}

PortNoteLog::PortNoteLog(PComm& library)
{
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

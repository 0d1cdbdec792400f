#pragma once
// The console's side of a real line, as the main window has it when the monitor is opened: the port
// object owning COM1 on a device (a pseudo-terminal the simulated module serves), the shared line
// between them, and what a monitor window needs around it.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/SharedLine.h"
#include "monitor/window/frmMonitor.h"
#include "platform/FileDialog.h"
#include "platform/qtcore/QtCorePlatform.h"
#include "platform/qtcore/QtTimer.h"
#include "platform/qtcore/QtWallClock.h"
#include "port/cComm.h"
#include "port/serial/PortMap.h"
#include "port/serial/SerialPComm.h"

namespace vx::bench {

class MonitorRig {
public:
    explicit MonitorRig(const std::string& device)
        : m_map(std::map<int, std::string>{{1, device}}), m_serial(m_map), m_line(m_serial, m_timers), m_comm(m_line.ownerSide(), m_clock)
    {
        m_poll = m_timers.createTimer();
        m_comm.InitObject(*m_poll);
    }

    bool open(std::int32_t rate)
    {
        m_rate = rate;
        return m_comm.OpenComm(1, rate) == cComm::kOpened;
    }
    std::optional<OwnerPort> owner()
    {
        if (!m_comm.PortOpen())
            return std::nullopt;
        return OwnerPort{1, m_rate, "COM1", m_map.devicePath(1).value_or("")};
    }
    SharedLine& line() { return m_line; }
    QtTickClock& clock() { return m_clock; }
    QtTimerFactory& timers() { return m_timers; }

    // A monitor window on this line that saves nothing and says nothing in boxes.
    std::unique_ptr<frmMonitor> makeWindow()
    {
        return std::make_unique<frmMonitor>(MonitorEnvironment{m_line, m_clock, m_timers, m_wallClock, m_files, m_messages,
                                                               [this] { return owner(); }, {}, "VX36-M", {}, {}, nullptr, {}});
    }

private:
    class NoFiles : public FileDialog {
    public:
        std::string saveFileName(const std::string&, const std::string&, const std::string&) override { return {}; }
    };
    class Silent : public MessageBox {
    public:
        void show(const std::string&, const std::string&, MessageIcon) override {}
        bool ask(const std::string&, const std::string&, MessageIcon) override { return false; }
    };

    QtTimerFactory m_timers;
    QtTickClock m_clock;
    QtWallClock m_wallClock;
    NoFiles m_files;
    Silent m_messages;
    PortMap m_map;
    SerialPComm m_serial;
    SharedLine m_line;
    std::unique_ptr<Timer> m_poll;
    cComm m_comm;
    std::int32_t m_rate = 9600;
};

}  // namespace vx::bench

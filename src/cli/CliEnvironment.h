#pragma once
// What the command line runs on: the factory of its serial library, the console's settings, time,
// the event loop, and its three streams. The program gives it the real ones; tests give virtual
// time and the simulated line.

#include <functional>
#include <iosfwd>
#include <string>

#include "cli/PortLibrary.h"
#include "platform/EventLoop.h"
#include "platform/SettingsStore.h"
#include "platform/TickClock.h"
#include "platform/Timer.h"

namespace vx {

struct CliEnvironment {
    CliEnvironment(std::function<PortLibrary(const std::string&)> factory, SettingsStore& settingsStore,
                   TickClock& tickClock, TimerFactory& timerFactory, EventLoop& eventLoop, std::ostream& output,
                   std::ostream& errors, std::istream& input)
        : portLibrary(std::move(factory)), settings(settingsStore), clock(tickClock), timers(timerFactory),
          loop(eventLoop), out(output), err(errors), in(input)
    {
    }

    std::function<PortLibrary(const std::string& portName)> portLibrary;
    SettingsStore& settings;
    TickClock& clock;
    TimerFactory& timers;
    EventLoop& loop;
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool outIsTerminal = false;
    bool errIsTerminal = false;
    bool inIsTerminal = false;
    bool colourAllowed = false;  // NO_COLOR unset, TERM not "dumb"
    // Ctrl-C has been pressed.
    std::function<bool()> interrupted;
    // Now, local time, ISO 8601 with milliseconds and the offset: 2024-05-01T10:20:30.123+02:00.
    std::function<std::string()> now;
};

}  // namespace vx

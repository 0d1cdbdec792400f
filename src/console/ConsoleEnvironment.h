#pragma once
// What the console's window runs on: timers, the tick clock, the event pump, message boxes, the
// settings store and the serial library. The desktop build passes the Qt implementations; tests
// pass virtual time and fakes.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/TickClock.h"
#include "platform/Timer.h"
#include "port/PComm.h"
#include "port/PortDirectory.h"

namespace vx {

// The module the console runs against with --simulate: where it is and how to reach it.
struct SimulatedModule {
    int port = 1;
    int station = 1;
    std::int32_t rate = 9600;
};

struct ConsoleEnvironment {
    TimerFactory& timers;
    TickClock& clock;
    EventPump& pump;
    MessageBox& messages;
    SettingsStore& settings;
    PComm& comm;
    std::string appName;  // the settings store's application name
    // Which device each COM number is, and the ports read again; none where the serial library
    // has no devices behind its numbers (the in-process simulated line).
    PortDirectory* ports = nullptr;
    // Set when the module behind the ports is simulated: the window says so, and saves no port
    // choice (a real port chosen afterwards, by the window or by vx36, is the user's own).
    std::optional<SimulatedModule> simulated{};
};

}  // namespace vx

#pragma once
// What the command line runs on: the factory of its serial library, the console's settings, time,
// the event loop, its three streams, and what serve stamps and publishes with. The program gives it
// the real ones; tests give virtual time and the simulated line.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "cli/PortLibrary.h"
#include "platform/EventLoop.h"
#include "platform/SettingsStore.h"
#include "platform/TickClock.h"
#include "platform/Timer.h"
#include "platform/WallClock.h"
#include "serve/MetricsServer.h"
#include "serve/ServeConfig.h"
#include "serve/StatePublisher.h"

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
    // serve's clock for the modules' stamps, its /metrics server (serving what `render` gives at
    // each request) and its MQTT publisher; serve refuses to run without them.
    WallClock* wall = nullptr;
    std::function<std::unique_ptr<MetricsServer>(std::function<std::string()> render)> metricsServer;
    std::function<std::unique_ptr<StatePublisher>(const MqttSettings& settings, std::vector<std::string> moduleNames)>
        mqttPublisher;
};

}  // namespace vx

#pragma once
// Everything `serve` polls: the modules of its configuration grouped by the device their port
// reaches (so that two names of one device share one poller, one request at a time), one
// PortPoller (one transaction engine) for each, and the state of every module for the publishers
// to read.
// The serial libraries come from a factory, as the command line's other commands get theirs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/TransactionEngine.h"
#include "platform/Event.h"
#include "serve/ModuleState.h"
#include "serve/PortPoller.h"
#include "serve/ServeConfig.h"

namespace vx {

// A port as the factory gives it: the library to open it through and the number to open.
struct ServePort {
    PComm* comm = nullptr;        // none: `error` says why
    int number = 0;
    std::shared_ptr<void> owner;  // keeps the library alive
    bool network = false;         // a connection that may die without a word
    // The device it reaches, the same for every name of it ("COM3" and the /dev/ttyUSB0 it names,
    // a link under /dev/serial/by-id/); empty: the name itself.
    std::string identity;
    std::function<std::string(const TransactionEngine::OpenResult&)> explainOpenFailure;
    // Why a connection made ahead failed, in words, from its library result (optional).
    std::function<std::string(int libraryResult)> explainConnectFailure;
    std::string error;
};
using ServePortFactory = std::function<ServePort(const std::string& portName)>;

constexpr std::int32_t kDefaultServeBaud = 9600;

class ServeSession {
public:
    ServeSession(ServeConfig config, ServePortFactory factory, TickClock& clock, TimerFactory& timers, WallClock& wall,
                 ServeTiming timing = {}, EngineTiming engineTiming = {});
    ~ServeSession();
    ServeSession(const ServeSession&) = delete;
    ServeSession& operator=(const ServeSession&) = delete;

    // Gets every port's library; false with `error` for a port that cannot be had at all (a name of
    // no known kind, a COM number this machine does not have), or for two names of one device that
    // give one station twice or two rates. A device that is merely absent now is opened later,
    // with backoff.
    bool prepare(std::string& error);
    void start();
    // Closes every port; no more events.
    void stop();

    const ServeConfig& config() const { return m_config; }
    std::vector<const ModuleState*> states() const;
    const std::vector<std::unique_ptr<PortPoller>>& pollers() const { return m_pollers; }

    Event<ModuleState&> OnPolled;
    Event<ModuleState&> OnUpChanged;
    // A port's name, whether it is open, and words for a log.
    Event<const std::string&, bool, const std::string&> OnPortState;

private:
    ServeConfig m_config;
    ServePortFactory m_factory;
    TickClock& m_clock;
    TimerFactory& m_timers;
    WallClock& m_wall;
    ServeTiming m_timing;
    EngineTiming m_engineTiming;
    std::vector<std::unique_ptr<ModuleState>> m_states;
    std::vector<ServePort> m_ports;
    std::vector<std::unique_ptr<PortPoller>> m_pollers;
    std::vector<Subscription> m_subscriptions;
};

}  // namespace vx

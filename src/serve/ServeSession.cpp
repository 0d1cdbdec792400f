/*
 * Builds and runs serve's pollers. The constructor makes one ModuleState per configured module.
 * prepare gets one library per distinct port name from the factory, groups names that reach one
 * device, and makes one PortPoller for each device over its modules. It also forwards each
 * poller's events through the session's own events. start and stop go to every poller; before
 * prepare there are none, so start does nothing.
 */
#include "serve/ServeSession.h"

#include <algorithm>
#include <map>
#include <optional>

namespace vx {

ServeSession::ServeSession(ServeConfig config, ServePortFactory factory, TickClock& clock, TimerFactory& timers,
                           WallClock& wall, ServeTiming timing, EngineTiming engineTiming)
    : m_config(std::move(config)), m_factory(std::move(factory)), m_clock(clock), m_timers(timers), m_wall(wall),
      m_timing(timing), m_engineTiming(engineTiming)
{
    // The configured interval overrides whatever the passed timing held.
    m_timing.intervalMs = m_config.intervalMs;
    for (const ServeModule& module : m_config.modules) {
        // Each state lives on the heap, so its address stays fixed as the vector grows; pollers
        // and event handlers hold pointers and references to it.
        m_states.push_back(std::make_unique<ModuleState>());
        m_states.back()->module = module;
    }
}

ServeSession::~ServeSession()
{
    // The subscriptions are dropped before the pollers are destroyed, so the pollers' events are
    // unhooked from this session first.
    m_subscriptions.clear();
    m_pollers.clear();
}

bool ServeSession::prepare(std::string& error)
{
    // Each name's library, in the order the names are first given.
    std::vector<std::string> names;
    // The factory is called once per distinct name, however many modules share it.
    std::map<std::string, ServePort> byName;
    for (const auto& state : m_states) {
        const std::string& name = state->module.port;
        if (byName.count(name))
            continue;
        ServePort port = m_factory(name);
        // One port that cannot be had fails the whole prepare with the factory's own message.
        if (!port.comm) {
            error = port.error;
            return false;
        }
        names.push_back(name);
        byName.emplace(name, std::move(port));
    }
    // Then the names grouped by the device they reach: the first name's library serves them all.
    std::vector<std::string> devices;
    std::map<std::string, std::vector<std::string>> namesOf;
    for (const std::string& name : names) {
        const std::string& identity = byName[name].identity;
        // An empty identity makes the name itself the device, so such a name is grouped only with
        // itself.
        const std::string device = identity.empty() ? name : identity;
        auto& group = namesOf[device];
        if (group.empty())
            devices.push_back(device);
        group.push_back(name);
    }
    for (const std::string& device : devices) {
        const std::vector<std::string>& group = namesOf[device];
        std::vector<ModuleState*> modules;
        std::map<int, const ModuleState*> stations;
        std::optional<std::int32_t> rate;
        const ModuleState* rateFrom = nullptr;
        // Scans every state in config order, so each poller's module list keeps the
        // configuration's order.
        for (const auto& state : m_states) {
            if (std::find(group.begin(), group.end(), state->module.port) == group.end())
                continue;
            const ServeModule& module = state->module;
            const auto [other, added] = stations.emplace(module.station, state.get());
            // Catches one station given under two names of one device, which FinishServeConfig
            // cannot see because it compares port texts.
            if (!added) {
                error = module.port + " and " + other->second->module.port + " are one device (" + device +
                        "): station " + std::to_string(module.station) + " is given twice";
                // Clearing here means a failed prepare leaves no pollers or subscriptions from
                // devices handled before.
                m_subscriptions.clear();
                m_pollers.clear();
                return false;
            }
            // Modules without a rate take the one their neighbours give; if none gives one, the
            // poller uses kDefaultServeBaud.
            if (module.baud && rate && *module.baud != *rate) {
                error = module.port + " and " + rateFrom->module.port + " are one device (" + device +
                        "): give them one rate, not " + std::to_string(*rate) + " and " + std::to_string(*module.baud);
                m_subscriptions.clear();
                m_pollers.clear();
                return false;
            }
            if (module.baud) {
                rate = module.baud;
                rateFrom = state.get();
            }
            modules.push_back(state.get());
        }
        const std::string& name = group.front();
        // Only the first name's ServePort is moved into m_ports and kept. The other names' results
        // go with byName when prepare returns.
        ServePort& port = byName[name];
        auto poller = std::make_unique<PortPoller>(*port.comm, port.number, rate.value_or(kDefaultServeBaud), modules,
                                                   m_clock, m_timers, m_wall, m_timing, m_engineTiming, port.network);
        poller->explainOpenFailure = port.explainOpenFailure;
        poller->explainConnectFailure = port.explainConnectFailure;
        m_subscriptions.push_back(poller->OnPolled.subscribe([this](ModuleState& s) { OnPolled.raise(s); }));
        m_subscriptions.push_back(poller->OnUpChanged.subscribe([this](ModuleState& s) { OnUpChanged.raise(s); }));
        m_subscriptions.push_back(poller->OnPortState.subscribe(
            [this, name](bool open, const std::string& words) { OnPortState.raise(name, open, words); }));
        m_ports.push_back(std::move(port));
        m_pollers.push_back(std::move(poller));
    }
    return true;
}

void ServeSession::start()
{
    for (auto& poller : m_pollers)
        poller->start();
}

void ServeSession::stop()
{
    for (auto& poller : m_pollers)
        poller->stop();
}

std::vector<const ModuleState*> ServeSession::states() const
{
    std::vector<const ModuleState*> states;
    for (const auto& state : m_states)
        states.push_back(state.get());
    return states;
}

}  // namespace vx

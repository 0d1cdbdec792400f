#include "serve/ServeSession.h"

#include <map>

namespace vx {

ServeSession::ServeSession(ServeConfig config, ServePortFactory factory, TickClock& clock, TimerFactory& timers,
                           WallClock& wall, ServeTiming timing, EngineTiming engineTiming)
    : m_config(std::move(config)), m_factory(std::move(factory)), m_clock(clock), m_timers(timers), m_wall(wall),
      m_timing(timing), m_engineTiming(engineTiming)
{
    m_timing.intervalMs = m_config.intervalMs;
    for (const ServeModule& module : m_config.modules) {
        m_states.push_back(std::make_unique<ModuleState>());
        m_states.back()->module = module;
    }
}

ServeSession::~ServeSession()
{
    m_subscriptions.clear();
    m_pollers.clear();
}

bool ServeSession::prepare(std::string& error)
{
    // Ports in the order their first module is given; modules of a port in their order.
    std::vector<std::string> order;
    std::map<std::string, std::vector<ModuleState*>> byPort;
    for (const auto& state : m_states) {
        auto& group = byPort[state->module.port];
        if (group.empty())
            order.push_back(state->module.port);
        group.push_back(state.get());
    }
    for (const std::string& name : order) {
        ServePort port = m_factory(name);
        if (!port.comm) {
            error = port.error;
            m_pollers.clear();
            return false;
        }
        std::int32_t baud = kDefaultServeBaud;
        for (const ModuleState* state : byPort[name]) {
            if (state->module.baud)
                baud = *state->module.baud;
        }
        auto poller = std::make_unique<PortPoller>(*port.comm, port.number, baud, byPort[name], m_clock, m_timers, m_wall,
                                                   m_timing, m_engineTiming, port.network);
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

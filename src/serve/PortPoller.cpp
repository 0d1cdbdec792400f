#include "serve/PortPoller.h"

#include <algorithm>

namespace vx {

PortPoller::PortPoller(PComm& library, int port, std::int32_t baud, std::vector<ModuleState*> modules,
                       TickClock& clock, TimerFactory& timers, WallClock& wall, ServeTiming timing,
                       EngineTiming engineTiming, bool reopenWhenSilent)
    : m_port(port), m_baud(baud), m_modules(std::move(modules)), m_clock(clock), m_wall(wall),
      m_timing(timing), m_reopenWhenSilent(reopenWhenSilent),
      m_connector(reopenWhenSilent ? PortConnectorOf(library) : nullptr),
      m_engine(library, clock, timers, engineTiming),
      m_timer(timers.createTimer()), m_backoffMs(timing.firstBackoffMs)
{
    for (ModuleState* state : m_modules) {
        m_clients.push_back(std::make_unique<ModuleClient>(m_engine, state->module.station));
        state->baud = baud;
    }
    m_settingsAt.assign(m_modules.size(), 0);
    m_settingsDue.assign(m_modules.size(), true);
    m_tick = m_timer->Tick.subscribe([this] {
        m_timer->setEnabled(false);
        if (auto step = std::exchange(m_due, nullptr))
            (this->*step)();
    });
}

PortPoller::~PortPoller()
{
    m_tick.reset();
    m_connecting.reset();
    m_clients.clear();
    m_engine.close();
}

void PortPoller::start()
{
    m_running = true;
    tryOpen();
}

void PortPoller::stop()
{
    m_running = false;
    m_due = nullptr;
    m_timer->setEnabled(false);
    m_connecting.reset();
    m_engine.close();
}

void PortPoller::after(std::uint32_t ms, void (PortPoller::*step)())
{
    m_due = step;
    // An interval of 0 never ticks: "at once" is the next millisecond.
    m_timer->setInterval(static_cast<int>(std::max<std::uint32_t>(ms, 1)));
    m_timer->restart();
}

void PortPoller::tryOpen()
{
    if (!m_running)
        return;
    if (m_connector && !m_engine.isOpen()) {
        m_connecting = m_connector->connectAhead(m_port, [this](const ConnectOutcome& outcome) { connected(outcome); });
        if (m_connecting.active()) {
            after(m_timing.connectGiveUpMs, &PortPoller::connectGivenUp);
            return;
        }
    }
    openNow();
}

void PortPoller::connected(const ConnectOutcome& outcome)
{
    // Kept until the port has taken the connection: giving the attempt up earlier would close it.
    Subscription attempt = std::move(m_connecting);
    m_due = nullptr;
    m_timer->setEnabled(false);
    if (!m_running)
        return;
    if (outcome.ok()) {
        openNow();
        return;
    }
    std::string why = explainConnectFailure ? explainConnectFailure(outcome.libraryResult)
                                            : DescribeSioResult(outcome.libraryResult);
    if (!outcome.detail.empty() && why.find(outcome.detail) == std::string::npos)
        why += " (" + outcome.detail + ")";
    notOpened("gateway unreachable: " + why);
}

void PortPoller::connectGivenUp()
{
    m_connecting.reset();
    notOpened("gateway unreachable: no connection within " + std::to_string((m_timing.connectGiveUpMs + 999) / 1000) +
              " s");
}

void PortPoller::notOpened(const std::string& why)
{
    const LifetimeGuard::Token alive = m_guard.token();
    OnPortState.raise(false, why + "; trying again in " + std::to_string((m_backoffMs + 999) / 1000) + " s");
    if (!alive || !m_running)
        return;
    after(m_backoffMs, &PortPoller::tryOpen);
    m_backoffMs = std::min(m_backoffMs * 2, m_timing.longestBackoffMs);
}

void PortPoller::openNow()
{
    const TransactionEngine::OpenResult opened = m_engine.open(m_port, m_baud);
    if (!opened.opened() && opened.code != TransactionEngine::OpenResult::Code::AlreadyOpen) {
        notOpened(explainOpenFailure ? explainOpenFailure(opened) : "it does not open");
        return;
    }
    std::fill(m_settingsDue.begin(), m_settingsDue.end(), true);
    m_silentCycles = 0;
    const LifetimeGuard::Token alive = m_guard.token();
    OnPortState.raise(true, "opened at " + std::to_string(m_baud) + " bit/s");
    if (!alive || !m_running)
        return;
    beginCycle();
}

void PortPoller::beginCycle()
{
    if (!m_running || !m_engine.isOpen())
        return;
    m_cycleStart = m_clock.GetTickCount();
    m_index = 0;
    m_cycleAnswered = false;
    pollNext();
}

void PortPoller::pollNext()
{
    if (m_index >= m_modules.size()) {
        endCycle();
        return;
    }
    const std::size_t index = m_index;
    const std::uint32_t sent = m_clock.GetTickCount();
    const LifetimeGuard::Token alive = m_guard.token();
    m_clients[index]->readTemperatures([this, index, sent, alive](const Result<ChannelValues>& result) {
        if (!alive || !m_running)
            return;
        ModuleState& state = *m_modules[index];
        const std::string outcome = OutcomeLabel(result.failure);
        ++state.polls[outcome];
        state.lastOutcome = outcome;
        state.lastPollEpochMs = wallMs();
        if (!result.ok()) {
            state.temperatures.reset();
            state.moduleTemperature.reset();
            // Whatever answers next (the same module back, or another in its place) is read afresh.
            m_settingsDue[index] = true;
            finishPoll(index, false, result.failure->kind == Failure::Kind::PortLost);
            return;
        }
        state.temperatures = result.value;
        state.lastAnswerEpochMs = state.lastPollEpochMs;
        state.answers.observe(ElapsedMs(m_clock.GetTickCount(), sent));
        m_cycleAnswered = true;
        m_backoffMs = m_timing.firstBackoffMs;
        const bool settingsDue =
            m_settingsDue[index] || ElapsedMs(m_clock.GetTickCount(), m_settingsAt[index]) >= m_timing.settingsEveryMs;
        if (!settingsDue) {
            finishPoll(index, true, false);
            return;
        }
        // The first answer after a gap is published with the module temperature and the settings.
        readSlow(index, [this, index, alive] {
            if (alive && m_running)
                finishPoll(index, true, false);
        });
    });
}

void PortPoller::finishPoll(std::size_t index, bool answered, bool portLost)
{
    ModuleState& state = *m_modules[index];
    const bool changed = state.up != answered;
    state.up = answered;
    const LifetimeGuard::Token alive = m_guard.token();
    OnPolled.raise(state);
    if (!alive || !m_running)
        return;
    if (changed) {
        OnUpChanged.raise(state);
        if (!alive || !m_running)
            return;
    }
    if (portLost) {
        lose("the port was lost");
        return;
    }
    ++m_index;
    pollNext();
}

void PortPoller::readSlow(std::size_t index, std::function<void()> then)
{
    const LifetimeGuard::Token alive = m_guard.token();
    ModuleClient& client = *m_clients[index];
    client.readModuleTemperature([this, index, then, alive, &client](const Result<int>& temperature) {
        if (!alive || !m_running)
            return;
        if (!temperature.ok()) {
            // Tried again at the next cycle; a lost port is found by the next poll.
            then();
            return;
        }
        m_modules[index]->moduleTemperature = temperature.value;
        client.readSettings([this, index, then, alive](const Result<ModuleSettings>& settings) {
            if (!alive || !m_running)
                return;
            if (settings.ok()) {
                m_modules[index]->settings = settings.value;
                m_settingsAt[index] = m_clock.GetTickCount();
                m_settingsDue[index] = false;
            }
            then();
        });
    });
}

void PortPoller::endCycle()
{
    m_silentCycles = m_cycleAnswered ? 0 : m_silentCycles + 1;
    if (m_reopenWhenSilent && m_silentCycles >= m_timing.silentCyclesBeforeReopen) {
        m_engine.close();
        const LifetimeGuard::Token alive = m_guard.token();
        OnPortState.raise(false, "no module answered in " + std::to_string(m_silentCycles) +
                                     " cycles: connecting afresh");
        if (!alive || !m_running)
            return;
        m_silentCycles = 0;
        after(0, &PortPoller::tryOpen);
        return;
    }
    const std::uint32_t spent = ElapsedMs(m_clock.GetTickCount(), m_cycleStart);
    after(spent >= m_timing.intervalMs ? 0 : m_timing.intervalMs - spent, &PortPoller::beginCycle);
}

void PortPoller::lose(const std::string& why)
{
    m_engine.close();
    const LifetimeGuard::Token alive = m_guard.token();
    for (ModuleState* state : m_modules) {
        state->temperatures.reset();
        state->moduleTemperature.reset();
        if (state->up) {
            state->up = false;
            OnUpChanged.raise(*state);
            if (!alive || !m_running)
                return;
        }
    }
    OnPortState.raise(false, why + "; opening it again in " + std::to_string((m_backoffMs + 999) / 1000) + " s");
    if (!alive || !m_running)
        return;
    after(m_backoffMs, &PortPoller::tryOpen);
    m_backoffMs = std::min(m_backoffMs * 2, m_timing.longestBackoffMs);
}

}  // namespace vx

/*
 * Runs one PortScan per target and orders them with a single timer. The first tick after start()
 * starts every serial port. Once advance() sees them all finished, each later tick opens one
 * network port, and a final tick probes them together. Probed and Found events from the ports are
 * passed on unchanged, while a port's Finished goes through onPortFinished, which raises
 * PortFinished and calls advance(). m_inLoop stops advance() from changing phase while tick()
 * still loops over ports that may finish inside the call. LifetimeGuard tokens let tick() and
 * onPortFinished() return without touching members once a handler has destroyed the scan.
 */
#include "scan/ModuleScan.h"

namespace vx {

namespace {
// The pause before the first probes and between two network connections: one turn of the event loop.
constexpr int kStepMs = 1;
}  // namespace

// The timer is subscribed once for the scan's life; start() and advance() only enable it, and
// tick() disables it first, so each enable gives one tick.
ModuleScan::ModuleScan(ScanPlan plan, TickClock& clock, TimerFactory& timers)
    : m_plan(std::move(plan)), m_clock(clock), m_timers(timers), m_timer(timers.createTimer())
{
    m_timer->setInterval(kStepMs);
    m_tickSubscription = m_timer->Tick.subscribe([this] { tick(); });
}

ModuleScan::~ModuleScan()
{
    // Handlers are detached before the objects they listen to go: the tick handler before the
    // timer is disabled, and the port handlers before the ports.
    m_tickSubscription.reset();
    m_timer->setEnabled(false);
    m_subscriptions.clear();
    m_ports.clear();
}

void ModuleScan::start()
{
    // A second start() while running is ignored; after a finished or stopped scan, it builds fresh
    // ports and discards the old results.
    if (m_running)
        return;
    m_subscriptions.clear();
    m_ports.clear();
    m_startTick = m_clock.GetTickCount();
    for (std::size_t i = 0; i < m_plan.targets.size(); ++i) {
        // Every port gets the same start tick, so each port's elapsed time counts from the scan's
        // start.
        auto port = std::make_unique<PortScan>(m_plan, i, m_clock, m_timers, m_startTick);
        m_subscriptions.push_back(port->Probed.subscribe([this](const ProbeStep& step) { Probed.raise(step); }));
        m_subscriptions.push_back(port->Found.subscribe([this](const FoundModule& module) { Found.raise(module); }));
        m_subscriptions.push_back(
            port->Finished.subscribe([this](const PortScanResult& result) { onPortFinished(result); }));
        m_ports.push_back(std::move(port));
    }
    m_running = true;
    m_phase = Phase::Starting;
    m_nextNetwork = 0;
    m_timer->setEnabled(true);
}

void ModuleScan::stop()
{
    m_timer->setEnabled(false);
    // stop() closes the ports even on a scan that has ended, but only a running scan gets a new
    // end tick, so stopping a finished scan keeps its time.
    for (auto& port : m_ports)
        port->stop();
    if (m_running)
        m_endTick = m_clock.GetTickCount();
    m_running = false;
    m_phase = Phase::Done;
}

std::vector<PortScanResult> ModuleScan::results() const
{
    std::vector<PortScanResult> all;
    for (const auto& port : m_ports)
        all.push_back(port->result());
    return all;
}

std::vector<FoundModule> ModuleScan::modules() const
{
    std::vector<FoundModule> all;
    for (const auto& port : m_ports)
        all.insert(all.end(), port->result().modules.begin(), port->result().modules.end());
    return all;
}

std::uint32_t ModuleScan::elapsedMs() const
{
    // Before any start() both ticks are 0.
    return ElapsedMs(m_running ? m_clock.GetTickCount() : m_endTick, m_startTick);
}

void ModuleScan::tick()
{
    // Disabled first so each tick is one-shot; a branch that needs another tick enables the timer
    // again.
    m_timer->setEnabled(false);
    // A port call may raise Finished, and its handler may destroy the scan; after that, alive is
    // false and no member may be touched.
    const LifetimeGuard::Token alive = m_guard.token();
    if (m_phase == Phase::Starting) {
        m_phase = Phase::Serial;
        // While set, advance() called from a port's Finished (a port that fails to open finishes
        // inside start()) does nothing, so the phase cannot change before every serial port has
        // been started.
        m_inLoop = true;
        for (auto& port : m_ports) {
            if (!port->network())
                port->start();
            // Not running here means a handler called stop().
            if (!alive || !m_running)
                return;
        }
        m_inLoop = false;
        advance();
        return;
    }
    if (m_phase != Phase::NetworkOpening)
        return;
    // m_nextNetwork survives between ticks, so each tick skips serial ports and opens the next
    // network port after the last one opened.
    while (m_nextNetwork < m_ports.size() && !m_ports[m_nextNetwork]->network())
        ++m_nextNetwork;
    if (m_nextNetwork < m_ports.size()) {
        m_inLoop = true;
        // open() blocks while the connection is made; enabling the timer afterwards lets the event
        // loop run before the next connection.
        m_ports[m_nextNetwork++]->open();
        if (!alive || !m_running)
            return;
        m_inLoop = false;
        m_timer->setEnabled(true);
        return;
    }
    // Every network port is open (or has failed): their probes go out together.
    m_phase = Phase::NetworkProbing;
    m_inLoop = true;
    for (auto& port : m_ports) {
        // probe() does nothing on a port whose open failed.
        if (port->network())
            port->probe();
        if (!alive || !m_running)
            return;
    }
    m_inLoop = false;
    // Ports that finished inside the loop (a failed open, or a quick finish) were held back by
    // m_inLoop, so this call checks whether all network ports are done.
    advance();
}

void ModuleScan::onPortFinished(const PortScanResult& result)
{
    const LifetimeGuard::Token alive = m_guard.token();
    // The PortFinished handler may destroy the scan, so advance() runs only while the token is
    // alive.
    PortFinished.raise(result);
    if (alive)
        advance();
}

bool ModuleScan::allFinished(bool network) const
{
    for (const auto& port : m_ports) {
        // Ports of the other kind are ignored; with no port of the asked kind, the answer is true.
        if (port->network() == network && !port->result().finished())
            return false;
    }
    return true;
}

void ModuleScan::advance()
{
    // Inside a loop the loop's own advance() call decides; a scan that is not running has been
    // stopped or has already ended.
    if (m_inLoop || !m_running)
        return;
    // In Starting or NetworkOpening nothing changes: done stays false and the serial test below
    // does not match.
    bool done = m_phase == Phase::NetworkProbing && allFinished(true);
    if (m_phase == Phase::Serial && allFinished(false)) {
        bool anyNetwork = false;
        for (const auto& port : m_ports)
            anyNetwork = anyNetwork || port->network();
        // With three serial ports and one network port, the third serial finish moves to
        // NetworkOpening and the next tick opens the network port; with no network port, the scan
        // ends here.
        if (anyNetwork) {
            m_phase = Phase::NetworkOpening;
            m_timer->setEnabled(true);
            return;
        }
        done = true;
    }
    if (done) {
        m_phase = Phase::Done;
        m_running = false;
        m_endTick = m_clock.GetTickCount();
        // Raised after every field is set, since its handler may destroy the scan.
        Finished.raise();
    }
}

}  // namespace vx

#pragma once
// A scan for modules over many ports at once, each port on its own transaction engine (PortScan).
//
// Order: every serial port is opened and probed at once, at the first tick after start(). Network
// ports wait until the last serial port has finished, then are opened one a tick and probed
// together once all are open. The reason is the connection: a network port connects when it is
// opened, and the wait for that blocks the thread (up to 3 s for a gateway that does not answer);
// a serial port probed meanwhile would have its wait run out without its replies read. Done this
// way, no serial port's wait ever spans a connection, the serial results come as fast as the line
// allows, and the event loop runs between two connections (the window stays drawn).
//
// Events come from timer ticks, never from inside start(). Finished is the last thing the scan
// does; its handler may destroy the scan.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Event.h"
#include "platform/LifetimeGuard.h"
#include "platform/TickClock.h"
#include "platform/Timer.h"
#include "scan/PortScan.h"
#include "scan/ScanPlan.h"
#include "scan/ScanResult.h"

namespace vx {

class ModuleScan {
public:
    ModuleScan(ScanPlan plan, TickClock& clock, TimerFactory& timers);
    ~ModuleScan();
    ModuleScan(const ModuleScan&) = delete;
    ModuleScan& operator=(const ModuleScan&) = delete;

    void start();
    // Ends the scan where it is: ports are closed, unfinished ones Stopped; no event follows.
    void stop();
    bool running() const { return m_running; }

    const ScanPlan& plan() const { return m_plan; }
    // One result per target, in the plan's order.
    std::vector<PortScanResult> results() const;
    // Every module found, in the plan's order of ports, then of stations.
    std::vector<FoundModule> modules() const;
    // From start() to the end (or to now while it runs).
    std::uint32_t elapsedMs() const;

    Event<const ProbeStep&> Probed;
    Event<const FoundModule&> Found;
    Event<const PortScanResult&> PortFinished;
    Event<> Finished;

private:
    enum class Phase { Idle, Starting, Serial, NetworkOpening, NetworkProbing, Done };

    void tick();
    void onPortFinished(const PortScanResult& result);
    // Moves to the next phase when the ports of this one have all finished.
    void advance();
    bool allFinished(bool network) const;

    ScanPlan m_plan;
    TickClock& m_clock;
    TimerFactory& m_timers;
    std::unique_ptr<Timer> m_timer;
    Subscription m_tickSubscription;
    std::vector<std::unique_ptr<PortScan>> m_ports;
    std::vector<Subscription> m_subscriptions;
    Phase m_phase = Phase::Idle;
    std::size_t m_nextNetwork = 0;
    bool m_running = false;
    bool m_inLoop = false;
    std::uint32_t m_startTick = 0;
    std::uint32_t m_endTick = 0;
    LifetimeGuard m_guard;
};

}  // namespace vx

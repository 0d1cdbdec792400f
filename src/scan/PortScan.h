#pragma once
// One port of a scan: its own transaction engine, the plan's rates one after another (a network
// port: one rate, the gateway's), and at each rate the plan's stations one after another. A fast
// scan's port stops at its first find; a bus scan's port goes through every station and stops
// after the rate at which modules answered. After each find the module temperature is read.
//
// Only an answer with the probe's values is a find: function 03, the byte count of five registers
// and a good CRC (module/Modbus.h). Noise, the adapter's echo of the probe, a refusal, a damaged
// reply and a frame that does not fit are recorded as sightings and the scan goes on.
//
// Events come from the engine's timer, except that open() (and start()) raise Finished at once for
// a port that does not open. A handler may destroy this object.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/ModuleClient.h"
#include "core/TransactionEngine.h"
#include "platform/Event.h"
#include "platform/LifetimeGuard.h"
#include "platform/TickClock.h"
#include "platform/Timer.h"
#include "scan/ScanPlan.h"
#include "scan/ScanResult.h"

namespace vx {

class PortScan {
public:
    // `startTick` is the scan's start, from which the port's end is timed.
    PortScan(const ScanPlan& plan, std::size_t target, TickClock& clock, TimerFactory& timers, std::uint32_t startTick);
    ~PortScan();
    PortScan(const PortScan&) = delete;
    PortScan& operator=(const PortScan&) = delete;

    bool network() const { return IsNetworkKind(m_result.kind); }

    // Opens the port at its first rate; false when it did not open (the port is then Unusable and
    // finished). A network port connects here, waiting for the connection.
    bool open();
    // Probes at the rate opened, and goes on from there.
    void probe();
    void start()
    {
        if (open())
            probe();
    }
    // Ends the port's scan: the port is closed, and a port not finished is Stopped. No event follows.
    void stop();

    const PortScanResult& result() const { return m_result; }

    Event<const ProbeStep&> Probed;
    Event<const FoundModule&> Found;
    Event<const PortScanResult&> Finished;

private:
    bool openAt(std::int32_t rate);
    void probeNext();
    void onProbe(const Transaction& transaction);
    void onFound(FoundModule module);
    void nextStation();
    void nextRate();
    void finish(PortScanResult::State state);
    void noteFault();

    ScanTarget m_target;
    std::vector<std::int32_t> m_rates;
    std::vector<int> m_stations;
    bool m_stopAtFirstFind = true;
    std::int32_t m_waitRate = 0;  // a network port's wait is made for this rate
    int m_answerTimeMs = 0;
    TickClock& m_clock;
    std::uint32_t m_startTick;
    std::unique_ptr<TransactionEngine> m_engine;
    Subscription m_lateSubscription;
    Subscription m_droppedSubscription;
    std::unique_ptr<ModuleClient> m_client;
    std::size_t m_rateIndex = 0;
    std::size_t m_stationIndex = 0;
    std::size_t m_foundAtRate = 0;
    PortScanResult m_result;
    LifetimeGuard m_guard;
};

}  // namespace vx

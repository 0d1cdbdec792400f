/*
 * Scans one target as a chain of callbacks on its own TransactionEngine. probeNext submits a
 * probe, onProbe sorts the outcome, and nextStation and nextRate move to the next station or
 * reopen the port at the next rate until finish() closes the engine and raises Finished. A find
 * first reads the module temperature through ModuleClient on the same engine, then onFound records
 * it. Everything learned goes into m_result, which ModuleScan reads. A network port keeps only the
 * plan's first rate, with a wait sized for the plan's slowest rate.
 */
#include "scan/PortScan.h"

#include <algorithm>

#include "module/RegisterMap.h"
#include "scan/ScanTiming.h"

namespace vx {

PortScan::PortScan(const ScanPlan& plan, std::size_t target, TickClock& clock, TimerFactory& timers,
                   std::uint32_t startTick)
    : m_target(plan.targets.at(target)),
      m_stopAtFirstFind(!plan.busScan()),
      m_answerTimeMs(plan.answerTimeMs),
      m_clock(clock),
      m_startTick(startTick)
{
    m_result.target = target;
    m_result.port = m_target.port;
    m_result.answerAllowanceMs = plan.answerTimeMs;
    // A library without PortInfo is taken as serial.
    const PortInfo* info = PortInfoOf(*m_target.library);
    m_result.kind = info ? info->portKind(m_target.port) : PortKind::Serial;
    // In a bus scan, stations equal to kAnyStation are dropped: stations {0, 1, 2} become {1, 2},
    // while a fast scan keeps {0}.
    for (const int station : plan.stations) {
        // Every module on a bus answers station 0 at once.
        if (!plan.busScan() || station != kAnyStation)
            m_stations.push_back(station);
    }
    // With the default rates a network port opens at 9600 only, and its wait is made for 300.
    if (network() && !plan.rates.empty()) {
        m_rates = {plan.rates.front()};
        m_waitRate = *std::min_element(plan.rates.begin(), plan.rates.end());
    } else {
        m_rates = plan.rates;
    }
    m_engine = std::make_unique<TransactionEngine>(*m_target.library, clock, timers);
    // Late and set-aside answers only count; they never change the scan's course.
    m_lateSubscription = m_engine->OnLate.subscribe([this](const ByteFrame&) { ++m_result.lateAnswers; });
    m_droppedSubscription = m_engine->OnDropped.subscribe([this](const ByteFrame&) { ++m_result.setAside; });
    m_client = std::make_unique<ModuleClient>(*m_engine);
}

PortScan::~PortScan()
{
    m_lateSubscription.reset();
    m_droppedSubscription.reset();
    m_client.reset();
    m_engine.reset();
}

bool PortScan::openAt(std::int32_t rate)
{
    // Closing first lets nextRate reopen the same port at another rate.
    m_engine->close();
    // On a serial port both rates are the same; a network port is timed as if its line ran at
    // m_waitRate.
    m_engine->timing() = ProbeTiming(rate, network() ? m_waitRate : rate, network(), m_answerTimeMs);
    const TransactionEngine::OpenResult opened = m_engine->open(m_target.port, rate);
    // The station walk and the count of finds restart at each rate; m_rateIndex belongs to
    // nextRate and is not reset here.
    m_stationIndex = 0;
    m_foundAtRate = 0;
    if (!opened.opened()) {
        // A failed open adds nothing to ratesTried, and m_result.open keeps the failing step for
        // nextRate's test and for the result.
        m_result.open = opened.line;
        return false;
    }
    m_result.ratesTried.push_back(rate);
    return true;
}

bool PortScan::open()
{
    m_result.state = PortScanResult::State::Scanning;
    // With nothing to probe, the port finishes Silent, and Finished is raised from inside open().
    if (m_rates.empty() || m_stations.empty()) {
        finish(PortScanResult::State::Silent);
        return false;
    }
    if (openAt(m_rates.front()))
        return true;
    noteFault();
    finish(PortScanResult::State::Unusable);
    return false;
}

void PortScan::probe()
{
    // Only after a successful open and before the port has finished or been stopped.
    if (m_engine->isOpen() && m_result.state == PortScanResult::State::Scanning)
        probeNext();
}

void PortScan::stop()
{
    if (!m_result.finished())
        m_result.state = PortScanResult::State::Stopped;
    m_engine->close();
}

void PortScan::probeNext()
{
    const int station = m_stations[m_stationIndex];
    // A silent station costs the probe's wait alone: the next probe goes to another station (or
    // rate), which a late answer cannot be taken for, and a late answer is raised all the same
    // (OnLate), or read before the next probe's write (OnDropped). Only the port's last probe
    // waits out the quiet after it, so that a late answer to it is seen too.
    const bool last = m_stationIndex + 1 == m_stations.size() && m_rateIndex + 1 == m_rates.size();
    // The chain goes on in onProbe when the engine completes the transaction.
    m_engine->submit(ProbeRequest(static_cast<std::uint8_t>(station)),
                     [this](const Transaction& transaction) { onProbe(transaction); }, std::nullopt, last);
}

void PortScan::onProbe(const Transaction& transaction)
{
    ProbeStep step;
    step.target = m_result.target;
    step.port = m_result.port;
    step.rate = m_engine->baud();
    step.station = m_stations[m_stationIndex];
    step.outcome = transaction.outcome;
    // Probed's handler may destroy this object, which ends the chain here.
    const LifetimeGuard::Token alive = m_guard.token();
    Probed.raise(step);
    if (!alive)
        return;

    const Outcome& outcome = step.outcome;
    // Only a Values outcome with exactly kProbeCount registers is a find; anything else is a
    // sighting, a lost port or silence.
    if (outcome.kind == Outcome::Kind::Values && outcome.registers.size() == kProbeCount) {
        FoundModule module;
        module.target = m_result.target;
        module.port = m_result.port;
        module.kind = m_result.kind;
        module.rate = step.rate;
        module.station = step.station;
        module.registers = outcome.registers;
        // registers[0] holds register kProbeFirst, so a register's index is its number minus
        // kProbeFirst.
        module.address = outcome.registers[Reg::kStationAddress - kProbeFirst];
        module.moduleBaudCode = outcome.registers[Reg::kModuleBaudCode - kProbeFirst] & 0xFF;
        // Retries are raised for the temperature read only and set back to 0 in its callback, so
        // probes are never repeated.
        m_engine->timing().retries = ScanTiming::kTemperatureRetries;
        m_client->setStation(step.station);
        // The module is captured by value and filled in the mutable callback; a failed read still
        // reports the module, along with the failure's text.
        m_client->readModuleTemperature([this, module](const Result<int>& temperature) mutable {
            m_engine->timing().retries = 0;
            if (temperature.ok())
                module.moduleTemperature = temperature.value;
            else
                module.temperatureFailure = temperature.failure->text;
            onFound(std::move(module));
        });
        return;
    }
    if (outcome.kind == Outcome::Kind::PortLost) {
        noteFault();
        finish(PortScanResult::State::Lost);
        return;
    }
    // A NoReply without an echo is silence and leaves no sighting; everything else, an echo alone
    // included, is recorded.
    if (outcome.kind != Outcome::Kind::NoReply || outcome.echoed)
        m_result.sightings.push_back(std::move(step));
    nextStation();
}

void PortScan::onFound(FoundModule module)
{
    m_result.modules.push_back(module);
    ++m_foundAtRate;
    const LifetimeGuard::Token alive = m_guard.token();
    Found.raise(m_result.modules.back());
    if (!alive)
        return;
    // A fast scan ends at its first find; a bus scan goes on through the remaining stations.
    if (m_stopAtFirstFind) {
        finish(PortScanResult::State::Found);
        return;
    }
    nextStation();
}

void PortScan::nextStation()
{
    if (++m_stationIndex < m_stations.size()) {
        probeNext();
        return;
    }
    nextRate();
}

void PortScan::nextRate()
{
    // The modules of a bus all run at the rate at which they answered.
    if (m_foundAtRate > 0) {
        // Once any module answers at a rate, the port ends after that rate's last station and no
        // lower rate is tried.
        finish(PortScanResult::State::Found);
        return;
    }
    // open() already used rate 0, so the pre-increment starts at the second rate.
    while (++m_rateIndex < m_rates.size()) {
        if (openAt(m_rates[m_rateIndex])) {
            probeNext();
            return;
        }
        // A device that does not take this rate may take the next; one that fails otherwise has
        // gone (or another program took it between two rates).
        if (m_result.open.failedAt != LineOpenResult::Step::Ioctl || m_result.open.libraryResult != Sio::kBadParam) {
            noteFault();
            finish(PortScanResult::State::Lost);
            return;
        }
    }
    finish(m_result.modules.empty() ? PortScanResult::State::Silent : PortScanResult::State::Found);
}

void PortScan::noteFault()
{
    // Without PortInfo the fault stays None and the detail empty.
    if (const PortInfo* info = PortInfoOf(*m_target.library)) {
        m_result.fault = info->portFault(m_target.port);
        m_result.faultDetail = info->portFaultDetail(m_target.port);
    }
}

void PortScan::finish(PortScanResult::State state)
{
    m_result.state = state;
    // Timed from the scan's start, not from this port's open.
    m_result.elapsedMs = ElapsedMs(m_clock.GetTickCount(), m_startTick);
    // The engine is closed before Finished, because a handler may destroy this object.
    m_engine->close();
    Finished.raise(m_result);
}

}  // namespace vx

/*
 * Runs one calibration step at a time as a state machine fed by three callbacks: each poll's
 * reading, the module's answer to the offset read, and its answer to the offset write. propose
 * leaves Idle, Proposed or Finished for ReadingOffset. offsetRead moves to Proposed or Finished,
 * confirm to Writing, and written to Settling or Finished. reading ends Settling after N fresh
 * polls, and cancel leaves Proposed or Settling. Every poll goes into one history capped at
 * kMaxReadings, and both the statistics before a step and the check after it take the last N
 * entries of it. finish alone appends to m_steps.
 */
#include "monitor/CalibrationAssistant.h"

#include <algorithm>

#include "core/Calibration.h"
#include "module/Values.h"

namespace vx {

CalibrationAssistant::CalibrationAssistant(MonitorSession& session, WallClock& wallClock)
    : m_session(session), m_wallClock(wallClock)
{
    // Readings reach reading() in every phase, so the history fills before any step is proposed.
    m_readingSubscription = session.OnReading.subscribe([this](const Reading& r) { reading(r); });
}

CalibrationAssistant::~CalibrationAssistant() = default;

// Examples: 0 becomes 1 and 500 becomes 100. The upper bound keeps N within what m_history can
// hold.
void CalibrationAssistant::setReadingCount(std::size_t n) { m_readingCount = std::clamp<std::size_t>(n, 1, kMaxReadings); }

std::size_t CalibrationAssistant::readingsOf(int channel) const
{
    if (channel < 1 || channel > kChannels)
        return 0;
    // Each history entry holds all eight channels for one poll, so every valid channel has the
    // same count.
    return m_history.size();
}

std::vector<int> CalibrationAssistant::lastReadings(int channel, std::size_t n) const
{
    std::vector<int> values;
    // When fewer than n polls are kept, all of them are returned. Callers pass a channel already
    // checked to be 1 to 8.
    const std::size_t take = std::min(n, m_history.size());
    for (std::size_t i = m_history.size() - take; i < m_history.size(); ++i)
        values.push_back(m_history[i][static_cast<std::size_t>(channel - 1)]);
    return values;
}

void CalibrationAssistant::reading(const Reading& reading)
{
    m_history.push_back(reading.tenths);
    // The oldest poll is dropped beyond 100 entries, so memory does not grow with the session.
    while (m_history.size() > kMaxReadings)
        m_history.pop_front();
    if (m_phase != Phase::Settling || !m_current)
        return;
    ++m_fresh;
    // Until N fresh polls have arrived, observers are only told the count changed.
    if (m_fresh < m_current->readings) {
        OnChanged.raise();
        return;
    }
    // m_fresh counts only polls since Settling began, and N is at most the history's capacity, so
    // the last N entries are exactly the fresh ones. With N = 10, the tenth poll after the write
    // is summarized together with the nine before it.
    const ReadingStats stats = SummarizeReadings(lastReadings(m_current->channel, m_current->readings));
    // An open sensor during the check keeps the step as Written, not Verified, with no
    // after-statistics.
    if (stats.faults > 0 || stats.count == 0) {
        m_current->openWhileChecking = true;
        finish(CalibrationStep::Result::Written, "open sensor while checking");
        return;
    }
    m_current->meanAfterTenths = stats.meanTenths;
    m_current->spreadAfterTenths = stats.spreadTenths();
    finish(CalibrationStep::Result::Verified);
}

CalibrationAssistant::Refusal CalibrationAssistant::propose(int channel, const std::string& reference)
{
    // Proposed and Finished are not busy. A new proposal made while one waits for confirmation
    // replaces it without keeping it.
    if (m_phase == Phase::ReadingOffset || m_phase == Phase::Writing || m_phase == Phase::Settling)
        return Refusal::Busy;
    if (channel < 1 || channel > kChannels)
        return Refusal::BadChannel;
    const std::optional<double> degrees = ParseDecimal(reference);
    const std::optional<int> referenceTenths = degrees ? DegreesToTenths(*degrees) : std::nullopt;
    if (!referenceTenths)
        return Refusal::BadReference;
    // The history counts polls, so this needs N polls since the session started, whatever the
    // channel.
    if (m_history.size() < m_readingCount)
        return Refusal::NotEnoughReadings;
    const ReadingStats stats = SummarizeReadings(lastReadings(channel, m_readingCount));
    if (stats.faults > 0)
        return Refusal::OpenSensor;

    CalibrationStep step;
    step.time = IsoTime(m_wallClock.now());
    step.channel = channel;
    step.referenceTenths = *referenceTenths;
    step.readings = m_readingCount;
    step.meanBeforeTenths = stats.meanTenths;
    step.spreadBeforeTenths = stats.spreadTenths();
    m_current = step;
    m_phase = Phase::ReadingOffset;
    OnChanged.raise();
    // The callback acts only while the token from m_guard still tests true.
    const LifetimeGuard::Token alive = m_guard.token();
    m_session.client().readOffset(channel, [this, alive](const Result<int>& result) {
        if (alive)
            offsetRead(result);
    });
    return Refusal::None;
}

void CalibrationAssistant::offsetRead(const Result<int>& result)
{
    // An answer that arrives in any other phase is ignored.
    if (m_phase != Phase::ReadingOffset || !m_current)
        return;
    if (!result.ok()) {
        m_current->cause = *result.failure;
        finish(CalibrationStep::Result::Failed, result.failure->text);
        return;
    }
    // The offset just read is reported to the line's picture so that other views show it.
    m_session.line().picture().offsetKnown(ModulePicture::Origin::Calibration, m_current->channel, result.value, false);
    const OffsetProposal proposal = ProposeOffset(result.value, m_current->meanBeforeTenths, m_current->referenceTenths);
    m_current->offsetBeforeTenths = proposal.currentTenths;
    m_current->proposedOffsetTenths = proposal.proposedTenths;
    // An out-of-range proposal is kept as Refused, and nothing is written.
    if (!proposal.inModuleRange) {
        finish(CalibrationStep::Result::Refused);
        return;
    }
    // The step is not in m_steps yet; it is added only by finish.
    m_current->result = CalibrationStep::Result::Proposed;
    m_phase = Phase::Proposed;
    OnChanged.raise();
}

bool CalibrationAssistant::confirm()
{
    if (m_phase != Phase::Proposed || !m_current)
        return false;
    m_phase = Phase::Writing;
    OnChanged.raise();
    const LifetimeGuard::Token alive = m_guard.token();
    m_session.client().writeOffset(m_current->channel, m_current->proposedOffsetTenths,
                                   [this, alive](const Result<Done>& result) {
                                       if (alive)
                                           written(result);
                                   });
    return true;
}

void CalibrationAssistant::written(const Result<Done>& result)
{
    if (m_phase != Phase::Writing || !m_current)
        return;
    if (!result.ok()) {
        // A write the module confirmed whose reading back failed may have taken: the picture is
        // told only of what was read back.
        m_current->cause = *result.failure;
        finish(CalibrationStep::Result::Failed, result.failure->text);
        return;
    }
    // Written, and read back equal.
    m_session.line().picture().offsetKnown(ModulePicture::Origin::Calibration, m_current->channel,
                                           m_current->proposedOffsetTenths, true);
    m_current->result = CalibrationStep::Result::Written;
    // The count restarts so that only polls after the confirmed write belong to the check.
    m_fresh = 0;
    m_phase = Phase::Settling;
    OnChanged.raise();
}

void CalibrationAssistant::cancel()
{
    // A proposal dropped here is not kept. Stopping in Settling keeps the step as Written, without
    // after-statistics.
    if (m_phase == Phase::Proposed) {
        m_current.reset();
        m_phase = Phase::Idle;
        OnChanged.raise();
    } else if (m_phase == Phase::Settling) {
        finish(CalibrationStep::Result::Written);
    }
}

void CalibrationAssistant::finish(CalibrationStep::Result result, const std::string& failure)
{
    // Every caller checks m_current first. The step is left in m_current so that current() still
    // shows it after it finishes.
    m_current->result = result;
    m_current->failure = failure;
    m_steps.push_back(*m_current);
    m_phase = Phase::Finished;
    OnChanged.raise();
}

}  // namespace vx

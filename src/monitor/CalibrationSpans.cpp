#include "monitor/CalibrationSpans.h"

namespace vx {

CalibrationSpans::CalibrationSpans(MonitorSession& session, CalibrationAssistant& assistant, WallClock& wallClock)
    : m_assistant(assistant), m_wallClock(wallClock), m_phase(assistant.phase()), m_steps(assistant.steps().size())
{
    m_readingSubscription = session.OnReading.subscribe([this](const Reading& r) { reading(r.tenths); });
    m_changedSubscription = assistant.OnChanged.subscribe([this] { calibrationChanged(); });
}

void CalibrationSpans::reading(const ChannelValues& tenths)
{
    const WallTime now = m_wallClock.now();
    if (!m_beforeKept)
        m_running.add(now, tenths);
    if (m_after)
        m_after->add(now, tenths);
}

void CalibrationSpans::calibrationChanged()
{
    using Phase = CalibrationAssistant::Phase;
    const Phase phase = m_assistant.phase();
    const bool entered = phase != m_phase;
    m_phase = phase;
    if (entered && phase == Phase::ReadingOffset) {
        m_atProposal = m_running;
        m_stepWrote = false;
    }
    if (entered && phase == Phase::Writing)
        m_stepWrote = true;
    if (entered && phase == Phase::Settling) {
        // The write was confirmed: from here on the channel reads with its new offset.
        m_after = ReadingSpan{};
        m_anyWrite = true;
    }
    const std::size_t steps = m_assistant.steps().size();
    if (steps == m_steps)
        return;
    m_steps = steps;
    if (!m_beforeKept) {
        m_before = m_atProposal;
        m_beforeKept = true;
    }
    const CalibrationStep& step = m_assistant.steps().back();
    const bool settled = step.result == CalibrationStep::Result::Verified || step.result == CalibrationStep::Result::Written;
    if (!settled && (m_stepWrote || !m_anyWrite)) {
        // A failed write may or may not have taken; a step that wrote nothing starts the span only
        // while no step has written.
        m_after = ReadingSpan{};
        m_anyWrite = m_anyWrite || m_stepWrote;
    }
}

}  // namespace vx

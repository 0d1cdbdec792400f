#pragma once
// What the commissioning record says the channels read: the readings before the first calibration
// step, and those after the last, each with its polls' time span. Statistics over "the last
// minute" would straddle a calibration and make a channel whose offset just changed look unstable.
//
// The spans follow the calibration assistant:
//   - before: every reading up to the proposal of the first step that was kept (a proposal the user
//     dropped is no step); all of the session's readings while no step has been kept;
//   - after: the readings from the moment the last step changed the module, or may have: its write
//     confirmed (the fresh readings that check it belong here), or its write failed. A step that
//     wrote nothing (refused, or its offset could not be read) changes nothing, so the span goes
//     on, unless no step has written yet: then it starts when that step ends.
// Kept apart from the trend, so that 清除 does not empty the record. Memory stays the same however
// long the session runs.

#include <optional>

#include "core/CommissioningRecord.h"
#include "monitor/CalibrationAssistant.h"
#include "monitor/MonitorSession.h"
#include "platform/Event.h"
#include "platform/WallClock.h"

namespace vx {

class CalibrationSpans {
public:
    // Subscribes to the session's readings after the assistant has (so that a reading which ends a
    // step's check is counted after that step).
    CalibrationSpans(MonitorSession& session, CalibrationAssistant& assistant, WallClock& wallClock);

    const ReadingSpan& before() const { return m_beforeKept ? m_before : m_running; }
    // None until a step has been kept.
    const std::optional<ReadingSpan>& after() const { return m_after; }

private:
    void reading(const ChannelValues& tenths);
    void calibrationChanged();

    CalibrationAssistant& m_assistant;
    WallClock& m_wallClock;
    ReadingSpan m_running;     // everything so far, while no step has been kept
    ReadingSpan m_atProposal;  // m_running when the step under way was proposed
    ReadingSpan m_before;
    bool m_beforeKept = false;
    std::optional<ReadingSpan> m_after;
    bool m_anyWrite = false;
    bool m_stepWrote = false;  // the step under way reached its write
    CalibrationAssistant::Phase m_phase = CalibrationAssistant::Phase::Idle;
    std::size_t m_steps = 0;
    Subscription m_readingSubscription;
    Subscription m_changedSubscription;
};

}  // namespace vx

#pragma once
// Calibrating one channel against a reference thermometer or calibrator, step by step:
//   1. the user gives the reference temperature;
//   2. the mean and spread of the channel's last N readings (N = 10 unless set) and the module's
//      current offset give the proposal: new offset = current offset + (reference - mean)
//      (core/Calibration.h); a proposal outside the module's offsets is refused, naming the range;
//   3. on confirmation the offset is written and read back;
//   4. N fresh readings (polled after the write was confirmed) give the new deviation from the
//      reference.
// Every step taken is kept, for the commissioning record. The offsets it reads and writes are
// reported to the line's picture of the module (core/ModulePicture.h), so that the main window's
// box shows the offset written.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/CommissioningRecord.h"
#include "core/ModuleData.h"
#include "monitor/MonitorSession.h"
#include "monitor/TimeText.h"
#include "platform/Event.h"
#include "platform/LifetimeGuard.h"

namespace vx {

class CalibrationAssistant {
public:
    static constexpr std::size_t kDefaultReadings = 10;
    static constexpr std::size_t kMaxReadings = 100;

    enum class Phase {
        Idle,
        ReadingOffset,  // asking the module for the channel's current offset
        Proposed,       // a proposal waits for confirmation (or was refused: see current())
        Writing,        // writing the offset and reading it back
        Settling,       // waiting for fresh readings
        Finished,       // the step is over: Verified, Written, Refused or Failed
    };

    // Why a proposal could not even be made.
    enum class Refusal {
        None,
        Busy,               // a step is under way
        BadChannel,
        BadReference,       // not a temperature
        NotEnoughReadings,  // fewer than N readings of the channel so far
        OpenSensor,         // one of the last N readings is an open sensor
    };

    CalibrationAssistant(MonitorSession& session, WallClock& wallClock);
    ~CalibrationAssistant();

    // N, from 1 to 100 (clamped).
    void setReadingCount(std::size_t n);
    std::size_t readingCount() const { return m_readingCount; }
    // Readings of channel 1 to 8 kept so far (at most 100).
    std::size_t readingsOf(int channel) const;

    // Starts a step: takes the last N readings of `channel` and asks the module for its offset.
    // `reference` is the reference temperature in °C as typed ("25.0").
    Refusal propose(int channel, const std::string& reference);
    // Writes the proposed offset (Proposed phase, in range only).
    bool confirm();
    // Drops a proposal not yet confirmed, or stops waiting for fresh readings (the step is then kept
    // as Written).
    void cancel();

    Phase phase() const { return m_phase; }
    // The step under way or just finished.
    const std::optional<CalibrationStep>& current() const { return m_current; }
    // Fresh readings taken since the write (Settling).
    std::size_t freshReadings() const { return m_fresh; }
    // Every step that got as far as a proposal in range or a refusal, oldest first.
    const std::vector<CalibrationStep>& steps() const { return m_steps; }

    // The phase or the current step changed.
    Event<> OnChanged;

private:
    void reading(const Reading& reading);
    void offsetRead(const Result<int>& result);
    void written(const Result<Done>& result);
    void finish(CalibrationStep::Result result, const std::string& failure = {});
    std::vector<int> lastReadings(int channel, std::size_t n) const;

    MonitorSession& m_session;
    WallClock& m_wallClock;
    Subscription m_readingSubscription;
    std::size_t m_readingCount = kDefaultReadings;
    // The last readings of every channel, one entry a poll.
    std::deque<ChannelValues> m_history;
    Phase m_phase = Phase::Idle;
    std::optional<CalibrationStep> m_current;
    std::size_t m_fresh = 0;
    std::vector<CalibrationStep> m_steps;
    LifetimeGuard m_guard;
};

}  // namespace vx

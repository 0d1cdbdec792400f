#pragma once
// A commissioning record as the monitor makes one: a module at COM1 whose CH4 was calibrated from
// 23.40 to 25.00 °C, CH6 open, `steps` calibration steps (the second one failed for want of an
// answer), and the particulars a customer's file needs.

#include "console/OutcomeWords.h"
#include "core/CommissioningRecord.h"

namespace vx::test {

// The main window's words, as the console gives them to the monitor.
inline std::string Words(const Failure& failure) { return FailureWords(failure); }

inline ReadingSpan SampleSpan(std::int64_t firstEpochMs, std::size_t polls, int ch4Tenths)
{
    ReadingSpan span;
    for (std::size_t i = 0; i < polls; ++i) {
        ChannelValues values{231, 232, 231, ch4Tenths, 231, kTemperatureFaultMarker, 231, 232};
        if (i % 3 == 0)
            values[0] = 232;
        span.add(WallTime{firstEpochMs + static_cast<std::int64_t>(i) * 1000, 480}, values);
    }
    return span;
}

inline CommissioningRecord SampleRecord(int steps)
{
    CommissioningRecord r;
    r.time = "2024-03-05T14:07:09.042+08:00";
    r.port = "COM1";
    r.device = "/dev/ttyUSB0";
    r.baud = 9600;
    r.station = 0;
    ModuleSettings before;
    before.address = 1;
    before.moduleBaudCode = 5;
    before.types = {0, 0, 0, 1, 1, 1, 0, 0};
    r.before = before;
    ModuleSettings after = before;
    after.offsets[3] = 16;
    r.after = after;
    r.particulars = RecordParticulars{"TT-104 锅炉房", "Fluke 9142", "JZ-2024-0815", "王工"};
    r.moduleTemperatureTenths = 312;
    // 14:00:00 and 14:06:00 in Beijing.
    r.readingsBefore = SampleSpan(1709618400000, 300, 234);
    if (steps > 0)
        r.readingsAfter = SampleSpan(1709618760000, 61, 250);
    for (int i = 0; i < steps; ++i) {
        CalibrationStep step;
        step.time = "2024-03-05T14:05:00.000+08:00";
        step.channel = 4;
        step.referenceTenths = 250;
        step.readings = 10;
        step.meanBeforeTenths = 234;
        step.proposedOffsetTenths = 16;
        step.result = CalibrationStep::Result::Verified;
        step.meanAfterTenths = 250.1;
        step.spreadAfterTenths = 1;
        if (i == 1) {
            step.result = CalibrationStep::Result::Failed;
            step.meanAfterTenths.reset();
            step.spreadAfterTenths.reset();
            step.cause = Failure{Failure::Kind::NoReply, 0, "writing the offset of CH4: no reply", false};
            step.failure = step.cause->text;
        }
        r.steps.push_back(step);
    }
    return r;
}

}  // namespace vx::test

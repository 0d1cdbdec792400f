#pragma once
// What a scan found, port by port, as plain values: the command line prints them, the window logs
// them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "module/Modbus.h"
#include "port/LineOpener.h"
#include "port/PortInfo.h"

namespace vx {

// A module that answered the probe.
struct FoundModule {
    std::size_t target = 0;  // index into the plan's targets
    int port = 0;
    PortKind kind = PortKind::Serial;
    // The rate it answered at. On a network port the gateway's line runs at its own rate: this is
    // only the rate the port was opened at, and the module's own rate is that of its baud code.
    std::int32_t rate = 0;
    int station = 0;         // the station the probe was sent to (0 in a fast scan)
    int address = 0;         // register 0x0001: the module's own station address
    int moduleBaudCode = 0;  // low byte of register 0x0003, as the window reads it
    std::vector<std::uint16_t> registers;  // registers 0x0000 to 0x0004 as read
    std::optional<int> moduleTemperature;  // tenths; none when its read failed
    std::string temperatureFailure;        // why it failed
};

// One probe and what came of it.
struct ProbeStep {
    std::size_t target = 0;
    int port = 0;
    std::int32_t rate = 0;
    int station = 0;
    Outcome outcome;
};

struct PortScanResult {
    enum class State {
        Waiting,   // not started (a network port waits for the serial ports)
        Scanning,
        Found,     // at least one module answered
        Silent,    // the port opened, and nothing answered the probe
        Unusable,  // the port could not be opened
        Lost,      // the port failed while it was scanned (a device unplugged, a connection dropped)
        Stopped,   // the scan was stopped before the port's end
    };
    std::size_t target = 0;
    int port = 0;
    PortKind kind = PortKind::Serial;
    State state = State::Waiting;

    // Unusable: the routine that failed and what the library answered; for a network port, the
    // fault the library names and its own words.
    LineOpenResult open;
    PortFailure fault = PortFailure::None;
    std::string faultDetail;

    std::vector<std::int32_t> ratesTried;
    // Replies that were not a find (noise, a damaged reply, a refusal, a reply that does not fit,
    // the adapter's echo alone), one for each probe that got one.
    std::vector<ProbeStep> sightings;
    std::vector<FoundModule> modules;
    std::uint32_t elapsedMs = 0;  // from the scan's start to this port's end
    // The answer allowance each probe waited with: a module slower than this is not found, and a
    // longer one can be given.
    int answerAllowanceMs = 0;
    // Answers that came after their probe's wait, and so were not taken: a module slower than the
    // allowance is there.
    int lateAnswers = 0;
    // Bursts read before a probe's write, outside any wait: a late answer to an earlier probe, or
    // another master's traffic.
    int setAside = 0;

    bool finished() const { return state != State::Waiting && state != State::Scanning; }
};

}  // namespace vx

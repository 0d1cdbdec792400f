#pragma once
// The simulated VX36-M: its holding registers and how it answers a Modbus RTU request.
// It knows no time of its own: the line that carries it says when a request arrived.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/FrameCodec.h"
#include "module/RegisterMap.h"

namespace vx::sim {

// The register map, the baud-rate codes and the ranges the module takes are the module's own
// (module/RegisterMap.h), shared with the console.

struct ModuleConfig {
    int stationAddress = 1;
    int moduleBaudCode = 5;  // 9600
    // Room temperature of each channel in tenths of a degree, before drift, noise and offset.
    std::array<std::int16_t, 8> baseTenths = {231, 228, 235, 226, 240, 219, 233, 225};
    std::array<std::int16_t, 8> offsetTenths = {0, 0, 0, 0, 0, 0, 0, 0};
    std::array<std::uint16_t, 8> sensorTypes = {0, 0, 0, 0, 0, 0, 0, 0};
    std::array<bool, 8> openCircuit = {false, false, false, false, false, false, false, false};
    std::int16_t moduleTenths = 312;
    // Slow drift (a few tenths over minutes) and ±1 tenth of noise; off gives steady readings.
    bool realistic = true;
    std::uint32_t seed = 1;
    // Time the module takes to start its answer after the request ended.
    int answerDelayMs = 5;
    // Each answer waits a further 0 to this many milliseconds, drawn afresh for every request from
    // `seed` and the request's number, so that a run can be repeated; 0 answers after the delay alone.
    int answerJitterMs = 0;
    // Off: the module knows a request has ended by its length and starts its answer after the delay
    // alone, sooner than the end-of-frame silence (within a character of the request's end, say),
    // as many real devices do.
    bool waitsForSilence = true;
    // A new baud-rate code is stored at once but taken only at the next power-up (powerCycle);
    // off: the module listens at the new rate as soon as it has answered.
    bool newRateAtPowerUp = false;
};

// Switches that make the module misbehave, for tests and for trying the console.
struct FaultSwitches {
    bool silent = false;           // hears requests and keeps what they write, never answers
    int replyDelayMs = 0;          // added to the answer delay
    bool badCrc = false;           // the reply's CRC is wrong
    int splitPieces = 1;           // the reply goes out in this many pieces ...
    int splitGapMs = 0;            // ... with this much silence between them
    std::vector<std::uint8_t> noiseBefore;  // bytes sent before the reply
    // Answers every request for it with this exception code and does nothing it asks (4: the
    // device failed); 0 answers normally.
    std::uint8_t exceptionCode = 0;
};

// What the module does with one request.
struct Answer {
    bool replied = false;                  // false: the request was not for it, or was damaged, or it is silent
    ByteFrame reply;                       // the whole reply with its CRC (before fault switches that damage it)
    std::optional<int> newModuleBaudCode;  // after the reply, the module listens at this code's rate
    int jitterMs = 0;                      // this answer's share of the answer jitter
};

class SimModule {
public:
    explicit SimModule(ModuleConfig config = {});

    // Handles one complete request frame that arrived at `nowMs` (milliseconds on the line's clock).
    // Answers station 0 and its own address; ignores other stations and frames with a bad CRC.
    // Functions 03, 06 and 16; exception 01 for any other function, 02 for a register outside the
    // map (or not writable), 03 for a value it cannot take or a bad count.
    // A write takes effect at once. After a baud-code write the module listens at the new rate;
    // the line still sends this reply at the rate the request came at (`Answer::newModuleBaudCode`).
    // With an answer jitter, each request for the module draws its own extra delay (`Answer::jitterMs`).
    Answer handle(const ByteFrame& request, std::uint64_t nowMs);

    // A register as a read at `nowMs` would give it; none when the register is not in the map.
    std::optional<std::uint16_t> readRegister(std::uint16_t reg, std::uint64_t nowMs) const;

    int stationAddress() const { return m_config.stationAddress; }
    int moduleBaudCode() const { return m_config.moduleBaudCode; }
    // The rate the module listens at, in bit/s.
    std::int32_t listeningBaud() const;
    std::int16_t offsetTenths(int channel) const;        // channel 1 to 8
    std::uint16_t sensorType(int channel) const;         // channel 1 to 8

    // Off and on again: a baud-rate code stored for the next power-up is taken.
    void powerCycle() { m_listeningCode.reset(); }

    void setOpenCircuit(int channel, bool open);         // channel 1 to 8
    // Holds a channel at an exact reading (before its offset); none lets it drift again.
    void pinTemperature(int channel, std::optional<std::int16_t> tenths);

    ModuleConfig& config() { return m_config; }
    const ModuleConfig& config() const { return m_config; }
    FaultSwitches& faults() { return m_faults; }
    const FaultSwitches& faults() const { return m_faults; }

private:
    Answer respond(const ByteFrame& request, std::uint64_t nowMs);
    std::int16_t channelTenths(int channel, std::uint64_t nowMs) const;
    std::int16_t moduleTenths(std::uint64_t nowMs) const;
    static bool isWritable(std::uint16_t reg);
    static bool accepts(std::uint16_t reg, std::uint16_t value);
    void store(std::uint16_t reg, std::uint16_t value, Answer& answer);

    ModuleConfig m_config;
    FaultSwitches m_faults;
    std::array<std::optional<std::int16_t>, 8> m_pinned;
    // The code it listens at while a newer one waits for the next power-up.
    std::optional<int> m_listeningCode;
    // Requests answered so far: the jitter's draw for the next one.
    std::uint64_t m_draws = 0;
};

// The bytes that go on the line for an answer, with the fault switches applied, as pieces:
// each piece is sent `gapMs` after the previous one ended. The first piece starts after the delay
// (the answer delay, the fault's added delay and the answer's jitter).
struct ReplyPlan {
    int delayMs = 0;
    std::vector<ByteFrame> pieces;
    int gapMs = 0;
};
ReplyPlan PlanReply(const Answer& answer, const ModuleConfig& config, const FaultSwitches& faults);

}  // namespace vx::sim

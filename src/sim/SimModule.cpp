/*
 * Simulates one temperature module that answers RTU requests: it checks length, CRC and station,
 * then reads holding registers, writes one register or writes several, and otherwise replies with
 * an exception. Readings come from each channel's base value and offset, with slow sine drift and
 * per-sample noise when realistic, derived from the seed and the time so that the same inputs give
 * the same value. handle wraps respond and adds a seeded answer jitter; PlanReply then turns the
 * Answer, the config and the fault switches into a delay, a gap and the pieces that go on the
 * line. Writes change m_config, so later reads and listeningBaud see them.
 */
#include "sim/SimModule.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "module/Modbus.h"
#include "module/Values.h"

namespace vx::sim {

namespace {

constexpr std::uint8_t kReadHolding = Fn::kReadHolding;
constexpr std::uint8_t kWriteSingle = Fn::kWriteSingle;
constexpr std::uint8_t kWriteMultiple = Fn::kWriteMultiple;

constexpr std::uint8_t kIllegalFunction = Exc::kIllegalFunction;
constexpr std::uint8_t kIllegalAddress = Exc::kIllegalAddress;
constexpr std::uint8_t kIllegalValue = Exc::kIllegalValue;

// The module's receive buffer holds one RTU frame and no more.
constexpr std::size_t kMaxFrame = kMaxRtuFrame;
// 125 registers × 2 + 5 = 255 bytes, the largest reply that fits a frame.
constexpr int kMaxReadCount = 125;
// 123 × 2 + 9 = 255 bytes, the largest write request that fits a frame.
constexpr int kMaxWriteCount = 123;

// Slow drift: ±3 tenths over seven minutes, so that a reading taken a minute later has moved a
// little but two reads in the same second agree.
constexpr double kDriftTenths = 3.0;
constexpr double kDriftPeriodMs = 7.0 * 60.0 * 1000.0;
// The module's own sensor swings ±2 tenths over eleven minutes, a period apart from the channels'
// seven.
constexpr double kModuleDriftTenths = 2.0;
constexpr double kModuleDriftPeriodMs = 11.0 * 60.0 * 1000.0;
// The converter settles a new sample every 250 ms; the noise stays put within one sample.
constexpr std::uint64_t kSampleMs = 250;
constexpr double kTwoPi = 6.283185307179586;

// Big-endian: high byte at `at`, low byte after it; the caller must make sure at + 1 is inside the
// frame.
std::uint16_t Word(const ByteFrame& frame, std::size_t at)
{
    return static_cast<std::uint16_t>((frame[at] << 8) | frame[at + 1]);
}

// Appends high byte first, the order Word reads back.
void PutWord(ByteFrame& frame, std::uint16_t value)
{
    frame.push_back(static_cast<std::uint8_t>(value >> 8));
    frame.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// Function with its top bit set, then the code: a refused read (function 3) comes back with
// function byte 0x83.
ByteFrame Exception(std::uint8_t station, std::uint8_t function, std::uint8_t code)
{
    ByteFrame reply = {station, static_cast<std::uint8_t>(function | 0x80), code};
    AppendCRC(reply);
    return reply;
}

// splitmix64: a good spread from consecutive inputs, so neighbouring samples look unrelated.
std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// -1, 0 or +1 tenth, the same for the same seed, channel and sample.
int NoiseTenths(std::uint32_t seed, int channel, std::uint64_t nowMs)
{
    // One sample per 250 ms: 1000 to 1249 ms is sample 4, so every read inside it gets the same
    // noise.
    const std::uint64_t sample = nowMs / kSampleMs;
    const std::uint64_t h = Mix((static_cast<std::uint64_t>(seed) << 32) ^ Mix(sample * 16 + static_cast<std::uint64_t>(channel)));
    // h % 3 is 0, 1 or 2, shifted to -1, 0 or +1.
    return static_cast<int>(h % 3) - 1;
}

double DriftTenths(std::uint32_t seed, int channel, std::uint64_t nowMs, double amplitude, double periodMs)
{
    // Each channel starts at its own point of the swing (phase from seed and channel).
    const double phase = static_cast<double>(Mix(seed * 31ULL + static_cast<std::uint64_t>(channel)) % 1000) / 1000.0 * kTwoPi;
    // Position within the period: at 210000 ms of a 420000 ms period the sine stands at half a
    // turn past the phase.
    return amplitude * std::sin(kTwoPi * static_cast<double>(nowMs % static_cast<std::uint64_t>(periodMs)) / periodMs + phase);
}

std::int16_t ClampTenths(long value)
{
    // Keeps the sum inside int16 so that a large base plus offset saturates instead of wrapping.
    return static_cast<std::int16_t>(std::clamp<long>(value, -32768, 32767));
}

// first + kChannels is computed in int, so a block near 0xFFFF does not wrap.
bool InBlock(std::uint16_t reg, std::uint16_t first) { return reg >= first && reg < first + kChannels; }

std::size_t ChannelIndex(int channel)
{
    // Channels are counted from 1; 0 or 9 throws instead of indexing past the arrays.
    if (channel < 1 || channel > kChannels)
        throw std::out_of_range("channel " + std::to_string(channel) + " is not 1 to 8");
    return static_cast<std::size_t>(channel - 1);
}

}  // namespace

SimModule::SimModule(ModuleConfig config) : m_config(std::move(config)) {}

std::int32_t SimModule::listeningBaud() const
{
    // A rate pinned by a power-up-only baud write wins over the configured code; a code outside
    // the table gives 0.
    const int code = m_listeningCode.value_or(m_config.moduleBaudCode);
    if (code < 0 || code >= static_cast<int>(kModuleBaudRates.size()))
        return 0;
    return kModuleBaudRates[static_cast<std::size_t>(code)];
}

std::int16_t SimModule::offsetTenths(int channel) const { return m_config.offsetTenths[ChannelIndex(channel)]; }

std::uint16_t SimModule::sensorType(int channel) const { return m_config.sensorTypes[ChannelIndex(channel)]; }

void SimModule::setOpenCircuit(int channel, bool open) { m_config.openCircuit[ChannelIndex(channel)] = open; }

void SimModule::pinTemperature(int channel, std::optional<std::int16_t> tenths)
{
    m_pinned[ChannelIndex(channel)] = tenths;
}

std::int16_t SimModule::channelTenths(int channel, std::uint64_t nowMs) const
{
    const std::size_t i = ChannelIndex(channel);
    // An open circuit reports the fault marker whatever the pin, base or offset.
    if (m_config.openCircuit[i])
        return kTemperatureFaultMarker;
    long tenths = m_config.baseTenths[i];
    // A pinned value replaces the base and suppresses drift and noise, but the offset is still
    // added below.
    if (m_pinned[i])
        tenths = *m_pinned[i];
    else if (m_config.realistic)
        tenths += std::lround(DriftTenths(m_config.seed, channel, nowMs, kDriftTenths, kDriftPeriodMs)) +
                  NoiseTenths(m_config.seed, channel, nowMs);
    // Offset last: base 215 with offset -5 reads 210.
    return ClampTenths(tenths + m_config.offsetTenths[i]);
}

std::int16_t SimModule::moduleTenths(std::uint64_t nowMs) const
{
    // Channel 0 feeds the seed mix for the module sensor, apart from channels 1 to 8; no offset
    // applies.
    long tenths = m_config.moduleTenths;
    if (m_config.realistic)
        tenths += std::lround(DriftTenths(m_config.seed, 0, nowMs, kModuleDriftTenths, kModuleDriftPeriodMs)) +
                  NoiseTenths(m_config.seed, 0, nowMs);
    return ClampTenths(tenths);
}

std::optional<std::uint16_t> SimModule::readRegister(std::uint16_t reg, std::uint64_t nowMs) const
{
    // Fixed registers first, then the three channel blocks; anything else is nullopt, which
    // respond turns into an illegal-address exception.
    switch (reg) {
    case Reg::kDeviceType:
        return kDeviceTypeValue;
    case Reg::kStationAddress:
        return static_cast<std::uint16_t>(m_config.stationAddress);
    case Reg::kFirmware:
        return kFirmwareValue;
    case Reg::kModuleBaudCode:
        return static_cast<std::uint16_t>(m_config.moduleBaudCode);
    case Reg::kChannelCount:
        return static_cast<std::uint16_t>(kChannels);
    case Reg::kModuleTemperature:
        return static_cast<std::uint16_t>(moduleTenths(nowMs));
    default:
        break;
    }
    if (InBlock(reg, Reg::kTemperature1))
        return static_cast<std::uint16_t>(channelTenths(reg - Reg::kTemperature1 + 1, nowMs));
    if (InBlock(reg, Reg::kOffset1))
        return static_cast<std::uint16_t>(m_config.offsetTenths[reg - Reg::kOffset1]);
    if (InBlock(reg, Reg::kSensorType1))
        return m_config.sensorTypes[reg - Reg::kSensorType1];
    return std::nullopt;
}

bool SimModule::isWritable(std::uint16_t reg)
{
    // Temperatures and identity registers are read-only; only station, baud code, offsets and
    // sensor types take writes.
    return reg == Reg::kStationAddress || reg == Reg::kModuleBaudCode || InBlock(reg, Reg::kOffset1) ||
           InBlock(reg, Reg::kSensorType1);
}

bool SimModule::accepts(std::uint16_t reg, std::uint16_t value)
{
    if (reg == Reg::kStationAddress)
        return StationInModuleRange(value);
    if (reg == Reg::kModuleBaudCode)
        return value <= kHighestModuleBaudCode;
    if (InBlock(reg, Reg::kOffset1)) {
        // The word is read as signed tenths, so 0xFFFB is an offset of -5.
        const auto tenths = static_cast<std::int16_t>(value);
        return OffsetInModuleRange(tenths);
    }
    if (InBlock(reg, Reg::kSensorType1))
        return value == 0 || value == 1;
    return false;
}

void SimModule::store(std::uint16_t reg, std::uint16_t value, Answer& answer)
{
    if (reg == Reg::kStationAddress) {
        m_config.stationAddress = value;
    } else if (reg == Reg::kModuleBaudCode) {
        // With newRateAtPowerUp the module keeps listening at the code it had before its first
        // baud write (later writes do not move it), while the register shows the new one;
        // otherwise the answer reports the new code.
        if (m_config.newRateAtPowerUp) {
            if (!m_listeningCode)
                m_listeningCode = m_config.moduleBaudCode;
        } else {
            answer.newModuleBaudCode = value;
        }
        m_config.moduleBaudCode = value;
    } else if (InBlock(reg, Reg::kOffset1)) {
        m_config.offsetTenths[reg - Reg::kOffset1] = static_cast<std::int16_t>(value);
    } else if (InBlock(reg, Reg::kSensorType1)) {
        m_config.sensorTypes[reg - Reg::kSensorType1] = value;
    }
}

Answer SimModule::handle(const ByteFrame& request, std::uint64_t nowMs)
{
    Answer result = respond(request, nowMs);
    // Jitter only on a reply and only when configured; m_draws advances with each draw so that
    // successive replies differ, and the result runs from 0 to answerJitterMs inclusive.
    if (!result.reply.empty() && m_config.answerJitterMs > 0) {
        const std::uint64_t h = Mix((static_cast<std::uint64_t>(m_config.seed) << 32) ^ Mix(0x6A177E5ULL + m_draws++));
        result.jitterMs = static_cast<int>(h % (static_cast<std::uint64_t>(m_config.answerJitterMs) + 1));
    }
    return result;
}

Answer SimModule::respond(const ByteFrame& request, std::uint64_t nowMs)
{
    Answer answer;
    // Station, function and CRC make 4 bytes; anything shorter is line noise.
    if (request.size() < 4 || request.size() > kMaxFrame)
        return answer;
    if (!CheckCRC(request, static_cast<std::int16_t>(request.size())))
        return answer;
    const std::uint8_t station = request[0];
    // Station 0 is answered as well as the module's own address, which is how several modules on
    // one bus collide.
    if (station != 0 && station != m_config.stationAddress)
        return answer;

    const std::uint8_t function = request[1];
    // The frame without its CRC: station, function, data.
    const std::size_t length = request.size() - 2;
    ByteFrame& reply = answer.reply;

    // A forced exception code answers any well-framed request for this station before any parsing,
    // so no write is kept, and the function byte is echoed even when unknown.
    if (m_faults.exceptionCode != 0) {
        reply = Exception(station, function, m_faults.exceptionCode);
        answer.replied = !m_faults.silent;
        return answer;
    }

    if (function == kReadHolding) {
        // Station, function, first and count make 6 bytes; any other length is an illegal value.
        if (length != 6) {
            reply = Exception(station, function, kIllegalValue);
        } else {
            const std::uint16_t first = Word(request, 2);
            const std::uint16_t count = Word(request, 4);
            if (count < 1 || count > kMaxReadCount) {
                reply = Exception(station, function, kIllegalValue);
            } else {
                ByteFrame values;
                // The counter is 32-bit so that first + count past 0xFFFF stops instead of
                // wrapping: first 0xFFFF with count 2 fails on 0x10000. One unreadable register
                // refuses the whole read.
                for (std::uint32_t reg = first; reg < std::uint32_t{first} + count; ++reg) {
                    const auto value = reg > 0xFFFF ? std::nullopt : readRegister(static_cast<std::uint16_t>(reg), nowMs);
                    if (!value) {
                        values.clear();
                        break;
                    }
                    PutWord(values, *value);
                }
                if (values.empty()) {
                    reply = Exception(station, function, kIllegalAddress);
                } else {
                    // Byte count is twice the register count, at most 250, so it fits one byte.
                    reply = {station, function, static_cast<std::uint8_t>(values.size())};
                    reply.insert(reply.end(), values.begin(), values.end());
                    AppendCRC(reply);
                }
            }
        }
    } else if (function == kWriteSingle) {
        if (length != 6) {
            reply = Exception(station, function, kIllegalValue);
        } else {
            const std::uint16_t reg = Word(request, 2);
            const std::uint16_t value = Word(request, 4);
            if (!isWritable(reg)) {
                reply = Exception(station, function, kIllegalAddress);
            } else if (!accepts(reg, value)) {
                reply = Exception(station, function, kIllegalValue);
            } else {
                store(reg, value, answer);
                // A write of one register is confirmed by echoing the request, CRC and all.
                reply = request;
            }
        }
    } else if (function == kWriteMultiple) {
        // station, 10, first (2), count (2), byte count, 2 × count value bytes
        const std::uint16_t count = length >= 6 ? Word(request, 4) : 0;
        const bool wellFormed = length >= 7 && count >= 1 && count <= kMaxWriteCount && request[6] == 2 * count &&
                                length == 7 + std::size_t{2} * count;
        if (!wellFormed) {
            reply = Exception(station, function, kIllegalValue);
        } else {
            const std::uint16_t first = Word(request, 2);
            bool writable = true;
            bool acceptable = true;
            // An unwritable register stops the scan at once, while a bad value only marks the
            // request and keeps scanning, so an illegal address wins over an illegal value.
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t reg = std::uint32_t{first} + i;
                if (reg > 0xFFFF || !isWritable(static_cast<std::uint16_t>(reg))) {
                    writable = false;
                    break;
                }
                if (!accepts(static_cast<std::uint16_t>(reg), Word(request, 7 + 2 * i)))
                    acceptable = false;
            }
            if (!writable) {
                reply = Exception(station, function, kIllegalAddress);
            } else if (!acceptable) {
                // One value it cannot take refuses the whole request: nothing of it is written.
                reply = Exception(station, function, kIllegalValue);
            } else {
                // Stores happen only once every register and value has passed.
                for (std::uint16_t i = 0; i < count; ++i)
                    store(static_cast<std::uint16_t>(first + i), Word(request, 7 + 2 * std::size_t{i}), answer);
                // The confirmation carries station, function, first and count, then the CRC.
                reply = {station, function};
                PutWord(reply, first);
                PutWord(reply, count);
                AppendCRC(reply);
            }
        }
    } else {
        reply = Exception(station, function, kIllegalFunction);
    }

    // A silent module has heard the request (and kept any write) but says nothing.
    answer.replied = !m_faults.silent;
    return answer;
}

ReplyPlan PlanReply(const Answer& answer, const ModuleConfig& config, const FaultSwitches& faults)
{
    ReplyPlan plan;
    // Each delay source counts from zero upwards, so a negative setting adds nothing.
    plan.delayMs = std::max(0, config.answerDelayMs) + std::max(0, faults.replyDelayMs) + std::max(0, answer.jitterMs);
    plan.gapMs = std::max(0, faults.splitGapMs);
    // Nothing to send leaves pieces empty, though delay and gap are still set.
    if (!answer.replied || faults.silent || answer.reply.empty())
        return plan;

    ByteFrame reply = answer.reply;
    // Needs two bytes to hold a CRC to spoil.
    if (faults.badCrc && reply.size() >= 2) {
        // Inverting both CRC bytes gives a value that can never be the right one.
        reply[reply.size() - 2] ^= 0xFF;
        reply[reply.size() - 1] ^= 0xFF;
    }

    // A split of zero or less sends the reply whole; more pieces than bytes gives one byte a
    // piece, so 8 bytes asked in 20 pieces go as 8.
    const std::size_t pieces = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(1, faults.splitPieces)), 1, reply.size());
    // 21 bytes in 4 pieces: 6, 5, 5, 5 — the first pieces take the remainder.
    const std::size_t base = reply.size() / pieces;
    const std::size_t extra = reply.size() % pieces;
    std::size_t at = 0;
    for (std::size_t i = 0; i < pieces; ++i) {
        const std::size_t size = base + (i < extra ? 1 : 0);
        plan.pieces.emplace_back(reply.begin() + static_cast<std::ptrdiff_t>(at),
                                 reply.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    // Noise runs straight into the reply, as a glitch on the line just before the answer would.
    plan.pieces.front().insert(plan.pieces.front().begin(), faults.noiseBefore.begin(), faults.noiseBefore.end());
    return plan;
}

}  // namespace vx::sim

/*
 * Turns one burst of received bytes into a ReplyDecision, then into log lines. DecideReply reads
 * the burst against the last request and strips a leading echo. It downgrades a fitting frame that
 * has extra bytes around it to a misfit, and it decodes values only when the register count
 * matches the pending read's row. OutcomeLines words that decision and needs the same pending code
 * and request that DecideReply was given. The remaining helpers word no-reply and late answers,
 * name single register values, and give the reply wait.
 */
#include "console/ReplyDecision.h"

#include <algorithm>

#include "codec/FrameCodec.h"
#include "console/LogText.h"
#include "console/OutcomeWords.h"
#include "console/ReadOperations.h"
#include "console/RegisterMap.h"
#include "console/Texts.h"
#include "core/TransactionEngine.h"
#include "module/RegisterMap.h"
#include "module/Values.h"

namespace vx {

namespace {

std::uint16_t ReadCountOf(const ReadOperation& op)
{
    // The count comes from the row's own request template; a template BuildFrame rejects yields 0,
    // which no values reply can match, so nothing is decoded.
    const std::optional<ByteFrame> frame = BuildFrame(op.hexTemplate);
    return frame ? ReadCount(*frame) : 0;
}

// "CH1" for CH1, just1 and Array_type_CH1; the quantity's own name for the single controls.
std::string ValueLabel(const std::string& target)
{
    if (target == "NtcTemp")
        return text::kValueModuleTemperature;
    if (target == "fhGPRSaddr")
        return text::kValueAddress;
    if (target == "bt")
        return text::kValueBaud;
    // Any name with a digit becomes "CH" plus everything from its first digit: just3 gives CH3,
    // Array_type_CH7 gives CH7; a name without digits is shown as it is.
    const std::size_t digit = target.find_first_of("0123456789");
    return digit == std::string::npos ? target : "CH" + target.substr(digit);
}

template <typename Entry, std::size_t N>
std::string EntryText(const std::array<Entry, N>& entries, unsigned code)
{
    // A code past the list's end, such as 5 for a two-entry list, is shown through the no-entry
    // pattern with its number.
    return code < N ? std::string(entries[code]) : FormatText(text::kValueNoEntry, {std::to_string(code)});
}

std::string ValueText(Decoder decoder, std::uint16_t raw)
{
    // The baud code and the all-types reply use only the register's low byte, while a single
    // sensor-type read uses the whole register, so a set high byte there yields the no-entry text.
    const int value = SignedValue(raw);
    switch (decoder) {
    case Decoder::Temperature:
        return IsSensorFault(value) ? text::kSensorFault : TenthsText(value) + text::kValueUnitCelsius;
    case Decoder::Offset:
        return TenthsText(value) + text::kValueUnitCelsius;
    case Decoder::Address:
        return std::to_string(raw);
    case Decoder::ModuleBaudCode:
        return EntryText(kModuleBaudEntries, raw & 0xFFu);
    case Decoder::SensorType:
        return EntryText(kSensorTypeEntries, raw);
    case Decoder::AllSensorTypes:
        return EntryText(kSensorTypeEntries, raw & 0xFFu);
    case Decoder::None:
        break;
    }
    return std::to_string(raw);
}

std::string ValuesLine(const ReplyDecision& decision, const ReadOperation* op)
{
    const std::vector<std::uint16_t>& registers = decision.outcome.registers;
    if (!op || !decision.decoded) {
        // Without a row or a decode, each register is shown as four hex digits, high byte first
        // (0x01F4 as "01F4"), with blanks between registers.
        std::string line = text::kOutcomeValuesNotShown;
        for (std::size_t i = 0; i < registers.size(); ++i)
            line += (i ? " " : "") + HexByteText(static_cast<std::uint8_t>(registers[i] >> 8)) + HexByteText(static_cast<std::uint8_t>(registers[i] & 0xFFu));
        return line;
    }
    std::string line = text::kOutcomeValues;
    if (op->decoder == Decoder::Offset)
        line += text::kValueOffsets;
    else if (op->decoder == Decoder::SensorType || op->decoder == Decoder::AllSensorTypes)
        line += text::kValueSensorTypes;
    // Indexing targets by register position relies on decoded, which required the register count
    // to equal the row's read count, and on each row listing that many targets.
    for (std::size_t i = 0; i < registers.size(); ++i)
        line += (i ? " " : "") + ValueLabel(op->targets[i]) + "=" + ValueText(op->decoder, registers[i]);
    return line;
}

// After a confirmed write of the module's rate: the rate written, if this request was one.
std::optional<std::int32_t> BaudWritten(const ByteFrame& request)
{
    // Only an 8-byte write-single request to the baud-code register counts; the code is read from
    // byte 5, the value's low byte.
    if (request.size() != 8 || request[1] != Fn::kWriteSingle || RegisterValue(request[2], request[3]) != Reg::kModuleBaudCode)
        return std::nullopt;
    return RateOfModuleBaudCode(request[5]);
}

}  // namespace

ReplyDecision DecideReply(int pendingCmd, const ByteFrame& request, const ByteFrame& received, bool echoKnown)
{
    ReplyDecision decision;
    decision.outcome = InterpretReply(request, received, echoKnown);
    decision.echoed = decision.outcome.echoed;
    // With an echo, the first request-length bytes are dropped, or the whole burst if it is
    // shorter, so rxFrame holds only what followed the copy.
    const std::size_t skipped = decision.echoed ? std::min(request.size(), received.size()) : 0;
    decision.rxFrame.assign(received.begin() + static_cast<std::ptrdiff_t>(skipped), received.end());

    Outcome& outcome = decision.outcome;
    // Nothing but the echo is not conclusive: the request keeps waiting instead of being closed
    // here.
    if (outcome.kind == Outcome::Kind::NoReply) {
        decision.conclusive = false;
        return decision;
    }
    const bool framed = outcome.kind == Outcome::Kind::Values || outcome.kind == Outcome::Kind::Confirmed ||
                        outcome.kind == Outcome::Kind::Exception;
    // A framed reply shorter than rxFrame means other bytes came with it; it becomes a misfit with
    // no registers, so two replies fetched together never fill a control.
    if (framed && outcome.frame.size() != decision.rxFrame.size()) {
        outcome.kind = Outcome::Kind::Misfit;
        outcome.registers.clear();
        decision.strayBytes = true;
        return decision;
    }
    if (outcome.kind != Outcome::Kind::Values)
        return decision;
    const ReadOperation* op = ReadOperationForCode(pendingCmd);
    // Example: pending code 6 reads 8 registers, so an 8-register reply fills CH1 to CH8, while a
    // 1-register reply is only logged.
    if (op && outcome.registers.size() == ReadCountOf(*op)) {
        decision.decoded = true;
        decision.updates = Decode(op->decoder, outcome.frame, op->targets);
    }
    return decision;
}

std::vector<std::string> OutcomeLines(const ReplyDecision& decision, int pendingCmd, const ByteFrame& request)
{
    const Outcome& outcome = decision.outcome;
    switch (outcome.kind) {
    case Outcome::Kind::Values:
        return {ValuesLine(decision, ReadOperationForCode(pendingCmd))};
    case Outcome::Kind::Confirmed: {
        std::vector<std::string> lines = {text::kOutcomeConfirmed};
        // A confirmed write to the baud-code register adds a line naming the newly written rate.
        if (const auto rate = BaudWritten(request))
            lines.push_back(FormatText(text::kModuleBaudChanged, {std::to_string(*rate)}));
        return lines;
    }
    case Outcome::Kind::Exception:
        return {ExceptionWords(outcome.exception)};
    case Outcome::Kind::BadCrc:
        return {text::kOutcomeBadCrc};
    case Outcome::Kind::Misfit:
        return {decision.strayBytes ? text::kOutcomeStrayBytes : text::kOutcomeMisfit};
    // These kinds get no line here; NoReplyLine and LateAnswerLine word no-reply and late answers.
    case Outcome::Kind::NoReply:
    case Outcome::Kind::PortLost:
    case Outcome::Kind::Late:
        break;
    }
    return {};
}

std::string NoReplyLine(int waitMs, bool echoOnly)
{
    return FormatText(echoOnly ? text::kOutcomeEchoOnly : text::kOutcomeNoReply, {std::to_string(waitMs)});
}

std::string RegisterValueText(std::uint16_t reg, std::uint16_t raw)
{
    // The register picks the decoder: offsets, sensor types and temperatures each span kChannels
    // registers from their first one, and any other register shows its raw number.
    Decoder decoder = Decoder::None;
    if (reg == Reg::kStationAddress)
        decoder = Decoder::Address;
    else if (reg == Reg::kModuleBaudCode)
        decoder = Decoder::ModuleBaudCode;
    else if (reg >= Reg::kOffset1 && reg < Reg::kOffset1 + kChannels)
        decoder = Decoder::Offset;
    else if (reg >= Reg::kSensorType1 && reg < Reg::kSensorType1 + kChannels)
        decoder = Decoder::SensorType;
    else if (reg >= Reg::kTemperature1 && reg < Reg::kTemperature1 + kChannels)
        decoder = Decoder::Temperature;
    return ValueText(decoder, raw);
}

std::string LateAnswerLine(const ByteFrame& request) { return FormatText(text::kOutcomeLate, {GetHEXString(request)}); }

int ReplyWaitMs(const ByteFrame& request, std::int32_t rate, int quietTimeMs)
{
    return static_cast<int>(WindowRequest(request, rate, quietTimeMs).waitMs);
}

}  // namespace vx

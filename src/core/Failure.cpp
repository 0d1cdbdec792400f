/*
 * Turns a request's Outcome into words and into a Failure. OutcomeText phrases each outcome kind,
 * handing late answers to LateText; FromOutcome maps outcome kinds onto Failure kinds, prefixes
 * the text with what was being done, and carries the late timing across so callers can report it.
 */
#include "core/Failure.h"

#include <cstdio>

namespace vx {

std::string OutcomeText(const Outcome& outcome)
{
    switch (outcome.kind) {
    // Both answer kinds read as "answered"; FromOutcome sends them to NoReply through its default
    // branch.
    case Outcome::Kind::Values:
    case Outcome::Kind::Confirmed:
        return "answered";
    case Outcome::Kind::Exception: {
        char code[8];
        // The exception code prints as two hex digits, so 2 becomes "02".
        std::snprintf(code, sizeof code, "%02X", outcome.exception);
        return std::string("the module refused: exception ") + code + " (" + ExceptionName(outcome.exception) + ")";
    }
    case Outcome::Kind::BadCrc:
        return "a damaged reply (bad CRC)";
    case Outcome::Kind::Misfit:
        return "a reply that does not answer the request";
    case Outcome::Kind::NoReply:
        // A nonzero lateAfterMs means an earlier attempt's answer did arrive, only too late, so
        // that is reported instead of a bare "no reply".
        if (outcome.lateAfterMs != 0)
            return "no reply to the last attempt; an earlier " + LateText(outcome);
        return outcome.echoed ? "no reply (only the adapter's echo)" : "no reply";
    case Outcome::Kind::PortLost:
        return "the port was lost";
    case Outcome::Kind::Late:
        if (outcome.lateAfterMs != 0)
            return "answered late: " + LateText(outcome);
        return "answered late (the reply came after the wait for it had ended; not used)";
    }
    // Reached only for a kind value outside the enumerators listed above.
    return "no reply";
}

std::string LateText(const Outcome& outcome)
{
    return "answer came " + std::to_string(outcome.lateAfterMs) +
           " ms after the request and was not used, because the request waits " + std::to_string(outcome.waitedMs) +
           " ms for its answer";
}

Failure Failure::FromOutcome(const Outcome& outcome, const std::string& doing)
{
    Failure failure;
    switch (outcome.kind) {
    case Outcome::Kind::Exception:
        failure.kind = Kind::Refused;
        failure.exception = outcome.exception;
        break;
    case Outcome::Kind::BadCrc:
        failure.kind = Kind::BadCrc;
        break;
    case Outcome::Kind::Misfit:
        failure.kind = Kind::Misfit;
        break;
    case Outcome::Kind::PortLost:
        failure.kind = Kind::PortLost;
        break;
    case Outcome::Kind::Late:
        failure.kind = Kind::Late;
        break;
    // NoReply covers the NoReply kind and every kind not named above, the answered ones included.
    default:
        failure.kind = Kind::NoReply;
        break;
    }
    failure.text = doing + ": " + OutcomeText(outcome);
    // Timings pass through unchanged; `exception` is set only for the Exception kind, and other
    // kinds keep 0.
    failure.lateAfterMs = outcome.lateAfterMs;
    failure.waitedMs = outcome.waitedMs;
    return failure;
}

}  // namespace vx

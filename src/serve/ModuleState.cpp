/*
 * Maps poll results to the outcome labels that the metrics and MQTT messages share, and turns a
 * module's state into a short up/down phrase for log lines. OutcomeLabel must give only strings
 * listed in OutcomeLabels, because the metrics export poll counts by walking that list.
 */
#include "serve/ModuleState.h"

namespace vx {

// No failure means "answered", and Refused becomes "exception". NoReply, Mismatch and OutOfRange
// all fall through to "no_reply".
std::string OutcomeLabel(const std::optional<Failure>& failure)
{
    if (!failure)
        return "answered";
    switch (failure->kind) {
    case Failure::Kind::Refused:
        return "exception";
    case Failure::Kind::BadCrc:
        return "bad_crc";
    case Failure::Kind::Misfit:
        return "misfit";
    case Failure::Kind::PortLost:
        return "port_lost";
    case Failure::Kind::Late:
        return "late";
    case Failure::Kind::NoReply:
    case Failure::Kind::Mismatch:  // not for a read
    case Failure::Kind::OutOfRange:
        break;
    }
    return "no_reply";
}

const std::vector<std::string>& OutcomeLabels()
{
    // Built once on the first call, so the returned reference stays valid.
    static const std::vector<std::string> labels = {"answered", "no_reply", "bad_crc", "exception",
                                                    "misfit",   "late",     "port_lost"};
    return labels;
}

std::string UpDownText(const ModuleState& state)
{
    if (state.up)
        return "up: answers";
    // Compares against the OutcomeLabel strings. An empty lastOutcome, or any label not listed
    // here, reads "not answered yet".
    const std::string& outcome = state.lastOutcome;
    std::string why;
    if (outcome == "no_reply")
        why = "does not answer";
    else if (outcome == "bad_crc")
        why = "answers with a bad CRC (noise, wiring or termination?)";
    else if (outcome == "exception")
        why = "refuses the read with a Modbus exception";
    else if (outcome == "misfit")
        why = "answers with a frame that does not fit the request (another device at its station?)";
    else if (outcome == "late")
        why = "answers too late to be used (a longer --answer-time?)";
    else if (outcome == "port_lost")
        why = "its port is lost or does not open";
    else
        why = "not answered yet";
    return "down: " + why;
}

}  // namespace vx

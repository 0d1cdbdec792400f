#include "serve/ModuleState.h"

namespace vx {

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
    static const std::vector<std::string> labels = {"answered", "no_reply", "bad_crc", "exception",
                                                    "misfit",   "late",     "port_lost"};
    return labels;
}

}  // namespace vx

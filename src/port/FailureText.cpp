/*
 * Turns the port failure records into English text. FailureWords gives the short phrase for a
 * PortFailure, and the other describers build whole sentences around that phrase or around the
 * record's own fields. DescribeOpenFailure picks its sentence by the cause and, for Busy, Lost and
 * Other, by whether the port is a network one. DescribePortNote puts the port's label in front,
 * and DescribeSioResult gives a phrase only for results that are connection failures. Nothing is
 * kept between calls.
 */
#include "port/FailureText.h"

namespace vx {

// Other, and any value outside the enum, reaches the closing return, so every input gets a
// non-empty phrase.
const char* FailureWords(PortFailure failure)
{
    switch (failure) {
    case PortFailure::None:
        return "no fault";
    case PortFailure::Missing:
        return "no such device";
    case PortFailure::Busy:
        return "busy";
    case PortFailure::NoPermission:
        return "permission denied";
    case PortFailure::NotATerminal:
        return "not a serial device";
    case PortFailure::LineRefused:
        return "line settings refused";
    case PortFailure::BadAddress:
        return "not a valid address";
    case PortFailure::HostNotFound:
        return "host not found";
    case PortFailure::Refused:
        return "connection refused";
    case PortFailure::TimedOut:
        return "connection timed out";
    case PortFailure::NetworkError:
        return "network error";
    case PortFailure::Lost:
        return "connection lost";
    case PortFailure::Other:
        break;
    }
    return "unknown fault";
}

std::string DescribeOpenFailure(const OpenFailure& f)
{
    const std::string& device = f.device;
    // The free-text detail is added only when present: "reset" becomes " (reset)", and an empty
    // detail adds nothing, so no message ends in empty brackets.
    const std::string detail = f.detail.empty() ? "" : " (" + f.detail + ")";
    switch (f.cause) {
    case PortFailure::None:
        return device + " is open";
    case PortFailure::Missing:
        return "no such device (" + device + "): is the adapter plugged in? 'vx36 ports' lists the ports";
    case PortFailure::Busy:
        // A busy network port is one this side has open already; only a local device is said to be
        // held by another program.
        if (f.network)
            return "busy: " + device + " is open already";
        return "busy: another program has " + device + " open (the console's window, perhaps)";
    case PortFailure::NoPermission: {
        // The advice decides the wording: a non-empty joinGroup leads to the advice to join that
        // group, and otherwise a udev rule is offered, naming the device's current group when the
        // record has one.
        const PermissionAdvice advice = AdviseOnPermission(device, f.group);
        const std::string head = "permission denied on " + device + ": the device is not open to you";
        if (!advice.joinGroup.empty())
            return head + "; it belongs to the group '" + advice.joinGroup +
                   "', which serial devices have: add yourself to it (sudo adduser $USER " + advice.joinGroup +
                   ") and log in again";
        return head + (f.group.empty() ? std::string() : " (its group is '" + f.group + "', which is no serial-device group)") +
               ". A udev rule can give it to the serial-device group: the line '" + advice.udevRule + "' in " +
               kUdevRulesFile + ", then 'sudo udevadm trigger'";
    }
    case PortFailure::NotATerminal:
        return device + " is not a serial device";
    case PortFailure::LineRefused:
        return device + " does not take the line settings asked for (the rate, perhaps)";
    case PortFailure::BadAddress:
        return "\"" + device + "\" is not a valid network address (tcp://HOST:PORT or modbus-tcp://HOST[:PORT])" +
               detail;
    case PortFailure::HostNotFound:
        return "host not found: the name in " + device + " cannot be resolved";
    case PortFailure::Refused:
        return "connection refused by " + device +
               ": nothing listens there, or the gateway takes one connection and has one already";
    case PortFailure::TimedOut:
        return "timed out connecting to " + device + detail +
               ": the gateway is off or unreachable, or a firewall drops the connection";
    case PortFailure::NetworkError:
        // With no detail, "(network error)" takes its place, so the sentence always gives a
        // reason.
        return "cannot connect to " + device + (f.detail.empty() ? " (network error)" : detail);
    case PortFailure::Lost:
        if (f.network)
            return "the connection to " + device + " was lost" + detail;
        return device + " went away (an adapter unplugged?)";
    // Other falls through to the text after the switch, as does any value outside the enum.
    case PortFailure::Other:
        break;
    }
    // A network port gets the same sentence as NetworkError; a local one shows the library's raw
    // result, so -5 gives "... (the library answered -5)".
    if (f.network)
        return "cannot connect to " + device + (f.detail.empty() ? " (network error)" : detail);
    return device + " cannot be opened (the library answered " + std::to_string(f.libraryResult) + ")" + detail;
}

std::string DescribeLineRefusal(const LineOpenResult& line)
{
    // For a GetBaud failure the number after "answered" is the speed the library reported, not a
    // Sio code; with failedAt None the step name is empty.
    return "the port refused its line settings (" + std::string(LineStepName(line.failedAt)) + " answered " +
           std::to_string(line.libraryResult) + ")";
}

std::string DescribePortNote(const PortNote& note, const std::string& portName, const std::string& program)
{
    // A given portName replaces the whole COM label, address included; with none, port 3 and no
    // address give "COM3: ".
    std::string text = portName;
    if (text.empty()) {
        text = "COM" + std::to_string(note.port);
        if (!note.address.empty())
            text += " (" + note.address + ")";
    }
    text += ": ";
    const std::string detail = note.detail.empty() ? "" : " (" + note.detail + ")";
    switch (note.what) {
    case PortNote::What::Connected:
        return text + "connected; the line rate is the gateway's own setting and is not set by " + program +
               (note.rate > 0 ? " (" + std::to_string(note.rate) + " bit/s asked for)" : "");
    case PortNote::What::OpenFailed:
        return text + FailureWords(note.fault) + detail;
    case PortNote::What::Dropped:
        // A dropped port is always worded as Lost, whatever fault the note carries.
        return text + FailureWords(PortFailure::Lost) + detail;
    case PortNote::What::Discarded:
        return text + std::to_string(note.count) + " bytes discarded" + detail;
    }
    // Reached only for a What value outside the enum, which gives the label alone.
    return text;
}

std::string DescribeSioResult(int result)
{
    // Results that are not connection failures give an empty string, so callers can test empty()
    // to know whether there is anything to say.
    return IsConnectionFailure(result) ? FailureWords(PortFailureOf(result)) : std::string();
}

}  // namespace vx

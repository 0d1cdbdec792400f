/*
 * Turns a port's open failure, or a note about a network port, into the window's own words by
 * choosing a text pattern in console/Texts.h and filling it with FormatText. WindowOpenFailureText
 * switches on the failure's cause and names the port by the caller's label. PortNoteText names the
 * port by its number and address. For connection failures it reuses the open-failure patterns,
 * with that name as the label, so both messages read alike.
 */
#include "console/WindowFailureText.h"

#include "console/LogText.h"
#include "console/Texts.h"

namespace vx {

std::string WindowOpenFailureText(const OpenFailure& failure, const std::string& label, const std::string& rate,
                                  const std::string& userName)
{
    // Most causes need only the label as their single argument. This lambda fills a pattern with
    // it.
    const auto said = [&label](const std::string& pattern) { return FormatText(pattern, {label}); };
    switch (failure.cause) {
    case PortFailure::Missing:
        return said(text::kOpenMissingReason);
    case PortFailure::Busy:
        return said(text::kOpenBusyReason);
    // AdviseOnPermission picks one of three texts. If the device's group can be joined, the text
    // names the user and the group. Otherwise it gives a udev rule, and it names the device's
    // group only when one is known.
    case PortFailure::NoPermission: {
        // Joining the device's group only when it is a serial-device group; a udev rule otherwise.
        const PermissionAdvice advice = AdviseOnPermission(failure.device, failure.group);
        if (!advice.joinGroup.empty())
            return FormatText(text::kOpenNoPermissionGroupReason, {label, userName, advice.joinGroup});
        if (failure.group.empty())
            return FormatText(text::kOpenNoPermissionReason, {label, advice.udevRule, kUdevRulesFile});
        return FormatText(text::kOpenNoPermissionUdevReason, {label, failure.group, advice.udevRule, kUdevRulesFile});
    }
    case PortFailure::NotATerminal:
        return said(text::kOpenNotATerminalReason);
    case PortFailure::LineRefused:
        return FormatText(text::kOpenRateRefusedReason, {label, rate});
    case PortFailure::BadAddress:
        return said(text::kOpenBadAddressReason);
    case PortFailure::HostNotFound:
        return said(text::kOpenHostNotFoundReason);
    case PortFailure::Refused:
        return said(text::kOpenConnectionRefusedReason);
    case PortFailure::TimedOut:
        return said(text::kOpenConnectTimedOutReason);
    case PortFailure::Lost:
        return said(text::kOpenLostReason);
    case PortFailure::NetworkError:
    // NetworkError and Other share a path. With a detail they give kOpenOtherReason. Without one
    // they break out, as None does, to the generic refusal below.
    case PortFailure::Other:
        if (!failure.detail.empty())
            return FormatText(text::kOpenOtherReason, {label, failure.detail});
        break;
    case PortFailure::None:
        break;
    }
    // This is reached only by a detail-less NetworkError or Other, or by None. Every other case
    // returns inside the switch.
    return said(text::kOpenRefusedReason);
}

std::string PortNoteText(const PortNote& note)
{
    const std::string port = std::to_string(note.port);
    // Every entry takes the same first two arguments, the port number as text and the address. The
    // third is optional and defaults to empty, so patterns that use only two arguments ignore it.
    const auto entry = [&](const std::string& pattern, const std::string& third = {}) {
        return FormatText(pattern, {port, note.address, third});
    };
    // Connected, Dropped and Discarded return at once. Only OpenFailed goes on to the second
    // switch, which looks at the note's fault.
    switch (note.what) {
    case PortNote::What::Connected:
        return entry(text::kNetConnected, std::to_string(note.rate));
    case PortNote::What::Dropped:
        return entry(text::kNetDropped);
    case PortNote::What::Discarded:
        return entry(text::kNetDiscarded, std::to_string(note.count));
    case PortNote::What::OpenFailed:
        break;
    }
    // The connection's failures in the words of the port's open failures, the port named as its notes name it.
    const auto named = [&](const std::string& pattern) { return FormatText(pattern, {entry(text::kNetPortName)}); };
    switch (note.fault) {
    case PortFailure::BadAddress:
        return entry(text::kNetBadAddress);
    case PortFailure::HostNotFound:
        return named(text::kOpenHostNotFoundReason);
    case PortFailure::Refused:
        return named(text::kOpenConnectionRefusedReason);
    case PortFailure::TimedOut:
        return named(text::kOpenConnectTimedOutReason);
    // BadAddress has its own network text. Causes other than the three connection failures use
    // kNetError with the note's detail as the third argument.
    default:
        return entry(text::kNetError, note.detail);
    }
}

}  // namespace vx

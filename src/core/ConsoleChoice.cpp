/*
 * Reads back the port and rate the window saved, using the window's own list positions.
 * ReadSavedChoice reads each key with a sentinel default to tell absence from a stored value and
 * maps the rate position straight into kConsolePortRates. For the port it rebuilds the port list
 * by probing COM 1 to 100, so a saved position maps to the same COM number the window listed.
 */
#include "core/ConsoleChoice.h"

#include <cctype>

namespace vx {

namespace {
constexpr int kHighestComPort = 100;
}  // namespace

// Trims spaces and one leading '+', then accepts digits only, returning 0 as soon as the running
// value exceeds `highest`, so long inputs cannot overflow: " 12" with highest 11 gives 0, "+5 "
// gives 5, a lone "+" gives 0.
int SavedListPosition(const std::string& text, int highest)
{
    std::size_t begin = text.find_first_not_of(' ');
    const std::size_t end = text.find_last_not_of(' ');
    if (begin == std::string::npos)
        return 0;
    if (text[begin] == '+')
        ++begin;
    if (begin > end)
        return 0;
    long long value = 0;
    for (std::size_t i = begin; i <= end; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return 0;
        value = value * 10 + (text[i] - '0');
        if (value > highest)
            return 0;
    }
    return static_cast<int>(value);
}

std::vector<int> ConsolePortList(PComm& library)
{
    std::vector<int> ports;
    for (int port = 1; port <= kHighestComPort; ++port) {
        // A busy port counts as present; only ports this call opened itself are closed again.
        const int rc = library.sio_open(port);
        if (rc == Sio::kOk || rc == Sio::kBusy)
            ports.push_back(port);
        if (rc == Sio::kOk)
            library.sio_close(port);
    }
    return ports;
}

SavedChoice ReadSavedChoice(SettingsStore& settings, const std::string& appName, PComm* library)
{
    SavedChoice choice;
    // A key that is absent reads as this, which no saved value can be.
    const std::string absent = "\x01";
    const std::string rate = settings.read(appName, kConsoleConfigSection, kConsoleBaudrateKey, absent);
    if (rate != absent)
        choice.baud = kConsolePortRates[static_cast<std::size_t>(
            SavedListPosition(rate, static_cast<int>(kConsolePortRates.size()) - 1))];
    const std::string port = settings.read(appName, kConsoleConfigSection, kConsoleComPortKey, absent);
    if (port != absent && library) {
        const std::vector<int> ports = ConsolePortList(*library);
        // The highest position is the list size because positions count from 1; 0 leaves comPort
        // empty. A saved "2" with ports {3, 5} gives COM5.
        const int position = SavedListPosition(port, static_cast<int>(ports.size()));
        if (position >= 1)
            choice.comPort = ports[static_cast<std::size_t>(position - 1)];
    }
    return choice;
}

}  // namespace vx

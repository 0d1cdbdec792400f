// vx36 ports [--json]

#include <algorithm>
#include <ostream>

#include "cli/CliCommands.h"
#include "cli/CliFormat.h"
#include "cli/CliMessages.h"
#include "core/ConsoleChoice.h"
#include "port/OpenFailure.h"
#include "port/PortInfo.h"

namespace vx {

namespace {

// Probes one port by opening it and closing it at once. The failure's words go to *why when a
// place is given for them, and the short state word is returned for the list.
std::string StateOf(PortLibrary& library, int number, const std::string& device, std::string* why)
{
    // Opening a network port claims its number and connects nowhere: it would always say "free".
    if (const PortInfo* info = PortInfoOf(*library.comm); info && IsNetworkKind(info->portKind(number)))
        return "network";
    // A port that opens is closed straight away, so listing leaves it as it was found.
    const int rc = library.comm->sio_open(number);
    if (rc == Sio::kOk) {
        library.comm->sio_close(number);
        return "free";
    }
    // The reason is kept even for "busy", but the list prints it only for the states that need it.
    if (why && library.explainOpenFailure)
        *why = library.explainOpenFailure(device, rc);
    // Any failure other than no permission or busy is shown as "unavailable".
    switch (PortFailureOf(rc)) {
    case PortFailure::NoPermission:
        return "no permission";
    case PortFailure::Busy:
        return "busy";
    default:
        return "unavailable";
    }
}

// The reason as the list shows it: it is the list that the reason would send the user to.
std::string WithoutSelfReference(std::string why)
{
    // The cut starts at the blank before the quoted command. For example, "unplugged: 'vx36
    // ports'" loses everything from there to the end, and the trim below leaves "unplugged".
    const std::size_t at = why.find(" 'vx36 ports'");
    if (at == std::string::npos)
        return why;
    // The cut stops before the next ";" or ")" so that the text after it stays; with neither, it
    // runs to the end.
    const std::size_t end = why.find_first_of(";)", at);
    why.erase(at, end == std::string::npos ? std::string::npos : end - at);
    // Removes the blanks and punctuation that the cut leaves hanging at the end.
    while (!why.empty() && (why.back() == ' ' || why.back() == ';' || why.back() == ':'))
        why.pop_back();
    return why;
}

}  // namespace

int RunPorts(CliEnvironment& env, const CliOptions& options)
{
    if (!options.args.empty())
        return UsageError(env, "ports takes no arguments", "ports");
    if (options.port)
        return UsageError(env, "ports lists every port: --port does not apply", "ports");
    // An empty name asks for the library with no port chosen; comNumbers still holds every number
    // there is.
    PortLibrary library = env.portLibrary("");
    if (!library.comm) {
        SayError(env, library.error);
        return Exit::kPort;
    }
    // Which of them the console's window opened last.
    const std::optional<int> saved = ReadSavedChoice(env.settings, kConsoleAppName, library.comm).comPort;

    struct Row {
        int number;
        std::string device;
        std::string state;
        std::string why;
    };
    std::vector<Row> rows;
    // comNumbers is a map, so the rows come in ascending COM number.
    for (const auto& [number, device] : library.comNumbers) {
        Row row{number, device, "", ""};
        row.state = StateOf(library, number, device, &row.why);
        rows.push_back(row);
    }
    if (options.json) {
        env.out << "[";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            // One object per port. console_choice is true only for the number the console saved,
            // and false for all when nothing was saved.
            env.out << (i ? "," : "") << "{\"port\":" << JsonString("COM" + std::to_string(r.number))
                    << ",\"device\":" << JsonString(r.device) << ",\"state\":" << JsonString(r.state)
                    << ",\"console_choice\":" << (saved == r.number ? "true" : "false") << "}";
        }
        env.out << "]\n";
    } else {
        // Columns as wide as their longest entry, two blanks apart.
        std::size_t nameWidth = 0;
        std::size_t deviceWidth = 0;
        // Both widths are the longest entry, so the resize calls below only pad and never cut.
        for (const Row& r : rows) {
            nameWidth = std::max(nameWidth, ("COM" + std::to_string(r.number)).size());
            deviceWidth = std::max(deviceWidth, r.device.size());
        }
        for (const Row& r : rows) {
            std::string name = "COM" + std::to_string(r.number);
            name.resize(nameWidth, ' ');
            std::string device = r.device;
            device.resize(deviceWidth, ' ');
            // The console's saved choice is marked with "* "; every other row gets two blanks so
            // that the columns stay aligned.
            env.out << (saved == r.number ? "* " : "  ") << name << "  " << device << "  " << r.state;
            // A reason is added only for states such as "no permission" and "unavailable", where
            // it says something the state word does not.
            if (r.state != "free" && r.state != "busy" && r.state != "network" && !r.why.empty())
                env.out << " (" << WithoutSelfReference(r.why) << ")";
            env.out << "\n";
        }
        // The note goes out after the empty list, so that the command still succeeds.
        if (rows.empty())
            SayNote(env, "no serial ports found (a [Ports] section in the console's settings can name them)");
    }
    // The flush makes the list appear before the command returns, whatever is written afterwards.
    env.out.flush();
    return Exit::kOk;
}

}  // namespace vx

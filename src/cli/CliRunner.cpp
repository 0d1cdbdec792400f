#include <algorithm>
#include <ostream>

#include "cli/CliCommands.h"
#include "cli/CliHelp.h"
#include "cli/CliMessages.h"

namespace vx {

namespace {
constexpr const char* kVersion = "vx36 1.0 (VX36-M console V1.0)";
}  // namespace

int RunCli(const std::vector<std::string>& args, CliEnvironment& env)
{
    const CliParse parse = ParseCliArguments(args);
    const CliOptions& o = parse.options;
    if (!parse.error.empty()) {
        const auto& commands = CliCommands();
        const bool known = std::find(commands.begin(), commands.end(), o.command) != commands.end();
        return UsageError(env, parse.error, known && o.command != "help" ? o.command : "");
    }
    if (o.version) {
        env.out << kVersion << "\n";
        return Exit::kOk;
    }
    if (o.help) {
        env.out << CliHelpText(o.command);
        return Exit::kOk;
    }
    if (o.command == "help") {
        if (o.args.size() > 1)
            return UsageError(env, "help takes one command", "");
        env.out << CliHelpText(o.args.empty() ? "" : o.args[0]);
        return Exit::kOk;
    }
    if (o.command.empty())
        return UsageError(env, "give a command: ports, scan, read, watch, set, save, apply or calibrate", "");

    if (o.command == "ports")
        return RunPorts(env, o);
    if (o.command == "scan")
        return RunScan(env, o);
    if (o.command == "read")
        return RunRead(env, o);
    if (o.command == "watch")
        return RunWatch(env, o);
    if (o.command == "set")
        return RunSet(env, o);
    if (o.command == "save")
        return RunSave(env, o);
    if (o.command == "apply")
        return RunApply(env, o);
    if (o.command == "serve")
        return RunServe(env, o);
    return RunCalibrate(env, o);
}

}  // namespace vx

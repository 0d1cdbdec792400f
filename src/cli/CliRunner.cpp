/*
 * Runs one command line: parses it, answers --version and then --help before anything else, and
 * hands the options to the command table's row for the command. RunHelp serves "help [COMMAND]",
 * with a guess for a topic that names no command.
 */
#include <ostream>

#include "cli/CliCommandTable.h"
#include "cli/CliCommands.h"
#include "cli/CliHelp.h"
#include "cli/CliMessages.h"
#include "cli/CliSuggest.h"

namespace vx {

namespace {
constexpr const char* kVersion = "vx36 1.0 (VX36-M console V1.0)";
}  // namespace

int RunHelp(CliEnvironment& env, const CliOptions& options)
{
    if (options.args.size() > 1)
        return UsageError(env, "help takes one command", "help");
    const std::string topic = options.args.empty() ? "" : options.args[0];
    std::string text;
    if (!CliHelpText(topic, text)) {
        const std::string guess = DidYouMean(topic, CliCommands());
        // A non-empty guess goes before the list, and the list's sentence then starts with a
        // capital.
        return UsageError(env, "no help on '" + topic + "': " + (guess.empty() ? "the" : guess + " The") + " commands are " +
                                   CliCommandList(), "");
    }
    env.out << text;
    return Exit::kOk;
}

int RunCli(const std::vector<std::string>& args, CliEnvironment& env)
{
    const CliParse parse = ParseCliArguments(args);
    const CliOptions& o = parse.options;
    if (!parse.error.empty())
        return UsageError(env, parse.error, FindCliCommand(o.command) && o.command != "help" ? o.command : "");
    if (o.version) {
        env.out << kVersion << "\n";
        return Exit::kOk;
    }
    if (o.help) {
        std::string text;
        CliHelpText(o.command, text);
        env.out << text;
        return Exit::kOk;
    }
    if (o.command.empty())
        return UsageError(env, "give a command: " + CliCommandList(), "");
    // The parser has refused every name that is no command.
    return FindCliCommand(o.command)->run(env, o);
}

}  // namespace vx

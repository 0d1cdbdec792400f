#pragma once
// The one table of vx36's commands: for each its name, the function that runs it, its options and
// its help. The parser, the dispatch, the help (general and per command), the man page and the
// shell completions are all read from here, so that a command cannot be known to one and not to
// another. A new command is one row of CliCommandTable() (and its run function); a new option is
// one row too, with what it sets (CliSet).

#include <string>
#include <vector>

#include "cli/CliEnvironment.h"
#include "cli/CliOptions.h"

namespace vx {

// What the shell completes an option's value with.
enum class CliValueKind {
    None,     // a flag: no value
    Text,     // anything
    Port,     // --port: the COM numbers of 'vx36 ports' and device paths
    Rate,     // --baud: the module's rates
    File,     // a file name
    Number,
};

struct CliOptionRow {
    const char* name;     // "--port"
    const char* value;    // "PORT" as the help shows it; nullptr for a flag
    CliValueKind kind;
    CliSetter set;        // checks the value and sets its field of CliOptions (cli/CliOptions.h)
    const char* help;     // lines of help; the first is its summary
};

struct CliCommandRow {
    const char* name;      // "read"
    const char* synopsis;  // "read [WHAT]", as the list of commands shows it
    const char* summary;   // one line
    int (*run)(CliEnvironment& env, const CliOptions& options);
    const char* usage;        // "Usage: vx36 read ..." lines
    const char* description;  // paragraphs after the usage lines
    std::vector<CliOptionRow> options;  // its own options; an entry may restate a common one for it
    const char* notes;                   // after the options; may be empty
    std::vector<const char*> examples;
    std::vector<const char*> argumentWords;  // words its first argument takes, for completion
    bool takesFile;                          // its argument is a file (completion)
    std::vector<const char*> commonNotTaken = {};  // common options it refuses (serve: --port, --station)
    const char* commonNotTakenWhy = "";            // what the refusal adds: what to give instead
};

struct CliExitStatus {
    int code;
    const char* meaning;
};

// The commands, in the order the help lists them.
const std::vector<CliCommandRow>& CliCommandTable();
// The options every command takes.
const std::vector<CliOptionRow>& CliCommonOptions();
// Every exit status of vx36 and what it means.
const std::vector<CliExitStatus>& CliExitStatuses();

// The row of `name`; nullptr for no command of that name.
const CliCommandRow* FindCliCommand(const std::string& name);
// The option `name` as `command` takes it (its own row first, then the common one); with no
// command, the common row or else the first command's that has it. nullptr when unknown.
const CliOptionRow* FindCliOption(const std::string& name, const std::string& command);
// Why `command` does not take option `name`: "--port does not apply to 'serve'", and what to give
// instead where the command says.
std::string CliNotTakenError(const std::string& command, const std::string& name);
// Whether `command` takes option `name` (its own or a common one it does not refuse).
bool CliCommandTakes(const std::string& command, const std::string& name);
// The options `command` takes, its own first, each once; with no (or an unknown) command, every
// option of vx36.
std::vector<std::string> CliOptionNames(const std::string& command);
// The common options `command` takes that its own rows do not restate, in the common order.
std::vector<const CliOptionRow*> CliCommonOptionsOf(const CliCommandRow& command);

// "ports, scan, read, watch, set, save, apply, calibrate, registers, write-register, serve and help".
std::string CliCommandList();

}  // namespace vx

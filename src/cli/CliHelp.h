#pragma once
// vx36's help, made from its one table of commands (cli/CliCommandTable.h).

#include <string>

namespace vx {

// The help of vx36 (`command` empty) or of one of its commands, with examples; false (and `text`
// untouched) for a name that is no command.
bool CliHelpText(const std::string& command, std::string& text);

// What follows a command's help: the options every command takes, and the exit statuses.
std::string CliCommonHelp();

// "Exit status: 0 done; 1 ...; 130 interrupted (Ctrl-C)." on lines of at most 96 columns.
std::string CliExitStatusText();

// The answer allowance a command (and the scan) uses when --answer-time is not given.
int CliDefaultAnswerMs();
int CliDefaultScanAnswerMs();

// `text` with {answer} and {scan-answer} filled in.
std::string CliFilledText(const std::string& text);

}  // namespace vx

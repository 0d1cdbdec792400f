#pragma once
// The commands of vx36. Each takes the parsed line, does its work and gives the exit status; the
// table of commands (cli/CliCommandTable.h) names them.

#include <optional>
#include <string>

#include "cli/CliEnvironment.h"
#include "cli/CliOptions.h"

namespace vx {

int RunPorts(CliEnvironment& env, const CliOptions& options);
int RunScan(CliEnvironment& env, const CliOptions& options);
int RunRead(CliEnvironment& env, const CliOptions& options);
int RunWatch(CliEnvironment& env, const CliOptions& options);
int RunSet(CliEnvironment& env, const CliOptions& options);
int RunSave(CliEnvironment& env, const CliOptions& options);
int RunApply(CliEnvironment& env, const CliOptions& options);
int RunCalibrate(CliEnvironment& env, const CliOptions& options);
int RunHelp(CliEnvironment& env, const CliOptions& options);
int RunServe(CliEnvironment& env, const CliOptions& options);
int RunRegisters(CliEnvironment& env, const CliOptions& options);
int RunWriteRegister(CliEnvironment& env, const CliOptions& options);

// A register's number as vx36 takes it: 0 to 65535, decimal or 0x0000 to 0xFFFF; none otherwise.
std::optional<long> ParseRegisterAddress(const std::string& text);

// The whole command line: `args` without the program's name.
int RunCli(const std::vector<std::string>& args, CliEnvironment& env);

}  // namespace vx

/*
 * Passes a file or address straight to the shell's open call.
 */
#include "shell/ModOpenFile.h"

namespace vx {

void ShellOpen(Shell& shell, const std::string& file, const std::string& directory, int showCommand)
{
    shell.open(file, directory, showCommand);
}

}  // namespace vx

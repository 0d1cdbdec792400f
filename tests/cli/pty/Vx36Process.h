#pragma once
// The vx36 command run as a child process (support/ChildProcess.h): standard input from a text,
// standard output and error on pipes. The binary's path comes from the build (VX36_CLI_PATH).

#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace vx::test {

class Vx36Process : public ChildProcess {
public:
    explicit Vx36Process(const std::vector<std::string>& args, const std::string& input = "")
#ifdef VX36_CLI_PATH
        : ChildProcess(VX36_CLI_PATH, args, input)
#else
        : ChildProcess("VX36_CLI_PATH was not given to this test: tests/CMakeLists.txt passes the built vx36")
#endif
    {
        (void)args;
        (void)input;
    }
};

}  // namespace vx::test

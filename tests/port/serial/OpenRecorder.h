#pragma once
// Every path this process opens through open() or open64() while a recorder is alive, whoever
// calls (Qt's serial port and file classes do). The test program itself defines the two
// functions, which the dynamic linker prefers to the C library's; they record, then pass on.

#include <string>
#include <vector>

namespace vx::test {

class OpenRecorder {
public:
    OpenRecorder();
    ~OpenRecorder();
    OpenRecorder(const OpenRecorder&) = delete;
    OpenRecorder& operator=(const OpenRecorder&) = delete;

    std::vector<std::string> paths() const;
};

}  // namespace vx::test

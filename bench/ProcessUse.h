#pragma once
// What a process uses, for the benchmarks that measure the console as it runs: CPU seconds (this
// process, the calling thread, the children waited for, or another process) and the fields of
// /proc/PID/status (resident memory, threads).

#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace vx::bench {

// CPU seconds, user and system, of RUSAGE_SELF (the process), RUSAGE_THREAD (the calling thread)
// or RUSAGE_CHILDREN (the children this process has waited for).
inline double CpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of another process so far (utime + stime, fields 14 and 15 of /proc/PID/stat); -1
// where it cannot be read.
inline double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces: the fields are counted after its ')'.
    const auto afterName = stat.rfind(')');
    if (afterName == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(afterName + 2));
    std::string field;
    double utime = 0;
    double stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stod(field);
        if (i == 15) {
            stime = std::stod(field);
            break;
        }
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A number of /proc/PROCESS/status ("self" or a pid), by its key with the colon ("VmRSS:" in KiB,
// "Threads:"); -1 where it cannot be read.
inline long StatusField(const std::string& process, const char* key)
{
    std::ifstream status("/proc/" + process + "/status");
    const std::string wanted(key);
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(wanted, 0) == 0)
            return std::stol(line.substr(wanted.size()));
    }
    return -1;
}

// This process's resident set, in KiB; -1 where it cannot be read.
inline long ResidentKiB() { return StatusField("self", "VmRSS:"); }

}  // namespace vx::bench

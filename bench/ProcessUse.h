#pragma once
// What this process uses, for the benchmarks that measure the console as it runs: CPU seconds
// (the whole process, or the calling thread alone) and resident memory.

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace vx::bench {

// CPU seconds, user and system, of RUSAGE_SELF (the process) or RUSAGE_THREAD (the calling thread).
inline double CpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The resident set, in KiB (VmRSS of /proc/self/status); -1 where it cannot be read.
inline long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

}  // namespace vx::bench

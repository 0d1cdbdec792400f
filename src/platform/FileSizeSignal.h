#pragma once
// A write past the file-size limit (ulimit -f, RLIMIT_FSIZE) raises SIGXFSZ, whose default ends the
// program at once and leaves a partial file behind. The programs ignore it: the write then fails with
// EFBIG, and the save or the record that made it says so as it says any other failed write (a full
// disk), cleaning up after itself.

#ifndef _WIN32
#include <csignal>
#endif

namespace vx {

inline void IgnoreFileSizeSignal()
{
#ifndef _WIN32
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace vx

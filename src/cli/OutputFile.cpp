#include "cli/OutputFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <csignal>
#include <ctime>
#include <unistd.h>
#endif

namespace vx {

namespace {

#ifdef _WIN32
int OpenFile(const char* path, int flags) { return ::_open(path, flags | _O_BINARY, _S_IREAD | _S_IWRITE); }
long long WriteSome(int handle, const char* data, std::size_t size) { return ::_write(handle, data, static_cast<unsigned>(size)); }
int CutTo(int handle, std::int64_t size) { return ::_chsize_s(handle, size) == 0 ? 0 : -1; }
int CloseFile(int handle) { return ::_close(handle); }
#else
int OpenFile(const char* path, int flags) { return ::open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666); }
long long WriteSome(int handle, const char* data, std::size_t size) { return ::write(handle, data, size); }
int CutTo(int handle, std::int64_t size) { return ::ftruncate(handle, static_cast<off_t>(size)); }
int CloseFile(int handle) { return ::close(handle); }

// While it lives, a write to a pipe whose reader has gone fails with EPIPE instead of ending the
// program with SIGPIPE; a SIGPIPE raised meanwhile is taken off this thread before it goes.
class PipeSignalHeld {
public:
    PipeSignalHeld()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &m_before);
    }
    ~PipeSignalHeld()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!m_wasPending && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const struct timespec none {};
            sigtimedwait(&pipe, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t m_before;
    bool m_wasPending = false;
};
#endif

}  // namespace

OutputFile::~OutputFile()
{
    if (m_handle >= 0)
        CloseFile(m_handle);
}

bool OutputFile::fail(const std::string& what, int systemError)
{
    m_error = what + " " + m_path + (systemError ? std::string(": ") + std::strerror(systemError) : std::string());
    return false;
}

bool OutputFile::open(const std::string& path, Mode mode)
{
    m_path = path;
    errno = 0;
    // Not O_TRUNC for a FIFO's sake only: the system ignores it there.
    m_handle = OpenFile(path.c_str(), O_WRONLY | O_CREAT | (mode == Mode::Append ? O_APPEND : O_TRUNC));
    if (m_handle < 0) {
#ifndef _WIN32
        // A FIFO opened without waiting: nobody has it open for reading.
        if (errno == ENXIO) {
            m_error = "nobody reads the FIFO " + path + ": start its reader first (cat " + path + ", for one)";
            return false;
        }
#endif
        return fail("cannot open", errno);
    }
    struct stat info {};
    if (::fstat(m_handle, &info) == 0) {
        m_regular = S_ISREG(info.st_mode);
#ifndef _WIN32
        m_pipe = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
#endif
    }
#ifndef _WIN32
    // Opened without waiting; written as any file is, waiting while a reader is slow.
    const int flags = ::fcntl(m_handle, F_GETFL);
    if (flags >= 0)
        ::fcntl(m_handle, F_SETFL, flags & ~O_NONBLOCK);
#endif
    // Appending starts at the end: an empty file is one whose end is its start.
    m_length = m_regular ? static_cast<std::int64_t>(info.st_size) : 0;
    m_wasEmpty = mode == Mode::Replace || m_length == 0;
    return true;
}

bool OutputFile::write(const std::string& rows)
{
    if (m_handle < 0)
        return fail("cannot write", EBADF);
#ifndef _WIN32
    PipeSignalHeld held;
#endif
    std::size_t done = 0;
    while (done < rows.size()) {
        errno = 0;
        const long long n = WriteSome(m_handle, rows.data() + done, rows.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // n == 0 would loop for ever: a device that takes nothing is full.
            const int cause = n < 0 ? errno : ENOSPC;
            // The file ends with its last whole row.
            if (m_regular && done > 0)
                CutTo(m_handle, m_length);
            if (cause == EPIPE && m_pipe) {
                m_error = "nobody reads " + m_path + " any more: its reader has gone";
                return false;
            }
            return fail("cannot write", cause);
        }
        done += static_cast<std::size_t>(n);
    }
    m_length += static_cast<std::int64_t>(rows.size());
    return true;
}

bool OutputFile::close()
{
    if (m_handle < 0)
        return true;
    errno = 0;
    const bool closed = CloseFile(m_handle) == 0;
    m_handle = -1;
    return closed || fail("cannot write", errno);
}

}  // namespace vx

/*
 * Defines open() and open64() so that each call made while recording is on adds its path to a
 * shared list, then hands the call to the next definition in the search order. OpenRecorder's
 * constructor clears the list and turns recording on, its destructor turns it off, and paths()
 * returns a copy. One mutex guards both the flag and the list, so opens on other threads can
 * record while a test reads.
 */
#include "OpenRecorder.h"

#include <cstdarg>
#include <mutex>

#include <dlfcn.h>
#include <fcntl.h>

namespace {

std::mutex g_lock;
bool g_recording = false;
std::vector<std::string> g_paths;

void Record(const char* path)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    if (g_recording && path)
        g_paths.emplace_back(path);
}

using OpenFunction = int (*)(const char*, int, ...);

int PassOn(const char* name, const char* path, int flags, mode_t mode)
{
    // The next definition in the search order: the C library's.
    static const OpenFunction realOpen = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "open"));
    static const OpenFunction realOpen64 = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "open64"));
    // Chosen by the fifth character: "open64" has '6' there, while "open" has its terminating
    // null.
    const OpenFunction real = name[4] == '6' ? realOpen64 : realOpen;
    return real(path, flags, mode);
}

mode_t ModeOf(int flags, va_list args)
{
    // A mode argument exists only when the flags may create a file, so reading it otherwise would
    // take a value never passed. O_TMPFILE shares bits with O_DIRECTORY, which is why all its bits
    // must match.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    Record(path);
    return PassOn("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    Record(path);
    return PassOn("open64", path, flags, mode);
}

namespace vx::test {

OpenRecorder::OpenRecorder()
{
    const std::lock_guard<std::mutex> hold(g_lock);
    g_paths.clear();
    g_recording = true;
}

OpenRecorder::~OpenRecorder()
{
    const std::lock_guard<std::mutex> hold(g_lock);
    g_recording = false;
}

std::vector<std::string> OpenRecorder::paths() const
{
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_paths;
}

}  // namespace vx::test

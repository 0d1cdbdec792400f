/*
 * Reads a profile from a file or standard input under a 1 MiB limit, and replaces a file whole by
 * writing a temporary file beside it and renaming it over the old one. On POSIX, FollowLinks
 * resolves the chain of symbolic links at the end of a path. WhyNotWritable and WriteFileWhole
 * both use it, so they judge and replace a link's target rather than the link. KindOf words the
 * refusal for anything that is not a regular file. On Windows these checks are skipped, and the
 * write goes through a ".part" file that is renamed after the old file is removed.
 */
#include "cli/CliFiles.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vx {

namespace {

std::string SystemWords(int error) { return std::strerror(error); }

// At most this many links in a row, as the system allows (Linux's MAXSYMLINKS).
constexpr int kMostLinks = 40;

// The directory part of a path: "a/b/c" gives "a/b", "/c" gives "/", and a bare "c" gives "." so
// that joining it with "/" still names a relative path.
std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

#ifndef _WIN32
// Where `path` leads once every symbolic link at its end is followed (the target may not exist yet).
bool FollowLinks(const std::string& path, std::string& target, std::string& error)
{
    // Each hop replaces `target` with the link's text. A path that does not exist (lstat fails) or
    // is no link ends the walk with success, so a file yet to be created is its own target.
    target = path;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        // st_size is the length of the link's text, and 4096 is taken when it reports none.
        // readlink adds no terminator, so the string is cut to the length it returns.
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
        if (length < 0) {
            error = "cannot follow the link " + target + ": " + SystemWords(errno);
            return false;
        }
        link.resize(static_cast<std::size_t>(length));
        // A relative link is read from the directory that holds the link: "/etc/a" pointing to "b"
        // gives "/etc/b".
        target = link.front() == '/' ? link : DirectoryOf(target) + "/" + link;
    }
    error = "cannot follow the link " + path + ": too many links in a row";
    return false;
}

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}
#endif

}  // namespace

// For "-", reading stops at kLargestProfileBytes + 1 bytes, so an endless stream is never read to
// its end. For a named file, stat refuses non-regular and oversized files before opening. The size
// is checked again after reading because the file can change between stat and read.
std::optional<std::string> ReadProfileText(const std::string& path, std::istream& input, std::string& error)
{
    const auto tooLarge = [&] {
        error = path + " is larger than a profile can be (1 MiB)";
        return std::nullopt;
    };
    std::string text;
    if (path == "-") {
        // One byte more than allowed tells a profile too large from one just large enough.
        text.resize(kLargestProfileBytes + 1);
        input.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(input.gcount()));
        if (text.size() > kLargestProfileBytes)
            return tooLarge();
        return text;
    }
#ifndef _WIN32
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = "cannot read the profile " + path + ": " + SystemWords(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + " is " + KindOf(info.st_mode) + ", not a profile";
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(info.st_size) > kLargestProfileBytes)
        return tooLarge();
#endif
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the profile " + path + ": " + SystemWords(errno);
        return std::nullopt;
    }
    text.resize(kLargestProfileBytes + 1);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Only bad() counts as an error. Stopping at end of file before the buffer is full sets eofbit
    // and failbit, which is the normal case for every profile under the limit.
    if (file.bad()) {
        error = "cannot read the profile " + path;
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kLargestProfileBytes)
        return tooLarge();
    return text;
}

// Links are resolved first, so a link to a directory is refused by the kind of its target. A
// missing target (stat fails) passes this check. The message names both the link and its target
// when they differ.
std::string WhyNotWritable(const std::string& path)
{
#ifndef _WIN32
    std::string target;
    std::string error;
    if (!FollowLinks(path, target, error))
        return error;
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return (target == path ? path : path + " (" + target + ")") + " is " + KindOf(info.st_mode) +
               ": give the name of a regular file";
#else
    (void)path;
#endif
    return {};
}

bool WriteFileWhole(const std::string& path, const std::string& text, std::string& error)
{
#ifndef _WIN32
    if (const std::string why = WhyNotWritable(path); !why.empty()) {
        error = why;
        return false;
    }
    std::string target;
    if (!FollowLinks(path, target, error))
        return false;
    // The new file goes beside the one it replaces, so that the rename stays on one file system.
    const std::string directory = DirectoryOf(target);
    std::string temporary = directory + "/.vx36-save-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot write in " + directory + ": " + SystemWords(errno);
        return false;
    }
    // errno is saved first because close and unlink may overwrite it. Each failure after mkstemp
    // removes the temporary file, so no partial file is left behind.
    const auto fail = [&](const std::string& what) {
        const int cause = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        error = what + ": " + SystemWords(cause);
        return false;
    };
    // The replaced file's permissions are kept; a new file gets what the umask allows (mkstemp
    // makes it 0600).
    struct stat existing {};
    // umask can only be read by setting it, so it is set to 0 and restored at once. Example: with
    // umask 022 a new file gets 0666 & ~022 = 0644.
    mode_t mode = 0;
    if (::stat(target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0)
        return fail("cannot write " + target);
    // write may accept fewer bytes than asked, so the loop goes on from `done` and retries on
    // EINTR. A write of zero bytes is a failure, so the loop cannot spin.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("cannot write " + target);
        done += static_cast<std::size_t>(n);
    }
    // fsync before rename puts the new contents on disk before they take the old file's name.
    if (::fsync(fd) != 0)
        return fail("cannot write " + target);
    if (::close(fd) != 0) {
        const int cause = errno;
        ::unlink(temporary.c_str());
        error = "cannot write " + target + ": " + SystemWords(cause);
        return false;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int cause = errno;
        ::unlink(temporary.c_str());
        error = "cannot replace " + target + ": " + SystemWords(cause);
        return false;
    }
    return true;
#else
    // std::rename on Windows does not replace an existing file, so the old file is removed first;
    // until the rename, no file is at `path`. Links and file kinds are not checked in this branch.
    const std::string temporary = path + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file || !(file << text) || !file.flush()) {
            error = "cannot write " + temporary;
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::remove(path.c_str());
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path;
        std::remove(temporary.c_str());
        return false;
    }
    return true;
#endif
}

}  // namespace vx

#pragma once
// Why a file could not be saved, as a value: the cause the system gave, which each window says in
// its own words ("磁盘已满"), and the system's words for anything else.

#include <cerrno>
#include <string>

namespace vx {

struct SaveError {
    enum class Cause {
        DiskFull,      // no space left, or the user's quota is used up
        TooLarge,      // larger than the system lets this program write (a file size limit)
        NoPermission,  // the folder or the file may not be written by this user
        ReadOnly,      // on a read-only file system
        NotAFile,      // the name is a folder, a device or a FIFO: nothing is written there
        NoFolder,      // the folder does not exist (any more)
        Other,         // see `system`
    };
    Cause cause = Cause::Other;
    std::string path;    // the file asked for
    std::string system;  // the system's own words for it ("No space left on device")

    static Cause CauseOf(int systemError)
    {
        switch (systemError) {
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return Cause::DiskFull;
        case EFBIG:
            return Cause::TooLarge;
        case EACCES:
        case EPERM:
            return Cause::NoPermission;
        case EROFS:
            return Cause::ReadOnly;
        case EISDIR:
            return Cause::NotAFile;
        case ENOENT:
        case ENOTDIR:
            return Cause::NoFolder;
        default:
            return Cause::Other;
        }
    }
};

}  // namespace vx

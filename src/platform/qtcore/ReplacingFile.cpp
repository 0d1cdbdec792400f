/*
 * Replaces a file by writing into a fresh file beside it and renaming that over the target, not by
 * writing the target in place. begin() follows links and creates the new file, writeData() writes
 * straight to its handle, publish() renames it into place while it stays open, and commit()
 * flushes, closes and renames; abandon() removes an unpublished file or cuts a published one back
 * to its last whole write. Only the first failure is recorded, and writes, publish() and commit()
 * refuse after it.
 */
#include "platform/qtcore/ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vx {

namespace {

// At most this many links in a row, as the system allows (Linux's MAXSYMLINKS).
constexpr int kMostLinks = 40;

std::string SystemWords(int error) { return std::strerror(error); }

// Where `path` leads once every symbolic link at its end is followed (the target may not exist).
QString FollowLinks(const QString& path)
{
    QString target = QFileInfo(path).absoluteFilePath();
    // At most kMostLinks hops, so a loop of links still ends; the last target reached is returned.
    for (int hop = 0; hop < kMostLinks; ++hop) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            break;
        target = info.symLinkTarget();
    }
    return target;
}

#ifdef Q_OS_WIN
int CloseHandle(int handle) { return ::_close(handle); }
int SyncHandle(int handle) { return ::_commit(handle); }
int CutTo(int handle, qint64 size) { return ::_chsize_s(handle, size) == 0 ? 0 : -1; }
int WriteSome(int handle, const char* data, qint64 size)
{
    // _write takes an unsigned count: one call writes at most 1 << 30 bytes, and writeData loops
    // for the rest.
    return ::_write(handle, data, static_cast<unsigned>(std::min<qint64>(size, 1 << 30)));
}
int RemoveFile(const QString& path) { return ::_wunlink(reinterpret_cast<const wchar_t*>(path.utf16())); }
#else
int CloseHandle(int handle) { return ::close(handle); }
int SyncHandle(int handle) { return ::fsync(handle); }
int CutTo(int handle, qint64 size) { return ::ftruncate(handle, static_cast<off_t>(size)); }
ssize_t WriteSome(int handle, const char* data, qint64 size)
{
    return ::write(handle, data, static_cast<std::size_t>(size));
}
int RemoveFile(const QString& path) { return ::unlink(QFile::encodeName(path).constData()); }
#endif

}  // namespace

ReplacingFile::ReplacingFile(const QString& target) : m_asked(target) { m_error.path = target.toStdString(); }

ReplacingFile::~ReplacingFile()
{
    if (m_handle >= 0)
        abandon();
}

bool ReplacingFile::fail(int systemError)
{
    return fail(SaveError::CauseOf(systemError), SystemWords(systemError));
}

bool ReplacingFile::fail(SaveError::Cause cause, const std::string& words)
{
    // Only the first failure is kept; later ones change just the error string.
    if (!m_failed) {
        m_error.cause = cause;
        m_error.system = words;
    }
    m_failed = true;
    setErrorString(QString::fromStdString(words));
    return false;
}

bool ReplacingFile::begin()
{
    m_target = FollowLinks(m_asked);
    const QFileInfo target(m_target);
    // A folder or device at the target is refused before anything is created.
    if (target.exists() && !target.isFile())
        return fail(SaveError::Cause::NotAFile, target.isDir() ? SystemWords(EISDIR) : "not a regular file");
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir())
        return fail(ENOENT);
#ifdef Q_OS_WIN
    // A fresh name beside the target, made exclusively; the target's permissions are the folder's.
    for (int attempt = 0; attempt < 100 && m_handle < 0; ++attempt) {
        // For "log.txt", attempt 0 tries ".log.txt.0.part"; a name that exists moves on to the
        // next number, and any other error stops.
        m_new = folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".%1.part").arg(attempt);
        errno = 0;
        const int opened = ::_wsopen_s(&m_handle, reinterpret_cast<const wchar_t*>(m_new.utf16()),
                                       _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _SH_DENYWR, _S_IREAD | _S_IWRITE);
        if (opened != 0 && errno != EEXIST)
            return fail(errno);
    }
    if (m_handle < 0)
        return fail(EEXIST);
#else
    // mkstemp replaces XXXXXX with a unique suffix, opens the file exclusively and writes the
    // chosen name back into pattern.
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    m_handle = ::mkstemp(pattern.data());
    if (m_handle < 0)
        return fail(errno);
    m_new = QFile::decodeName(pattern);
    // mkstemp makes the file 0600: the replaced file's permissions are kept, a new file gets what
    // the umask allows.
    struct stat existing {};
    mode_t mode = 0;
    if (::stat(QFile::encodeName(m_target).constData(), &existing) == 0) {
        // Keeps the permission and special bits (07777), dropping the file-type bits of st_mode.
        mode = existing.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is put back at once.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(m_handle, mode) != 0) {
        const int cause = errno;
        removeNew();
        return fail(cause);
    }
#endif
    // From here on, errors name the followed target rather than the path asked for.
    m_error.path = m_target.toStdString();
    // Unbuffered: each write reaches writeData at once, so m_whole counts what the handle holds.
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 ReplacingFile::writeData(const char* data, qint64 size)
{
    // After any failure nothing more is written.
    if (m_handle < 0 || m_failed)
        return -1;
    qint64 done = 0;
    while (done < size) {
        errno = 0;
        const auto n = WriteSome(m_handle, data + done, size - done);
        // Interrupted before anything was written: the same write is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // n == 0 would loop for ever; a device that takes nothing is full.
            const int cause = n < 0 ? errno : ENOSPC;
            // The file ends with the last whole write: a log keeps whole lines.
            CutTo(m_handle, m_whole);
            fail(cause);
            return -1;
        }
        done += n;
    }
    // m_whole advances only for a whole write: after a 100-byte write, a failing 50-byte write
    // cuts the file back to 100 bytes.
    m_whole += size;
    return size;
}

bool ReplacingFile::writeAll(const char* data, qint64 size)
{
    if (!isOpen() || m_failed)
        return false;
    return write(data, size) == size && !m_failed;
}

bool ReplacingFile::flushToDisk()
{
    errno = 0;
    if (SyncHandle(m_handle) != 0)
        return fail(errno);
    return true;
}

void ReplacingFile::closeHandle()
{
    if (m_handle >= 0)
        CloseHandle(m_handle);
    m_handle = -1;
    if (isOpen())
        QIODevice::close();
}

void ReplacingFile::removeNew()
{
    closeHandle();
    // A published file is the target itself and is never deleted.
    if (!m_new.isEmpty() && !m_published)
        RemoveFile(m_new);
    m_new.clear();
}

bool ReplacingFile::rename()
{
    std::error_code error;
    // Both names are built from UTF-16, so non-ASCII names are converted as Unicode text.
    std::filesystem::rename(std::filesystem::path(reinterpret_cast<const char16_t*>(m_new.utf16())),
                            std::filesystem::path(reinterpret_cast<const char16_t*>(m_target.utf16())), error);
    if (error)
        return fail(error.value());
    m_published = true;
    return true;
}

bool ReplacingFile::publish()
{
    if (m_handle < 0 || m_failed)
        return false;
    if (m_published)
        return true;
    // The contents reach the disk before the target's name points to them.
    if (!flushToDisk()) {
        removeNew();
        return false;
    }
#ifdef Q_OS_WIN
    // An open file cannot be renamed here: closed, renamed, and opened again to append.
    CloseHandle(m_handle);
    m_handle = -1;
    if (!rename()) {
        removeNew();
        return false;
    }
    errno = 0;
    // Append mode puts further writes after what is already there, so m_whole still matches the
    // file's size.
    if (::_wsopen_s(&m_handle, reinterpret_cast<const wchar_t*>(m_target.utf16()), _O_WRONLY | _O_APPEND | _O_BINARY,
                    _SH_DENYWR, _S_IREAD | _S_IWRITE) != 0) {
        m_handle = -1;
        fail(errno);
        closeHandle();
        return false;
    }
    return true;
#else
    // The open descriptor follows the file to its new name: writes go on into the target.
    if (!rename()) {
        removeNew();
        return false;
    }
    return true;
#endif
}

bool ReplacingFile::commit()
{
    if (m_handle < 0 || m_failed) {
        abandon();
        return false;
    }
    if (!flushToDisk()) {
        abandon();
        return false;
    }
    errno = 0;
    // After a failed close the handle is gone: abandon() then removes an unpublished file and
    // leaves a published one as it is.
    if (CloseHandle(m_handle) != 0) {
        const int cause = errno;
        m_handle = -1;
        fail(cause);
        abandon();
        return false;
    }
    m_handle = -1;
    if (isOpen())
        QIODevice::close();
    // Already published: the file holds the target's name, so there is nothing to rename.
    if (!m_published && !rename()) {
        removeNew();
        return false;
    }
    m_new.clear();
    return true;
}

void ReplacingFile::abandon()
{
    if (m_published) {
        if (m_handle >= 0) {
            // A published file is the target, so it is cut back to the last whole write and
            // flushed rather than removed.
            CutTo(m_handle, m_whole);
            SyncHandle(m_handle);
        }
        closeHandle();
        return;
    }
    removeNew();
}

}  // namespace vx

// A file that replaces its target only when whole: the old file stays as it was until the new one
// is on disk, a failed save (a file size limit, a read-only folder, a device) leaves nothing beside
// it and says why, and a file written as it goes keeps its whole writes when the disk fills.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FileSizeSignal.h"
#include "platform/qtcore/ReplacingFile.h"

namespace vx {
namespace {

using Cause = SaveError::Cause;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

int Entries(const QString& folder)
{
    return static_cast<int>(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size());
}

// Runs `body` with writes limited to `bytes` a file, as a full disk would stop them (EFBIG).
void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& body)
{
    struct rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = bytes;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    body();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
}

TEST(ReplacingFileTest, TheOldFileStaysUntilTheNewOneIsWholeAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.csv"));
    Write(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ReplacingFile file(path);
    ASSERT_TRUE(file.begin()) << file.error().system;
    ASSERT_TRUE(file.writeAll(std::string("new content")));
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(Entries(dir.path()), 2) << "the new file is beside the old one";
    ASSERT_TRUE(file.commit()) << file.error().system;
    EXPECT_EQ(ReadAll(path), "new content");
    EXPECT_EQ(Entries(dir.path()), 1);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(ReplacingFileTest, ALinkIsFollowedAndItsTargetReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("files")));
    Write(dir.filePath(QStringLiteral("files/log.txt")), "old");
    ASSERT_TRUE(QFile::link(QStringLiteral("files/log.txt"), dir.filePath(QStringLiteral("current.txt"))));
    ReplacingFile file(dir.filePath(QStringLiteral("current.txt")));
    ASSERT_TRUE(file.begin());
    ASSERT_TRUE(file.writeAll(std::string("new")));
    ASSERT_TRUE(file.commit());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("current.txt"))).isSymLink());
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("files/log.txt"))), "new");
    EXPECT_EQ(Entries(dir.filePath(QStringLiteral("files"))), 1);
}

TEST(ReplacingFileTest, AFailedWriteLeavesTheOldFileAndNothingBesideIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    Write(path, "the old log");
    ReplacingFile file(path);
    WithFileSizeLimit(4096, [&] {
        ASSERT_TRUE(file.begin());
        const std::string text(10000, 'x');
        EXPECT_FALSE(file.writeAll(text));
        // A writer that ignores a failed write (as QPdfWriter does) cannot commit.
        EXPECT_FALSE(file.writeAll(std::string("more")));
        EXPECT_FALSE(file.commit());
    });
    EXPECT_TRUE(file.failed());
    EXPECT_EQ(file.error().cause, Cause::TooLarge);
    EXPECT_EQ(file.error().path, path.toStdString());
    EXPECT_EQ(ReadAll(path), "the old log");
    EXPECT_EQ(Entries(dir.path()), 1);
}

TEST(ReplacingFileTest, WhatIsNoFileOrCannotBeWrittenIsRefusedAndNothingIsTouched)
{
    QTemporaryDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const struct {
        QString path;
        Cause cause;
    } cases[] = {
        {QStringLiteral("/dev/full"), Cause::NotAFile},
        {dir.filePath(QStringLiteral("fifo")), Cause::NotAFile},
        {dir.filePath(QStringLiteral("folder")), Cause::NotAFile},
        {dir.filePath(QStringLiteral("gone/log.txt")), Cause::NoFolder},
    };
    for (const auto& c : cases) {
        ReplacingFile file(c.path);
        EXPECT_FALSE(file.begin()) << c.path.toStdString();
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.error().cause, c.cause) << c.path.toStdString();
        EXPECT_FALSE(file.error().system.empty());
    }
    EXPECT_EQ(Entries(dir.path()), 2);
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/full")).exists());
}

TEST(ReplacingFileTest, AReadOnlyFolderIsNoPermission)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("readonly"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("readonly")));
    Write(folder + QStringLiteral("/log.txt"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);  // the user may look into it
    // Root writes anywhere: the save is tried as an ordinary user, in a child process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        ReplacingFile file(folder + QStringLiteral("/log.txt"));
        const bool saved = file.begin() && file.writeAll(std::string("new")) && file.commit();
        ::_exit(saved ? 101 : static_cast<int>(file.error().cause));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(Cause::NoPermission));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/log.txt")), "old");
    EXPECT_EQ(Entries(folder), 1);
}

TEST(ReplacingFileTest, AFileWrittenAsItGoesKeepsItsWholeWritesWhenTheDiskFills)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("readings.csv"));
    Write(path, "an older log");
    ReplacingFile file(path);
    ASSERT_TRUE(file.begin());
    ASSERT_TRUE(file.writeAll(std::string("header\r\n")));
    EXPECT_EQ(ReadAll(path), "an older log") << "replaced only once the header is on disk";
    ASSERT_TRUE(file.publish());
    EXPECT_TRUE(file.published());
    EXPECT_EQ(ReadAll(path), "header\r\n");
    const std::string row = "2024-03-05T14:07:09.042+08:00,23.1\r\n";  // 36 bytes
    WithFileSizeLimit(8 + 2 * 36 + 20, [&] {
        EXPECT_TRUE(file.writeAll(row));
        EXPECT_TRUE(file.writeAll(row));
        EXPECT_FALSE(file.writeAll(row));
    });
    EXPECT_EQ(file.error().cause, Cause::TooLarge);
    EXPECT_EQ(file.written(), 8 + 2 * 36);
    file.abandon();
    EXPECT_EQ(ReadAll(path), QByteArray::fromStdString("header\r\n" + row + row)) << "cut back to the last whole row";
    EXPECT_EQ(Entries(dir.path()), 1);
}

// Under a file-size limit (ulimit -f) a program that keeps SIGXFSZ's default is ended by the write
// that passes it, leaving the new file half written; one that ignores the signal, as the console and
// vx36 do (IgnoreFileSizeSignal), sees EFBIG, and the save fails like any other: the old file as it
// was, nothing beside it. Each in a child process, whose limit and signals are its own.
TEST(ReplacingFileTest, UnderAFileSizeLimitTheSaveFailsWhenTheSignalIsIgnored)
{
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGXFSZ ignored" : "SIGXFSZ as it comes");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        Write(path, "old");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            if (ignored)
                IgnoreFileSizeSignal();
            struct rlimit small {};
            ::getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 1000;
            if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
                ::_exit(100);
            int code = 0;
            {
                // As a save goes: what was not committed goes with the file object.
                ReplacingFile file(path);
                const bool saved = file.begin() && file.writeAll(std::string(5000, 'x')) && file.commit();
                code = saved ? 101 : static_cast<int>(file.error().cause);
            }
            ::_exit(code);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (!ignored) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(Cause::TooLarge));
        EXPECT_EQ(ReadAll(path), "old");
        EXPECT_EQ(Entries(dir.path()), 1);
    }
}

TEST(ReplacingFileTest, TheSystemsCausesAreNamed)
{
    const std::pair<int, Cause> cases[] = {
        {ENOSPC, Cause::DiskFull},  {EDQUOT, Cause::DiskFull}, {EFBIG, Cause::TooLarge},
        {EACCES, Cause::NoPermission}, {EPERM, Cause::NoPermission}, {EROFS, Cause::ReadOnly},
        {EISDIR, Cause::NotAFile},  {ENOENT, Cause::NoFolder}, {ENOTDIR, Cause::NoFolder},
        {EIO, Cause::Other},
    };
    for (const auto& [error, cause] : cases)
        EXPECT_EQ(SaveError::CauseOf(error), cause) << error;
}

}  // namespace
}  // namespace vx
